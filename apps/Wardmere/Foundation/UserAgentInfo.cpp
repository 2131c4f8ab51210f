/*
 * Turns the user-agent text of a SIP peer into an endpoint type, a version and feature bits. Parse
 * resets the record, then has ClassifyEndpointType try the compiled rows from top to bottom; the
 * first match gives the type code and the captured version text. FeaturesFor then maps type and
 * version to a bit mask, but only when the version is valid. GetEndpointFamily and HasFeature just
 * read the stored results, so they mean something only after Parse.
 */
#include "apps/Wardmere/Foundation/UserAgentInfo.h"

#include <array>
#include <boost/xpressive/xpressive_dynamic.hpp>

namespace {
namespace xp = boost::xpressive;

// Pieces of the row shapes. Every row must cover the whole text, so each ends in "anything"
// (line breaks included, hence [\s\S] rather than ".").
const char* const kVersion = "(\\d+(?:\\.\\d+)*)";
const char* const kAnything = "[\\s\\S]*";

// The name must be followed directly by "(Rev", so "Helmstead" does not also take "Helmstead Web".
// "Quellin Helmstead iPad (Rev 4.2.1)" captures 4.2.1.
std::string Maker(const std::string& name) {
    return "Quellin\\s+" + name + "\\s+\\(Rev\\s+" + kVersion + kAnything;
}
std::string PolycomSlash(const std::string& name) {
    return "Polycom\\s*" + name + "\\s*/\\s*" + kVersion + kAnything;
}
std::string PolycomRelease(const std::string& name) {
    return "Polycom\\s+" + name + "\\s+\\(Release\\D+" + kVersion + kAnything;
}
std::string PolycomAny() {
    return std::string("Polycom\\s*[^/]+\\s*/\\s*") + kVersion + kAnything;
}
// Catch-all for a vendor. The version group is optional: "Polycom VVX (Release 5.1)" captures 5.1,
// while plain "Polycom" still matches but captures nothing.
std::string VendorWord(const std::string& name) {
    return name + "(?:[^(]*\\(\\D*" + kVersion + ")?" + kAnything;
}
// The letters must be followed at once by the version and later by a closing bracket:
// "TANDBERG/518 (F9.3.1 NTSC)" captures 9.3.1 for "F". Other shapes fall through to the TANDBERG
// vendor row.
std::string TandbergLine(const std::string& name) {
    return "TANDBERG/\\d+\\s+\\(" + name + kVersion + "[^)]*\\)" + kAnything;
}
std::string Codian42(const std::string& name) {
    return "Codian MCU\\s+" + name + "\\d*\\s+\\D+" + kVersion + kAnything;
}
std::string CodianAny() {
    return std::string("Codian MCU\\s+\\d+\\s+\\D+") + kVersion + kAnything;
}

struct EndpointTypeRow {
    xp::sregex expression;
    int code;
};

using EndpointTypeRows = std::array<EndpointTypeRow, 18>;

// Row order matters: specific models stand above the general rows that would also match them.
// "Polycom HDX9004/2.5" fits both PolycomSlash and PolycomAny, and "Codian MCU 4220 v4.5" fits
// both Codian rows, so moving a general row up would hide the model. A new row also means changing
// the array size.
EndpointTypeRows BuildEndpointTypeTable() {
    const auto compile = [](const std::string& pattern) {
        return xp::sregex::compile(pattern, xp::regex_constants::icase);
    };
    return {{
        {compile(Maker("Helmstead Windows")), EndpointType_HelmsteadWindows},
        {compile(Maker("Helmstead iPad")), EndpointType_HelmsteadIPad},
        {compile(Maker("Helmstead iPhone")), EndpointType_HelmsteadIPhone},
        {compile(Maker("Helmstead")), EndpointType_HelmsteadWindows},
        {compile(Maker("Helmstead Web")), EndpointType_HelmsteadWeb},
        {compile(Maker("YV Endpoint")), EndpointType_YVEndpoint},
        {compile(Maker("YV Endpoint iPad")), EndpointType_YVEndpointIPad},
        {compile(PolycomSlash("HDX9004")), EndpointType_PolycomHDX9004},
        {compile(PolycomRelease("HDX 9004")), EndpointType_PolycomHDX9004},
        {compile(PolycomRelease("VSX 7000A")), EndpointType_PolycomVSX7000A},
        {compile(PolycomAny()), EndpointType_Polycom},
        {compile(VendorWord("Polycom")), EndpointType_Polycom},
        {compile(TandbergLine("F")), EndpointType_TandbergF},
        {compile(TandbergLine("L")), EndpointType_TandbergL},
        {compile(TandbergLine("TE")), EndpointType_TandbergTE},
        {compile(VendorWord("TANDBERG")), EndpointType_Tandberg},
        {compile(Codian42("42")), EndpointType_CodianMCU42xx},
        {compile(CodianAny()), EndpointType_CodianMCU},
    }};
}

// Compiled once, before main; read-only afterwards, so matches may run on any thread.
const EndpointTypeRows EndpointTypeTable = BuildEndpointTypeTable();

// Bits count from 0, so 0xE0 sets bits 5 to 7 and 0x107 sets bits 0, 1, 2 and 8. For TandbergL the
// version decides: from 6.0.2 on it gets bits 0 to 3, before that bit 3 alone. A type without a
// case here gets no features.
std::uint32_t FeaturesFor(int type, const SoftwareVersion& version) {
    switch (type) {
        case EndpointType_HelmsteadWindows:
        case EndpointType_YVEndpoint:
            return 0xE0;
        case EndpointType_HelmsteadIPad:
        case EndpointType_HelmsteadIPhone:
        case EndpointType_YVEndpointIPad:
            return 0x40;
        case EndpointType_HelmsteadWeb:
            return 0x200;
        case EndpointType_Polycom:
        case EndpointType_PolycomHDX9004:
        case EndpointType_PolycomVSX7000A:
            return 0x3;
        case EndpointType_Tandberg:
        case EndpointType_TandbergF:
        case EndpointType_TandbergTE:
            return 0xF;
        case EndpointType_TandbergL:
            return version >= SoftwareVersion("6.0.2") ? 0xF : 0x8;
        case EndpointType_CodianMCU:
        case EndpointType_CodianMCU42xx:
            return 0x107;
        default:
            return 0;
    }
}
}  // namespace

int UserAgentInfo::ClassifyEndpointType(const std::string& userAgentText,
                                        std::string& versionText) {
    xp::smatch match;
    for (const EndpointTypeRow& row : EndpointTypeTable) {
        if (xp::regex_match(userAgentText, match, row.expression)) {
            // Group 1 takes no part when a vendor row matched without its version group; the text
            // is then empty and Parse leaves version at its default.
            versionText = match[1].matched ? match[1].str() : std::string();
            return row.code;
        }
    }
    return EndpointType_Unknown;
}

bool UserAgentInfo::Parse(const std::string& userAgentText) {
    userAgent = userAgentText;
    version = SoftwareVersion();
    features = 0;
    std::string versionText;
    type = ClassifyEndpointType(userAgentText, versionText);
    if (!versionText.empty()) version.SetVersion(versionText);
    if (type != EndpointType_Unknown && version.IsValid()) {
        features = FeaturesFor(type, version);
        return true;
    }
    return false;
}

int UserAgentInfo::GetEndpointFamily() const {
    // The ranges rest on the numeric values of EndpointType, so a new code outside them is
    // reported as Other, as are -1 and 0.
    if (type >= 2 && type <= 7) return EndpointFamily_Quellin;
    if (type >= 10 && type <= 12) return EndpointFamily_Polycom;
    if ((type >= 15 && type <= 18) || type == 21 || type == 22)
        return EndpointFamily_TandbergCodian;
    return EndpointFamily_Other;
}

bool UserAgentInfo::HasFeature(int bit) const {
    // The check also keeps the shift below within the width of features; a negative or too large
    // shift count would be undefined.
    if (bit < 0 || bit > 9) return false;
    return (features >> bit) & 1u;
}
