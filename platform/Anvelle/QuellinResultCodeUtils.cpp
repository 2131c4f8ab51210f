/*
 * Turns connection result codes into words: a short description from a fixed table, and a title
 * with an explanation for the user, built from the caller's MessageParams. The table and the
 * switch are separate, so a new code needs an entry in each; until then it reads as unknown in the
 * one and takes the general failure message in the other.
 */
#include "Anvelle/QuellinResultCodeUtils.h"

const std::string BusyReasons::s_tooManyGuests = "tooManyGuests";

namespace {
struct CodeText {
    int code;
    const char* text;
};
// The codes the station itself reacts to; the manager may report others.
constexpr CodeText kCodeTexts[] = {
    {1, "Connected"},
    {2, "Remote endpoint offline"},
    {3, "Login data unreadable"},
    {4, "Remote endpoint busy"},
    {15, "Connection cancelled"},
    {17, "Remote endpoint rejected the connection"},
    {23, "Heartbeat timeout"},
    {201, "Maximum session duration reached"},
};
}  // namespace

std::string QuellinResultCodeUtils::ResultCodeToText(int resultCode) {
    for (const CodeText& entry : kCodeTexts)
        if (entry.code == resultCode) return entry.text;
    return "Unknown result code";
}

void QuellinResultCodeUtils::ResultCodeToUIMessage(const MessageParams& p, std::string& mainText,
                                                   std::string& subText,
                                                   const std::string& companyName) {
    // Defaults keep the sentences whole when a name is missing, as in "The endpoint is offline."
    const std::string remote = p.remoteShortName.empty() ? "endpoint" : p.remoteShortName;
    const std::string support =
        p.techSupportContact.empty() ? "Technical Support" : p.techSupportContact;
    switch (p.resultCode) {
        case kConnected:
            mainText = "Connected.";
            subText = "You are connected to the " + remote + ".";
            return;
        case 2:
            mainText = "The " + remote + " is offline.";
            subText = "The " + remote + " cannot be reached at this time. Please try again later.";
            return;
        case kLoginDataUnreadable:
            mainText = "Connection failed.";
            subText = "The " + remote +
                      " sent data that could not be read. If the problem persists, contact " +
                      support + ".";
            return;
        case kRemoteBusy:
            mainText = "The " + remote + " is busy.";
            subText = p.otherPartyName + " is using this " + remote + ".";
            // A given reason replaces the sentence about the other party: with remote "Robot" and
            // reason "tooManyGuests" it reads "The Robot refused the connection: tooManyGuests."
            // The guest offer is then added to whichever sentence stands.
            if (!p.busyReasonText.empty())
                subText = "The " + remote + " refused the connection: " + p.busyReasonText + ".";
            if (p.allowPluriSence) subText += " You may join the session as a guest.";
            return;
        case kCancelled:
            mainText = "Connection cancelled.";
            subText = "The connection to the " + remote + " was cancelled.";
            return;
        case 17:
            mainText = "Connection refused.";
            subText = "The " + remote + " did not accept the connection.";
            return;
        // Codes with a table text but no case of their own, such as 23 and 201, also end here, and
        // the message carries the number so the user can still report it. An empty companyName is
        // left out together with its comma, giving "Technical Support (result code 23, station
        // ...)".
        default:
            mainText = "Connection failed.";
            subText = "Please wait a moment then retry. If the problem persists, contact " +
                      support + " (" + (companyName.empty() ? std::string() : companyName + ", ") +
                      "result code " + std::to_string(p.resultCode) + ", station " +
                      p.serialNumber + ").";
            return;
    }
}
