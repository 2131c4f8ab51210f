#pragma once
// A mailto: address as the station hands it to the desktop's mail program. The page's link
// names the recipients and may start the message (to, cc, bcc, subject, body, RFC 6068); any
// other field is left out, since some mail programs act on fields of their own (attach= adds a
// file of the user's to the message). Every character other than letters, digits, an escape
// already there and - . _ ~ @ , is percent-encoded, so the address means nothing more than an
// address to the program the desktop runs for it.

#include <string>

namespace mailto_address {
// Whether the address is a mailto: one (any case of the scheme).
bool IsMailto(const std::string& url);
// The address as handed over; the fragment goes too.
std::string ForMailProgram(const std::string& url);
}  // namespace mailto_address
