#pragma once
// A test's own look at a Chromium that the station drives: Chromium started with
// --remote-debugging-port=0 (the tests add it) writes the port it chose into DevToolsActivePort
// in its profile; the test lists the targets over HTTP and sends single DevTools commands to a
// page over a WebSocket of its own, beside the station's pipe. Screenshots of the main steps
// come from here.

#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Deadline.h"

namespace devtools_port {

namespace fs = std::filesystem;

// The port Chromium wrote under the folder (searched below it); 0 while there is none.
inline int FindPort(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "DevToolsActivePort") {
            std::ifstream in(it->path());
            int port = 0;
            if (in >> port) return port;
        }
    return 0;
}

inline std::optional<Json::Value> ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        return std::nullopt;
    return value;
}

// The targets Chromium lists (/json/list): each with "id", "type", "title", "url".
inline Json::Value Targets(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    const auto answer = client.Get("/json/list");
    if (!answer || answer->status != 200) return Json::arrayValue;
    return ParseJson(answer->body).value_or(Json::Value(Json::arrayValue));
}

// One WebSocket to a target for several commands in a row, for what lasts only as long as the
// session does (Input.setInterceptDrags); events that come meanwhile are passed over.
class Session {
public:
    Session(int port, const std::string& targetId) : m_ws(m_io) {
        namespace net = boost::asio;
        try {
            net::ip::tcp::resolver resolver(m_io);
            net::connect(m_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
            m_ws.read_message_max(64 << 20);
            m_ws.handshake("127.0.0.1:" + std::to_string(port), "/devtools/page/" + targetId);
            m_open = true;
        } catch (const std::exception&) {}
    }
    ~Session() {
        boost::system::error_code ignored;
        if (m_open) m_ws.close(boost::beast::websocket::close_code::normal, ignored);
    }
    // The command's "result" (null on failure).
    Json::Value Call(const std::string& method, const Json::Value& params = Json::objectValue) {
        if (!m_open) return Json::nullValue;
        try {
            const int id = ++m_lastId;
            Json::Value request;
            request["id"] = id;
            request["method"] = method;
            request["params"] = params;
            Json::StreamWriterBuilder writer;
            writer["indentation"] = "";
            m_ws.write(boost::asio::buffer(Json::writeString(writer, request)));
            for (;;) {
                boost::beast::flat_buffer buffer;
                if (!ReadWithin(buffer, std::chrono::seconds(30))) {
                    m_open = false;
                    return Json::nullValue;
                }
                const auto reply = ParseJson(boost::beast::buffers_to_string(buffer.data()));
                if (reply && (*reply)["id"].asInt() == id) return (*reply)["result"];
            }
        } catch (const std::exception&) {
            m_open = false;
            return Json::nullValue;
        }
    }

private:
    // One message within the bound: a page that never answers fails the call instead of holding
    // the test run (a blocking read has no bound). Without a message the connection is closed.
    bool ReadWithin(boost::beast::flat_buffer& buffer, std::chrono::seconds bound) {
        boost::system::error_code result = boost::asio::error::would_block;
        m_ws.async_read(buffer, [&](boost::system::error_code ec, std::size_t) { result = ec; });
        m_io.restart();
        m_io.run_for(bound);
        if (result == boost::asio::error::would_block) {
            boost::system::error_code ignored;
            m_ws.next_layer().close(ignored);  // the read ends, aborted
            m_io.restart();
            m_io.run();
            return false;
        }
        if (result) throw boost::system::system_error(result);
        return true;
    }

    boost::asio::io_context m_io;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> m_ws;
    bool m_open = false;
    int m_lastId = 0;
};

// Sends one command to the page target and returns its "result" (null on failure).
inline Json::Value Call(int port, const std::string& targetId, const std::string& method,
                        const Json::Value& params = Json::objectValue) {
    return Session(port, targetId).Call(method, params);
}

inline std::string DecodeBase64(const std::string& text) {
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return {};
    bytes.resize(static_cast<size_t>(n));
    const size_t padding = text.size() - text.find_last_not_of('=') - 1;
    bytes.resize(bytes.size() - std::min(padding, bytes.size()));
    return bytes;
}

// A PNG of the page target whose URL starts with the prefix, written to the file; false when
// there is no such page or it gave no picture.
inline bool Screenshot(int port, const std::string& urlPrefix, const fs::path& file) {
    for (const auto& target : Targets(port)) {
        if (target["type"].asString() != "page" ||
            target["url"].asString().rfind(urlPrefix, 0) != 0)
            continue;
        Json::Value params;
        params["format"] = "png";
        const Json::Value shot =
            Call(port, target["id"].asString(), "Page.captureScreenshot", params);
        const std::string png = DecodeBase64(shot["data"].asString());
        if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) return false;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream(file, std::ios::binary) << png;
        return true;
    }
    return false;
}

// Runs the expression, until it gives true or the bound has passed, in a page of the program
// under the folder whose address starts with the prefix (several may: any that gives true).
inline bool EvaluateInPageUntilTrue(const fs::path& folder, const std::string& prefix,
                                    const std::string& expression, std::chrono::milliseconds bound,
                                    std::chrono::milliseconds every) {
    Json::Value params;
    params["expression"] = expression;
    params["returnByValue"] = true;
    return testing_support::WaitUntil(
        [&] {
            const int port = FindPort(folder);
            for (const auto& target : Targets(port))
                if (target["type"].asString() == "page" &&
                    target["url"].asString().rfind(prefix, 0) == 0 &&
                    Call(port, target["id"].asString(), "Runtime.evaluate",
                         params)["result"]["value"]
                        .asBool())
                    return true;
            return false;
        },
        bound, testing_support::Sleep, every);
}

}  // namespace devtools_port
