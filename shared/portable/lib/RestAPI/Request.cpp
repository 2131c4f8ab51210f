/*
 * Gives controllers the JSON body and single parameters of a request, turning absent or unreadable
 * input into an empty result.
 */
#include "shared/portable/lib/RestAPI/Request.h"

#include <json/json.h>

#include <sstream>

Json::Value Request::GetJsonBody() const {
    try {
        Json::Value value;
        const std::string text(body.begin(), body.end());
        std::istringstream stream(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        if (!Json::parseFromStream(builder, stream, &value, &errors)) return Json::Value();
        return value;
    } catch (...) {
        return Json::Value();
    }
}

// An absent key and an empty value look the same to the caller.
std::string Request::Param(const std::string& key) const {
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}
