// Answers to paused requests.

#include "chromium/Responder.h"

#include "Anvelle/QXHBase64.h"
#include "chromium/ChromiumEngine.h"

namespace chromium_engine {

void Responder::Fulfill(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body) {
    // The exchange sets the flag and reads its old value in one atomic step, so when two threads
    // answer together one sends and the other returns silently. The flag is up before the send,
    // which also keeps the destructor from failing a request already answered.
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    params["responseCode"] = status;
    Json::Value list(Json::arrayValue);
    for (auto& [name, value] : headers) {
        Json::Value header;
        // Name and value go as separate entries in a list, so a repeated name, such as two
        // Set-Cookie headers, keeps both values and their order.
        header["name"] = name;
        header["value"] = value;
        list.append(header);
    }
    params["responseHeaders"] = list;
    // The protocol carries the body as base64, because JSON text cannot hold arbitrary bytes: "Hi"
    // goes as "SGk=". An empty body leaves the field out.
    if (!body.empty()) params["body"] = QXHBase64::Base64Encode(body);
    m_engine->Pipe().Send("Fetch.fulfillRequest", params, m_sessionId);
}

void Responder::Fail(const std::string& reason) {
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    params["errorReason"] = reason;
    m_engine->Pipe().Send("Fetch.failRequest", params, m_sessionId);
}

void Responder::Continue() {
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    m_engine->Pipe().Send("Fetch.continueRequest", params, m_sessionId);
}

void Responder::ContinueWithUrl(const std::string& url) {
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    params["url"] = url;
    m_engine->Pipe().Send("Fetch.continueRequest", params, m_sessionId);
}

void Responder::ContinueWithUrl(const std::string& url,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    params["url"] = url;
    // Made an array before the loop, so an empty header list is sent as [] and not as null.
    params["headers"] = Json::Value(Json::arrayValue);
    for (auto& [name, value] : headers) {
        Json::Value header;
        header["name"] = name;
        header["value"] = value;
        params["headers"].append(header);
    }
    m_engine->Pipe().Send("Fetch.continueRequest", params, m_sessionId);
}

void Responder::ContinueResponse() {
    if (m_answered.exchange(true)) return;
    Json::Value params;
    params["requestId"] = m_requestId;
    // Applies to a request paused at its response; Continue serves one paused before it is sent.
    m_engine->Pipe().Send("Fetch.continueResponse", params, m_sessionId);
}

}  // namespace chromium_engine
