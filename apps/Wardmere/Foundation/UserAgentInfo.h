#pragma once
// What a SIP peer is, told from its user-agent text: endpoint type, software version and the
// feature bits that follow from the type. The field order is shared with the SIP connection
// manager, which fills such records for the remote party of a session.

#include <cstdint>
#include <string>

#include "Anvelle/SoftwareVersion.h"

// Codes of UserAgentInfo::type. -1 means "not parsed yet".
enum EndpointType : std::int32_t {
    EndpointType_NotParsed = -1,
    EndpointType_Unknown = 0,
    EndpointType_HelmsteadWindows = 2,
    EndpointType_HelmsteadIPad = 3,
    EndpointType_HelmsteadIPhone = 4,
    EndpointType_HelmsteadWeb = 5,
    EndpointType_YVEndpoint = 6,
    EndpointType_YVEndpointIPad = 7,
    EndpointType_Polycom = 10,
    EndpointType_PolycomHDX9004 = 11,
    EndpointType_PolycomVSX7000A = 12,
    EndpointType_Tandberg = 15,
    EndpointType_TandbergF = 16,
    EndpointType_TandbergL = 17,
    EndpointType_TandbergTE = 18,
    EndpointType_CodianMCU = 21,
    EndpointType_CodianMCU42xx = 22,
};

enum EndpointFamily : int {
    EndpointFamily_Other = 0,
    EndpointFamily_Quellin = 1,
    EndpointFamily_Polycom = 2,
    EndpointFamily_TandbergCodian = 3,
};

struct UserAgentInfo {
    std::string userAgent;
    std::int32_t type = EndpointType_NotParsed;
    SoftwareVersion version;
    std::uint32_t features = 0;

    // Fills the record from text. True when a table row matched and gave a valid version;
    // otherwise type keeps whatever code was found and features stay 0.
    bool Parse(const std::string& userAgentText);

    // Code of the first matching row (0 when none). versionText receives the row's version
    // capture (empty when it took no part) and is left untouched when no row matched.
    static int ClassifyEndpointType(const std::string& userAgentText, std::string& versionText);

    int GetEndpointFamily() const;
    // Bit 0 to 9 of features; false for any other bit number.
    bool HasFeature(int bit) const;
};
