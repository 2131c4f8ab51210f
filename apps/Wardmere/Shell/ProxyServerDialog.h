#pragma once
// The "Proxy Server" dialog: shows and changes the HTTP proxy (host and port) of the station's
// HTTP client (HttpUtils). Owned by the main frame and reused; the main frame creates its
// window modelessly (template 289) on WM_SHOW_PROXY_SERVER_DIALOG unless it is showing. The
// window lives until OK, Cancel or the loss of activation, each of which destroys it.
// UI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "mfc/Dialog.h"
#include "os/SequenceChecker.h"

class ProxyServerDialog : public CDialog {
public:
    static constexpr UINT IDD = 289;
    static constexpr int IDC_ADDRESS = 1172;
    static constexpr int IDC_PORT = 1613;

    // Reads the current settings.
    ProxyServerDialog();

    BOOL Create(CWnd* parent) {
        WM_CHECK_SEQUENCE(m_uiThread);
        return CDialog::Create(IDD, parent);
    }

    // The port box's number: 0 for an empty text, else its leading decimal number; nothing when
    // the text does not start with a number within the range of a 32-bit signed integer.
    static std::optional<std::int32_t> ParsePortText(const std::string& text);

    const std::string& Host() const { return m_host; }
    std::uint32_t Port() const { return m_port; }
    bool Changed() const { return m_changed; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPortChanged();
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()

private:
    void SaveProperty();
    // Hiding the active dialog takes its activation: the window goes as on the loss of it.
    void Close(int result);
    void DestroyAndReturnToFrame();
    static void Tell(const char* text);

    std::string m_host;
    std::uint32_t m_port = 0;  // 0: none
    bool m_changed = false;    // OK accepted new values
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
