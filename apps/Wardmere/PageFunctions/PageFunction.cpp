/*
 * Carries a page call from the renderer to the browser process and brings the answer back, driven
 * by the function's table row. In the renderer, the row's rules check and pack the arguments, and
 * its mode decides between sending and waiting. In the browser process, the body registered under
 * the function's name runs and answers through a named pipe. A waiting caller must get a reply on
 * failure paths too, which is why both sides fall back to an initial or empty reply.
 */
#include "apps/Wardmere/PageFunctions/PageFunction.h"

#include "Anvelle/Logger.h"
#include "apps/Wardmere/PageFunctions/ArgumentRules.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

const PageFunctionRow* PageFunction::Row() {
    return FindPageFunctionRow(GetName());
}

// QXH_VERIFY is raised only for rules that ask for a report; otherwise bad arguments just return
// false.
bool PageFunction::TestArguments(const char* argRules) {
    const ArgumentRules parsed = ParseArgumentRules(argRules);
    const bool paramsValid = ArgumentsPass(parsed, GetArgumentsForRenderer());
    if (!paramsValid && parsed.reportFailure) QXH_VERIFY(paramsValid);
    return paramsValid;
}

CefRefPtr<CefListValue> PageFunction::ArgumentList(const char* argRules) {
    return BuildArgumentList(ParseArgumentRules(argRules), GetArgumentsForRenderer());
}

// The initial text stands in only when the message could not be sent; an empty reply that did
// arrive is returned as it is.
std::string PageFunction::WaitForReply(CefRefPtr<CefFrame> frame, CefRefPtr<CefListValue> list,
                                       const std::string& initial) {
    std::string reply;
    if (!SendSynchMessageToBrowserProcess(frame, reply, list)) return initial;
    return reply;
}

CefRefPtr<CefV8Value> PageFunction::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const PageFunctionRow* row = Row();
    if (!row || row->mode == PageFunctionMode::Local || row->mode == PageFunctionMode::Framework) {
        // Local functions answer in their own class; reaching here is a table/class mismatch.
        QX_LOG("ERROR: %s has no renderer body.", GetName().c_str());
        return nullptr;
    }
    const std::string initial = row->initialReply;
    if (!TestArguments(row->arguments)) {
        // With bad arguments nothing is sent. A waiting function still yields its initial reply,
        // converted like a real one, if it has one.
        if (row->mode == PageFunctionMode::Wait && !initial.empty())
            return ConvertReply(row->answer, initial);
        return nullptr;
    }
    CefRefPtr<CefListValue> list = ArgumentList(row->arguments);
    if (row->mode == PageFunctionMode::Send) {
        SendAsynchMessageToBrowserProcess(frame, list);
        return nullptr;
    }
    return ConvertReply(row->answer, WaitForReply(frame, list, initial));
}

// Never null, so bodies can ask for the size without a check.
CefRefPtr<CefListValue> PageFunction::Items() {
    CefRefPtr<CefListValue> items = ConvertArgsToCEFListValue();
    return items ? items : CefListValue::Create();
}

// The pipe carries the function's own name. Keeping its handle also marks the call as answered,
// which RunBrowserBody relies on.
bool PageFunction::Reply(const std::string& text) {
    SetPipeHandle(CreateNamedPipeClient(GetName()));
    return WriteNamedPipeClient(GetPipeHandle(), text) >= 0;
}

bool PageFunction::ReplyBytes(const void* bytes, unsigned size) {
    SetPipeHandle(CreateNamedPipeClient(GetName()));
    return WriteNamedPipeClient(GetPipeHandle(), bytes, size) >= 0;
}

// If the body throws before replying, a waiting caller is released with an empty text. The
// exception then travels on to the outer handler.
void PageFunction::RunBrowserBody(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        const PageFunctionRow* row = Row();
        // A reply already written is kept (a second write is refused by the channel).
        if (row && row->mode == PageFunctionMode::Wait && !GetPipeHandle()) Reply(std::string());
        throw;
    }
}

CefRefPtr<CefV8Value> PageFunction::ExecuteInBrowserProcess() {
    return RunRegisteredBrowserBody(GetName());
}

// The body is looked up under bodyName, but the row, the log and the pipe use the call's own name.
// That lets several functions share one body.
CefRefPtr<CefV8Value> PageFunction::RunRegisteredBrowserBody(const std::string& bodyName) {
    const std::string name = GetName();
    BrowserBody body = FindBrowserBody(bodyName);
    const PageFunctionRow* row = Row();
    const bool waiting = row && row->mode == PageFunctionMode::Wait;
    if (!body) {
        QX_LOG("%s has no browser body in this build; the call is dropped%s.", name.c_str(),
               waiting ? " and answered with its initial reply" : "");
        if (waiting) Reply(row->initialReply);
        return nullptr;
    }
    RunBrowserBody([&] { body(*this); });
    return nullptr;
}
