#pragma once
// Asserts that a class meant for one thread is only used on that thread.
//
//   class MainFrame {
//       void Resize() {
//           WM_CHECK_SEQUENCE(m_uiThread);
//           ...
//       }
//       WM_SEQUENCE_CHECKER(m_uiThread);
//   };
//
// The checker binds to the thread that constructs it (WM_DETACH_FROM_SEQUENCE makes it bind
// to the next thread that checks it instead); a check on any other thread is a fault of the
// caller. Checks are compiled in debug and sanitizer builds (CI runs the suite under
// AddressSanitizer) and compile to nothing in release builds (NDEBUG without a sanitizer).
// A failed check reports where it was made and aborts, unless a test installed a handler.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WM_SEQUENCE_CHECKS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WM_SEQUENCE_CHECKS_SANITIZER 1
#endif
#endif

#if !defined(NDEBUG) || defined(WM_SEQUENCE_CHECKS_SANITIZER)
#define WM_SEQUENCE_CHECKS_ON 1
#else
#define WM_SEQUENCE_CHECKS_ON 0
#endif

namespace os {

class SequenceChecker {
public:
    // Called with the place of a failed check; the default prints it and aborts.
    using FailureHandler = void (*)(const char* file, int line);

    SequenceChecker() : m_owner(std::this_thread::get_id()) {}
    SequenceChecker(const SequenceChecker&) = delete;
    SequenceChecker& operator=(const SequenceChecker&) = delete;

    // True on the bound thread; an unbound checker binds to the calling thread.
    bool CalledOnValidSequence() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_owner == std::thread::id()) m_owner = std::this_thread::get_id();
        return m_owner == std::this_thread::get_id();
    }
    void DetachFromSequence() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = std::thread::id();
    }
    void Check(const char* file, int line) const {
        if (!CalledOnValidSequence()) Handler().load()(file, line);
    }

    // Tests replace the abort to see a failed check; returns the previous handler (nullptr
    // restores the default).
    static FailureHandler SetFailureHandlerForTesting(FailureHandler handler) {
        return Handler().exchange(handler ? handler : &DefaultFailure);
    }

private:
    static void DefaultFailure(const char* file, int line) {
        std::fprintf(stderr, "FATAL: %s:%d: called off the thread this object belongs to.\n", file,
                     line);
        std::abort();
    }
    static std::atomic<FailureHandler>& Handler() {
        static std::atomic<FailureHandler> handler{&DefaultFailure};
        return handler;
    }

    mutable std::mutex m_mutex;
    mutable std::thread::id m_owner;
};

}  // namespace os

#if WM_SEQUENCE_CHECKS_ON
#define WM_SEQUENCE_CHECKER(name) ::os::SequenceChecker name
#define WM_CHECK_SEQUENCE(name) (name).Check(__FILE__, __LINE__)
#define WM_DETACH_FROM_SEQUENCE(name) (name).DetachFromSequence()
#else
// Nothing in the object, nothing at the check.
#define WM_SEQUENCE_CHECKER(name) static_assert(true, "")
#define WM_CHECK_SEQUENCE(name) ((void)0)
#define WM_DETACH_FROM_SEQUENCE(name) ((void)0)
#endif
