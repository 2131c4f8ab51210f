/*
 * Shortens long text by stepping back from the byte limit to the start of a UTF-8 character.
 */
#include "cef/ConsoleText.h"

namespace cef_engine {

std::string BoundedText(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    // With a limit of 4, "abc€" (6 bytes) keeps "abc", as byte 4 lies inside the last character.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) +
           " bytes in all)";
}

}  // namespace cef_engine
