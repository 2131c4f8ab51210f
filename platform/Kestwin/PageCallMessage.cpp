/*
 * Carries a page's function call between processes, as a message and as a flat list of strings.
 * Make puts the function name at 0, the reply channel at 1 and the items from 2 on; Parse turns
 * that into strings, with the prefixed reply channel first and one tagged text per item.
 * BrowserArgs builds the same string list without a message, and ReplyChannelOf and ItemsOf take
 * it apart again.
 */
#include "Kestwin/PageCallMessage.h"

#include <charconv>
#include <cstdlib>

#include "Anvelle/Logger.h"

namespace PageCallMessage {

CefRefPtr<CefProcessMessage> Make(const std::string& functionName, const std::string& replyChannel,
                                  CefRefPtr<CefListValue> items) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kName);
    auto args = message->GetArgumentList();
    args->SetString(0, functionName);
    args->SetString(1, replyChannel);
    if (items)
        for (size_t i = 0; i < items->GetSize(); ++i)
            args->SetValue(i + 2, items->GetValue(i)->Copy());
    return message;
}

bool Parse(CefRefPtr<CefProcessMessage> message, std::string& functionName,
           std::vector<std::string>& args) {
    if (!message || message->GetName() != kName) return false;
    auto list = message->GetArgumentList();
    // Both outputs are still untouched when this refuses a message.
    if (list->GetSize() < 2 || list->GetType(0) != VTYPE_STRING) return false;
    functionName = list->GetString(0);
    args.clear();
    args.push_back(std::string(kReplyPrefix) + list->GetString(1).ToString());
    for (size_t i = 2; i < list->GetSize(); ++i) args.push_back(EncodeItem(list->GetValue(i)));
    return true;
}

std::string EncodeItem(CefRefPtr<CefValue> item) {
    switch (item ? item->GetType() : VTYPE_NULL) {
        case VTYPE_BOOL:
            return item->GetBool() ? "b:1" : "b:0";
        case VTYPE_INT:
            return "i:" + std::to_string(item->GetInt());
        case VTYPE_DOUBLE: {
            char buf[64];
            // Gives the shortest text that identifies the double exactly, whatever the locale: 0.1
            // becomes "d:0.1".
            auto res = std::to_chars(buf, buf + sizeof buf, item->GetDouble());
            return "d:" + std::string(buf, res.ptr);
        }
        case VTYPE_STRING:
            return "s:" + item->GetString().ToString();
        case VTYPE_NULL:
            return "n:";
        default:
            QX_LOG("ERROR: a page-call item of type %d cannot be carried; it arrives as null.",
                   static_cast<int>(item->GetType()));
            return "n:";
    }
}

// Only the first two characters are the tag, so "s:a:b" yields the string "a:b". A new CefValue
// starts as null, which is what "n:" and unknown tags return.
CefRefPtr<CefValue> DecodeItem(const std::string& text) {
    CefRefPtr<CefValue> value = CefValue::Create();
    const std::string tag = text.substr(0, 2);
    const std::string body = text.size() > 2 ? text.substr(2) : std::string();
    if (tag == "b:") {
        value->SetBool(body == "1");
    } else if (tag == "i:") {
        value->SetInt(std::atoi(body.c_str()));
    } else if (tag == "d:") {
        value->SetDouble(std::strtod(body.c_str(), nullptr));
    } else if (tag == "s:") {
        value->SetString(body);
    } else if (tag != "n:") {
        QX_LOG("ERROR: unknown page-call item form; read as null.");
    }
    return value;
}

std::vector<std::string> BrowserArgs(CefRefPtr<CefListValue> items,
                                     const std::string& replyChannel) {
    std::vector<std::string> args{std::string(kReplyPrefix) + replyChannel};
    if (items)
        for (size_t i = 0; i < items->GetSize(); ++i)
            args.push_back(EncodeItem(items->GetValue(i)));
    return args;
}

// An empty result can mean either an empty channel or a list without the prefix.
std::string ReplyChannelOf(const std::vector<std::string>& args) {
    const std::string prefix = kReplyPrefix;
    if (!args.empty() && args[0].rfind(prefix, 0) == 0) return args[0].substr(prefix.size());
    return {};
}

CefRefPtr<CefListValue> ItemsOf(const std::vector<std::string>& args) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // The reply entry is skipped only if present, and i - first keeps the result starting at 0:
    // reply, "i:1", "s:x" gives 1 at 0 and "x" at 1.
    const size_t first = (!args.empty() && args[0].rfind(kReplyPrefix, 0) == 0) ? 1 : 0;
    for (size_t i = first; i < args.size(); ++i) list->SetValue(i - first, DecodeItem(args[i]));
    return list;
}

}  // namespace PageCallMessage
