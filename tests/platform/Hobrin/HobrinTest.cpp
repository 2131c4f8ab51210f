/*
 * Sends queries and events through Hobrin to a loopback fleet server and checks three views of
 * each: what the server received, what the caller got back and what HobrinEventRecorder kept.
 * Hobrin finds the server through the network-environment file in the temporary product root, so
 * rewriting that file in mid-test redirects the calls that follow. The recorder and the
 * authorization token are shared by the whole process, which is why the fixture clears both before
 * each case.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Cindral/QxSAXXMLContentHandler.h"
#include "Hobrin/Hobrin.h"
#include "Hobrin/HobrinEventRecorder.h"
#include "support/TempProductRoot.h"
#include "tests/platform/Hobrin/FleetTestServer.h"

namespace {

// Flattens the parse into one list: "<name" for a start, ">name" for an end and text as it is, so
// a single comparison checks both content and order.
struct TextCollector : QxSAXXMLContentHandler {
    std::vector<std::string> seen;
    void startElement(const std::string& name, const std::map<std::string, std::string>&) override {
        seen.push_back("<" + name);
    }
    void endElement(const std::string& name) override { seen.push_back(">" + name); }
    void characters(const std::string& text) override { seen.push_back(text); }
};

class HobrinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server is a member and so already listening when SetUp runs; its port is needed for
        // this entry.
        root.WriteNetworkEnvironment("{\"services\": [" + server.HostEntry() + "]}");
        HobrinEventRecorder::Inst().Clear();
        Hobrin::SetAuthToken("");
    }
    TempProductRoot root;
    fleettest::FleetServer server;
};

}  // namespace

TEST_F(HobrinTest, QueryPostsBodyWithTokenAndFeedsTheAnswerToTheHandler) {
    // The escaped ampersand checks that the handler gets decoded text: it must arrive as "a & b"
    // in one piece.
    server.Answer(200, "<R><Result>true</Result><Message>a &amp; b</Message></R>");
    Hobrin::SetAuthToken("tok-123");
    TextCollector handler;
    HobrinResponseInfo info;
    EXPECT_TRUE(Hobrin::monitor__query("<Q>1</Q>", "client/oauth/userdevice", &handler, false,
                                       nullptr, &info, 0, false));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/client/oauth/userdevice");
    EXPECT_EQ(requests[0].body, "<Q>1</Q>");
    EXPECT_EQ(requests[0].contentType, "application/xml");
    EXPECT_EQ(requests[0].authorization, "Bearer tok-123");
    EXPECT_EQ(info.httpStatus, 200);
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"<R", "<Result", "true", ">Result",
                                                      "<Message", "a & b", ">Message", ">R"}));
    // The recorder sees the query as well as the server does, with delivered telling the outcome.
    ASSERT_EQ(HobrinEventRecorder::Inst().Queries().size(), 1u);
    EXPECT_TRUE(HobrinEventRecorder::Inst().Queries()[0].delivered);
}

TEST_F(HobrinTest, FailuresAreReportedAsFailures) {
    TextCollector handler;
    server.Answer(500, "<R/>");
    EXPECT_FALSE(Hobrin::monitor__query("<Q/>", "p", &handler, false, nullptr, nullptr, 0, false));
    // A 200 is not enough: an answer that cannot be parsed for the handler also makes the query
    // fail.
    server.Answer(200, "not xml <");
    EXPECT_FALSE(Hobrin::monitor__query("<Q/>", "p", &handler, false, nullptr, nullptr, 0, false));
    EXPECT_EQ(server.Requests()[0].authorization, "");  // no token set

    // From here no host is configured, so the next query and event fail without reaching the
    // server; its count stays at the two queries above.
    root.WriteNetworkEnvironment(R"({"services": []})");  // no fleet host
    EXPECT_FALSE(Hobrin::monitor__query("<Q/>", "p", nullptr, false, nullptr, nullptr, 0, false));
    EXPECT_FALSE(Hobrin::ReportQuellinEvent(11, 2, "x", 0, 0, 4, 2));
    EXPECT_EQ(server.Requests().size(), 2u);
    ASSERT_EQ(HobrinEventRecorder::Inst().Events().size(), 1u);  // kept even when not delivered
    EXPECT_FALSE(HobrinEventRecorder::Inst().Events()[0].delivered);
}

TEST_F(HobrinTest, EventIsPostedAsJsonAndRecorded) {
    // The enumerators must reach the server as numbers: this type as 11, this subtype as 3 and the
    // warning severity as 4.
    Fms2PostData::ConnectionFailureData record(FmsEnums::EventPostType_ConnectionFailure,
                                               FmsEnums::EventPostSubType_AccountLockedOut);
    record.SetSeverity(FmsEnums::EventPostSeverity_Warning);
    record.SetLocalUserName("alice");
    // The quotes in the text would break the JSON if they were not escaped; parsing the body and
    // comparing the details proves the round trip.
    record.SetDetails("locked \"x\"");
    EXPECT_TRUE(Hobrin::ReportQuellinEvent(record, ReportingType_ImmediateAndCached));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/client/event");
    Json::Value json;
    std::istringstream in(requests[0].body);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &json, nullptr));
    EXPECT_EQ(json["type"].asInt(), 11);
    EXPECT_EQ(json["subType"].asInt(), 3);
    EXPECT_EQ(json["severity"].asInt(), 4);
    EXPECT_EQ(json["reportingType"].asInt(), 3);
    EXPECT_EQ(json["details"].asString(), "locked \"x\"");
    EXPECT_EQ(json["localUserName"].asString(), "alice");
    const auto events = HobrinEventRecorder::Inst().Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].delivered);
    EXPECT_EQ(events[0].subType, 3);
}

TEST(HobrinEventRecorderTest, KeepsOnlyTheLatestRecords) {
    // The recorder is one object for the process, so this case empties it at both ends and needs
    // no server.
    auto& recorder = HobrinEventRecorder::Inst();
    recorder.Clear();
    // Ten more than fit are recorded, so q0 to q9 are pushed out: the oldest left is q10 and the
    // newest is numbered kMaxKept + 9.
    for (size_t i = 0; i < HobrinEventRecorder::kMaxKept + 10; ++i) {
        HobrinRecordedQuery query;
        query.path = "q" + std::to_string(i);
        recorder.Record(query);
    }
    const auto queries = recorder.Queries();
    ASSERT_EQ(queries.size(), HobrinEventRecorder::kMaxKept);
    EXPECT_EQ(queries.front().path, "q10");
    EXPECT_EQ(queries.back().path, "q" + std::to_string(HobrinEventRecorder::kMaxKept + 9));
    recorder.Clear();
}

// A fleet host that never stops sending: the transfer is cut at the cap, long before the
// request's time-out, and the failure is logged.
TEST_F(HobrinTest, AnEndlessAnswerIsCutAtTheCap) {
    // FleetServer sends a complete, fixed body, so an answer without an end needs a server of its
    // own.
    httplib::Server endless;
    endless.Post(R"(/(.*))", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/xml", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());  // false once the client has gone
        });
    });
    const int port = endless.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { endless.listen_after_bind(); });
    while (!endless.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Replaces the entry that SetUp wrote, so the query goes to the endless server.
    root.WriteNetworkEnvironment(
        R"({"services": [{"service": 3, "platform": 0, "scheme": "http", "host": "127.0.0.1:)" +
        std::to_string(port) + "\"}]}");
    LogCapture log;
    HobrinResponseInfo info;
    const auto start = std::chrono::steady_clock::now();
    // No handler is passed, so the failure cannot come from parsing the x characters as XML.
    EXPECT_FALSE(
        Hobrin::monitor__query("<Q/>", "client/x", nullptr, false, nullptr, &info, 60000, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(30));  // not the time-out
    // The part received before the cut is still handed to the caller, but never more than the cap.
    EXPECT_LE(info.body.size(), Hobrin::kMaxAnswerBytes);
    EXPECT_TRUE(log.Contains("the answer exceeds"));
    // Stopping lets listen_after_bind return, so the join can finish. The checks above are EXPECTs
    // for the same reason: an early return would destroy a joinable thread and terminate the
    // process.
    endless.stop();
    thread.join();
}
