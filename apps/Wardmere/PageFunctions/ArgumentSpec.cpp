/*
 * Turns the short argument text of a page function into rules, then applies those rules to the
 * values a page passed. The order is parse, test, build: ArgumentsPass compares count and types,
 * and BuildArgumentList copies by type without testing anything again. Nothing is kept between
 * calls, so the parsed rules carry all that the later steps need.
 */
#include "apps/Wardmere/PageFunctions/ArgumentSpec.h"

#include <stdexcept>
#include <string>

// For example, "+tsni" sets atLeast and gives two rules, t with s and n with i: at least two
// arguments, the first a string and the second anything but a function.
ArgumentSpec ParseArgumentSpec(std::string_view text) {
    ArgumentSpec spec;
    size_t i = 0;
    // Flags may come in either order. The first other character ends them, so a '+' further on is
    // read as part of a pair and rejected below.
    for (; i < text.size() && (text[i] == '+' || text[i] == '!'); ++i) {
        if (text[i] == '+') spec.atLeast = true;
        if (text[i] == '!') spec.reportFailure = true;
    }
    const std::string_view pairs = text.substr(i);
    if (pairs.size() % 2 != 0)
        throw std::invalid_argument("argument spec with an odd pair: " + std::string(text));
    for (size_t k = 0; k < pairs.size(); k += 2) {
        const ArgumentRule rule{pairs[k], pairs[k + 1]};
        if (std::string_view("nt-").find(rule.test) == std::string_view::npos ||
            std::string_view("bids").find(rule.type) == std::string_view::npos)
            throw std::invalid_argument("argument spec with an unknown test or type: " +
                                        std::string(text));
        spec.rules.push_back(rule);
    }
    // Empty text is valid and means no argument. A lone "+" also leaves no rules, but it throws,
    // since a flag has nothing to act on there.
    spec.none = spec.rules.empty();
    if (spec.none && (spec.atLeast || spec.reportFailure))
        throw std::invalid_argument("argument spec with flags but no argument: " +
                                    std::string(text));
    return spec;
}

namespace {
bool IsFunction(const CefRefPtr<CefV8Value>& value) {
    return value && value->IsFunction();
}

bool HasType(const CefRefPtr<CefV8Value>& value, char type) {
    // A null value fails every type test, although it passes the 'n' test because it is not a
    // function.
    if (!value) return false;
    switch (type) {
        case 'b':
            return value->IsBool();
        case 'i':
            return value->IsInt();
        case 'd':
            return value->IsDouble();
        default:
            return value->IsString();
    }
}
}  // namespace

bool ArgumentsPass(const ArgumentSpec& spec, const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    if (spec.none) return true;
    const size_t n = spec.rules.size();
    // With two rules, exactly two arguments pass; with atLeast, three pass as well and one still
    // fails. This check also keeps arguments[i] in range in the loop below.
    if (spec.atLeast ? arguments.size() < n : arguments.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const ArgumentRule& rule = spec.rules[i];
        if (rule.test == 'n' && IsFunction(arguments[i])) return false;
        if (rule.test == 't' && !HasType(arguments[i], rule.type)) return false;
    }
    return true;
}

void SetListItem(CefRefPtr<CefListValue> list, size_t index, char type,
                 CefRefPtr<CefV8Value> value) {
    // A missing value reads as the engine reads undefined: false, 0, 0.0, "".
    switch (type) {
        case 'b':
            list->SetBool(index, value && value->GetBoolValue());
            break;
        case 'i':
            list->SetInt(index, value ? value->GetIntValue() : 0);
            break;
        case 'd':
            list->SetDouble(index, value ? value->GetDoubleValue() : 0.0);
            break;
        default:
            list->SetString(index, value ? value->GetStringValue() : CefString());
            break;
    }
}

CefRefPtr<CefListValue> BuildArgumentList(const ArgumentSpec& spec,
                                          const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    if (spec.none) return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // Arguments beyond the last rule are left out of the list. The second bound keeps the read in
    // range if fewer arguments arrive than there are rules.
    for (size_t i = 0; i < spec.rules.size() && i < arguments.size(); ++i)
        SetListItem(list, i, spec.rules[i].type, arguments[i]);
    return list;
}
