/*
 * Implements the request, response and post data objects as lock-guarded value holders. Simple
 * fields get their accessors from two macros, while header access by name goes through FindHeader
 * and SetHeader, which both CefRequest and CefResponse use. Those two helpers take no lock, so the
 * calling method must hold its object's mutex. Getters return copies made under the lock, but post
 * data is handed out by reference, so its elements stay shared between the holders.
 */
#include "cef/CefRequest.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "os/Text.h"

namespace {
// Atomic because requests may be created on several threads at once. Counting starts at 1, so the
// first request gets 1, the next 2, and 0 isn't handed out first.
std::atomic<uint64_t> g_nextRequestId{1};

// Scans linearly instead of using the map's find, so that the match ignores case however the map
// orders its keys. With repeated headers the first in map order is returned. A missing header and
// one with an empty value both give an empty string.
CefString FindHeader(const std::multimap<CefString, CefString>& headers, const CefString& name) {
    for (auto& [key, value] : headers)
        if (os::EqualsNoCase(key.ToString(), name.ToString())) return value;
    return CefString();
}

// Adds the header when no spelling of the name exists, whatever overwrite says. If one exists,
// overwrite false leaves the map untouched.
void SetHeader(std::multimap<CefString, CefString>& headers, const CefString& name,
               const CefString& value, bool overwrite) {
    auto it = std::find_if(headers.begin(), headers.end(), [&](auto& entry) {
        return os::EqualsNoCase(entry.first.ToString(), name.ToString());
    });
    if (it != headers.end()) {
        if (!overwrite) return;
        // Erases every spelling, not just the one found, so a single entry remains. With "Accept:
        // a" and "accept: b" stored, setting "ACCEPT" to c leaves only "ACCEPT: c". The iterator
        // it may be invalid from here on.
        std::erase_if(headers, [&](auto& entry) {
            return os::EqualsNoCase(entry.first.ToString(), name.ToString());
        });
    }
    headers.emplace(name, value);
}
}  // namespace

// ---- CefPostDataElement ---------------------------------------------------------------------
CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
    return new CefPostDataElement();
}
// Each of the three setters changes the type and drops the content of the other kinds under one
// lock, so type and content agree.
void CefPostDataElement::SetToEmpty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = PDE_TYPE_EMPTY;
    m_file.clear();
    m_bytes.clear();
}
// Stores only the name; the file isn't opened or read here.
void CefPostDataElement::SetToFile(const CefString& fileName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = PDE_TYPE_FILE;
    m_file = fileName.ToString();
    m_bytes.clear();
}
void CefPostDataElement::SetToBytes(size_t size, const void* bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = PDE_TYPE_BYTES;
    m_file.clear();
    const auto* b = static_cast<const unsigned char*>(bytes);
    // The bytes are copied, so the caller may free its buffer afterwards. A null pointer gives
    // zero bytes whatever size says, and the type is still PDE_TYPE_BYTES.
    m_bytes.assign(b, b + (b ? size : 0));
}
cef_postdataelement_type_t CefPostDataElement::GetType() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_type;
}
CefString CefPostDataElement::GetFile() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file;
}
size_t CefPostDataElement::GetBytesCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes.size();
}
size_t CefPostDataElement::GetBytes(size_t size, void* bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!bytes) return 0;
    // With 10 bytes stored, a size of 4 copies the first 4 and a size of 16 copies 10. There is no
    // offset, so each call starts at the beginning again.
    const size_t n = std::min(size, m_bytes.size());
    // Skipped for zero bytes because an empty vector's data() may be null, which memcpy doesn't
    // allow.
    if (n) std::memcpy(bytes, m_bytes.data(), n);
    return n;
}

// ---- CefPostData ----------------------------------------------------------------------------
CefRefPtr<CefPostData> CefPostData::Create() {
    return new CefPostData();
}
size_t CefPostData::GetElementCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_elements.size();
}
void CefPostData::GetElements(ElementVector& elements) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies the list but not the elements: later additions don't show in the caller's vector,
    // while changes to an element do.
    elements = m_elements;
}
bool CefPostData::RemoveElement(CefRefPtr<CefPostDataElement> element) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes only the first match, so an element added twice needs two calls.
    auto it = std::find(m_elements.begin(), m_elements.end(), element);
    if (it == m_elements.end()) return false;
    m_elements.erase(it);
    return true;
}
bool CefPostData::AddElement(CefRefPtr<CefPostDataElement> element) {
    // Refusing null here means users of GetElements never meet a null entry.
    if (!element) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_elements.push_back(element);
    return true;
}
void CefPostData::RemoveElements() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_elements.clear();
}

// ---- CefRequest -----------------------------------------------------------------------------
CefRequest::CefRequest() : m_identifier(g_nextRequestId++) {}
CefRefPtr<CefRequest> CefRequest::Create() {
    return new CefRequest();
}

// The return value is built before the lock guard is destroyed, so the copy is made under the
// lock.
#define CEF_LOCKED_GETTER(Class, Type, Name, member) \
    Type Class::Name() {                             \
        std::lock_guard<std::mutex> lock(m_mutex);   \
        return member;                               \
    }
// The parameter must stay named value, since the expr passed in refers to it. Text fields pass
// value.ToString(), others plain value.
#define CEF_LOCKED_SETTER(Class, Name, Type, member, expr) \
    void Class::Name(Type value) {                         \
        std::lock_guard<std::mutex> lock(m_mutex);         \
        member = expr;                                     \
    }

// Expands to CefString CefRequest::GetURL(), returning m_url under the lock. Each accessor locks
// on its own, so two calls in a row may see different states if another thread writes between
// them.
CEF_LOCKED_GETTER(CefRequest, CefString, GetURL, m_url)
CEF_LOCKED_SETTER(CefRequest, SetURL, const CefString&, m_url, value.ToString())
CEF_LOCKED_GETTER(CefRequest, CefString, GetMethod, m_method)
CEF_LOCKED_SETTER(CefRequest, SetMethod, const CefString&, m_method, value.ToString())
CEF_LOCKED_GETTER(CefRequest, CefString, GetReferrerURL, m_referrer)
CEF_LOCKED_GETTER(CefRequest, CefRefPtr<CefPostData>, GetPostData, m_postData)
CEF_LOCKED_SETTER(CefRequest, SetPostData, CefRefPtr<CefPostData>, m_postData, value)
CEF_LOCKED_GETTER(CefRequest, int, GetFlags, m_flags)
CEF_LOCKED_SETTER(CefRequest, SetFlags, int, m_flags, value)
CEF_LOCKED_GETTER(CefRequest, CefString, GetFirstPartyForCookies, m_firstParty)
CEF_LOCKED_SETTER(CefRequest, SetFirstPartyForCookies, const CefString&, m_firstParty,
                  value.ToString())
CEF_LOCKED_GETTER(CefRequest, cef_resource_type_t, GetResourceType, m_resourceType)
CEF_LOCKED_SETTER(CefRequest, SetResourceType, cef_resource_type_t, m_resourceType, value)
CEF_LOCKED_GETTER(CefRequest, cef_transition_type_t, GetTransitionType, m_transitionType)
CEF_LOCKED_SETTER(CefRequest, SetTransitionType, cef_transition_type_t, m_transitionType, value)

void CefRequest::SetReferrer(const CefString& referrerUrl, int) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_referrer = referrerUrl.ToString();
}
void CefRequest::GetHeaderMap(HeaderMap& headerMap) {
    std::lock_guard<std::mutex> lock(m_mutex);
    headerMap = m_headers;
}
void CefRequest::SetHeaderMap(const HeaderMap& headerMap) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces all headers as given; names that differ only in case aren't merged, unlike in
    // SetHeaderByName.
    m_headers = headerMap;
}
CefString CefRequest::GetHeaderByName(const CefString& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindHeader(m_headers, name);
}
void CefRequest::SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SetHeader(m_headers, name, value, overwrite);
}
void CefRequest::Set(const CefString& url, const CefString& method, CefRefPtr<CefPostData> postData,
                     const HeaderMap& headerMap) {
    // One lock covers all four fields, so no getter can run halfway through the change. Flags,
    // referrer, first party and the type fields keep their values, and a null postData removes the
    // body.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url.ToString();
    m_method = method.ToString();
    m_postData = postData;
    m_headers = headerMap;
}

// ---- CefResponse ----------------------------------------------------------------------------
CefRefPtr<CefResponse> CefResponse::Create() {
    return new CefResponse();
}
// The same macros serve here, each instance locking its own response.
CEF_LOCKED_GETTER(CefResponse, cef_errorcode_t, GetError, m_error)
CEF_LOCKED_SETTER(CefResponse, SetError, cef_errorcode_t, m_error, value)
CEF_LOCKED_GETTER(CefResponse, int, GetStatus, m_status)
CEF_LOCKED_SETTER(CefResponse, SetStatus, int, m_status, value)
CEF_LOCKED_GETTER(CefResponse, CefString, GetStatusText, m_statusText)
CEF_LOCKED_SETTER(CefResponse, SetStatusText, const CefString&, m_statusText, value.ToString())
CEF_LOCKED_GETTER(CefResponse, CefString, GetMimeType, m_mimeType)
CEF_LOCKED_SETTER(CefResponse, SetMimeType, const CefString&, m_mimeType, value.ToString())
CEF_LOCKED_GETTER(CefResponse, CefString, GetCharset, m_charset)
CEF_LOCKED_SETTER(CefResponse, SetCharset, const CefString&, m_charset, value.ToString())
CEF_LOCKED_GETTER(CefResponse, CefString, GetURL, m_url)
CEF_LOCKED_SETTER(CefResponse, SetURL, const CefString&, m_url, value.ToString())

CefString CefResponse::GetHeaderByName(const CefString& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindHeader(m_headers, name);
}
void CefResponse::SetHeaderByName(const CefString& name, const CefString& value, bool overwrite) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Same replacement rule as for requests: overwrite true collapses repeated headers of this
    // name into one.
    SetHeader(m_headers, name, value, overwrite);
}
void CefResponse::GetHeaderMap(HeaderMap& headerMap) {
    std::lock_guard<std::mutex> lock(m_mutex);
    headerMap = m_headers;
}
void CefResponse::SetHeaderMap(const HeaderMap& headerMap) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headers = headerMap;
}
