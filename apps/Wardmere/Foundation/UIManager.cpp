/*
 * Answers questions about texts and element placement by passing them to a text table and a
 * coordinate manager it owns. Rectangles are stored in legacy coordinates and scaled only on
 * request, against the reference rectangle, so that must be set before scaled values are asked
 * for.
 */
#include "apps/Wardmere/Foundation/UIManager.h"

#include "Cindral/ScaleFromLegacySize.h"

namespace {
constexpr int kLegacyHeight = 480;
}

UIManager::UIManager() : m_coordinateManager(std::make_unique<UICoordinateManager>()) {}
UIManager::~UIManager() = default;

bool UIManager::LoadTexts(const UITextEntry* entries, int count) {
    if (!m_textTable) m_textTable = std::make_unique<UITextTable>();
    return m_textTable->AddTexts(entries, count);
}

void UIManager::SetTextPlaceholder(const std::string& placeholder, const std::string& value) {
    // Before the first LoadTexts there is no table, and the value is dropped.
    if (m_textTable) m_textTable->SetPlaceholder(placeholder, value);
}

std::string UIManager::GetText(int id) const {
    return m_textTable ? m_textTable->GetText(id) : std::string();
}

RECT UIManager::GetElementRect(int elementId, int layout, bool scale) const {
    RECT rect{};
    if (const CoordData* item = m_coordinateManager->Find(elementId, ResolveLayout(layout))) {
        rect = item->rect;
    }
    if (scale) ScaleFromLegacySize::Scale(m_referenceRect, rect, kLegacyHeight);
    return rect;
}

SIZE UIManager::GetElementSize(int elementId, int layout, bool scale) const {
    // Fetched unscaled, so that the size is scaled once, below, and not twice.
    const RECT rect = GetElementRect(elementId, layout, false);
    SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    if (scale) ScaleFromLegacySize::Scale(m_referenceRect, size, kLegacyHeight);
    return size;
}

bool UIManager::RestoreDisplayMode() {
    if (!m_savedDisplayDevice || !m_savedDisplayMode) return true;
    // A saved mode would be re-applied here; nothing in the program saves one.
    m_savedDisplayDevice.reset();
    m_savedDisplayMode.reset();
    return true;
}

bool UIManager::UICoordinateManager::CreateItem(const UIElementCoord& row,
                                                std::shared_ptr<CoordData>& item) {
    item = std::make_shared<CoordData>();
    // Turns origin and size into edges: x 10 with width 100 gives right 110. The second rectangle
    // has its own origin but the same size.
    item->rect = RECT{row.x, row.y, row.x + row.width, row.y + row.height};
    item->rect2 = RECT{row.x2, row.y2, row.x2 + row.width, row.y2 + row.height};
    return true;
}
