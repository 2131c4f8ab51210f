/*
 * Maps each handle, which is the address of its HandleObject, to a shared_ptr that keeps the
 * object alive until CloseHandle erases the entry. LookupHandle returns a shared reference, so an
 * object in use survives a close on another thread. The wait lock and condition are separate from
 * the table's mutex.
 */
#include "win32/Handle.h"

#include <condition_variable>
#include <unordered_map>

#include "win32/Constants.h"
#include "win32/Sync.h"

namespace win32 {
namespace {
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<HandleObject>> objects;
};
HandleTable& Table() {
    static auto* table = new HandleTable;  // outlives static destructors of callers
    return *table;
}
}  // namespace

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object) {
    // Read before the move below leaves object empty.
    HANDLE handle = object.get();
    std::lock_guard lock(Table().mutex);
    Table().objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    std::lock_guard lock(Table().mutex);
    auto it = Table().objects.find(handle);
    return it == Table().objects.end() ? nullptr : it->second;
}

std::mutex& WaitLock() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& WaitCondition() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

void NotifyWaiters() {
    WaitCondition().notify_all();
}

}  // namespace win32

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<HandleObject> released;  // destroyed outside the table lock
    {
        auto& table = win32::Table();
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(handle);
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moving the reference out delays the destructor until after the inner block has unlocked,
        // so a destructor that closes another handle doesn't deadlock.
        released = std::move(it->second);
        table.objects.erase(it);
    }
    return TRUE;
}
