/*
 * Detects a UI thread that has stopped handling messages. StartHangCheckThread must run on the
 * thread to be watched, because it records the caller's id and duplicates the caller's handle
 * before passing both to the loop in HangCheckThread. The loop sends a message with a time-out,
 * counts misses in a row and compares them with an allowance worked out anew after each answer.
 * Closing, the stop event, a missing main frame or a zero allowance ends it quietly; a hang sets
 * the globals and ends in an exception.
 */
#include "apps/Wardmere/Shell/HangCheck.h"

#include <stdexcept>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/ThreadName.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Handle.h"
#include "win32/LastError.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/Thread.h"
#include "win32/Window.h"

std::atomic<DWORD> g_mainThreadId{0};
std::atomic<DWORD> g_hungThreadId{static_cast<DWORD>(-1)};
std::atomic<bool> g_mainThreadHung{false};

namespace {

std::atomic<DWORD> g_checkPeriodMs{hangcheck::kCheckPeriodMs};

constexpr size_t kIniBuffer = 256;

int ReadTimeoutMs() {
    int value = -1;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "HangCheckTimeoutMs", &value,
                        -1, kIniBuffer);
    return value;
}

}  // namespace

int hangcheck::Allowance(int timeoutMs, bool preAllocationFinished) {
    if (timeoutMs < 0)
        return preAllocationFinished ? kAllowanceAfterPreAllocation : kAllowanceDuringPreAllocation;
    // Whole tens of seconds, rounded down: 65000 gives 6, while 9999 gives 0 and the loop ends
    // before its first check.
    return static_cast<int>(static_cast<unsigned>(timeoutMs) / 10000u);
}

DWORD hangcheck::CheckPeriodMs() {
    return g_checkPeriodMs.load();
}
void hangcheck::SetCheckPeriodMs(DWORD periodMs) {
    g_checkPeriodMs = periodMs;
}

void WardmereApp::StartHangCheckThread() {
    bool start = true;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "EngineeringOnly",
                        "StartHangCheckThread", &start, true, kIniBuffer);
    // Set before the early return, so the id is known even when the ini file switches the watchdog
    // off.
    g_mainThreadId = GetCurrentThreadId();
    if (!start || m_hangCheckThread.joinable()) return;  // one watchdog per process
    HANDLE mainThread = INVALID_HANDLE_VALUE;
    // GetCurrentThread returns a pseudo handle that means whichever thread uses it; the watchdog
    // would suspend itself with it. The duplicate names the UI thread from anywhere.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread,
                         0, FALSE, DUPLICATE_SAME_ACCESS)) {
        QX_LOG("ERROR: Failed to duplicate main thread handle: 0x%x",
               static_cast<unsigned>(GetLastError()));
        mainThread = INVALID_HANDLE_VALUE;
    }
    const DWORD mainThreadId = g_mainThreadId;
    m_hangCheckThread = std::thread([this, mainThread, mainThreadId] {
        HangCheckThread(mainThread, mainThreadId);
        if (mainThread != INVALID_HANDLE_VALUE) CloseHandle(mainThread);
    });
}

void WardmereApp::HangCheckThread(HANDLE mainThreadHandle, DWORD mainThreadId) {
    SetCurrentThreadName("HangCheck Thread", "Vixa", false);
    QX_LOG("%s", "Enter. ");
    const DWORD period = hangcheck::CheckPeriodMs();
    const int timeoutMs = ReadTimeoutMs();
    int allowance = hangcheck::Allowance(timeoutMs, IsPreAllocationFinished());
    int misses = 0;
    bool stopped = false;
    // At the default period, six misses make a hang after about 60 seconds, and 21 after about
    // 210.
    while (misses < allowance) {
        if (m_closing || !g_mainFrameHwnd) {
            stopped = true;
            break;
        }
        DWORD_PTR result = 0;
        if (SendMessageTimeoutA(g_mainFrameHwnd, WM_MAIN_THREAD_HANG_CHECK, 0, 0, SMTO_NORMAL,
                                period, &result)) {
            misses = 0;
            // Re-read on every answer: a pre-allocation that started or finished since changes it.
            allowance = hangcheck::Allowance(timeoutMs, IsPreAllocationFinished());
            // Waiting on the stop event instead of sleeping spaces out the checks and still lets a
            // shutdown end the thread at once.
            if (WaitForSingleObject(m_hangCheckStopEvent, period) == WAIT_OBJECT_0) {
                stopped = true;
                break;
            }
            continue;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_TIMEOUT) {
            QX_LOG(
                "WARNING: Timed out after %d seconds waiting for WM_MAIN_THREAD_HANG_CHECK to be processed!",
                static_cast<int>(period / 1000));
            if (WaitForSingleObject(m_hangCheckStopEvent, 0) == WAIT_OBJECT_0) {
                stopped = true;
                break;
            }
            ++misses;  // the period has already passed inside the send
            continue;
        }
        QX_LOG(
            "WARNING: Unexpected error 0x%x waiting for WM_MAIN_THREAD_HANG_CHECK to be processed!",
            static_cast<unsigned>(error));
        // A send that failed for another reason says nothing about the UI thread, so misses is
        // left alone. The wait keeps the loop from spinning when the send returns immediately.
        if (WaitForSingleObject(m_hangCheckStopEvent, period) == WAIT_OBJECT_0) {
            stopped = true;
            break;
        }
    }
    // m_closing is read again because closing may have begun during the last send.
    if (!stopped && allowance >= 1 && misses >= allowance && !m_closing) {
        // Suspending comes first, so the UI thread's stack stays where it hung while the process
        // ends.
        if (mainThreadHandle != INVALID_HANDLE_VALUE) SuspendThread(mainThreadHandle);
        g_hungThreadId = mainThreadId;
        g_mainThreadHung = true;
        QX_LOG("%s", "Return. VIXA is hung!");
        // Nothing catches it: the process ends through the crash handling, which reports the hang.
        throw std::runtime_error(
            "Timed out waiting for WM_MAIN_THREAD_HANG_CHECK message to be processed, throwing exception.");
    }
    QX_LOG("%s", "Return. ");
}
