/*
 * Carries a seven-field session record from the browser process to the page. The renderer body
 * sends one boolean and waits; the browser body chooses the record's source by it and replies with
 * the text from FormatReply, which ObjectFromReply splits back into a V8 object. Both static
 * functions rely on the same field order, so adding or moving a field means changing both,
 * together with NUM_EXPECTED_FIELDS.
 */
#include "apps/Wardmere/PageFunctions/QXH_getSipPluriSenceInfoBase.h"

#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

namespace {
constexpr size_t NUM_EXPECTED_FIELDS = 7;

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last field comma is npos, and substr cuts the oversized length at the end of the
        // text. Empty fields are kept: "a,,b" gives "a", "" and "b", so an empty token does not
        // change the count.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}
}  // namespace

std::string QXH_getSipPluriSenceInfoBase::FormatReply(const PluriSenceSessionInfo* info) {
    // Empty text cannot be mistaken for a record, since a record has its six commas even when its
    // strings are empty.
    if (!info) return std::string();
    return std::to_string(info->role) + "," + info->sessionId + "," + info->token + "," +
           info->key + "," + std::to_string(info->privacy) + "," +
           std::to_string(info->mediaTransport) + "," + std::to_string(info->mediaMode);
}

CefRefPtr<CefV8Value> QXH_getSipPluriSenceInfoBase::ObjectFromReply(const std::string& reply) {
    // Null tells the page there is no information; a malformed reply gives an object without
    // properties instead.
    if (reply.empty()) return CefV8Value::CreateNull();
    const std::vector<std::string> fields = SplitFields(reply);
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    // A token or key holding a "," shifts every field after it: no property is trustworthy.
    if (!QXH_VERIFY(fields.size() == NUM_EXPECTED_FIELDS)) return object;
    const auto readOnly = V8_PROPERTY_ATTRIBUTE_READONLY;
    // std::stoi throws for a field without a number; the page call then fails.
    object->SetValue("role", CefV8Value::CreateInt(std::stoi(fields[0])), readOnly);
    object->SetValue("sessionId", CefV8Value::CreateString(fields[1]), readOnly);
    object->SetValue("token", CefV8Value::CreateString(fields[2]), readOnly);
    object->SetValue("key", CefV8Value::CreateString(fields[3]), readOnly);
    object->SetValue("privacy", CefV8Value::CreateInt(std::stoi(fields[4])), readOnly);
    object->SetValue("mediaTransport", CefV8Value::CreateInt(std::stoi(fields[5])), readOnly);
    object->SetValue("mediaMode", CefV8Value::CreateInt(std::stoi(fields[6])), readOnly);
    return object;
}

CefRefPtr<CefV8Value> QXH_getSipPluriSenceInfoBase::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const auto arguments = GetArgumentsForRenderer();
    bool getInfoForSession = true;
    if (arguments.size() == 1) {
        CefRefPtr<CefV8Value> getInfoForSessionArg = arguments[0];
        if (QXH_VERIFY(getInfoForSessionArg.get() && getInfoForSessionArg->IsBool()))
            getInfoForSession = getInfoForSessionArg->GetBoolValue();
    }
    // The list has exactly one item whether or not the page passed an argument, because the
    // browser body verifies a size of 1.
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetBool(0, getInfoForSession);
    return ObjectFromReply(WaitForReply(frame, list, std::string()));
}

CefRefPtr<CefV8Value> QXH_getSipPluriSenceInfoBase::ExecuteInBrowserProcess() {
    RunBrowserBody([&] {
        CefRefPtr<CefListValue> valList = Items();
        bool getInfoForSession = true;
        if (QXH_VERIFY(valList->GetSize() == 1)) getInfoForSession = valList->GetBool(0);
        // The shared pointer keeps the record alive until FormatReply has copied its fields. It
        // stays null when the SIP manager is absent, and the empty reply is still written.
        std::shared_ptr<const PluriSenceSessionInfo> info;
        if (getInfoForSession) {
            info = GetSessionPluriSenceInfo();
        } else {
            std::shared_ptr<SipGallwent> spSipGallwent = GetSipGallwent();
            if (QXH_VERIFY(spSipGallwent.get())) info = spSipGallwent->GetPluriSenceSessionInfo();
        }
        Reply(FormatReply(info.get()));
    });
    return nullptr;
}
