/*
 * Holds the application's sign-in objects in globals, two of them behind a mutex and the handler
 * as an atomic pointer.
 */
#include "apps/Wardmere/SignIn/SignInComponents.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;  // guards the two members below
std::shared_ptr<IdpOauthManager> g_idp;
std::function<void()> g_stopAutoLogoutTimer;
// Not an owner: the atomic protects the pointer value, not the handler's lifetime, so it must be
// cleared before the handler goes.
std::atomic<SignInHandler*> g_handler{nullptr};
}  // namespace

namespace SignInComponents {
void SetIdpOauthManager(std::shared_ptr<IdpOauthManager> manager) {
    std::lock_guard lock(g_mutex);
    g_idp = std::move(manager);
}
std::shared_ptr<IdpOauthManager> GetIdpOauthManager() {
    std::lock_guard lock(g_mutex);
    return g_idp;
}
void SetSignInHandler(SignInHandler* handler) {
    g_handler = handler;
}
SignInHandler* GetSignInHandler() {
    return g_handler;
}
void SetStopAutoLogoutTimer(std::function<void()> stop) {
    std::lock_guard lock(g_mutex);
    g_stopAutoLogoutTimer = std::move(stop);
}
// The function is copied under the lock and called outside it, so it may itself use this registry
// without a deadlock.
void StopAutoLogoutTimer() {
    std::function<void()> stop;
    {
        std::lock_guard lock(g_mutex);
        stop = g_stopAutoLogoutTimer;
    }
    if (stop) stop();
}
}  // namespace SignInComponents
