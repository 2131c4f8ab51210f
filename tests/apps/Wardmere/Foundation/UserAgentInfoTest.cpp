/*
 * Checks how a SIP user agent text is turned into an endpoint code, a version and a set of feature
 * bits. ClassifyEndpointType finds the matching row and captures the version text; Parse builds on
 * the same result, adding the parsed version and the features. Family and feature queries then
 * work from the stored code and bits. One table of sample texts drives the main test, and the
 * dotted version type is tested separately at the end.
 */
#include "apps/Wardmere/Foundation/UserAgentInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

// One sample text with the results expected from both ClassifyEndpointType and Parse.
struct UaCase {
    const char* text;
    // Codes depend on the most specific row that fits: "Codian MCU 4210" gives 22, while 4501
    // gives the general 21.
    int code;
    const char* version;  // capture of the matching row
    // False for a text that has a code but no usable version; its features are then zero as well.
    bool parsed;
    // Bit n answers HasFeature(n), so 0xE0 is features 5, 6 and 7. The bits can depend on the
    // version: TANDBERG/4130 has 0x8 at 6.0.1 and 0xF from 6.0.2 on, and 10.0 also gets 0xF
    // because versions compare as numbers.
    std::uint32_t features;
};

// One or more texts for every row of the table, in table order, then texts that match none.
const UaCase kCases[] = {
    {"Quellin Helmstead Windows (Rev 50.2.77 Build 1234)", 2, "50.2.77", true, 0xE0},
    {"Quellin Helmstead iPad (Rev 3.1)", 3, "3.1", true, 0x40},
    {"Quellin Helmstead iPhone  (Rev   4.0.1)", 4, "4.0.1", true, 0x40},
    {"Quellin Helmstead (Rev 7.0)", 2, "7.0", true, 0xE0},
    {"Quellin Helmstead Web (Rev 1.0)", 5, "1.0", true, 0x200},
    {"Quellin YV Endpoint (Rev 10.1.2 Build 9)", 6, "10.1.2", true, 0xE0},
    {"Quellin YV Endpoint iPad (Rev 2.1)", 7, "2.1", true, 0x40},
    {"PolycomHDX9004/3.0", 11, "3.0", true, 0x3},
    {"Polycom HDX 9004 (Release - 2.6.0-4740)", 11, "2.6.0", true, 0x3},
    {"Polycom VSX 7000A (Release - 9.0.6)", 12, "9.0.6", true, 0x3},
    {"Polycom HDX 8000/3.1.0", 10, "3.1.0", true, 0x3},
    {"Polycom HDX 8000 HD (Release - 3.1.0-1234)", 10, "3.1.0", true, 0x3},
    {"Polycom SoundStation", 10, "", false, 0},  // vendor word without a version
    {"TANDBERG/257 (F9.3.1 PAL)", 16, "9.3.1", true, 0xF},
    {"TANDBERG/4130 (L5.1.1)", 17, "5.1.1", true, 0x8},
    {"TANDBERG/4130 (L6.0.2)", 17, "6.0.2", true, 0xF},
    {"TANDBERG/4130 (L6.0.1)", 17, "6.0.1", true, 0x8},
    {"TANDBERG/4130 (L10.0)", 17, "10.0", true, 0xF},
    {"TANDBERG/4120 (TE4.1.0)", 18, "4.1.0", true, 0xF},
    {"TANDBERG/529 (TC5.0.0)", 15, "5.0.0", true, 0xF},
    {"TANDBERG/257 (F9.3.1 PAL", 15, "9.3.1", true, 0xF},  // line row needs the ")"
    {"Codian MCU 4210 v4.3(1.68)", 22, "4.3", true, 0x107},
    {"Codian MCU 4501 v4.3", 21, "4.3", true, 0x107},
    // The trailing "anything" takes line breaks too.
    {"Quellin Helmstead Windows (Rev 1.2)\r\nVia: x", 2, "1.2", true, 0xE0},
};

// Near misses next to texts of unknown vendors: each gives code 0, which marks "no match".
const char* const kUnmatched[] = {
    "",
    "Mozilla/5.0",
    "Quellin Helmstead Windows(Rev 1.0)",  // white space before "(Rev" is required
    "Quellin Helmstead Windows (Rev x)",
    " Polycom HDX 8000/3.1.0",  // must match from the first character
    "Codian MCU v4.3",
};

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char could hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Each text runs as written and in lower case, since matching ignores case. The expected versions
// contain no letters, so they serve for both.
TEST(UserAgentInfoTest, ClassifiesEveryRow) {
    for (const UaCase& c : kCases) {
        for (const std::string& text : {std::string(c.text), Lower(c.text)}) {
            SCOPED_TRACE(text);
            // A matching row always overwrites this, even with an empty capture, as for "Polycom
            // SoundStation". Without a match it stays as it was, which the next test relies on.
            std::string versionText = "untouched";
            EXPECT_EQ(UserAgentInfo::ClassifyEndpointType(text, versionText), c.code);
            EXPECT_EQ(versionText, c.version);

            UserAgentInfo info;
            EXPECT_EQ(info.Parse(text), c.parsed);
            // The text is kept as received; ignoring case does not change what is stored.
            EXPECT_EQ(info.userAgent, text);
            EXPECT_EQ(info.type, c.code);
            EXPECT_EQ(info.features, c.features);
            EXPECT_EQ(info.version.IsValid(), c.parsed);
            if (c.parsed) {
                EXPECT_EQ(info.version.ToString(), c.version);
            }
        }
    }
}

TEST(UserAgentInfoTest, UnmatchedTextsGiveCodeZero) {
    for (const char* text : kUnmatched) {
        SCOPED_TRACE(text);
        std::string versionText = "untouched";
        EXPECT_EQ(UserAgentInfo::ClassifyEndpointType(text, versionText), 0);
        EXPECT_EQ(versionText, "untouched");

        UserAgentInfo info;
        // Stale bits, to show that a failed Parse clears them and does not just leave a new
        // object's zeros.
        info.features = 0xFF;
        EXPECT_FALSE(info.Parse(text));
        EXPECT_EQ(info.type, 0);
        EXPECT_EQ(info.features, 0u);
        EXPECT_FALSE(info.version.IsValid());
    }
}

// The second text does get a code but has no version, so this covers the failure after a match:
// the version and features from the first text must not survive.
TEST(UserAgentInfoTest, ReparseResetsEarlierResult) {
    UserAgentInfo info;
    ASSERT_TRUE(info.Parse("Quellin Helmstead Windows (Rev 50.2.77)"));
    EXPECT_FALSE(info.Parse("Polycom SoundStation"));
    EXPECT_FALSE(info.version.IsValid());
    EXPECT_EQ(info.features, 0u);
}

// Families group the codes: 2 to 7 are family 1, 10 to 12 are family 2, and 15 to 18 with 21 and
// 22 are family 3. The gaps tested between them, such as 8, 13 and 19, give 0, so a plain range
// check from 2 to 22 would be wrong.
TEST(UserAgentInfoTest, FamilyOfEveryCode) {
    const std::pair<int, int> cases[] = {
        {-1, 0}, {0, 0},  {1, 0},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},
        {7, 1},  {8, 0},  {10, 2}, {11, 2}, {12, 2}, {13, 0}, {15, 3}, {16, 3},
        {17, 3}, {18, 3}, {19, 0}, {21, 3}, {22, 3}, {23, 0},
    };
    for (const auto& [type, family] : cases) {
        UserAgentInfo info;
        info.type = type;
        EXPECT_EQ(info.GetEndpointFamily(), family) << type;
    }
    EXPECT_EQ(UserAgentInfo().GetEndpointFamily(), 0);
}

// With all 32 bits set, only the range check can make HasFeature return false. It must run before
// any shift, as shifting by -1 is undefined.
TEST(UserAgentInfoTest, HasFeatureOnlyForBitsZeroToNine) {
    UserAgentInfo info;
    info.features = 0xFFFFFFFF;
    for (int bit = 0; bit <= 9; ++bit) EXPECT_TRUE(info.HasFeature(bit)) << bit;
    EXPECT_FALSE(info.HasFeature(-1));
    EXPECT_FALSE(info.HasFeature(10));
    EXPECT_FALSE(info.HasFeature(31));
    info.features = 0x200;
    EXPECT_TRUE(info.HasFeature(9));
    EXPECT_FALSE(info.HasFeature(5));
}

TEST(SoftwareVersionTest, ParsesAndComparesDottedNumbers) {
    EXPECT_FALSE(SoftwareVersion().IsValid());
    // Each part needs at least one digit and nothing else, so empty parts, letters and stray dots
    // make the whole version invalid. The last text is all digits but too large for a 32-bit
    // number.
    for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.a", "v1", "99999999999"}) {
        EXPECT_FALSE(SoftwareVersion(bad).IsValid()) << bad;
    }
    EXPECT_TRUE(SoftwareVersion("6.0.2") >= SoftwareVersion("6.0.2"));
    // Parts compare as numbers: 10 is above 2, although as text "10" would sort before "2".
    EXPECT_TRUE(SoftwareVersion("6.0.10") >= SoftwareVersion("6.0.2"));
    EXPECT_TRUE(SoftwareVersion("6.0") < SoftwareVersion("6.0.2"));
    // Absent trailing parts count as zero, which makes 6.0 equal to 6.0.0 and, above, lower than
    // 6.0.2.
    EXPECT_TRUE(SoftwareVersion("6.0") == SoftwareVersion("6.0.0"));
    // An invalid version sorts below even "0", so a minimum-version check fails for it.
    EXPECT_TRUE(SoftwareVersion() < SoftwareVersion("0"));
}

}  // namespace
