#pragma once
// Meaning of the result codes the SIP connection manager reports for a connection, and the
// texts the user sees for them.

#include <string>

class QuellinResultCodeUtils {
public:
    // The code of a connection that came up (the manager reports 1 for "connected").
    static constexpr int kConnected = 1;
    // Codes of a connection the manager closed for the station's own reasons.
    static constexpr int kLoginDataUnreadable = 3;
    static constexpr int kRemoteBusy = 4;
    // The code of an attempt the user cancelled (the station cancels with this reason).
    static constexpr int kCancelled = 15;

    // True only for a connection that came up; every failure, refusal and cancellation code
    // is false.
    static bool IsResultCodeSuccessForQuellin(int resultCode) { return resultCode == kConnected; }

    // The short English reason of a result code, for logs and the session history; null for
    // a code without a text (QuellinResultCodeText.cpp).
    static const char* ResultCodeToString(int resultCode);

    // True for the outcome of an attempt the station cancelled.
    static bool IsCancelledResultCode(int resultCode) { return resultCode == kCancelled; }

    // What the texts of a result are made from, in the order the station fills them.
    struct MessageParams {
        int resultCode = 0;
        std::string resultText;       // the manager's own text for the result
        std::string remoteFullName;   // e.g. "YV Endpoint"
        std::string remoteShortName;  // e.g. "Robot"
        std::string otherPartyName;   // who holds the endpoint ("Someone else" when unknown)
        std::string localFullName;    // the station's full product name
        std::string localShortName;
        bool reserved1 = false;
        bool allowPluriSence = false;  // a busy endpoint may be joined as a guest
        std::string techSupportContact;
        std::string serialNumber;  // this station's serial number
        bool reserved2 = false;
        std::string busyReasonText;  // why the endpoint is busy; may be empty
    };

    // The main text (a title) and the sub text (the explanation) for a result. companyName is
    // the maker's name used in network texts. Never empty.
    static void ResultCodeToUIMessage(const MessageParams& params, std::string& mainText,
                                      std::string& subText, const std::string& companyName);

    // A short fixed description of a result code ("Unknown result code" for others).
    static std::string ResultCodeToText(int resultCode);
};

// Busy reasons that a remote endpoint gives when it refuses a connection.
class BusyReasons {
public:
    static const std::string s_tooManyGuests;
};
