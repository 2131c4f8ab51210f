/*
 * Simulates in memory the part of GDI that handles bitmaps, device contexts, icons and screen
 * capture. Objects live on the heap and their addresses serve as handles; a table records the kind
 * of each, and a handle is looked up there before it is used. In a capture, a DIB section is
 * selected into a memory context and BitBlt fills it from the pixel source or, when none is set,
 * from a pattern computed from the monitors. The result is read through the section's own pointer
 * or GetDIBits. One mutex guards the table, the class icons and the pixel source.
 */
#include "win32/Gdi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/Monitor.h"
#include "win32/ScreenDc.h"
#include "win32/Window.h"

namespace {

// Pixel storage for both creation functions. Coordinates passed to its methods count from the top
// whatever the memory order is. The data vector must not be resized after creation, because
// CreateDIBSection hands out a pointer into it.
struct Bitmap {
    int width = 0;
    int height = 0;         // rows
    int bitsPerPixel = 32;  // 24 or 32; 1 for a mask
    bool bottomUp = false;  // DIB sections with a positive height
    size_t stride = 0;
    std::vector<std::uint8_t> data;

    static size_t StrideOf(int bits, int width) {
        // Rows are padded to whole 4-byte units as DIBs require: 5 pixels of 24 bits are 120 bits,
        // (120 + 31) / 32 = 4 units, so 16 bytes.
        return ((static_cast<size_t>(bits) * width + 31) / 32) * 4;
    }
    // Does no bounds check; callers must keep x and y inside the bitmap. In a bottom-up bitmap of
    // 10 rows, y = 0 is found in memory row 9.
    std::uint8_t* Pixel(int x, int y) {  // y counts from the top row
        const int row = bottomUp ? height - 1 - y : y;
        return data.data() + row * stride + x * (bitsPerPixel == 24 ? 3 : 4);
    }
    // Bytes lie in the order blue, green, red, alpha, so red ends up in bits 16 to 23. A 24-bit
    // pixel reads with alpha 0, and Set drops the alpha given for one.
    std::uint32_t Get(int x, int y) {
        const std::uint8_t* p = Pixel(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16) |
               (bitsPerPixel == 24 ? 0u : static_cast<std::uint32_t>(p[3]) << 24);
    }
    void Set(int x, int y, std::uint32_t bgra) {
        std::uint8_t* p = Pixel(x, y);
        p[0] = static_cast<std::uint8_t>(bgra);
        p[1] = static_cast<std::uint8_t>(bgra >> 8);
        p[2] = static_cast<std::uint8_t>(bgra >> 16);
        if (bitsPerPixel != 24) p[3] = static_cast<std::uint8_t>(bgra >> 24);
    }
};

// The selected bitmap is borrowed, not owned: DeleteDC leaves it alive, and DeleteObject clears it
// here.
struct DeviceContext {
    bool screen = false;  // a window's or the screen's
    Bitmap* selected = nullptr;
};

// Both bitmaps are private copies. The color is null for an icon made from a mask alone; the mask
// is always present.
struct Icon {
    std::unique_ptr<Bitmap> color;
    std::unique_ptr<Bitmap> mask;
};

enum class Kind { Bitmap, DeviceContext, Icon };

// The table owns its objects through untyped pointers, so the recorded kind decides how each may
// be cast and freed. The mutex is not recursive: a function holding it must not call another one
// here that locks it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<void*, Kind> objects;
    std::map<std::string, std::pair<HICON, HICON>> classIcons;
    win32::ScreenPixelSource pixelSource;
};
Registry& Objects() {
    static Registry registry;
    return registry;
}

// The caller holds the registry mutex. A null, unknown or wrong-kind handle gives null without
// being dereferenced, and T must be the type stored under that kind.
template <typename T>
T* Find(void* handle, Kind kind) {
    auto it = Objects().objects.find(handle);
    return it != Objects().objects.end() && it->second == kind ? static_cast<T*>(handle) : nullptr;
}

// The caller holds the registry mutex. Ownership passes to the table until the matching delete
// function removes the entry.
void* Add(void* object, Kind kind) {
    Objects().objects.emplace(object, kind);
    return object;
}

std::unique_ptr<Bitmap> CopyOf(const Bitmap& source) {
    return std::make_unique<Bitmap>(source);
}

// The callback can't capture, so the vector travels through the LPARAM. The order of enumeration
// becomes the index that PatternPixel turns into a color.
std::vector<RECT> MonitorRects() {
    std::vector<RECT> rects;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT rect, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&rects));
    return rects;
}

// The monitor under the point decides the red part, so captures of different monitors differ.
std::uint32_t PatternPixel(const std::vector<RECT>& monitors, int x, int y) {
    // Red is index * 64 + 32, so 32 for the first monitor and 96 for the second; green and blue
    // are the low bytes of y and x. Point (300, 10) on the first monitor gives 0x200A2C, since 300
    // & 255 is 44. A point on no monitor is 0.
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& r = monitors[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return (static_cast<std::uint32_t>((i * 64 + 32) & 255) << 16) | ((y & 255) << 8) |
                   (x & 255);
    }
    return 0;
}

std::uint32_t DefaultPixel(int x, int y) {
    // Lists the monitors again for each pixel, which suits single reads; BitBlt lists them once
    // per copy instead.
    return PatternPixel(MonitorRects(), x, y);
}

}  // namespace

HDC GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    if (!hwnd && !win32::ScreenDcAvailable()) return nullptr;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    // The context records only that it reads the screen, not which window it was asked for.
    auto* dc = new DeviceContext{true, nullptr};
    return static_cast<HDC>(Add(dc, Kind::DeviceContext));
}

int ReleaseDC(HWND, HDC dc) {
    // Each GetDC allocates a fresh context, so releasing one means destroying it.
    return DeleteDC(dc);
}

HDC CreateCompatibleDC(HDC) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return static_cast<HDC>(Add(new DeviceContext{false, nullptr}, Kind::DeviceContext));
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* context = Find<DeviceContext>(dc, Kind::DeviceContext);
    if (!context) return FALSE;
    Objects().objects.erase(dc);
    delete context;
    return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = h.biWidth;
    // The sign of biHeight carries the row order: -1080 makes 1080 rows stored top-down, 1080 the
    // same number stored bottom-up.
    bitmap->height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    bitmap->bitsPerPixel = h.biBitCount;
    bitmap->bottomUp = h.biHeight > 0;
    bitmap->stride = Bitmap::StrideOf(h.biBitCount, h.biWidth);
    bitmap->data.assign(bitmap->stride * bitmap->height, 0);
    // The caller reads and writes pixels straight through this pointer, which is good until
    // DeleteObject frees the bitmap. Passing ownership to the table moves the Bitmap pointer, not
    // the pixel data.
    if (bits) *bits = bitmap->data.data();
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return static_cast<HBITMAP>(Add(bitmap.release(), Kind::Bitmap));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* pixels) {
    if (width < 0 || height < 0 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    // A one-bit mask is also stored with 32 bits per pixel, so Get and Set need no third layout
    // and GetObjectA reports 32 for it.
    bitmap->bitsPerPixel = 32;
    bitmap->stride = static_cast<size_t>(width) * 4;
    bitmap->data.assign(bitmap->stride * height, 0);
    if (pixels) {
        std::memcpy(bitmap->data.data(), pixels, bitmap->data.size());
        if (bitsPerPixel == 1)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    bitmap->Set(x, y, bitmap->Get(x, y) ? 0x00FFFFFFu : 0u);
    }
    std::lock_guard<std::mutex> lock(Objects().mutex);
    return static_cast<HBITMAP>(Add(bitmap.release(), Kind::Bitmap));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* context = Find<DeviceContext>(dc, Kind::DeviceContext);
    auto* bitmap = Find<Bitmap>(object, Kind::Bitmap);
    if (!context || !bitmap) return nullptr;
    Bitmap* previous = context->selected;
    context->selected = bitmap;
    // Null comes back both for a bad handle and for the first selection into a context, so null
    // alone doesn't mean failure.
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* bitmap = Find<Bitmap>(object, Kind::Bitmap);
    if (!bitmap) return FALSE;
    // Drops the bitmap from each context that has it selected, so none keeps a pointer to freed
    // memory; a later BitBlt into such a context returns FALSE.
    for (auto& [handle, kind] : Objects().objects)
        if (kind == Kind::DeviceContext && static_cast<DeviceContext*>(handle)->selected == bitmap)
            static_cast<DeviceContext*>(handle)->selected = nullptr;
    Objects().objects.erase(object);
    delete bitmap;
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* bitmap = Find<Bitmap>(object, Kind::Bitmap);
    // The caller's buffer must hold a whole BITMAP; with a smaller size nothing is written and 0
    // is returned.
    if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP info;
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    info.bmWidthBytes = static_cast<LONG>(bitmap->stride);
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
    std::memcpy(out, &info, sizeof info);
    return sizeof info;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    if (rop != SRCCOPY) return FALSE;
    win32::ScreenPixelSource source;
    Bitmap* target = nullptr;
    Bitmap* from = nullptr;
    bool fromScreen = false;
    {
        std::lock_guard<std::mutex> lock(Objects().mutex);
        auto* destContext = Find<DeviceContext>(dest, Kind::DeviceContext);
        auto* srcContext = Find<DeviceContext>(src, Kind::DeviceContext);
        // The destination needs a selected bitmap even when it is a screen context, as there is no
        // screen to draw on. The source needs one only when it isn't a screen context.
        if (!destContext || !srcContext || !destContext->selected) return FALSE;
        target = destContext->selected;
        fromScreen = srcContext->screen;
        from = srcContext->selected;
        source = Objects().pixelSource;
        if (!fromScreen && !from) return FALSE;
    }
    // The screen's pixels are read without the registry lock (the default pattern asks the
    // monitors); the bitmaps stay alive as long as the caller keeps them selected.
    const std::vector<RECT> monitors = fromScreen && !source ? MonitorRects() : std::vector<RECT>();
    for (int row = 0; row < height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= target->height) continue;
        for (int col = 0; col < width; ++col) {
            const int tx = x + col;
            // Clipping is done per pixel so that source and target stay in step: with x = -2,
            // columns 0 and 1 are skipped and column 2 lands at target 0, read from srcX + 2.
            if (tx < 0 || tx >= target->width) continue;
            std::uint32_t pixel = 0;
            if (fromScreen) {
                pixel = source ? source(srcX + col, srcY + row)
                               : PatternPixel(monitors, srcX + col, srcY + row);
            } else if (srcX + col >= 0 && srcX + col < from->width && srcY + row >= 0 &&
                       srcY + row < from->height) {
                // Source positions outside the bitmap keep the value 0 and are still written, so
                // they blacken the target instead of leaving it unchanged.
                pixel = from->Get(srcX + col, srcY + row);
            }
            target->Set(tx, ty, pixel);
        }
    }
    return TRUE;
}

int GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* bitmap = Find<Bitmap>(handle, Kind::Bitmap);
    if (!bitmap || !info || !bits) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Output is 32-bit only and the width must match, but the bitmap itself may be 24-bit because
    // Get converts it. Only the sign of biHeight is used; the number of rows comes from the
    // bitmap.
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != bitmap->width) return 0;
    const bool bottomUp = h.biHeight > 0;
    auto* out = static_cast<std::uint8_t*>(bits);
    int copied = 0;
    // Stops at the bitmap's last row, so the count returned may be smaller than the lines asked
    // for.
    for (UINT line = start; line < start + lines && static_cast<int>(line) < bitmap->height;
         ++line) {
        // Line numbers count in the output's order.
        const int sourceRow =
            bottomUp ? bitmap->height - 1 - static_cast<int>(line) : static_cast<int>(line);
        std::uint8_t* dst = out + static_cast<size_t>(line - start) * bitmap->width * 4;
        for (int x = 0; x < bitmap->width; ++x) {
            const std::uint32_t p = bitmap->Get(x, sourceRow);
            std::memcpy(dst + x * 4, &p, 4);
        }
        ++copied;
    }
    return copied;
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || !info->hbmMask) return nullptr;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* mask = Find<Bitmap>(info->hbmMask, Kind::Bitmap);
    auto* color = info->hbmColor ? Find<Bitmap>(info->hbmColor, Kind::Bitmap) : nullptr;
    // The color is optional, but a color handle that is given must be valid; it is not quietly
    // ignored.
    if (!mask || (info->hbmColor && !color)) return nullptr;
    // Copying lets the caller delete its own bitmaps straight afterwards, as LoadIconA does.
    auto* icon = new Icon{color ? CopyOf(*color) : nullptr, CopyOf(*mask)};
    return static_cast<HICON>(Add(icon, Kind::Icon));
}

BOOL DestroyIcon(HICON handle) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* icon = Find<Icon>(handle, Kind::Icon);
    if (!icon) return FALSE;
    Objects().objects.erase(handle);
    delete icon;
    return TRUE;
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    if (!info) return FALSE;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    auto* icon = Find<Icon>(handle, Kind::Icon);
    if (!icon) return FALSE;
    *info = ICONINFO{};
    // Each call registers new bitmaps that belong to the caller, who must pass them to
    // DeleteObject or they stay in the table.
    info->hbmMask = static_cast<HBITMAP>(Add(CopyOf(*icon->mask).release(), Kind::Bitmap));
    if (icon->color)
        info->hbmColor = static_cast<HBITMAP>(Add(CopyOf(*icon->color).release(), Kind::Bitmap));
    return TRUE;
}

namespace {
// Icons loaded by number are shared for the life of the process, as the platform's are: nobody
// destroys them, so they are let go here at exit, while the object table still stands (it is
// made first, so it is destroyed after them).
struct SharedIcons {
    std::mutex mutex;
    std::map<ULONG_PTR, HICON> loaded;
    ~SharedIcons() {
        for (auto& [id, icon] : loaded)
            if (icon) DestroyIcon(icon);
    }
};

SharedIcons& Shared() {
    // Called only for its side effect: it builds the object table before the icons, and statics
    // are destroyed in reverse order.
    Objects();
    static SharedIcons icons;
    return icons;
}
}  // namespace

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    // Only numeric ids from 1 to 0xFFFF are accepted; a pointer to a name string has a larger
    // value and gives null.
    if (id == 0 || id > 0xFFFF) return nullptr;
    SharedIcons& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // The first request for an id inserts a null entry that is filled below, and later ones return
    // the same handle. If creation fails, the entry stays null and the next call tries again.
    HICON& icon = shared.loaded[id];
    if (!icon) {
        ICONINFO info;
        info.hbmMask = CreateBitmap(32, 32, 1, 1, nullptr);
        info.hbmColor = CreateBitmap(32, 32, 1, 32, nullptr);
        // The registry mutex is taken inside these calls while shared.mutex is held; keep that
        // order, since taking them the other way round could deadlock.
        icon = CreateIconIndirect(&info);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    return icon;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    char name[256] = {};
    // The window is queried before the registry lock is taken, so the mutex is not held during
    // calls into the window code.
    if (!IsWindow(hwnd) || GetClassNameA(hwnd, name, sizeof name) <= 0) return 0;
    std::lock_guard<std::mutex> lock(Objects().mutex);
    const auto it = Objects().classIcons.find(name);
    if (it == Objects().classIcons.end()) return 0;
    if (index == GCLP_HICON) return reinterpret_cast<ULONG_PTR>(it->second.first);
    if (index == GCLP_HICONSM) return reinterpret_cast<ULONG_PTR>(it->second.second);
    return 0;
}

namespace win32 {

void SetClassIcons(const char* className, HICON big, HICON small) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    // The icons remain the caller's: replaced handles are not destroyed, and both must outlive
    // their use through GetClassLongPtrA.
    Objects().classIcons[className] = {big, small};
}

void SetScreenPixelSource(ScreenPixelSource source) {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    Objects().pixelSource = std::move(source);
}

std::uint32_t ScreenPixel(int x, int y) {
    ScreenPixelSource source;
    {
        std::lock_guard<std::mutex> lock(Objects().mutex);
        // Works on a copy so that the source runs unlocked and may itself call functions here that
        // take the mutex.
        source = Objects().pixelSource;
    }
    return source ? source(x, y) : DefaultPixel(x, y);
}

size_t LiveGdiObjectCount() {
    std::lock_guard<std::mutex> lock(Objects().mutex);
    // Counts contexts, bitmaps and icons alike, the shared ones from LoadIconA included, so
    // compare two readings to find objects left behind.
    return Objects().objects.size();
}

}  // namespace win32
