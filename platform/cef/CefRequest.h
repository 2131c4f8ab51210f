/*
 * Declares the error codes, the enums and the four reference-counted classes that describe one
 * exchange. A body is built from the inside out: bytes or a file name go into a
 * CefPostDataElement, elements go into a CefPostData, and that is attached to a CefRequest.
 * CefResponse stands apart and has no link to its request. Each class has its own mutex, which
 * guards only its own fields, so locking a request doesn't freeze the post data it refers to.
 */
#pragma once
// Requests, their post data and responses. Thread-safe: the engine's IO thread and the
// threads of a handler's tasks may read and write them.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefString.h"

// Network error codes (negative; 0 is no error).
enum cef_errorcode_t {
    // Every value is written out, so entries can be added or reordered without shifting the
    // others.
    ERR_NONE = 0,
    ERR_IO_PENDING = -1,
    ERR_FAILED = -2,
    ERR_ABORTED = -3,
    ERR_INVALID_ARGUMENT = -4,
    ERR_INVALID_HANDLE = -5,
    ERR_FILE_NOT_FOUND = -6,
    ERR_TIMED_OUT = -7,
    ERR_FILE_TOO_BIG = -8,
    ERR_UNEXPECTED = -9,
    ERR_ACCESS_DENIED = -10,
    ERR_NOT_IMPLEMENTED = -11,
    ERR_BLOCKED_BY_CLIENT = -20,
    ERR_CONNECTION_CLOSED = -100,
    ERR_CONNECTION_RESET = -101,
    ERR_CONNECTION_REFUSED = -102,
    ERR_CONNECTION_ABORTED = -103,
    ERR_CONNECTION_FAILED = -104,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_INTERNET_DISCONNECTED = -106,
    ERR_ADDRESS_UNREACHABLE = -109,
    ERR_CERT_COMMON_NAME_INVALID = -200,
    ERR_CERT_DATE_INVALID = -201,
    ERR_CERT_AUTHORITY_INVALID = -202,
    ERR_CERT_CONTAINS_ERRORS = -203,
    ERR_CERT_REVOKED = -206,
    ERR_CERT_INVALID = -207,
    ERR_CERT_WEAK_SIGNATURE_ALGORITHM = -208,
    ERR_INVALID_URL = -300,
    ERR_DISALLOWED_URL_SCHEME = -301,
    ERR_UNKNOWN_URL_SCHEME = -302,
    ERR_INVALID_REDIRECT = -303,
    ERR_UNSAFE_REDIRECT = -311,
    ERR_INVALID_RESPONSE = -320,
    ERR_EMPTY_RESPONSE = -324,
    ERR_RESPONSE_HEADERS_TOO_BIG = -325,
    ERR_CACHE_MISS = -400,
    ERR_BLOCKED_BY_RESPONSE = -1001,
};
using CefErrorCode = cef_errorcode_t;

// Tells which content an element holds; the values run 0, 1, 2.
enum cef_postdataelement_type_t { PDE_TYPE_EMPTY = 0, PDE_TYPE_BYTES, PDE_TYPE_FILE };

// Values count up from 0 by position, so inserting an entry in the middle would renumber those
// after it.
enum cef_resource_type_t {
    RT_MAIN_FRAME = 0,
    RT_SUB_FRAME,
    RT_STYLESHEET,
    RT_SCRIPT,
    RT_IMAGE,
    RT_FONT_RESOURCE,
    RT_SUB_RESOURCE,
    RT_OBJECT,
    RT_MEDIA,
    RT_WORKER,
    RT_SHARED_WORKER,
    RT_PREFETCH,
    RT_FAVICON,
    RT_XHR,
    RT_PING,
    RT_SERVICE_WORKER,
    RT_CSP_REPORT,
    RT_PLUGIN_RESOURCE,
    // The count has reached 17 at RT_PLUGIN_RESOURCE, so the explicit 19 leaves 18 unused, and the
    // next entry becomes 20.
    RT_NAVIGATION_PRELOAD_MAIN_FRAME = 19,
    RT_NAVIGATION_PRELOAD_SUB_FRAME,
};

// The numbers have gaps (2, 5 and 6 are absent), so each one is explicit.
enum cef_transition_type_t {
    TT_LINK = 0,
    TT_EXPLICIT = 1,
    TT_AUTO_SUBFRAME = 3,
    TT_MANUAL_SUBFRAME = 4,
    TT_FORM_SUBMIT = 7,
    TT_RELOAD = 8,
};

// One piece of a request body: nothing, a block of bytes or a file name. The Set methods switch
// between the kinds, and the last one called wins.
class CefPostDataElement : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefPostDataElement> Create();
    bool IsReadOnly() { return false; }
    void SetToEmpty();
    void SetToFile(const CefString& fileName);
    void SetToBytes(size_t size, const void* bytes);
    cef_postdataelement_type_t GetType();
    // Empty unless the element was last set to a file.
    CefString GetFile();
    // Zero for a file element, since the file's size isn't looked up.
    size_t GetBytesCount();
    // Copies up to size bytes; returns the number copied.
    size_t GetBytes(size_t size, void* bytes);

private:
    std::mutex m_mutex;
    cef_postdataelement_type_t m_type = PDE_TYPE_EMPTY;
    std::string m_file;
    std::vector<unsigned char> m_bytes;
    IMPLEMENT_REFCOUNTING(CefPostDataElement);
};

// An ordered list of body pieces, kept in the order they were added. It shares ownership of its
// elements, so one removed here lives on while others hold it.
class CefPostData : public virtual CefBaseRefCounted {
public:
    using ElementVector = std::vector<CefRefPtr<CefPostDataElement>>;
    static CefRefPtr<CefPostData> Create();
    bool IsReadOnly() { return false; }
    bool HasExcludedElements() { return false; }
    size_t GetElementCount();
    void GetElements(ElementVector& elements);
    // Returns false when the element isn't in the list.
    bool RemoveElement(CefRefPtr<CefPostDataElement> element);
    bool AddElement(CefRefPtr<CefPostDataElement> element);
    void RemoveElements();

private:
    std::mutex m_mutex;
    ElementVector m_elements;
    IMPLEMENT_REFCOUNTING(CefPostData);
};

// A request whose fields can be changed at any time after creation. The constructor is private, so
// instances come from Create, which gives each its own identifier.
class CefRequest : public virtual CefBaseRefCounted {
public:
    using HeaderMap = std::multimap<CefString, CefString>;
    static CefRefPtr<CefRequest> Create();

    bool IsReadOnly() { return false; }
    CefString GetURL();
    void SetURL(const CefString& url);
    CefString GetMethod();
    void SetMethod(const CefString& method);
    void SetReferrer(const CefString& referrerUrl, int policy);
    CefString GetReferrerURL();
    // Null until a body is set. The result is the request's own object, so adding elements to it
    // changes this request.
    CefRefPtr<CefPostData> GetPostData();
    void SetPostData(CefRefPtr<CefPostData> postData);
    void GetHeaderMap(HeaderMap& headerMap);
    void SetHeaderMap(const HeaderMap& headerMap);
    // Case-insensitive name match.
    CefString GetHeaderByName(const CefString& name);
    // With overwrite false an existing header is kept; the name match ignores case.
    void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite);
    void Set(const CefString& url, const CefString& method, CefRefPtr<CefPostData> postData,
             const HeaderMap& headerMap);
    int GetFlags();
    void SetFlags(int flags);
    CefString GetFirstPartyForCookies();
    void SetFirstPartyForCookies(const CefString& url);
    cef_resource_type_t GetResourceType();
    void SetResourceType(cef_resource_type_t type);  // set by the engine
    cef_transition_type_t GetTransitionType();
    void SetTransitionType(cef_transition_type_t type);  // set by the engine
    // Needs no lock because the identifier is set in the constructor and not changed afterwards.
    uint64_t GetIdentifier() { return m_identifier; }

private:
    CefRequest();
    std::mutex m_mutex;
    std::string m_url;
    // A new request is a GET until told otherwise; setting post data doesn't change the method.
    std::string m_method = "GET";
    std::string m_referrer;
    std::string m_firstParty;
    CefRefPtr<CefPostData> m_postData;
    // A multimap, because a header name may occur more than once.
    HeaderMap m_headers;
    int m_flags = 0;
    // Holds until SetResourceType is called.
    cef_resource_type_t m_resourceType = RT_SUB_RESOURCE;
    cef_transition_type_t m_transitionType = TT_EXPLICIT;
    uint64_t m_identifier;
    IMPLEMENT_REFCOUNTING(CefRequest);
};

// The reply's error, status, text fields and headers. They are independent: setting an error
// doesn't touch the status, nor does setting a Content-Type header change the MIME type.
class CefResponse : public virtual CefBaseRefCounted {
public:
    using HeaderMap = std::multimap<CefString, CefString>;
    static CefRefPtr<CefResponse> Create();

    bool IsReadOnly() { return false; }
    cef_errorcode_t GetError();
    void SetError(cef_errorcode_t error);
    int GetStatus();
    void SetStatus(int status);
    CefString GetStatusText();
    void SetStatusText(const CefString& statusText);
    CefString GetMimeType();
    void SetMimeType(const CefString& mimeType);
    CefString GetCharset();
    void SetCharset(const CefString& charset);
    // Case-insensitive name match.
    CefString GetHeaderByName(const CefString& name);
    void SetHeaderByName(const CefString& name, const CefString& value, bool overwrite);
    void GetHeaderMap(HeaderMap& headerMap);
    void SetHeaderMap(const HeaderMap& headerMap);
    CefString GetURL();
    void SetURL(const CefString& url);

private:
    std::mutex m_mutex;
    cef_errorcode_t m_error = ERR_NONE;
    // 0 means that no status has been set yet.
    int m_status = 0;
    std::string m_statusText;
    std::string m_mimeType;
    std::string m_charset;
    std::string m_url;
    HeaderMap m_headers;
    IMPLEMENT_REFCOUNTING(CefResponse);
};
