/*
 * Decides which page-caused lines reach the log and adds the lines that tell what was held back.
 * LogFromPage passes a line to the logger's limiter; Admit checks the limit of the line's kind
 * first, then the byte share of its source, and returns the lines to write in order. Kinds and
 * shares change under one mutex, which is released before LogText is called, so writing does not
 * hold up other threads in Admit.
 */
#include "Anvelle/PageLog.h"

#include <algorithm>
#include <string_view>

#include "Anvelle/Logger.h"

namespace Anvelle {

void PageLogLimiter::Renew(Share& share, Clock::time_point now, std::vector<std::string>& lines) {
    if (share.started && now - share.since < m_bounds.budgetInterval) return;
    if (share.overLines > 0)
        lines.push_back(std::to_string(share.overLines) + " page-caused lines of " + share.whose +
                        " (" + std::to_string(share.overBytes) +
                        " bytes) were over the log's budget and not logged.");
    share = Share{share.whose, now, true};
}

std::vector<std::string> PageLogLimiter::Admit(const PageLineKind& kind, const std::string& text,
                                               Clock::time_point now) {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_kinds.find(std::string_view(kind.name));
    if (it == m_kinds.end()) it = m_kinds.emplace(kind.name, KindState{}).first;
    KindState& state = it->second;
    // While nothing is written the start moves along with each line, so an interval runs from its
    // first written line. With perInterval 1 and 26 lines at once, one is written and 25 are held;
    // the next line written after the interval carries that 25.
    if (state.written == 0 || now - state.since >= m_bounds.kindInterval) {
        state.since = now;
        state.written = 0;
    }
    if (state.written >= std::max(kind.perInterval, 1u)) {
        ++state.held;
        return lines;
    }
    std::string line = text;
    if (state.held > 0)
        line += " (" + std::to_string(state.held) + " more like it before, not logged)";
    Share& share = kind.stationDocument ? m_station : m_others;
    Renew(share, now, lines);
    // The bytes the line takes in the file: escaped as the logger writes it.
    const std::size_t bytes =
        share.spent ? 0 : EscapeControlCharacters(line).size() + kLineOverhead;
    // Each source gets half the budget: 32768 of the default 65536 bytes. The first line that does
    // not fit closes the share until it renews, even for shorter lines that would still fit.
    if (share.spent || share.used + bytes > m_bounds.budgetBytes / 2) {
        // Counted for its kind too, so the kind's next line written still tells of it.
        ++state.held;
        ++share.overLines;
        share.overBytes += text.size() + kLineOverhead;
        if (!share.spent) {
            share.spent = true;
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(m_bounds.budgetInterval).count();
            lines.push_back("Page-caused lines of " + std::string(share.whose) +
                            " have spent their share of the log's budget (" +
                            std::to_string(m_bounds.budgetBytes / 2) + " bytes in " +
                            std::to_string(seconds) + " s): until it renews they are counted.");
        }
        return lines;
    }
    share.used += bytes;
    ++state.written;
    state.held = 0;
    lines.push_back(std::move(line));
    return lines;
}

void LogFromPage(const char* file, int line, const char* prettyFunction, const PageLineKind& kind,
                 const std::string& text) {
    Logger* logger = Logger::Instance();
    if (!logger) return;
    const auto lines = logger->PageLines().Admit(kind, text, PageLogLimiter::Clock::now());
    if (lines.empty()) return;
    const std::string function = QualifiedFunctionName(prettyFunction);
    for (const std::string& written : lines) logger->LogText(file, line, function.c_str(), written);
}

}  // namespace Anvelle
