/*
 * Checks small helpers for addresses, XML tags, length-prefixed records and token claims. The
 * address names live in one static table, so the test that fills it clears it before and after.
 * The other tests work on local values, and the record and token tests build their input first,
 * then read it back and try damaged forms.
 */
#include <gtest/gtest.h>

#include "Anvelle/IpAddressNameMapping.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/XmlUtils.h"

namespace {

TEST(IpAddressNameMapping, NarrowestRangeNamesTheAddress) {
    IpAddressNameMapping::Clear();
    ASSERT_TRUE(IpAddressNameMapping::AddRange("192.0.2.0/24", "East"));
    // This range is the upper half, 128 to 255, of the one above. Address .200 lies in both and
    // takes the name of the longer prefix, while .1 lies in the /24 alone.
    ASSERT_TRUE(IpAddressNameMapping::AddRange("192.0.2.128/25", "East-B"));
    ASSERT_TRUE(IpAddressNameMapping::AddRange("2001:db8::/32", "West"));
    // Without a prefix length the range is a single address, so .7 is named below and its
    // neighbour .8 is not.
    ASSERT_TRUE(IpAddressNameMapping::AddRange("198.51.100.7", "Single"));
    // An IPv4 prefix has at most 32 bits. A refused range adds nothing, and the caller learns of
    // it from the return value.
    EXPECT_FALSE(IpAddressNameMapping::AddRange("192.0.2.0/33", "x"));
    EXPECT_FALSE(IpAddressNameMapping::AddRange("not-an-address/8", "x"));
    EXPECT_FALSE(IpAddressNameMapping::AddRange("10.0.0.0/", "x"));

    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("192.0.2.1", 0), "East");
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("192.0.2.200", 0), "East-B");
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("2001:db8:1::5", 0), "West");
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("198.51.100.7", 0), "Single");
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("198.51.100.8", 0), "");
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("sip.example", 0), "");
    IpAddressNameMapping::Clear();
    EXPECT_EQ(IpAddressNameMapping::GetDataCenterName("192.0.2.1", 0), "");
}

TEST(IpAddressNameMapping, LinkLocalAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"169.254.0.1", true}, {"169.254.255.255", true}, {"169.253.1.1", false},
        {"10.0.0.1", false},   {"fe80::1", true},         {"febf::1", true},
        {"fec0::1", false},    {"2001:db8::1", false},    {"", false},
        {"garbage", false},
    };
    for (const auto& [address, linkLocal] : cases)
        EXPECT_EQ(IpAddressNameMapping::IsLinkLocal(address), linkLocal) << address;
}

TEST(XmlUtils, TagsWrapAName) {
    EXPECT_EQ(XmlUtils::TagOpen("Port") + "5060" + XmlUtils::TagClose("Port"), "<Port>5060</Port>");
}

}  // namespace

namespace {
using namespace std::string_literals;
TEST(StringUtilsSerialize, RecordsConcatenateAndSplit) {
    // The s suffix keeps the zero byte inside the string, which a plain literal would end at. The
    // 300 characters need a length of more than one byte.
    const std::string a = "tok\0en"s, b = "", c(300, 'x');
    const std::string data =
        StringUtils::Serialize(a) + StringUtils::Serialize(b) + StringUtils::Serialize(c);
    // Each record starts with its length in four bytes, lowest first; "tok", the zero byte and
    // "en" make 6.
    EXPECT_EQ(data.substr(0, 4), std::string("\x06\x00\x00\x00", 4));
    // Deserialize moves the offset past each record it reads, so the same variable walks through
    // all three and ends at the size of the data.
    size_t offset = 0;
    std::string out;
    for (const std::string& expected : {a, b, c}) {
        ASSERT_TRUE(StringUtils::Deserialize(data, offset, out));
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(offset, data.size());
    EXPECT_FALSE(StringUtils::Deserialize(data, offset, out));
    // The first record takes 4 + 6 = 10 bytes, so 8 bytes hold its length but not all of its text.
    // The offset stays put on failure.
    size_t shortOffset = 0;
    EXPECT_FALSE(StringUtils::Deserialize(data.substr(0, 8), shortOffset, out));
    EXPECT_EQ(shortOffset, 0u);
}
}  // namespace

#include "Anvelle/JwtDecoder.h"
#include "Anvelle/QXHBase64.h"

namespace {
TEST(JwtDecoder, ReadsTheSubjectAndUserNameClaims) {
    const std::string payload = QXHBase64::Base64URLEncode(
        R"({"sub":"4f1c-77","preferred_username":"bob@ward.example","n":3})");
    const std::string token = "eyJhbGciOiJSUzI1NiJ9." + payload + ".c2lnbmF0dXJl";
    JwtDecoder decoder(token);
    EXPECT_EQ(decoder.GetSubClaim(), "4f1c-77");
    EXPECT_EQ(decoder.GetPreferredUsernameClaim(), "bob@ward.example");
    EXPECT_EQ(decoder.GetClaim("n"), std::nullopt);  // not a text
    EXPECT_EQ(decoder.GetClaim("missing"), std::nullopt);

    // These break one rule each: too few or too many parts, a payload that is not Base64, and a
    // payload that is valid JSON but an array and not an object.
    for (const std::string& bad :
         {std::string(""), std::string("12345"), std::string("a.b"), std::string("a.!!.c"),
          std::string("a.b.c.d"), "x." + QXHBase64::Base64URLEncode("[1,2]") + ".y"})
        EXPECT_EQ(JwtDecoder(bad).GetSubClaim(), std::nullopt) << bad;
}
}  // namespace
