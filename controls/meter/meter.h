// The progress meter control of ZTMETER.DLL: its class, messages and styles,
// and the arithmetic of its painting.
#pragma once
#include <windows.h>

#include <cstdio>

#define ZTMETER_CLASS  "ZTMETER"

#define MTR_SETRANGE   (WM_USER + 100)  // 1124: wParam new range -> old range
#define MTR_GETRANGE   (WM_USER + 101)  // 1125
#define MTR_SETPOS     (WM_USER + 102)  // 1126: wParam new position -> old position, shown at once
#define MTR_GETPOS     (WM_USER + 103)  // 1127
#define MTR_SETCOLOR   (WM_USER + 106)  // 1130: lParam base colour -> old colour

#define MTRS_3D         0x0002  // button-face background, sunken frame
#define MTRS_TEXT       0x0004  // the window text instead of the percentage
#define MTRS_RAISEDBAR  0x0008  // a raised edge on the bar
#define MTRS_LEFT       0x0010  // text left-aligned

namespace meter {

// Range and position are 16-bit unsigned.
inline WORD Clamp16(WPARAM value)
{
    return value > 0xFFFF ? (WORD)0xFFFF : (WORD)value;
}

// Each non-zero component of the base colour set to `level`.
inline COLORREF Shade(COLORREF base, BYTE level)
{
    return RGB(GetRValue(base) ? level : 0, GetGValue(base) ? level : 0, GetBValue(base) ? level : 0);
}
inline COLORREF DarkColour(COLORREF base) { return Shade(base, 128); }
inline COLORREF BrightColour(COLORREF base) { return Shade(base, 255); }

// "n%" for a position in a range, truncated; empty for range 0.
inline void PercentText(WORD range, WORD position, char* out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    if (range)
        std::snprintf(out, size, "%lu%%", (unsigned long)position * 100ul / range);
}

// The bar's right edge: MulDiv(width, position, range).
inline int BarRight(int width, WORD range, WORD position)
{
    return range ? MulDiv(width, position, range) : 0;
}

} // namespace meter
