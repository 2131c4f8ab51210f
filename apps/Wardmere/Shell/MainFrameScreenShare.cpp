// The main frame's screen-share operations: the page's preview, start and stop, and the
// follow timer of a shared window.
#include "apps/Wardmere/Shell/MainFrame.h"
#include "apps/Wardmere/Shell/ScreenShareBorderMgr.h"

void MainFrame::PreviewScreenShare(bool isMonitor, std::int64_t target) {
    m_pScreenShareBorderMgr->Preview(isMonitor, target);
}

bool MainFrame::StartScreenShare(bool isMonitor, bool start, std::int64_t target,
                                 bool leaveVideoMute) {
    return screen_share::Start(m_hWnd, *m_pScreenShareBorderMgr, isMonitor, start, target,
                               leaveVideoMute);
}

void MainFrame::StopScreenShare() {
    screen_share::Stop(m_hWnd, *m_pScreenShareBorderMgr);
}

void MainFrame::OnScreenShareTimer() {
    screen_share::OnFollowTimer(m_hWnd, *m_pScreenShareBorderMgr);
}
