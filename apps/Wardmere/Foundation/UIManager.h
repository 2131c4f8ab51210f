#pragma once
// The application's keeper of user-interface data: the text table, element placement by
// layout kind, the reference rectangle for legacy coordinates and room for a display mode to
// restore at exit. Lives as a member of the application object; used on the UI thread
// (texts are read-only after start-up and may be read anywhere).

#include <memory>
#include <string>

#include "apps/Wardmere/Foundation/UIDataManager.h"
#include "apps/Wardmere/Foundation/UITextTable.h"
#include "win32/Display.h"
#include "win32/Types.h"

struct UIElementCoord {
    int id;
    int x;
    int y;
    int width;
    int height;
    int x2;
    int y2;
};

class UIManager {
public:
    struct CoordData {
        RECT rect;
        RECT rect2;
    };

    UIManager();
    ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // Texts (the table is made on the first load).
    bool LoadTexts(const UITextEntry* entries, int count);
    void SetTextPlaceholder(const std::string& placeholder, const std::string& value);
    std::string GetText(int id) const;

    void SetLayout(int layout) { m_layout = layout; }
    int GetLayout() const { return m_layout; }
    // The given kind, or the current one for 0.
    int ResolveLayout(int layout) const { return layout == 0 ? m_layout : layout; }

    // The element's first rectangle for the resolved kind (zero when unknown), scaled against
    // the reference rectangle and a legacy height of 480 when asked.
    RECT GetElementRect(int elementId, int layout, bool scale) const;
    SIZE GetElementSize(int elementId, int layout, bool scale) const;

    void SetReferenceRect(const RECT& rect) { m_referenceRect = rect; }
    const RECT& GetReferenceRect() const { return m_referenceRect; }

    class UICoordinateManager;
    UICoordinateManager& CoordinateManager() { return *m_coordinateManager; }

    // Nothing saves a display mode in this program, so there is never anything to restore.
    bool RestoreDisplayMode();

private:
    std::unique_ptr<DISPLAY_DEVICEA> m_savedDisplayDevice;
    std::unique_ptr<DEVMODEA> m_savedDisplayMode;
    std::unique_ptr<UICoordinateManager> m_coordinateManager;
    std::unique_ptr<UITextTable> m_textTable;
    int m_layout = 0;
    RECT m_referenceRect{};
};

class UIManager::UICoordinateManager : public UIDataManager<UIManager::CoordData, UIElementCoord> {
public:
    bool CreateItem(const UIElementCoord& row, std::shared_ptr<CoordData>& item) override;
};
