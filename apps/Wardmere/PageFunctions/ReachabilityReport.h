#pragma once
// The reachability report as the page shows it: HTML, one "<br/>" per line. The report holds
// addresses and names that come from the network, so its text is escaped before the line
// breaks are put in; the page inserts it as markup.

#include <string>

namespace page_functions {
// &, <, > and " escaped, then every "\n" replaced by "<br/>".
std::string ReachabilityReportHtml(const std::string& report);
// The text before the first "---MediaRelay---" (all of it when there is none).
std::string SignalingPart(const std::string& html);
// The text from the first "---MediaRelay---" on, marker included; empty when there is none.
std::string MediaRelayPart(const std::string& html);
}  // namespace page_functions
