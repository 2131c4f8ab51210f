/*
 * Checks the rule that decides who may reach the local REST routes. AllowedOriginForHost makes a
 * lowercase https origin, and IsRequestAllowed compares it with the first usable of frame URL,
 * Origin header and Referer; "about:blank" and "null" count as unusable.
 */
#include <gtest/gtest.h>

#include "shared/portable/lib/RestAPI/RequestGate.h"

TEST(RequestGate, InitiatorMustBeTheFrontEndApplication) {
    const std::string allowed = AllowedOriginForHost("App.Example.org");
    EXPECT_EQ(allowed, "https://app.example.org");
    // Whole origins are compared, so a longer host, another port, plain http or a user name in the
    // address fails. With the fourth initiator flag set, a foreign page passes for the oauth route
    // or when no route matched.
    const struct {
        RequestInitiator initiator;
        bool routeMatched, oauth, expected;
    } cases[] = {
        {{"https://app.example.org/index.html#!/x", "", ""}, true, false, true},
        {{"https://APP.example.org/", "", ""}, true, false, true},
        {{"about:blank", "https://app.example.org", ""}, true, false, true},
        {{"", "null", "https://app.example.org/index.html"}, true, false, true},
        {{"https://foreign.example/", "https://app.example.org", ""},
         true,
         false,
         false},  // frame wins
        {{"", "https://app.example.org.evil.example", ""}, true, false, false},
        {{"", "https://app.example.org:8443", ""}, true, false, false},
        {{"", "http://app.example.org", ""}, true, false, false},
        {{"", "", "https://user@app.example.org/"}, true, false, false},
        {{"", "", ""}, true, false, false},
        {{"https://idp.example/login", "", "", true}, true, true, true},    // IdP redirect
        {{"https://idp.example/login", "", "", true}, false, false, true},  // web assets
        {{"https://idp.example/login", "", "", true}, true, false, false},  // any other route
        {{"https://idp.example/login", "", "", false}, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRequestAllowed(allowed, c.initiator, c.routeMatched, c.oauth), c.expected)
            << c.initiator.frameUrl << " | " << c.initiator.originHeader << " | "
            << c.initiator.referer;
}
