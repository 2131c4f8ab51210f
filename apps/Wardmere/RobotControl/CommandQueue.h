#pragma once
// A first-in, first-out queue of commands run one at a time by its own consumer thread.
// Push wakes the consumer through a counting semaphore; the consumer waits at most the pop
// time-out for a command, so it notices a termination request that late. Clear drops every
// queued command; the one running at that moment completes.
//
// Lifetime: the queue owns its consumer thread and ends it (Stop or destructor) before the
// queue's members go.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Anvelle/Logger.h"
#include "Anvelle/Semaphore.h"
#include "Anvelle/Thread.h"
#include "Anvelle/TimeUtils.h"
#include "sharedportable/Model/Property.h"

// A command of a queue; owned through std::shared_ptr of its concrete type.
class QueueCommand {
public:
    virtual void Execute() = 0;

protected:
    ~QueueCommand() = default;
};

template <class T>
class Queue {
public:
    explicit Queue(const std::string& name) { m_name.SetByOwner(name); }
    virtual ~Queue() = default;
    virtual T Pop() = 0;
    virtual void Push(const T& element) = 0;
    virtual std::size_t Size() const = 0;

    GetOnlyProperty<std::string, Queue<T>, NULL_SYNCH> m_name;  // set once, in the constructor
};

template <class T>
class CommandQueue : public Queue<T> {
public:
    using Timeout = SynchronizationObject::Timeout;
    static constexpr long kSemaphoreMaximum = 2147483647;

    CommandQueue(const std::string& name, Timeout popTimeoutMs, std::uint64_t pauseMs)
        : Queue<T>(name), m_popTimeoutMs(popTimeoutMs) {
        m_pauseMs.SetByOwner(pauseMs);
    }

    ~CommandQueue() override {
        if (m_consumer) m_consumer->Terminate(true);
        Clear();
    }

    // Appends a command (an empty one is ignored) and wakes the consumer.
    void Push(const T& element) override {
        if (!element) return;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_elements.push_back(element);
        if (m_semaphore) m_semaphore->Give(1);
    }

    // Waits up to the pop time-out for a command; empty on time-out or without a semaphore.
    T Pop() override {
        if (!m_semaphore) return T();
        if (!m_semaphore->Take(m_popTimeoutMs.load(), nullptr)) return T();
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_elements.empty())
            return T();  // a Clear took the element after this pop took its count
        T front = m_elements.front();
        m_elements.pop_front();
        return front;
    }

    std::size_t Size() const override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_elements.size();
    }

    // Makes the semaphore and starts the consumer thread, named after the queue. Without a
    // usable semaphore the consumer would never wait, so it is not started: false.
    bool Start() {
        if (!m_semaphore) {
            std::shared_ptr<Semaphore> semaphore = MakeSemaphore();
            if (semaphore && semaphore->IsPlatformHandleValid()) m_semaphore = semaphore;
        }
        if (!m_semaphore) {
            QX_LOG("ERROR: no semaphore for queue %s; consumer not started.",
                   this->m_name.Get().c_str());
            return false;
        }
        if (m_consumer) return true;
        m_consumer = std::make_shared<ConsumerThread>(this);
        m_consumer->m_name.Set(this->m_name.Get());
        return m_consumer->Activate();
    }

    // Ends the consumer thread (waiting for it) and drops what is queued.
    void Stop() {
        if (m_consumer) m_consumer->Terminate(true);
        Clear();
    }

    // Drops every queued command, with one semaphore count each, without waiting.
    void Clear() {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_elements.empty()) return;
        const Timeout remembered = m_popTimeoutMs.exchange(0);
        while (!m_elements.empty()) {
            m_elements.pop_front();
            if (m_semaphore) m_semaphore->Take(0, nullptr);
        }
        m_popTimeoutMs.store(remembered);
    }

    Timeout GetPopTimeout() const { return m_popTimeoutMs.load(); }
    std::uint64_t GetPause() const { return m_pauseMs.Get(); }
    bool IsConsumerRunning() const {
        return m_consumer && m_consumer->GetState() == Thread::STATE_RUNNING;
    }

protected:
    // The semaphore Start makes (initial 0, maximum 2147483647).
    virtual std::shared_ptr<Semaphore> MakeSemaphore() {
        return std::make_shared<Semaphore>(0, kSemaphoreMaximum);
    }

private:
    class ConsumerThread : public Thread {
    public:
        explicit ConsumerThread(CommandQueue* queue) : Thread(std::string()), m_queue(queue) {}
        ~ConsumerThread() override { Terminate(true); }

    protected:
        void Run() override {
            while (GetState() == STATE_RUNNING) {
                T command = m_queue->Pop();
                if (!command) continue;
                if (GetState() == STATE_TERMINATING)
                    break;  // popped while termination was requested: dropped
                try {
                    command->Execute();
                } catch (const std::exception& e) {
                    QX_LOG("Failed with exception: %s.", e.what());
                }
                if (GetState() == STATE_TERMINATING) break;
                if (const std::uint64_t pause = m_queue->GetPause()) TimeUtils::Sleep(pause);
            }
            m_queue->Clear();
        }

    private:
        CommandQueue* m_queue;  // owns this thread
    };

    std::shared_ptr<ConsumerThread> m_consumer;
    std::shared_ptr<Semaphore> m_semaphore;
    // Written by Clear on any thread while the consumer reads it in Pop: one atomic integer.
    std::atomic<Timeout> m_popTimeoutMs;
    Property<std::uint64_t, NULL_SYNCH> m_pauseMs;  // set in the constructor only
    std::deque<T> m_elements;
    mutable std::recursive_mutex m_mutex;  // guards m_elements
};
