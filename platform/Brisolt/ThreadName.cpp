#include "Brisolt/ThreadName.h"

#include <pthread.h>

#include "Anvelle/Logger.h"

namespace {
thread_local std::string t_threadName;
}

void SetCurrentThreadName(const std::string& threadName, const std::string& appName, bool logIt) {
    t_threadName = appName.empty() ? threadName : appName + " " + threadName;
    // The system keeps 15 characters: the thread's own name says more than the program's.
    pthread_setname_np(pthread_self(), threadName.substr(0, 15).c_str());
    if (logIt) QX_LOG("Thread named %s", t_threadName.c_str());
}

std::string GetCurrentThreadName() {
    return t_threadName;
}
