/*
 * Plugs the X server's client windows into the window layer as its source of outside windows.
 * Connecting comes first, and the resulting ClientWindows object passes into the source, which
 * owns it from then on. Later requests to list, describe or activate a window go through that
 * object. The source keeps no window data itself; it only translates ids, fact flags and fields
 * between the two sides.
 */
#include "xdesktop/WindowLayerSource.h"

#include <cstdlib>
#include <memory>

#include "Anvelle/Logger.h"
#include "win32/OutsideWindows.h"
#include "win32/Sync.h"
#include "xdesktop/ClientWindows.h"

namespace xdesktop {

namespace {

class ClientWindowSource : public win32::OutsideWindowSource {
public:
    explicit ClientWindowSource(std::unique_ptr<ClientWindows> windows)
        : m_windows(std::move(windows)) {}

    std::vector<std::uint32_t> List() override {
        std::vector<std::uint32_t> ids;
        // X resource ids fit in 32 bits, so the narrowing loses nothing.
        for (WindowId id : m_windows->List()) ids.push_back(static_cast<std::uint32_t>(id));
        return ids;
    }

    std::optional<win32::OutsideWindowInfo> Describe(std::uint32_t id, unsigned facts) override {
        using Info = win32::OutsideWindowInfo;
        // The two sides have flags of their own, so each is mapped by name; a fact not asked for
        // is not requested.
        unsigned asked = 0;
        if (facts & Info::Rect) asked |= ClientWindow::Geometry;
        if (facts & Info::Title) asked |= ClientWindow::Title;
        if (facts & Info::Class) asked |= ClientWindow::Class;
        if (facts & Info::State) asked |= ClientWindow::States;
        if (facts & Info::Owner) asked |= ClientWindow::Owner;
        if (facts & Info::Process) asked |= ClientWindow::Process;
        bool answered = false;
        const auto window = m_windows->Describe(id, asked, &answered);
        if (!answered) SetLastError(ERROR_TIMEOUT);  // not gone: the server did not say
        // A window that is gone and a server that stayed silent both give no value; ERROR_TIMEOUT,
        // set just above, marks the silent one.
        if (!window) return std::nullopt;
        win32::OutsideWindowInfo info;
        info.id = id;
        info.title = window->title;
        info.className = window->className;
        // Size becomes edges: x 100 and width 300 give left 100 and right 400, the first column
        // outside.
        info.rect =
            RECT{window->x, window->y, window->x + window->width, window->y + window->height};
        info.visible = window->viewable;
        info.iconic = window->iconic;
        info.zoomed = window->maximized;
        info.topmost = window->above;
        info.ownerId = static_cast<std::uint32_t>(window->transientFor);
        info.processId = static_cast<DWORD>(window->processId);
        return info;
    }

    bool Activate(std::uint32_t id) override { return m_windows->Activate(id); }

private:
    std::unique_ptr<ClientWindows> m_windows;
};

}  // namespace

bool ConnectClientWindowsToWindowLayer() {
    auto windows = ClientWindows::Connect();
    if (!windows) return false;
    win32::SetOutsideWindowSource(std::make_shared<ClientWindowSource>(std::move(windows)));
    QX_LOG("Other programs' windows are the client windows of the X server %s.",
           std::getenv("DISPLAY"));
    return true;
}

}  // namespace xdesktop
