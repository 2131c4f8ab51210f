#pragma once
// The native side of the page's connecting-to-robot panel (title, message, one button:
// "Cancel", later "Back"): keeps its texts, drives it with page calls, turns a failed result
// into user texts and cancels the attempt. RobotConnectBackgroundWnd is also a hidden child
// window of the main frame, so a WM_CLOSE posted to it ends the attempt.
//
// Lifetime: made by the contact-list window when an attempt starts, deleted by it (on the main
// frame's LOGIN_FLOW_CONNECT_FAILED, a reset, or with the contact-list window).
// Threads: UI thread.

#include <memory>
#include <string>

#include "Gallwent/GallwentRecords.h"
#include "mfc/Wnd.h"

class ContactListPage;
class UIManager;

class RobotConnectWindow {
public:
    static constexpr size_t kTextSize = 1024;  // texts keep at most 1023 characters

    // texts: the station's names in a failed connection's message (none: empty names).
    explicit RobotConnectWindow(const UIManager* texts) : m_texts(texts) {}
    virtual ~RobotConnectWindow() = default;
    virtual void UpdateDialog() = 0;
    virtual CWnd* GetSelfCwnd() = 0;
    // Base: texts of the failure from the result, cancel disabled, the button text kept.
    virtual void OnConnectionFailed(const OutboundConnectionResult& result, std::string buttonText);
    virtual void EnableButton1(bool enable) = 0;
    virtual void OnFailedConnection() = 0;

    // The user's cancel or close.
    void ExitHandler();

    const char* GetTitle() const { return m_title; }
    const char* GetMessage() const { return m_message; }
    bool IsCancelEnabled() const { return m_cancelEnabled; }
    const std::string& GetButtonText() const { return m_buttonText; }

protected:
    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);

    const UIManager* m_texts;
    char m_title[kTextSize] = {};
    char m_message[kTextSize] = {};
    bool m_cancelEnabled = false;
    std::string m_buttonText;
};

class RobotConnectBackgroundWnd : public CWnd, public RobotConnectWindow {
public:
    // mainFrame: where LOGIN_FLOW_CONNECT_FAILED goes (the main frame's window).
    RobotConnectBackgroundWnd(std::shared_ptr<ContactListPage> page, HWND mainFrame,
                              const UIManager* texts);
    ~RobotConnectBackgroundWnd() override;

    void UpdateDialog() override;
    CWnd* GetSelfCwnd() override { return this; }
    void OnConnectionFailed(const OutboundConnectionResult& result,
                            std::string buttonText) override;
    void EnableButton1(bool enable) override;
    void OnFailedConnection() override;

    afx_msg LRESULT OnCloseMessage(WPARAM, LPARAM);

private:
    std::shared_ptr<ContactListPage> m_page;
    HWND m_mainFrame;
    bool m_inClose = false;  // WM_CLOSE is being handled: its default handling destroys the window
    DECLARE_MESSAGE_MAP()
};

// The busy-reason text shown for a refused connection ("" for reasons without one).
std::string GetBusyReasonText(const std::string& busyReason);
