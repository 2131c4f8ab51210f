/*
 * Turns the macro table into constant rows and finds them by name. The first use builds a sorted
 * index of pointers into kRows, and the name list is made from that index, so both hold the same
 * names.
 */
#include "apps/Wardmere/Core/PageFunctionTable.h"

#include <algorithm>
#include <array>
#include <map>

namespace {
// The comma at the end separates the rows; after the last one it is allowed.
#define WM_PAGE_FUNCTION_ROW(name, family, mode, arguments, answer, initial, decl) \
    PageFunctionRow{#name,                                                         \
                    PageFunctionFamily::family,                                    \
                    PageFunctionMode::mode,                                        \
                    arguments,                                                     \
                    ReplyConversion::answer,                                       \
                    initial,                                                       \
                    std::string_view(#decl) == "Own"},
constexpr PageFunctionRow kRows[] = {WM_PAGE_FUNCTION_TABLE(WM_PAGE_FUNCTION_ROW)};
#undef WM_PAGE_FUNCTION_ROW

const std::map<std::string_view, const PageFunctionRow*>& RowsByName() {
    static const auto byName = [] {
        std::map<std::string_view, const PageFunctionRow*> map;
        // emplace keeps the first of two rows with equal names.
        for (const PageFunctionRow& row : kRows) map.emplace(row.name, &row);
        return map;
    }();
    return byName;
}
}  // namespace

std::span<const PageFunctionRow> PageFunctionRows() {
    return kRows;
}

const PageFunctionRow* FindPageFunctionRow(std::string_view name) {
    auto it = RowsByName().find(name);
    return it == RowsByName().end() ? nullptr : it->second;
}

const std::vector<std::string>& PageFunctionNames() {
    // Byte order puts QXH_EventSource before QXH_addEndPointToList, as capitals sort before small
    // letters.
    static const auto names = [] {
        std::vector<std::string> list;
        for (const auto& [name, row] : RowsByName()) list.emplace_back(name);
        return list;
    }();
    return names;
}
