#pragma once
// Custom resource handling: scheme handler factories, resource handlers and their callbacks,
// stream readers, and URI decoding.
//
// Protocol the engine drives on its IO thread for every request a handler answers:
//   1. Open(request, handleRequest, callback):
//        true + handleRequest true   -> headers next;
//        true + handleRequest false  -> wait for callback->Continue() or Cancel();
//        false + handleRequest true  -> the request fails;
//        false + handleRequest false -> ProcessRequest(request, callback) is called (the
//          default Open declines like this); it returns true and later continues or cancels
//          the callback (from any thread), or returns false and the request fails.
//   2. GetResponseHeaders(response, length, redirectUrl): length -1 = unknown, 0 = no body.
//      A response error (SetError) fails the request.
//   3. Read(data, n, bytesRead, callback): true with bytesRead > 0 delivers bytes; true with 0
//      waits for callback->Continue(bytes); false with 0 ends the body; a negative count is an
//      error. The default Read declines (bytesRead -1, false): the engine then calls
//      ReadResponse(data, n, bytesRead, callback): true with bytesRead > 0 delivers bytes, true
//      with 0 waits for callback->Continue() and reads again, false ends the body.
//   Cancel() is called when the request is abandoned before it completed.

#include <cstdint>
#include <cstdio>
#include <string>

#include "cef/CefBase.h"
#include "cef/CefRequest.h"
#include "cef/CefString.h"

class CefBrowser;
class CefFrame;

class CefCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue() = 0;
    virtual void Cancel() = 0;
};

class CefResourceReadCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue(int bytesRead) = 0;
};

class CefResourceSkipCallback : public virtual CefBaseRefCounted {
public:
    virtual void Continue(int64_t bytesSkipped) = 0;
};

class CefResourceHandler : public virtual CefBaseRefCounted {
public:
    virtual bool Open(CefRefPtr<CefRequest> request, bool& handleRequest,
                      CefRefPtr<CefCallback> callback) {
        handleRequest = false;
        return false;
    }
    virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) {
        return false;
    }
    virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength,
                                    CefString& redirectUrl) = 0;
    virtual bool Skip(int64_t bytesToSkip, int64_t& bytesSkipped,
                      CefRefPtr<CefResourceSkipCallback> callback) {
        bytesSkipped = -2;
        return false;
    }
    virtual bool Read(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefResourceReadCallback> callback) {
        bytesRead = -1;
        return false;
    }
    virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                              CefRefPtr<CefCallback> callback) {
        bytesRead = -2;
        return false;
    }
    virtual void Cancel() = 0;
};

class CefSchemeHandlerFactory : public virtual CefBaseRefCounted {
public:
    // Called on the IO thread for each request on the factory's scheme and domain. browser and
    // frame are the initiator's, or null for a request made outside any browser.
    virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefFrame> frame,
                                                 const CefString& schemeName,
                                                 CefRefPtr<CefRequest> request) = 0;
};

// Registers a factory for scheme + domain (an empty domain serves every host of the scheme;
// scheme and domain compare without case). A second registration for the same pair replaces
// the first; a null factory removes it. May be called before CefInitialize; CefShutdown
// forgets every registration.
bool CefRegisterSchemeHandlerFactory(const CefString& schemeName, const CefString& domainName,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);
bool CefClearSchemeHandlerFactories();

// Byte source for resource handlers.
class CefReadHandler : public virtual CefBaseRefCounted {
public:
    virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
    virtual int Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() = 0;
    virtual int Eof() = 0;
    virtual bool MayBlock() = 0;
};

class CefStreamReader : public virtual CefBaseRefCounted {
public:
    // Null when the file cannot be opened for reading.
    static CefRefPtr<CefStreamReader> CreateForFile(const CefString& fileName);
    static CefRefPtr<CefStreamReader> CreateForData(void* data, size_t size);
    static CefRefPtr<CefStreamReader> CreateForHandler(CefRefPtr<CefReadHandler> handler);

    // Reads up to n items of size bytes; returns the number of items read.
    virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
    // whence: SEEK_SET, SEEK_CUR, SEEK_END. 0 on success.
    virtual int Seek(int64_t offset, int whence) = 0;
    virtual int64_t Tell() = 0;
    virtual int Eof() = 0;
    // True when reads may block (files): handlers then read on a file thread.
    virtual bool MayBlock() = 0;
};

enum cef_uri_unescape_rule_t {
    UU_NONE = 0,
    UU_NORMAL = 1 << 0,
    UU_SPACES = 1 << 1,
    UU_PATH_SEPARATORS = 1 << 2,
    UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
    UU_REPLACE_PLUS_WITH_SPACE = 1 << 4,
};

// Decodes %XX escapes. UU_NORMAL decodes every escape except control characters, the
// percent sign and the URL's special characters (# & + , / : ; = ? @ [ \ ] ^ ` { | });
// UU_SPACES adds %20, UU_PATH_SEPARATORS "/" and "\", UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS
// the other special characters and "%"; UU_REPLACE_PLUS_WITH_SPACE turns "+" into a blank.
// Text is UTF-8 throughout, so convertToUtf8 changes nothing.
CefString CefURIDecode(const CefString& text, bool convertToUtf8,
                       cef_uri_unescape_rule_t unescapeRule);
// Percent-encodes everything but unreserved characters (and blanks as "+" when usePlus).
CefString CefURIEncode(const CefString& text, bool usePlus);

inline cef_uri_unescape_rule_t operator|(cef_uri_unescape_rule_t a, cef_uri_unescape_rule_t b) {
    return static_cast<cef_uri_unescape_rule_t>(static_cast<int>(a) | static_cast<int>(b));
}
