#pragma once
// The process message that carries a page-function call from a renderer to the browser
// process, and the text form of its typed items.
//
// Message "Kestwin.PageCall": [0] function name, [1] reply channel ("" for a call without
// reply), [2...] the call's items. The browser side hands the page-call callback the name and
// a vector whose first entry is "@reply=<channel>" followed by one text per item:
// "b:0"/"b:1", "i:<decimal>", "d:<decimal>", "s:<UTF-8 text>", "n:" (null).

#include <string>
#include <vector>

#include "cef/CefBrowser.h"
#include "cef/CefValues.h"

namespace PageCallMessage {
inline constexpr const char* kName = "Kestwin.PageCall";
inline constexpr const char* kReplyPrefix = "@reply=";

CefRefPtr<CefProcessMessage> Make(const std::string& functionName, const std::string& replyChannel,
                                  CefRefPtr<CefListValue> items);
// False when the message is not a page call.
bool Parse(CefRefPtr<CefProcessMessage> message, std::string& functionName,
           std::vector<std::string>& args);

std::string EncodeItem(CefRefPtr<CefValue> item);
// An unknown form gives a null value (logged).
CefRefPtr<CefValue> DecodeItem(const std::string& text);
// The browser-side args of a call with these items (and reply channel, "" for none).
std::vector<std::string> BrowserArgs(CefRefPtr<CefListValue> items,
                                     const std::string& replyChannel = {});
// Splits browser-side args into the reply channel and the typed items.
std::string ReplyChannelOf(const std::vector<std::string>& args);
CefRefPtr<CefListValue> ItemsOf(const std::vector<std::string>& args);
}  // namespace PageCallMessage
