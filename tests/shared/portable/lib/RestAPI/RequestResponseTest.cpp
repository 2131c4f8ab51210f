/*
 * Checks how a request body is read as JSON and how a value is written into a response. WithBody
 * and BodyText convert between text and the byte vectors that the bodies are stored in. Reading is
 * lenient and gives null on failure, while writing is pinned to exact bytes.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

namespace {
Request WithBody(const std::string& text) {
    Request r;
    r.body.assign(text.begin(), text.end());
    return r;
}
std::string BodyText(const Response& r) {
    return std::string(r.body.begin(), r.body.end());
}
}  // namespace

TEST(RequestGetJsonBody, ParsesLikeTheDefaultReader) {
    // Empty and malformed bodies both give null, so a caller cannot tell them apart by the value.
    EXPECT_TRUE(WithBody("").GetJsonBody().isNull());
    EXPECT_TRUE(WithBody("{").GetJsonBody().isNull());  // partial parse is never returned
    EXPECT_TRUE(WithBody("not json").GetJsonBody().isNull());

    const Json::Value array = WithBody("[1, 2]").GetJsonBody();
    ASSERT_TRUE(array.isArray());
    EXPECT_EQ(array.size(), 2u);

    // Parsing stops after the first complete value; what follows is ignored.
    const Json::Value trailing = WithBody("{\"a\": 1} trailing text").GetJsonBody();
    ASSERT_TRUE(trailing.isObject());
    EXPECT_EQ(trailing["a"].asInt(), 1);

    const Json::Value commented = WithBody("/* note */ {\"b\": true}").GetJsonBody();
    EXPECT_TRUE(commented["b"].asBool());
}

TEST(ResponseFromJson, WritesTheDefaultWriterLayoutByteForByte) {
    Json::Value one(Json::objectValue);
    one["enabled"] = true;
    Json::Value nested(Json::objectValue);
    nested["list"].append(1);
    nested["list"].append("x");
    const struct {
        Json::Value value;
        const char* expected;
    } cases[] = {
        {Json::Value(Json::objectValue), "{}"},
        {one, "{\n\t\"enabled\" : true\n}"},
        {nested, "{\n\t\"list\" : \n\t[\n\t\t1,\n\t\t\"x\"\n\t]\n}"},
        {Json::Value(0.1), "0.10000000000000001"},
        {Json::Value("caf\xc3\xa9"), "\"caf\\u00e9\""},
        {Json::Value(), "null"},
        {Json::Value(true), "true"},
    };
    for (const auto& c : cases) {
        const Response r = Response::FromJson(c.value);
        EXPECT_EQ(BodyText(r), c.expected);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, "application/json");
    }
}

TEST(Response, BodyAndTypeConstructorAnswers200EvenWhenEmpty) {
    const Response r({}, "image/png");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "image/png");
    EXPECT_TRUE(r.body.empty());
}
