#pragma once
// The argument column of the page-function table: which page arguments a renderer body
// accepts and the typed list it sends for them. Pure functions; the table of cases is in the
// tests.
//
// Grammar: [+][!] then one pair per argument: test n (not a function), t (real type test of
// the pair's type) or - (no test); type b (bool), i (int), d (double), s (text).
// "" means the body reads no argument: no count test, and no list is sent.

#include <optional>
#include <string_view>
#include <vector>

#include "cef/CefV8.h"
#include "cef/CefValues.h"

struct ArgumentRule {
    char test = '-';  // 'n', 't' or '-'
    char type = 's';  // 'b', 'i', 'd' or 's'
};

struct ArgumentRules {
    bool none = true;      // reads no argument
    bool atLeast = false;  // more arguments than rules are allowed (and ignored)
    bool reportFailure = false;
    std::vector<ArgumentRule> rules;
};

// Throws std::invalid_argument for a malformed argRules (a table typo must not pass silently).
ArgumentRules ParseArgumentRules(std::string_view text);

// Whether the page's arguments pass the count test and each rule's test, in order.
bool ArgumentsPass(const ArgumentRules& argRules,
                   const std::vector<CefRefPtr<CefV8Value>>& arguments);

// The list a body sends: item i is argument i read with its rule's type. Null for a argRules that
// reads no argument. Call only after ArgumentsPass.
CefRefPtr<CefListValue> BuildArgumentList(const ArgumentRules& argRules,
                                          const std::vector<CefRefPtr<CefV8Value>>& arguments);

// Reads one page value as the given type ('b', 'i', 'd', 's') into item index of list.
void SetListItem(CefRefPtr<CefListValue> list, size_t index, char type,
                 CefRefPtr<CefV8Value> value);
