#pragma once
// The lines a page makes the station write (its console text and script errors, the reports of
// the station's document script, what its requests and frames meet) come as often as the page
// likes: thousands a second from a loop. Each would push older lines towards the end of the
// bounded log (Cindral/LoggerWin32.h), the run's start and its sign-ins and sessions first,
// which are what support and incident reviews read. So every page-caused line goes through one
// limiter, whatever wrote it:
// - per kind: the first lines of a kind in an interval are written (PageLineKind::perInterval
//   of them), the next ones in that interval only counted, and the count goes with the next
//   line of that kind that is written ("(25 more like it before, not logged)");
// - all kinds together: a budget of bytes per interval, far below what would turn the log files
//   over within days. Half of it is for the station's own documents (their console, their
//   script errors, a person's keys, menus and drags in them) and half for everything else, so
//   a framed site or any other page never silences the station's own. Once a share is spent
//   its lines are counted until it renews: a line says so when it is spent, and how many lines
//   it held back with the first line after it renewed.
// The station's own lines never pass here and are never held back.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Anvelle {

struct PageLineKind {
    const char* name;
    unsigned perInterval = 1;
    bool stationDocument = false;  // the words or reports of the station's own documents
};

class PageLogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    struct Bounds {
        Clock::duration kindInterval = std::chrono::seconds(10);
        // 64 KiB in 10 minutes is 9 MiB a day: pages alone turn the five files of 8 MiB over
        // in no less than four days.
        Clock::duration budgetInterval = std::chrono::minutes(10);
        std::size_t budgetBytes = 64 * 1024;
    };
    // What a line takes in the file besides its text: the time, thread, source and function.
    static constexpr std::size_t kLineOverhead = 96;

    PageLogLimiter() : PageLogLimiter(Bounds{}) {}
    explicit PageLogLimiter(Bounds bounds) : m_bounds(bounds) {}

    // The lines to write for one page-caused line of the kind at `now`: none when it is only
    // counted; else the line (with the count of its kind held back before it), after a word
    // on the budget when there is one to say.
    std::vector<std::string> Admit(const PageLineKind& kind, const std::string& text,
                                   Clock::time_point now);

private:
    struct KindState {
        Clock::time_point since;      // the start of the kind's interval
        unsigned written = 0;         // in that interval
        unsigned long long held = 0;  // not written since its last written line
    };
    // One share of the budget.
    struct Share {
        const char* whose;
        Clock::time_point since;
        bool started = false;
        std::size_t used = 0;
        bool spent = false;
        unsigned long long overLines = 0, overBytes = 0;
    };
    // Starts a new interval of the share when the last one has ended; what to say of the old.
    void Renew(Share& share, Clock::time_point now, std::vector<std::string>& lines);

    const Bounds m_bounds;
    std::mutex m_mutex;
    std::map<std::string, KindState, std::less<>> m_kinds;
    Share m_station{"the station's own documents"}, m_others{"other pages"};
};

// Logs a page-caused line through the process logger's limiter (Logger::PageLines), which
// escapes it as every line; nothing when there is no process logger. Use QX_LOG_FROM_PAGE.
void LogFromPage(const char* file, int line, const char* prettyFunction, const PageLineKind& kind,
                 const std::string& text);

}  // namespace Anvelle

#define QX_LOG_FROM_PAGE(kind, text) \
    Anvelle::LogFromPage(__FILE__, __LINE__, __PRETTY_FUNCTION__, (kind), (text))
