/*
 * Wraps a dictionary in a CefValue, the type CEF's JSON writer accepts, and returns the written
 * text.
 */
#include "apps/Wardmere/PageFunctions/CefJson.h"

namespace page_functions {
std::string WriteCefJson(CefRefPtr<CefDictionaryValue> dictionary) {
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(dictionary);
    return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}
}  // namespace page_functions
