/*
 * Backs the sign-in flow with a zero-sized popup that has no parent, and destroys that window
 * together with its object.
 */
#include "apps/Wardmere/SignInHandler.h"

#include "mfc/WndClassRegistration.h"

SignInHandler::SignInHandler(std::string initialUserName) : m_initialUserName(std::move(initialUserName)) {}

SignInHandler::~SignInHandler() {
    if (m_hWnd) DestroyWindow();
}

bool SignInHandler::CreateHidden() {
    if (!AfxRegisterNamedWndClass(kWindowClass)) return false;
    return CreateEx(0, kWindowClass, "SignInHandler", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr) != FALSE;
}
