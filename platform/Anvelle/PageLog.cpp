#include "Anvelle/PageLog.h"

#include <algorithm>
#include <string_view>

#include "Anvelle/Logger.h"

namespace Anvelle {

void PageLogLimiter::RenewBudget(Clock::time_point now, std::vector<std::string>& lines) {
    if (m_budgetStarted && now - m_budgetSince < m_bounds.budgetInterval) return;
    if (m_overBudgetLines > 0)
        lines.push_back(std::to_string(m_overBudgetLines) + " page-caused lines (" +
                        std::to_string(m_overBudgetBytes) +
                        " bytes) were over the log's budget and not logged.");
    m_budgetStarted = true;
    m_budgetSince = now;
    m_budgetUsed = 0;
    m_budgetSpent = false;
    m_overBudgetLines = m_overBudgetBytes = 0;
}

std::vector<std::string> PageLogLimiter::Admit(const PageLineKind& kind, const std::string& text,
                                               Clock::time_point now) {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_kinds.find(std::string_view(kind.name));
    if (it == m_kinds.end()) it = m_kinds.emplace(kind.name, KindState{}).first;
    KindState& state = it->second;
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
    RenewBudget(now, lines);
    // The bytes the line takes in the file: escaped as the logger writes it.
    const std::size_t bytes =
        m_budgetSpent ? 0 : EscapeControlCharacters(line).size() + kLineOverhead;
    if (m_budgetSpent || m_budgetUsed + bytes > m_bounds.budgetBytes) {
        // Counted for its kind too, so the kind's next line written still tells of it.
        ++state.held;
        ++m_overBudgetLines;
        m_overBudgetBytes += text.size() + kLineOverhead;
        if (!m_budgetSpent) {
            m_budgetSpent = true;
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(m_bounds.budgetInterval).count();
            lines.push_back("Page-caused lines have spent the log's budget (" +
                            std::to_string(m_bounds.budgetBytes) + " bytes in " +
                            std::to_string(seconds) + " s): until it renews they are counted.");
        }
        return lines;
    }
    m_budgetUsed += bytes;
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
