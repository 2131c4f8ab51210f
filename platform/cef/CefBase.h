/*
 * Keeps the count inside the object and lets the smart pointer drive it. Wrapping a raw pointer in
 * CefRefPtr calls AddRef, and destroying the wrapper calls Release; the Release that takes the
 * count from 1 to 0 deletes the object from within its own method. Because the count travels with
 * the object, a raw pointer can be wrapped again while another reference is held, and both
 * wrappers share one count. Moves and swaps hand the pointer over without touching the count.
 */
#pragma once
// Thread-safe reference counting of engine objects.
// Every engine interface derives virtually from CefBaseRefCounted, so a class that implements
// several interfaces carries one count; the concrete class adds IMPLEMENT_REFCOUNTING(Class).
// CefRefPtr<T> holds one reference; objects are deleted when the last reference goes.

#include <atomic>
#include <cstddef>
#include <utility>

class CefBaseRefCounted {
public:
    virtual void AddRef() const = 0;
    // True when this call released the last reference (the object is gone).
    virtual bool Release() const = 0;
    virtual bool HasOneRef() const = 0;
    virtual bool HasAtLeastOneRef() const = 0;

protected:
    // Protected, so code that holds only this interface cannot delete the object and has to go
    // through Release.
    virtual ~CefBaseRefCounted() = default;
};

// Interfaces whose implementations are owned elsewhere and never counted.
class CefBaseScoped {
public:
    virtual ~CefBaseScoped() = default;
};

class CefRefCount {
public:
    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    // fetch_sub returns the value before the subtraction, so 1 means this call brought it to 0.
    // The acquire-release order makes writes by threads that released earlier visible to the
    // thread that deletes.
    bool Release() const { return m_count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool HasOneRef() const { return m_count.load(std::memory_order_acquire) == 1; }
    bool HasAtLeastOneRef() const { return m_count.load(std::memory_order_acquire) >= 1; }

private:
    // Starts at 0, so the first CefRefPtr makes it 1. Mutable because AddRef and Release are
    // const.
    mutable std::atomic<int> m_count{0};
};

// Place it last in the class, since it leaves the access level at private. The object must come
// from new, as Release ends in delete.
#define IMPLEMENT_REFCOUNTING(ClassName)                \
public:                                                 \
    void AddRef() const override {                      \
        m_cefRefCount.AddRef();                         \
    }                                                   \
    bool Release() const override {                     \
        if (m_cefRefCount.Release()) {                  \
            delete static_cast<const ClassName*>(this); \
            return true;                                \
        }                                               \
        return false;                                   \
    }                                                   \
    bool HasOneRef() const override {                   \
        return m_cefRefCount.HasOneRef();               \
    }                                                   \
    bool HasAtLeastOneRef() const override {            \
        return m_cefRefCount.HasAtLeastOneRef();        \
    }                                                   \
                                                        \
private:                                                \
    CefRefCount m_cefRefCount

template <class T>
class CefRefPtr {
public:
    CefRefPtr() = default;
    CefRefPtr(std::nullptr_t) {}
    CefRefPtr(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->AddRef();
    }
    CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.m_ptr) {}
    CefRefPtr(CefRefPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U>
    CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
    template <class U>
    CefRefPtr(CefRefPtr<U>&& other) noexcept : m_ptr(other.release()) {}
    ~CefRefPtr() {
        if (m_ptr) m_ptr->Release();
    }

    // Taking the argument by value covers copy and move; the old pointer leaves in other and is
    // released when other is destroyed. Self-assignment of a sole reference runs 1, 2, 1 and never
    // reaches 0.
    CefRefPtr& operator=(CefRefPtr other) noexcept {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    CefRefPtr& operator=(std::nullptr_t) {
        CefRefPtr().swap(*this);
        return *this;
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    // Gives up the reference without releasing it (the caller takes it over).
    T* release() { return std::exchange(m_ptr, nullptr); }
    void reset() { CefRefPtr().swap(*this); }
    void swap(CefRefPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

    template <class U>
    bool operator==(const CefRefPtr<U>& other) const {
        return m_ptr == other.get();
    }
    bool operator==(std::nullptr_t) const { return m_ptr == nullptr; }
    bool operator==(const T* p) const { return m_ptr == p; }
    bool operator<(const CefRefPtr& other) const { return m_ptr < other.m_ptr; }

private:
    T* m_ptr = nullptr;
};

template <class T>
using CefRawPtr = T*;
