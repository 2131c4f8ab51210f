/*
 * Reports a failed check in a fixed order: the log line if there is a logger, then the observer,
 * then the handler. A mutex guards the shared observer.
 */
#include "Anvelle/Verify.h"

#include <mutex>

#include "Anvelle/Logger.h"

namespace {
std::mutex g_observerMutex;
Anvelle::VerifyObserver g_observer;
}  // namespace

void QxhVerifyFail(const char* condition, const char* file, unsigned int line,
                   QxhVerifyHandler handler) {
    const Anvelle::VerifyReport report{condition ? condition : "", Anvelle::BaseName(file), line};
    if (Logger* logger = Logger::Instance())
        logger->LogFormat(file, static_cast<int>(line), "QxhVerifyFail", "ERROR: Verify failed: %s",
                          report.condition.c_str());
    Anvelle::VerifyObserver observer;
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    // Called through a copy and outside the lock, so an observer may itself call SetVerifyObserver
    // without a deadlock.
    if (observer) observer(report);
    if (handler) handler();
}

namespace Anvelle {
VerifyObserver SetVerifyObserver(VerifyObserver observer) {
    std::lock_guard<std::mutex> lock(g_observerMutex);
    // After the swap the parameter holds the previous observer, which a test can later put back.
    std::swap(observer, g_observer);
    return observer;
}
}  // namespace Anvelle
