#pragma once
// Message boxes answered by a policy instead of a person. The default policy logs the box
// ("MessageBox caption=... text=... type=0x...") and answers with its default button; tests
// install a MessageBoxScript to read what was shown and to choose the answers.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "win32/Constants.h"
#include "win32/Types.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}

namespace win32 {

struct MessageBoxCall {
    HWND owner = nullptr;
    std::string text;
    std::string caption;  // "Error" when the caller gave none, as Windows shows it
    UINT type = 0;
};

using MessageBoxPolicy = std::function<int(const MessageBoxCall&)>;
// nullptr restores the default policy. Returns the previous one.
MessageBoxPolicy SetMessageBoxPolicy(MessageBoxPolicy policy);
// The answer of the box's default button (MB_DEFBUTTONn within its button set).
int DefaultButtonAnswer(UINT type);

// For a program a person may start from a terminal: when standard error is a terminal, every
// box is also printed there with the answer it got (nobody can press its buttons, but the
// person must still see why the program stops); otherwise the default policy stays.
void EchoMessageBoxesToTerminal();

// Records every box while it lives and answers from a queue (the default button once the
// queue is empty). Restores the previous policy on destruction.
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void QueueAnswer(int answer);
    std::vector<MessageBoxCall> Calls() const;

private:
    int Answer(const MessageBoxCall& call);

    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<MessageBoxCall> m_calls;
    MessageBoxPolicy m_previous;
};

}  // namespace win32
