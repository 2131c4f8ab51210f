/*
 * Turns a compact rule text into a list of argument checks, applies those checks to the values of
 * a page call and copies the values into a typed list. ParseArgumentRules comes first, and its
 * result feeds both ArgumentsPass and BuildArgumentList. ArgumentsPass should run before the list
 * is built, because BuildArgumentList does not check types or report a wrong count.
 */
#include "apps/Wardmere/PageFunctions/ArgumentRules.h"

#include <stdexcept>
#include <string>

ArgumentRules ParseArgumentRules(std::string_view text) {
    ArgumentRules argRules;
    size_t i = 0;
    // Flags may stand in either order but only in front. "+!tsni" sets both flags and leaves two
    // pairs: test t with type s, and test n with type i.
    for (; i < text.size() && (text[i] == '+' || text[i] == '!'); ++i) {
        if (text[i] == '+') argRules.atLeast = true;
        if (text[i] == '!') argRules.reportFailure = true;
    }
    const std::string_view pairs = text.substr(i);
    if (pairs.size() % 2 != 0)
        throw std::invalid_argument("argument argRules with an odd pair: " + std::string(text));
    for (size_t k = 0; k < pairs.size(); k += 2) {
        const ArgumentRule rule{pairs[k], pairs[k + 1]};
        // The test is one of n, t or "-" and the type one of b, i, d or s; anything else throws,
        // so the later switches can treat their default case as string.
        if (std::string_view("nt-").find(rule.test) == std::string_view::npos ||
            std::string_view("bids").find(rule.type) == std::string_view::npos)
            throw std::invalid_argument("argument argRules with an unknown test or type: " +
                                        std::string(text));
        argRules.rules.push_back(rule);
    }
    argRules.none = argRules.rules.empty();
    // Flags without a pair would have nothing to act on, so "+" alone is rejected while an empty
    // text is accepted.
    if (argRules.none && (argRules.atLeast || argRules.reportFailure))
        throw std::invalid_argument("argument argRules with flags but no argument: " +
                                    std::string(text));
    return argRules;
}

namespace {
bool IsFunction(const CefRefPtr<CefV8Value>& value) {
    return value && value->IsFunction();
}

bool HasType(const CefRefPtr<CefV8Value>& value, char type) {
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

bool ArgumentsPass(const ArgumentRules& argRules,
                   const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    // An empty rule text means no checking at all, not "no arguments allowed".
    if (argRules.none) return true;
    const size_t n = argRules.rules.size();
    // With two rules, three arguments pass only when atLeast is set. This test also keeps the
    // index below within the arguments.
    if (argRules.atLeast ? arguments.size() < n : arguments.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const ArgumentRule& rule = argRules.rules[i];
        // Test n refuses functions, t demands the exact type, and "-" checks nothing. A null value
        // passes n but fails t.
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

CefRefPtr<CefListValue> BuildArgumentList(const ArgumentRules& argRules,
                                          const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    // Callers get a null pointer, not an empty list, when there are no rules.
    if (argRules.none) return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // Arguments beyond the last rule, which atLeast lets through, have no type and are left out.
    for (size_t i = 0; i < argRules.rules.size() && i < arguments.size(); ++i)
        SetListItem(list, i, argRules.rules[i].type, arguments[i]);
    return list;
}
