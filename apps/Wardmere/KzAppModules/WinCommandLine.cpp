/*
 * Splits a command line into arguments and quotes single values so that the splitter returns them
 * unchanged. Both functions hold backslashes back in a counter, because their meaning depends on
 * whether a double quote follows.
 */
#include "apps/Wardmere/KzAppModules/WinCommandLine.h"

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

std::vector<std::string> SplitWinCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool started = false;  // a token is open, even when it is still empty ("")
    bool quoted = false;
    size_t backslashes = 0;

    for (const char c : commandLine) {
        if (c == '\\') {
            ++backslashes;
            started = true;
            continue;
        }
        if (c == '"') {
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and toggle quoting.
            current.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                current += '"';
            } else {
                quoted = !quoted;
            }
            backslashes = 0;
            started = true;
            continue;
        }
        current.append(backslashes, '\\');
        backslashes = 0;
        // A blank inside quotes falls through and is kept as an ordinary character.
        if (IsBlank(c) && !quoted) {
            if (started) args.push_back(current);
            current.clear();
            started = false;
            continue;
        }
        current += c;
        started = true;
    }
    current.append(backslashes, '\\');
    if (started) args.push_back(current);
    return args;
}

std::string QuoteWinArgument(const std::string& value) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes three, which the splitter halves to one plus a
            // literal quote.
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    // Doubled so that the closing quote is not read as a literal one.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}
