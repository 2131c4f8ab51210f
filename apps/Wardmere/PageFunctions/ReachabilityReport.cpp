/*
 * Turns a plain-text report into markup and cuts such text into its signaling and media relay
 * parts. The marker has none of the characters that the conversion replaces, so it can still be
 * found in the finished HTML.
 */
#include "apps/Wardmere/PageFunctions/ReachabilityReport.h"

namespace page_functions {
namespace {
constexpr const char* kMediaRelayMarker = "---MediaRelay---";
}

std::string ReachabilityReportHtml(const std::string& report) {
    std::string html;
    html.reserve(report.size() + report.size() / 8);
    // One pass over the source means the "&" of an inserted entity is not escaped again: "a<b"
    // followed by a line break becomes "a&lt;b<br/>".
    for (const char c : report) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\n':
                html += "<br/>";
                break;
            default:
                html += c;
        }
    }
    return html;
}

std::string SignalingPart(const std::string& html) {
    // Without a marker find gives npos, and substr then returns the whole text.
    return html.substr(0, html.find(kMediaRelayMarker));
}

std::string MediaRelayPart(const std::string& html) {
    const auto marker = html.find(kMediaRelayMarker);
    return marker == std::string::npos ? std::string() : html.substr(marker);
}
}  // namespace page_functions
