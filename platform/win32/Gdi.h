#pragma once
// Device contexts and bitmaps, enough to copy pixels of the screen and of window icons into
// device-independent bitmaps. The screen is a synthetic framebuffer: each monitor of
// Monitor.h has pixels, by default a pattern that differs per monitor (see ScreenPixel); tests
// may install their own pixel source. Every object lives in one registry (any thread).
//
// Pixels are held as 32-bit B, G, R, A values. Monochrome (1-bit) bitmaps hold 0 (black) or
// 0x00FFFFFF (white) per pixel.

#include <cstdint>
#include <functional>

#include "win32/Types.h"

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HICONSM = -34;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// A device context of the whole screen (hwnd null) or of a window (its screen area).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A 24- or 32-bit uncompressed DIB section; *bits points at its pixel rows (bottom row first
// for a positive height). Null for another format or a size that is not positive.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// A bitmap of width x height pixels at 32 bits (or 1 bit for a mask) from top-down rows of
// B, G, R, A bytes (1 bit: any non-zero pixel is white); pixels may be null (all zero).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* pixels);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // the bitmap it replaces
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, void* out);
inline int GetObject(HGDIOBJ object, int size, void* out) {
    return GetObjectA(object, size, out);
}
// Copies the source rectangle into the destination's selected bitmap (SRCCOPY only).
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Rows start .. start + lines of the bitmap into `bits` in the format of info (32 bits per
// pixel, uncompressed; bottom row first for a positive height). Returns the rows copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// Icons: made from ICONINFO (its bitmaps are copied), copied out by GetIconInfo (the caller
// deletes the copies).
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// An icon resource by number. The stand-in's icons carry no picture of the product (the desktop
// gets that from the X layer, xdesktop/WindowIcon.h): each number gives one blank 32 x 32 icon,
// made on first use and shared for the life of the process as a module's icons are (never
// destroyed). Null for a name that is not a number.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    return LoadIconA(instance, name);
}
inline LPCSTR MAKEINTRESOURCEA(int id) {
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
// The class icons of the window's class (GCLP_HICON, GCLP_HICONSM); 0 for anything else.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
inline ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    return GetClassLongPtrA(hwnd, index);
}

namespace win32 {
// Sets the class icons that GetClassLongPtr answers for windows of the class (the stand-in's
// window classes carry no icons of their own).
void SetClassIcons(const char* className, HICON big, HICON small);
// The screen's pixel at virtual-screen coordinates as 0x00RRGGBB; 0 outside every monitor.
using ScreenPixelSource = std::function<std::uint32_t(int x, int y)>;
// nullptr restores the default pattern: R = monitor index * 64 + 32, G = y & 255, B = x & 255.
void SetScreenPixelSource(ScreenPixelSource source);
std::uint32_t ScreenPixel(int x, int y);
// GDI objects alive (bitmaps, device contexts, icons): tests check nothing leaks.
size_t LiveGdiObjectCount();
}  // namespace win32
