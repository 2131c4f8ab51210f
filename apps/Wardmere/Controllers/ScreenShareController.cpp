/*
 * Turns what is on the desktop into bitmap files held in memory: a display is copied from the
 * screen, a window is represented by its icon. Both paths describe their pixels with InfoHeader
 * and end in BmpFile, whose buffer becomes the reply body. The two picture handlers first look for
 * the display or window and leave the body empty when it isn't found. Icon handles obtained from a
 * window still belong to it and are not destroyed here.
 */
#include "apps/Wardmere/Controllers/ScreenShareController.h"

#include <cstring>
#include <json/json.h>
#include <string>

#include "apps/Wardmere/Core/DisplayUtils.h"
#include "win32/Constants.h"
#include "win32/Gdi.h"
#include "win32/Monitor.h"
#include "win32/Window.h"

namespace {

BITMAPINFOHEADER InfoHeader(LONG width, LONG height, WORD bits) {
    BITMAPINFOHEADER header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = BI_RGB;
    // Rows are padded to a multiple of 4 bytes. For 24 bits and a width of 5: (120 + 31) / 32 = 4
    // units of 4 bytes, so 16 bytes a row and 160 bytes for 10 rows.
    header.biSizeImage = static_cast<DWORD>(((bits * width + 31) / 32) * 4 * height);
    return header;
}

std::vector<std::uint8_t> BmpFile(const BITMAPINFOHEADER& header, const void* pixels) {
    BITMAPFILEHEADER file;
    // Stored low byte first, this gives the letters "BM" that open every bitmap file.
    file.bfType = 0x4D42;
    // The pixels follow both headers: 14 + 40 = 54 bytes in. With 160 bytes of pixels the file has
    // 214 bytes.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::vector<std::uint8_t> out(file.bfSize);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, &header, sizeof header);
    // An image of zero size has no pixels to copy; the file is then just the two headers.
    if (header.biSizeImage) std::memcpy(out.data() + file.bfOffBits, pixels, header.biSizeImage);
    return out;
}

std::vector<HMONITOR> EnumerateMonitors() {
    std::vector<HMONITOR> monitors;
    // The callback is a plain function pointer and can't capture, so the vector travels through
    // the LPARAM. If the enumeration fails, a partly filled list is dropped and the caller sees no
    // monitors.
    if (!EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
                reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&monitors)))
        monitors.clear();
    return monitors;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

HICON AskIcon(HWND window, WPARAM kind) {
    // A hung window must not hold the REST task: the question is bounded, and an unanswered
    // one counts as no icon.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             ScreenShareController::kIconTimeoutMs, &result))
        return nullptr;
    return reinterpret_cast<HICON>(result);
}

}  // namespace

std::vector<std::uint8_t> ScreenShareController::CaptureRectToBitmap(const RECT& rect) {
    // The rectangle is in desktop coordinates, which are negative left of or above the primary
    // monitor: from -1920 to 0 the width is still 1920.
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    BITMAPINFO info{};
    info.bmiHeader = InfoHeader(width, height, 24);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (HGDIOBJ old = SelectObject(memory, section)) DeleteObject(old);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    DeleteDC(memory);
    std::vector<std::uint8_t> out = BmpFile(info.bmiHeader, bits);
    if (!bits) out.resize(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
    // The pixel pointer leads into the section's own memory, so the section is deleted only after
    // the file has been built.
    DeleteObject(section);
    ReleaseDC(nullptr, screen);
    return out;
}

HICON ScreenShareController::GetWindowIcon(HWND window) {
    // Large icons are preferred to small ones, and for each size the window is asked before its
    // class. The two questions can each wait up to kIconTimeoutMs, so a slow window may take twice
    // that.
    if (HICON icon = AskIcon(window, ICON_BIG)) return icon;
    if (auto icon = reinterpret_cast<HICON>(GetClassLongPtr(window, GCLP_HICON))) return icon;
    if (HICON icon = AskIcon(window, ICON_SMALL)) return icon;
    return reinterpret_cast<HICON>(GetClassLongPtr(window, GCLP_HICONSM));
}

std::vector<std::uint8_t> ScreenShareController::IconToBitmap(HICON icon) {
    ICONINFO iconInfo;
    // GetIconInfo makes new bitmaps for the colours and the mask; the caller owns them, hence the
    // deletions at the end.
    if (!GetIconInfo(icon, &iconInfo)) return {};
    BITMAP colour;
    LONG width = 0, height = 0;
    // An icon without a colour bitmap keeps the size 0 by 0, skips the pixel steps and yields a
    // file of headers only.
    if (iconInfo.hbmColor && GetObject(iconInfo.hbmColor, sizeof colour, &colour)) {
        width = colour.bmWidth;
        height = colour.bmHeight;
    }
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = InfoHeader(width, height, 32);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (!pixels.empty()) {
        GetDIBits(screen, iconInfo.hbmColor, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
        bool hasAlpha = false;
        // Pixels are four bytes with alpha last, so the scan checks bytes 3, 7, 11 and so on; one
        // non-zero alpha is enough to keep the icon's own transparency.
        for (size_t i = 3; i < pixels.size() && !hasAlpha; i += 4) hasAlpha = pixels[i] != 0;
        if (!hasAlpha) {
            // Without its own alpha the icon's mask tells which pixels are opaque (mask 0).
            std::vector<std::uint8_t> mask(pixels.size());
            // Read with the same 32-bit header, so byte i of the mask belongs to byte i of the
            // colours. A black mask pixel (all four bytes 0) makes the pixel opaque; a white one
            // leaves its alpha at 0.
            GetDIBits(screen, iconInfo.hbmMask, 0, height, mask.data(), &info, DIB_RGB_COLORS);
            for (size_t i = 0; i < pixels.size(); i += 4)
                if (!mask[i] && !mask[i + 1] && !mask[i + 2] && !mask[i + 3]) pixels[i + 3] = 255;
        }
    }
    ReleaseDC(nullptr, screen);
    if (iconInfo.hbmColor) DeleteObject(iconInfo.hbmColor);
    if (iconInfo.hbmMask) DeleteObject(iconInfo.hbmMask);
    return BmpFile(info.bmiHeader, pixels.data());
}

Response ScreenShareController::GetScreenThumbnail(const Request& request) const {
    // Text without digits throws, which ends the request before any monitor is looked at.
    const int index = std::stoi(request.Param("id"));
    Response reply(std::vector<std::uint8_t>(), "image/bmp");
    const std::vector<HMONITOR> monitors = EnumerateMonitors();
    const DisplayUtils::DisplayRect display = DisplayUtils::GetDisplayRect(index);
    if (monitors.empty() || !display.valid) return reply;
    for (HMONITOR monitor : monitors) {
        MONITORINFO info;
        // The position in the display list is not used as an index into the monitors; the two are
        // matched by having exactly the same rectangle. Without a match the body stays empty.
        if (GetMonitorInfo(monitor, &info) && SameRect(info.rcMonitor, display.rect)) {
            reply.body = CaptureRectToBitmap(info.rcMonitor);
            break;
        }
    }
    return reply;
}

Response ScreenShareController::GetAppWindowThumbnail(const Request& request) const {
    const unsigned long long handle = std::stoull(request.Param("id"));
    Response reply(std::vector<std::uint8_t>(), "image/bmp");
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
    // The number comes from the page and its window may have closed since, so the handle is
    // checked before it is asked for an icon.
    if (!window || !IsWindow(window)) return reply;
    if (HICON icon = GetWindowIcon(window)) reply.body = IconToBitmap(icon);
    return reply;
}

Response ScreenShareController::GetConnectedDisplays(const Request&) const {
    const std::vector<int> displays = DisplayUtils::GetAttachedDisplayNumbers();
    if (displays.empty()) return Response::FromJson(Json::Value());
    Json::Value reply(Json::objectValue);
    reply["activeDisplaysList"] = Json::Value(Json::arrayValue);
    for (int number : displays) reply["activeDisplaysList"].append(number);
    return Response::FromJson(reply);
}
