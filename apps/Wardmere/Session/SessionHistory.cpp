/*
 * Turns the tail of a log file into a JSON array for the page. RaiseSessionDetails has
 * ReadSessionDetails collect the newest lines in a ring; LineToDetails then splits each one into
 * fields and passes the duration through ShowDuration. A file that cannot be opened raises no
 * event, while an empty one still raises it with an empty array. Nothing is kept between calls.
 */
#include "apps/Wardmere/Session/SessionHistory.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <utility>
#include <vector>

#include "apps/Wardmere/Core/SessionOutputs.h"

namespace session_history {
namespace {
constexpr size_t kPieceSize = 511;
constexpr size_t kRing = 11;
constexpr size_t kKept = 10;

// Text without leading digits gives 0, so a malformed duration is still shown instead of failing.
unsigned ReadNumber(const std::string& text) {
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
}
}  // namespace

std::string ShowDuration(const std::string& field) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = field.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(field.substr(start, colon - start));
    parts.push_back(field.substr(start));
    char text[64];
    // The first number may exceed 59 and is split into hours: "125:07" gives 125 / 60 = 2 and 125
    // % 60 = 5, shown as "02h  05m  07s".
    if (parts.size() == 2) {
        const unsigned minutes = ReadNumber(parts[0]), seconds = ReadNumber(parts[1]);
        std::snprintf(text, sizeof text, "%02uh  %02um  %02us", minutes / 60, minutes % 60,
                      seconds);
        return text;
    }
    if (parts.size() == 3) {
        // Never written by this station; shown from its three numbers as they stand.
        std::snprintf(text, sizeof text, "%02uh  %02um  %02us", ReadNumber(parts[0]),
                      ReadNumber(parts[1]), ReadNumber(parts[2]));
        return text;
    }
    return field;
}

Json::Value LineToDetails(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < 8) {
        const size_t separator = line.find(", ", start);
        if (separator == std::string::npos) break;
        fields.push_back(line.substr(start, separator - start));
        start = separator + 2;
    }
    fields.push_back(line.substr(start));
    fields.resize(9);
    const auto value = [](const std::string& text) {
        return text.empty() ? std::string("???") : text;
    };
    Json::Value details(Json::objectValue);
    details["sessionId"] = value(fields[8]);
    details["friendlyName"] = value(fields[1]);
    details["officialName"] = value(fields[2]);
    details["date"] = value(fields[3]);
    details["time"] = value(fields[4]);
    details["duration"] = value(ShowDuration(fields[5]));
    return details;
}

std::optional<Json::Value> ReadSessionDetails(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::deque<std::string> ring;
    std::string piece;
    char c;
    const auto keep = [&ring](std::string entry) {
        // The LF must go first, since the CR stands before it. A piece cut at the size limit has
        // neither, so a 600-character line becomes two entries, of 511 and 89 characters.
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();  // written with CR LF
        if (entry.empty()) return;
        ring.push_back(std::move(entry));
        if (ring.size() > kRing) ring.pop_front();
    };
    while (in.get(c)) {
        piece += c;
        if (c == '\n' || piece.size() == kPieceSize) keep(std::exchange(piece, {}));
    }
    // Keeps a last line that has no line end; after a complete line the piece is empty and is
    // ignored.
    keep(piece);
    while (ring.size() > kKept) ring.pop_front();
    Json::Value array(Json::arrayValue);
    for (auto it = ring.rbegin(); it != ring.rend(); ++it) array.append(LineToDetails(*it));
    return array;
}

bool RaiseSessionDetails(const SessionOutputs& outputs, const std::filesystem::path& file) {
    const std::optional<Json::Value> details = ReadSessionDetails(file);
    if (!details) return false;
    outputs.Event("/session-details", *details);
    return true;
}
}  // namespace session_history
