/*
 * Runs an HTTP server that picks the login scheme by path: /basic/, /digest/ and /ntlm/ ask for
 * their own, other paths are open. A GET or POST goes first to Authorized, which either lets it
 * through to Answer or has already filled in the 401 and its challenge. The server's logger then
 * records the request with its final status, and Reached reads that record back. Handlers run on
 * the server's threads while a test calls Reached from its own, so the record and the set of
 * accepted NTLM connections are guarded by m_mutex.
 */
#include "tests/support/LoopbackAuthServer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "tests/support/Deadline.h"

namespace loopback {
namespace {

// Goes into both the challenge and the hash in DigestAuthorized; the client hashes the realm it
// was sent, so the two must agree.
constexpr char kRealm[] = "ward";

std::string Base64(const std::string& bytes) {
    // Four characters for three bytes or part of them, plus one for the NUL that EVP_EncodeBlock
    // appends: 4 bytes need 8 + 1. The resize below drops the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string FromBase64(const std::string& text) {
    std::string bytes(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // Text that is not Base64 gives an empty string, which NtlmAuthorized then treats as no
    // message.
    if (n < 0) return {};
    // For "YQ==" the decoder reports 3 bytes; the two padding signs take two off again, leaving
    // "a".
    bytes.resize(static_cast<size_t>(n));
    // EVP_DecodeBlock counts the padding as bytes.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) bytes.pop_back();
    return bytes;
}

// Returns the raw hash (16 bytes for MD5, 20 for SHA-1), since one caller needs it as hex and
// another as Base64.
std::string Digest(const EVP_MD* kind, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, kind, nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // Unsigned, because a byte from 0x80 up would otherwise shift to a negative index; 0xaf gives
    // "af".
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string Md5Hex(const std::string& data) {
    return Hex(Digest(EVP_md5(), data));
}

// The parameters of a Digest header: name="value" or name=value, separated by commas.
std::map<std::string, std::string> DigestParameters(const std::string& header) {
    std::map<std::string, std::string> out;
    // Starts behind the scheme name; a header without a space gives an empty map.
    size_t at = header.find(' ');
    while (at != std::string::npos && at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ',')) ++at;
        const size_t equals = header.find('=', at);
        if (equals == std::string::npos) break;
        const std::string name = header.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        // A quoted value runs to its closing quote, so a comma or equals sign inside it, as in a
        // uri with a query, does not split it.
        if (at < header.size() && header[at] == '"') {
            const size_t close = header.find('"', at + 1);
            value = header.substr(at + 1, close - at - 1);
            // Without a closing quote the value is the rest of the header, and npos ends the loop.
            at = close == std::string::npos ? close : close + 1;
        } else {
            const size_t comma = header.find(',', at);
            value = header.substr(at, comma - at);
            at = comma;
        }
        out[name] = value;
    }
    return out;
}

uint32_t Little32(const std::string& bytes, size_t at) {
    // A message too short for the field reads as 0 instead of running past its end.
    if (at + 4 > bytes.size()) return 0;
    uint32_t value = 0;
    // Goes from the highest byte down: 02 00 00 00 gives 2.
    for (int i = 3; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint16_t Little16(const std::string& bytes, size_t at) {
    if (at + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) +
                                 256 * static_cast<unsigned char>(bytes[at + 1]));
}

// An NTLM challenge (type 2) with no target: the client's NTLMv2 answer needs none.
std::string NtlmChallenge() {
    // The explicit length keeps the NUL that belongs to the signature.
    std::string message("NTLMSSP\0", 8);
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) message.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    const auto buffer = [&](uint32_t offset) {  // an empty security buffer
        message.append(4, '\0');
        put32(offset);
    };
    put32(2);
    // 48 is the size of the whole message (8 + 4 + 8 + 4 + 8 + 8 + 8), so both empty buffers point
    // at its end. A field added here moves that offset.
    buffer(48);         // target name
    put32(0x00088205);  // unicode, NTLM, always sign, extended session security
    unsigned char challenge[8];
    RAND_bytes(challenge, sizeof challenge);
    message.append(reinterpret_cast<char*>(challenge), sizeof challenge);
    message.append(8, '\0');  // reserved
    buffer(48);               // target info
    return message;
}

std::string RandomHex() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    return Hex(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

}  // namespace

// The nonce is made once and holds for the server's lifetime, so DigestAuthorized can compare
// against it without keeping a list.
AuthServer::AuthServer(std::string user, std::string password, const std::string& address)
    : m_user(std::move(user)),
      m_password(std::move(password)),
      m_address(address),
      m_nonce(RandomHex()) {
    const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        if (Authorized(req, res)) Answer(req, res);
    };
    m_server.Get(R"(/.*)", handle);
    m_server.Post(R"(/.*)", handle);
    m_server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // The logger runs after the response has been written, so a client may hold its answer a
        // moment before Reached shows the request.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reached.push_back({req.method, req.target, req.get_header_value("Authorization"),
                             req.remote_port, req.body.size(), res.status});
    });
    // A browser keeps its connections, which NTLM authenticates.
    m_server.set_keep_alive_max_count(1000);
    m_server.set_keep_alive_timeout(30);
    // Binding comes before the thread starts, so the port is known when the constructor returns.
    m_port = m_server.bind_to_any_port(m_address);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Bound and listening already; its stop() reaches the loop only once that runs.
    if (!testing_support::WaitUntil([this] { return m_server.is_running(); },
                                    std::chrono::seconds(10), testing_support::Sleep,
                                    std::chrono::milliseconds(1)))
        std::fprintf(stderr, "loopback auth server: its loop did not start within 10 s\n");
}

AuthServer::~AuthServer() {
    // Ends listen_after_bind, without which the join would wait forever.
    m_server.stop();
    m_thread.join();
}

std::vector<AuthServer::Request> AuthServer::Reached(const std::string& targetPrefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies, so the caller can look through them while the server goes on recording. The prefix
    // is compared with the target, query included; an empty one matches all requests.
    std::vector<Request> found;
    for (const Request& request : m_reached)
        if (request.target.rfind(targetPrefix, 0) == 0) found.push_back(request);
    return found;
}

std::string AuthServer::BasicAuthorization() const {
    return "Basic " + Base64(m_user + ":" + m_password);
}

bool AuthServer::Authorized(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    // Gives false so that it can stand behind ||: the challenge is written just when the check
    // before it has failed.
    const auto refuse = [&res](const std::string& challenge) {
        res.status = 401;
        res.set_header("WWW-Authenticate", challenge);
        res.set_content("<!doctype html><title>refused</title>refused", "text/html");
        return false;
    };
    if (req.path.rfind("/basic/", 0) == 0)
        return header == BasicAuthorization() ||
               refuse(std::string("Basic realm=\"") + kRealm + "\"");
    if (req.path.rfind("/digest/", 0) == 0)
        return DigestAuthorized(req, header) ||
               refuse(std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" +
                      m_nonce + "\", algorithm=MD5");
    if (req.path.rfind("/ntlm/", 0) == 0) return NtlmAuthorized(req, header, res);
    return true;
}

bool AuthServer::DigestAuthorized(const httplib::Request& req, const std::string& header) {
    if (header.rfind("Digest ", 0) != 0) return false;
    // Not const, because operator[] inserts missing names; a parameter the client left out reads
    // as "".
    auto p = DigestParameters(header);
    // The uri must equal the full target, query included, which ties the answer to this request.
    if (p["username"] != m_user || p["nonce"] != m_nonce || p["uri"] != req.target) return false;
    // The realm, the nonce and "auth" come from the server's own values, matching the challenge
    // Authorized sends, and not from the header.
    const std::string ha1 = Md5Hex(m_user + ":" + kRealm + ":" + m_password);
    const std::string ha2 = Md5Hex(req.method + ":" + p["uri"]);
    return p["response"] ==
           Md5Hex(ha1 + ":" + m_nonce + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
}

// The handshake takes several requests on one connection: no message gets a bare "NTLM", type 1
// gets the challenge, and type 3 with the expected user name is accepted. The client's port stands
// for the connection.
bool AuthServer::NtlmAuthorized(const httplib::Request& req, const std::string& header,
                                httplib::Response& res) {
    {
        // Held in a block of its own, since the mutex is locked again further down and a second
        // lock by the same thread would deadlock. Later requests on an accepted connection pass
        // here without a header.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ntlmConnections.count(req.remote_port)) return true;
    }
    // Set ahead for the refusals below; acceptance puts the status back to 200, and Answer sets it
    // again.
    res.status = 401;
    res.set_content("<!doctype html><title>refused</title>refused", "text/html");
    const std::string message = header.rfind("NTLM ", 0) == 0 ? FromBase64(header.substr(5)) : "";
    // Anything that is not an NTLM message becomes type 0 and falls through to the bare challenge
    // at the end.
    const uint32_t type = message.rfind("NTLMSSP", 0) == 0 ? Little32(message, 8) : 0;
    if (type == 1) {
        res.set_header("WWW-Authenticate", "NTLM " + Base64(NtlmChallenge()));
        return false;
    }
    if (type == 3) {
        // The user name's security buffer (UTF-16LE): its length and offset.
        const uint16_t length = Little16(message, 36);
        // The length is at 36, a second length at 38 is skipped, and the offset is at 40.
        const uint32_t offset = Little32(message, 40);
        std::string user;
        // Keeps the low byte of each UTF-16 unit, so m_user has to be plain ASCII: length 8 at
        // offset 64 takes bytes 64, 66, 68 and 70. The bound on message.size() stops a length that
        // claims more than was sent.
        for (size_t i = offset; i + 1 < offset + length && i + 1 < message.size(); i += 2)
            user.push_back(message[i]);
        if (user == m_user) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ntlmConnections.insert(req.remote_port);
            res.status = 200;
            return true;
        }
    }
    res.set_header("WWW-Authenticate", "NTLM");
    return false;
}

void AuthServer::Answer(const httplib::Request& req, httplib::Response& res) {
    res.status = 200;
    // The last path segment picks the answer, whatever the scheme: /basic/ws and /ntlm/ws both end
    // in "ws".
    const std::string last = req.path.substr(req.path.rfind('/') + 1);
    if (last == "ws" && req.get_header_value("Upgrade") == "websocket") {
        res.status = 101;
        res.set_header("Upgrade", "websocket");
        res.set_header("Connection", "Upgrade");
        // The WebSocket handshake wants the Base64 of the raw SHA-1, not of its hex form; a client
        // drops the connection on a wrong value.
        res.set_header("Sec-WebSocket-Accept",
                       Base64(Digest(EVP_sha1(), req.get_header_value("Sec-WebSocket-Key") +
                                                     "258EAFA5-E914-47DA-95CA-C5AB0DC85B11")));
        return;
    }
    if (last == "sw.js") {
        // A worker of the application: it fetches what a page of its origin asks (its own
        // request, made without a page) and answers with the status.
        res.set_content(
            "self.addEventListener('activate', e => e.waitUntil(clients.claim()));\n"
            "self.addEventListener('message', e => fetch(e.data).then(\n"
            "    r => e.source.postMessage(r.status), x => e.source.postMessage(String(x))));\n",
            "text/javascript");
        return;
    }
    res.set_header("Access-Control-Allow-Origin", "*");
    // Keeps the browser from answering a repeat from its cache, which would never show up in
    // Reached.
    res.set_header("Cache-Control", "no-store");
    if (req.path.find(".html") != std::string::npos || req.path.find("page") != std::string::npos)
        res.set_content("<!doctype html><title>" + last + "</title>" + last, "text/html");
    else
        res.set_content("granted " + last, "text/plain");
}

}  // namespace loopback
