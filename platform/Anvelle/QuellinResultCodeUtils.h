#pragma once
// Meaning of the result codes the SIP connection manager reports for a connection.

class QuellinResultCodeUtils {
public:
    // The code of a connection that came up (the manager reports 1 for "connected").
    static constexpr int kConnected = 1;

    // True only for a connection that came up; every failure, refusal and cancellation code
    // is false.
    static bool IsResultCodeSuccessForQuellin(int resultCode) { return resultCode == kConnected; }

    // The short English reason of a result code, for logs and the session history; null for
    // a code without a text (QuellinResultCodeText.cpp).
    static const char* ResultCodeToString(int resultCode);
};
