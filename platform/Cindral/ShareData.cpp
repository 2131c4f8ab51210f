/*
 * Keeps the process-wide record behind an atomic pointer and a recursive lock, so a thread already
 * holding the lock can call Init without blocking itself.
 */
#include "Cindral/ShareData.h"

#include <atomic>

#include "Cindral/QxUtil.h"

namespace {
std::recursive_mutex g_lock;
std::atomic<SharedInfo*> g_record{nullptr};
}  // namespace

SharedInfo* ShareData::Get() {
    return g_record.load();
}
void ShareData::Lock() {
    g_lock.lock();
}
void ShareData::Unlock() {
    g_lock.unlock();
}

bool ShareData::Init() {
    std::lock_guard lock(g_lock);
    if (!g_record.load()) g_record = new SharedInfo();  // lives until the process ends
    return true;
}

bool QxUtil::initShareData() {
    return ShareData::Init();
}
