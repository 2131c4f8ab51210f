#pragma once
// Heap payloads of window messages, passed as tokens instead of pointers.
//
// Posting a pointer lets any process that can post to the window hand the handler an address
// to read and free. Instead the sender registers the heap record here and posts the token; the
// handler takes the record back only for a token that is registered, for the same message and
// of the type it expects, and ignores any other value. Ownership stays as before: after a
// successful post the record belongs to the handler (taking it frees it when the handler is
// done); a failed post leaves it with the sender, which takes it back (Post does that).
// Token 0 stands for a null payload.
//
// Threads: any thread registers and posts; the UI thread takes. One registry per process;
// records never taken are freed at process exit.

#include <cstdint>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "win32/Types.h"

class MessagePayloads {
public:
    using Token = std::uintptr_t;
    using Record =
        std::unique_ptr<void, void (*)(void*)>;  // a record of any type, with its deleter

    static MessagePayloads& Process();

    // Keeps the record for `message`; the token to post. A null record gives 0.
    template <typename T>
    Token Register(UINT message, std::unique_ptr<T> record) {
        if (!record) return 0;
        Record erased(record.release(), [](void* p) { delete static_cast<T*>(p); });
        return Add(message, std::type_index(typeid(T)), std::move(erased));
    }

    // The record of a token registered for `message` with type T, now owned by the caller;
    // null for 0 and for any token that is unknown, used up, of another message or another
    // type (those are logged and left alone).
    template <typename T>
    std::unique_ptr<T> Take(UINT message, Token token) {
        Record record = Remove(message, std::type_index(typeid(T)), token);
        return std::unique_ptr<T>(static_cast<T*>(record.release()));  // the type was checked
    }

    // Registers both records and posts `message` with their tokens as wParam and lParam. On a
    // failed post both are taken back and freed, and false is returned.
    template <typename W, typename L>
    bool Post(HWND hwnd, UINT message, std::unique_ptr<W> wRecord, std::unique_ptr<L> lRecord) {
        const Token w = Register(message, std::move(wRecord));
        const Token l = Register(message, std::move(lRecord));
        if (PostToken(hwnd, message, w, l)) return true;
        Take<W>(message, w);
        Take<L>(message, l);
        return false;
    }

    size_t Count() const;

private:
    Token Add(UINT message, std::type_index type, Record record);
    Record Remove(UINT message, std::type_index type, Token token);
    static bool PostToken(HWND hwnd, UINT message, Token wParam, Token lParam);

    struct Entry {
        UINT message;
        std::type_index type;
        Record record;
    };
    mutable std::mutex m_mutex;  // guards m_entries
    std::unordered_map<Token, Entry> m_entries;
};
