/*
 * Builds the page script call that shows a stethoscope status text, with line ends turned into BR
 * tags.
 */
#include <cstring>
#include <string>

#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"

void ShowStethoscopeStatusText(const SessionOutputs& outputs, const std::string& text, bool on,
                               bool error) {
    std::string shown = text;
    // The two-character ending goes first, or the second pass would leave stray carriage returns.
    // Searching resumes 4 characters on, just past the inserted tag.
    for (const char* lineEnd : {"\r\n", "\n"}) {
        for (size_t at = shown.find(lineEnd); at != std::string::npos;
             at = shown.find(lineEnd, at + 4))
            shown.replace(at, std::strlen(lineEnd), "<BR>");
    }
    outputs.Call("setStethoscopeStatusText(" + JsLiteral(shown) + ", " + (on ? "true" : "false") +
                 ", " + (error ? "true" : "false") + ");");
}
