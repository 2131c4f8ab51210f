#pragma once
// Heap records that page functions post to the main frame with a window message; the main
// frame's handler takes ownership and deletes them.

#include <cstddef>
#include <cstdint>
#include <string>

// WM_LOGIN_FLOW code 3: the page's sign-in.
struct FMS2LoginRequest {
    bool rememberMe = false;
    std::string userName;
    std::string secondText;  // page argument 1; the sign-in does not use it
    std::string enterpriseDomain;
    std::string authToken;
    std::string refreshToken;
    std::string thirdToken;  // page argument 6, handed on with the two tokens
};

// WM_DEFERRED_PAGE_ACTION code 10: connect to an endpoint.
struct ConnectToEndpointRequest {
    std::string endpoint;
    bool firstFlag = false;
    bool secondFlag = false;
    std::string text;
};

// WM_DEFERRED_PAGE_ACTION code 9: media-engine start-up. Packed without padding: one flag
// byte, two rectangles of four 32-bit integers (left, top, right, bottom), the zoom factor.
#pragma pack(push, 1)
struct FarrowbyStartupRequest {
    std::uint8_t flag = 0;
    std::int32_t firstLeft = 0, firstTop = 0, firstRight = 0, firstBottom = 0;
    std::int32_t secondLeft = 0, secondTop = 0, secondRight = 0, secondBottom = 0;
    double zoomFactor = 0.0;
};
#pragma pack(pop)

static_assert(sizeof(FarrowbyStartupRequest) == 1 + 8 * 4 + 8,
              "FarrowbyStartupRequest must stay packed");
