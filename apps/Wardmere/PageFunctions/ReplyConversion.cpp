/*
 * Converts the text a browser body replied with into the V8 value the page receives. ConvertReply
 * handles single values, chosen by the table's conversion kind, and ObjectFromJsonReply builds an
 * object from a JSON reply. Number conversions let parse exceptions out to the caller, while the
 * JSON path catches and logs them.
 */
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"

#include <json/json.h>

#include <memory>

#include "Anvelle/Logger.h"

std::string TextUpToNul(std::string_view reply) {
    // A reply without a NUL is kept whole, because find then gives npos.
    return std::string(reply.substr(0, reply.find('\0')));
}

int ReadReplyInteger(const std::string& reply) {
    return std::stoi(reply);
}

CefRefPtr<CefV8Value> ConvertReply(ReplyConversion conversion, const std::string& reply) {
    switch (conversion) {
        case ReplyConversion::Text:
            return CefV8Value::CreateString(reply);
        case ReplyConversion::TextUpToNul:
            return CefV8Value::CreateString(TextUpToNul(reply));
        case ReplyConversion::ExactOne:
            return CefV8Value::CreateBool(reply == "1");
        case ReplyConversion::NulExactOne:
            // A reply of "1", NUL and further bytes is true here but false under ExactOne, which
            // compares the full length.
            return CefV8Value::CreateBool(TextUpToNul(reply) == "1");
        case ReplyConversion::ExactTrue:
            return CefV8Value::CreateBool(reply == "true");
        case ReplyConversion::NumberIsOne:
            // The empty test comes first because std::stoi throws on empty text. An empty reply is
            // therefore false here and also under NumberNotOne, so the two are not opposites; "0"
            // gives false here and true there.
            return CefV8Value::CreateBool(!reply.empty() && ReadReplyInteger(reply) == 1);
        case ReplyConversion::NumberNotOne:
            return CefV8Value::CreateBool(!reply.empty() && ReadReplyInteger(reply) != 1);
        case ReplyConversion::Integer:
            return CefV8Value::CreateInt(ReadReplyInteger(reply));
        case ReplyConversion::None:
        case ReplyConversion::Own:
            break;
    }
    return nullptr;
}

CefRefPtr<CefV8Value> ObjectFromJsonReply(const std::string& reply, JsonMemberType type,
                                          std::initializer_list<JsonProperty> properties) {
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors)) {
            QX_LOG("ERROR: Unable to parse JSON: %s", errors.c_str());
            return object;
        }
        for (const JsonProperty& property : properties) {
            // Looking up a name in a root such as a number or an array is an error in JsonCpp, so
            // a root that is not an object supplies the null value, which reads as false or 0.
            const Json::Value& member =
                root.isObject() ? root[property.member] : Json::Value::nullSingleton();
            object->SetValue(property.property,
                             type == JsonMemberType::Bool ? CefV8Value::CreateBool(member.asBool())
                                                          : CefV8Value::CreateInt(member.asInt()),
                             V8_PROPERTY_ATTRIBUTE_NONE);
        }
    } catch (const Json::Exception& e) {
        QX_LOG("ERROR: JSON exception thrown while trying to parse message: %s", e.what());
    } catch (...) {
        QX_LOG("ERROR: Unknown exception thrown while trying to parse message");
    }
    return object;
}
