/*
 * Answers message boxes without showing a window: MessageBoxA packs its arguments into a call and
 * passes it to the installed policy, or to the default one, which logs the box and picks its
 * default button. EchoMessageBoxesToTerminal installs a policy that also prints the box, and
 * MessageBoxScript installs one that records calls and gives queued answers until it is destroyed.
 */
#include "win32/MessageBox.h"

#include <unistd.h>

#include <cstdio>

#include "Anvelle/Logger.h"

namespace win32 {
namespace {

std::mutex g_policyMutex;
// Call with g_policyMutex held, and keep it while using the reference.
MessageBoxPolicy& Policy() {
    static auto* policy = new MessageBoxPolicy;
    return *policy;
}

int DefaultPolicy(const MessageBoxCall& call) {
    const int answer = DefaultButtonAnswer(call.type);
    QX_LOG("MessageBox caption=\"%s\" text=\"%s\" type=0x%x answered %d", call.caption.c_str(),
           call.text.c_str(), call.type, answer);
    return answer;
}

const char* AnswerName(int answer) {
    switch (answer) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDYES:
            return "Yes";
        case IDNO:
            return "No";
        case IDABORT:
            return "Abort";
        case IDRETRY:
            return "Retry";
        case IDIGNORE:
            return "Ignore";
        default:
            return "another button";
    }
}

int AnswerAndEchoToTerminal(const MessageBoxCall& call) {
    const int answer = DefaultPolicy(call);
    // A box's text may carry outside input (a link's query, say): its control characters are
    // shown escaped, so nothing reaches the terminal as one of its escape sequences.
    std::fprintf(stderr, "[%s] %s\n(answered: %s)\n",
                 Anvelle::EscapeControlCharacters(call.caption).c_str(),
                 Anvelle::EscapeControlCharacters(call.text).c_str(), AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

}  // namespace

void EchoMessageBoxesToTerminal() {
    // When stderr is redirected to a file or pipe, the current policy stays in place.
    if (::isatty(STDERR_FILENO)) SetMessageBoxPolicy(&AnswerAndEchoToTerminal);
}

// The low four bits of type choose the button set and bits 8 to 11 the default button. For 0x104
// the set is 4 (Yes, No) and the index 1, so the answer is IDNO; for 0x4 it is IDYES.
int DefaultButtonAnswer(UINT type) {
    // Constant data, never destroyed: a box shown on a thread of its own may still be answered
    // while the process exits.
    struct Buttons {
        size_t count;
        int ids[3];
    };
    static constexpr Buttons buttons[] = {
        {1, {IDOK}},                              // MB_OK
        {2, {IDOK, IDCANCEL}},                    // MB_OKCANCEL
        {3, {IDABORT, IDRETRY, IDIGNORE}},        // MB_ABORTRETRYIGNORE
        {3, {IDYES, IDNO, IDCANCEL}},             // MB_YESNOCANCEL
        {2, {IDYES, IDNO}},                       // MB_YESNO
        {2, {IDRETRY, IDCANCEL}},                 // MB_RETRYCANCEL
        {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},  // MB_CANCELTRYCONTINUE
    };
    const UINT set = type & 0xF;
    // Sets 7 to 15 have no row in the table, so they are answered as a plain OK box.
    if (set >= std::size(buttons)) return IDOK;
    const size_t index = (type & 0xF00) >> 8;
    const Buttons& list = buttons[set];
    // An index past the set's last button falls back to the first: 0x204 asks for a third button
    // of two and gives IDYES.
    return index < list.count ? list.ids[index] : list.ids[0];
}

// Returns the replaced policy so that the caller can put it back. An empty policy makes
// MessageBoxA use the default one.
MessageBoxPolicy SetMessageBoxPolicy(MessageBoxPolicy policy) {
    std::lock_guard lock(g_policyMutex);
    MessageBoxPolicy previous = std::move(Policy());
    Policy() = std::move(policy);
    return previous;
}

MessageBoxScript::MessageBoxScript() {
    // The policy captures this, so the script must stay at one address while installed.
    m_previous = SetMessageBoxPolicy([this](const MessageBoxCall& call) { return Answer(call); });
}

MessageBoxScript::~MessageBoxScript() {
    // Nested scripts must end in reverse order of creation, or this would reinstall the policy of
    // one already gone.
    SetMessageBoxPolicy(std::move(m_previous));
}

void MessageBoxScript::QueueAnswer(int answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<MessageBoxCall> MessageBoxScript::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int MessageBoxScript::Answer(const MessageBoxCall& call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
    // An empty queue isn't an error: the box gets its default button, and the call is still
    // recorded above.
    if (m_answers.empty()) return DefaultButtonAnswer(call.type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

}  // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    win32::MessageBoxCall call;
    call.owner = owner;
    call.text = text ? text : "";
    call.caption = caption ? caption : "Error";
    call.type = type;
    win32::MessageBoxPolicy policy;
    {
        std::lock_guard lock(win32::g_policyMutex);
        // Copied so that the policy runs without the lock; a policy that shows another box or
        // installs a new policy would otherwise deadlock.
        policy = win32::Policy();
    }
    return policy ? policy(call) : win32::DefaultPolicy(call);
}
