/*
 * Turns the wizard's output calls into events and script for the page, and feeds window messages
 * back to the shared logic. Creating the window starts the first connection attempt; real timers
 * and the tick posted by the status thread arrive through the same timer handler. Values go out
 * either as JSON event data or inside script source, where text must be quoted first. Leaving the
 * wizard posts a message to the main frame instead of tearing anything down inside the call.
 */
#include "apps/Wardmere/SignIn/ConnectionWizardBackgroundWnd.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/StringUtils.h"
#include "Cindral/QXHMsg.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "win32/Beep.h"

BEGIN_MESSAGE_MAP(ConnectionWizardBackgroundWnd, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
// Works on its own copy, so the caller's text keeps its line feeds; each one becomes a single
// blank.
std::string LinesAsBlanks(std::string text) {
    StringUtils::GlobalReplace(text, "\n", " ");
    return text;
}
}  // namespace

ConnectionWizardBackgroundWnd::ConnectionWizardBackgroundWnd(FMS2UserAuthentication* auth,
                                                             bool signInMode, bool checkFms2Service,
                                                             StationServices& services)
    : ConnectionWizardBase(auth, signInMode, checkFms2Service, services) {
    // A REST task may make one only to refresh the reachability; the thread that drives the
    // wizard's window is the one it belongs to.
    WM_DETACH_FROM_SEQUENCE(m_uiThread);
}

ConnectionWizardBackgroundWnd::~ConnectionWizardBackgroundWnd() {
    // The status thread posts to this window; stop it before the window goes.
    StopChecks();
    // A wizard whose window was never created has no handle here.
    if (m_hWnd) DestroyWindow();
}

int ConnectionWizardBackgroundWnd::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 makes Windows drop the new window. The attempt starts only after this test,
    // because it sets a timer on the window and hands its handle to the status thread.
    if (CWnd::OnCreate(cs) == -1) return -1;
    OnCreateCommon();
    return 0;
}

void ConnectionWizardBackgroundWnd::OnTimer(UINT_PTR id) {
    WM_CHECK_SEQUENCE(m_uiThread);
    OnTimerCommon(id);
}

void ConnectionWizardBackgroundWnd::Exit(bool signOut) {
    WM_CHECK_SEQUENCE(m_uiThread);
    // The base step tells the sign-in object about a missing address or internet, so it runs
    // before the main frame is told to go on.
    ConnectionWizardBase::Exit(signOut);
    ExecuteJavascript(std::string("$('#errorsection').hide();"));
    const char* name =
        signOut ? "LOGIN_FLOW_PERFORM_FMS2_SIGNOUT" : "LOGIN_FLOW_CW_COMPLETED_FROM_FMS2";
    QX_LOG("Posting %s", name);
    QXHMsg::Post(g_mainFrameHwnd, WM_LOGIN_FLOW,
                 signOut ? LOGIN_FLOW_PERFORM_FMS2_SIGNOUT : LOGIN_FLOW_CW_COMPLETED_FROM_FMS2, 0);
}

void ConnectionWizardBackgroundWnd::ShowErrorMessageText(bool show) {
    EventHandler::InvokeEvent("/animateConnectionService/loginConnectionShowErrorMessageText",
                              Json::Value(show));
}

void ConnectionWizardBackgroundWnd::ShowButton1(bool show) {
    ExecuteJavascript(std::string("$('#button1').") + (show ? "show" : "hide") + "();");
}

void ConnectionWizardBackgroundWnd::ShowButton3(bool show) {
    ExecuteJavascript(std::string("$('#button3').") + (show ? "show" : "hide") + "();");
}

void ConnectionWizardBackgroundWnd::SetQuestionText(const std::string& text) {
    EventHandler::InvokeEvent("/animateConnectionService/loginConnectionQuestionText",
                              Json::Value(LinesAsBlanks(text)));
}

void ConnectionWizardBackgroundWnd::SetConnectionMessage(const std::string& text) {
    EventHandler::InvokeEvent("/connection_process/set_connection_message", Json::Value(text));
}

void ConnectionWizardBackgroundWnd::SetErrorText(const std::string& text) {
    // The text becomes part of script source, so JsLiteral has to quote it; a bare quotation mark
    // would end the string early. An empty text clears the line, as state 10 does.
    ExecuteJavascript("$('#errorsection > .error').text(" + JsLiteral(text) + ");");
}

void ConnectionWizardBackgroundWnd::SetButton1Text(const std::string& text) {
    ExecuteJavascript("$('#button1').text(" + JsLiteral(text) + ");");
}

void ConnectionWizardBackgroundWnd::SetButton3Text(const std::string& text) {
    ExecuteJavascript("$('#button3').text(" + JsLiteral(text) + ");");
}

void ConnectionWizardBackgroundWnd::ShowLoginConnectionError() {
    SetConnectionMessage(m_services.GetUIManager().GetText(132));
    EventHandler::InvokeEvent("/animateConnectionService/loginConnectionError");
    MessageBeep(0x40);
}

void ConnectionWizardBackgroundWnd::SetBreakLocation(int location) {
    // The base keeps the number, and the finish timer reads it later to decide whether a failure
    // text is shown; without this call only the page would get it.
    ConnectionWizardBase::SetBreakLocation(location);
    EventHandler::InvokeEvent("/animateConnectionService/loginConnectionBreakLocation",
                              Json::Value(location));
}

void ConnectionWizardBackgroundWnd::AnimateLoginConnection() {
    EventHandler::InvokeEvent("/animateConnectionService/animateLoginConnection");
}

void ConnectionWizardBackgroundWnd::ShowLoginFailure(const std::string& text) {
    ExecuteJavascript("loginError(" + JsLiteral(LinesAsBlanks(text)) + ")");
}
