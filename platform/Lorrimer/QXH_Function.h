#pragma once
// Base class of every page-callable function. One object serves one call in one process:
// the renderer side runs ExecuteInRendererProcess with the page's arguments; the browser side
// (made from the name and the text arguments the renderer sent) runs ExecuteInBrowserProcess
// on the UI thread.
//
// Reply of a waiting call: SendSynchMessageToBrowserProcess opens a reply channel unique to
// this call (the function's name and a call number), sends the call and waits for the reply
// at most GetReplyTimeout(); with no reply in time the call fails with an empty reply and a
// log line. The browser body opens the channel with CreateNamedPipeClient(GetName()) - the
// call number travels with the call - and writes the reply once.

#include <chrono>
#include <string>
#include <vector>

#include "cef/CefBrowser.h"
#include "cef/CefV8.h"
#include "cef/CefValues.h"

class QXH_Function {
public:
    QXH_Function();
    virtual ~QXH_Function();
    QXH_Function(const QXH_Function&) = delete;
    QXH_Function& operator=(const QXH_Function&) = delete;

    // Renderer body: the value for the page (null: undefined). The base logs and returns null.
    virtual CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame);
    virtual void SetArgumentsForRenderer(const std::vector<CefRefPtr<CefV8Value>>& arguments);
    virtual std::vector<CefRefPtr<CefV8Value>> GetArgumentsForRenderer();
    // Browser body (UI thread). The base does nothing and returns null.
    virtual CefRefPtr<CefV8Value> ExecuteInBrowserProcess();
    virtual void SetArgumentsForBrowser(const std::vector<std::string>& arguments);
    virtual const std::vector<std::string>& GetArgumenstForBrowser();
    // The items the renderer body sent, typed, in order.
    virtual CefRefPtr<CefListValue> ConvertArgsToCEFListValue();
    virtual void SetName(const std::string& name);
    virtual std::string GetName();

    // Reply wait of every waiting call in this process (default 60 s).
    static void SetReplyTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds GetReplyTimeout();

protected:
    // Sends the call and waits; the reply bytes go into buffer (at most size). False when no
    // reply came (the buffer is then left zeroed) or the call could not be sent.
    virtual bool SendSynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame, void* buffer,
                                                  unsigned size, CefRefPtr<CefListValue> list);
    // Sends the call and waits; reply gets the reply text (empty when none came in time).
    virtual bool SendSynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame, std::string& reply,
                                                  CefRefPtr<CefListValue> list);
    virtual bool SendAsynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefListValue> list);
    virtual void* GetPipeHandle();
    virtual void SetPipeHandle(void* handle);
    // Renderer side: opens a reply channel of that name (the waiting end).
    virtual void* CreateNamedPipeServer(const std::string& name);
    // Renderer side: true once a reply is there within the time-out (milliseconds).
    virtual bool CreateConnectNamedPipe(void* serverHandle, void* reserved, unsigned timeoutMs);
    // Browser side: opens the reply channel of this call of the named function; null when the
    // caller is no longer waiting (logged).
    virtual void* CreateNamedPipeClient(const std::string& name);
    // Browser side: delivers the reply; returns the bytes written, -1 when it cannot.
    virtual int WriteNamedPipeClient(void* handle, const void* buffer, unsigned size);
    virtual int WriteNamedPipeClient(void* handle, const std::string& text);

private:
    bool SendCall(CefRefPtr<CefFrame> frame, const std::string& replyChannel,
                  CefRefPtr<CefListValue> list);
    bool WaitForReply(CefRefPtr<CefFrame> frame, CefRefPtr<CefListValue> list, std::string& reply);

    std::string m_name;
    std::vector<CefRefPtr<CefV8Value>> m_rendererArguments;
    std::vector<std::string> m_browserArguments;
    std::string m_replyChannel;  // browser side: the channel of the call this object serves
    void* m_pipeHandle = nullptr;
    std::vector<void*> m_openHandles;  // handles this object opened; closed with it
};
