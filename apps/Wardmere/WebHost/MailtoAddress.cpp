/*
 * Rebuilds a mailto: link so that it carries only recipients and a fixed set of message fields,
 * with special characters percent-encoded. IsMailto is the test a caller makes first;
 * ForMailProgram then cuts the text into recipients and fields, lets NameOf and Kept decide which
 * fields stay, and passes the recipients and each kept value through Encoded. No state is held
 * between calls.
 */
#include "apps/Wardmere/WebHost/MailtoAddress.h"

#include <cctype>
#include <string_view>

#include "os/Text.h"

namespace mailto_address {
namespace {

constexpr std::string_view kScheme = "mailto:";

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Escapes stay as they are (upper case); a character that could mean anything else is escaped.
std::string Encoded(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // An escape needs two hex digits after the percent sign. Otherwise the sign itself is
        // escaped: "%zz" becomes "%25zz".
        if (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += '%';
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
            i += 2;
        } else if (std::isalnum(c) || std::string_view("-._~@,").find(static_cast<char>(c)) !=
                                          std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half comes first: '/' is 0x2F, so the shift gives 2, the mask gives 15, and
            // "%2F" is written. The unsigned char keeps both indexes within 0 to 15.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A field's name with its escapes read, in lower case ("%61ttach" is "attach").
std::string NameOf(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && IsHex(name[i + 1]) && IsHex(name[i + 2])) {
            out += static_cast<char>(std::stoi(std::string(name.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return os::ToLower(out);
}

bool Kept(const std::string& name) {
    return name == "to" || name == "cc" || name == "bcc" || name == "subject" || name == "body";
}

}  // namespace

bool IsMailto(const std::string& url) {
    return os::StartsWithNoCase(url, kScheme);
}

std::string ForMailProgram(const std::string& url) {
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    rest = rest.substr(0, rest.find('#'));
    const size_t question = rest.find('?');
    std::string out = url.substr(0, kScheme.size()) + Encoded(rest.substr(0, question));
    if (question == std::string_view::npos) return out;
    std::string_view query = rest.substr(question + 1);
    char separator = '?';
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos || !Kept(NameOf(field.substr(0, equals)))) continue;
        out += separator;
        // The decoded lower-case name is written, so the mail program reads the very name that was
        // checked. The value starts after the first '='; later ones become "%3D".
        out += NameOf(field.substr(0, equals)) + "=" + Encoded(field.substr(equals + 1));
        // Changes only after a kept field, so the first kept one gets '?' even when others were
        // dropped before it.
        separator = '&';
    }
    return out;
}

}  // namespace mailto_address
