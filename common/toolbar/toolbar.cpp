// The tool bar and its tooltip.
#include "toolbar.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

// The linker places this symbol at the start of the module, so its address is the module handle.
// This holds in a DLL too, where GetModuleHandle(nullptr) would name the program instead.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// A separator stores this width in its image field, and the layout reads it from there.
const int kSeparatorWidth = 7;
const int kFirstX = 7;
const int kCreateHeight = 27;
const int kParkX = 1968, kParkY = 1994;  // where new buttons wait for the layout
const int kHiddenX = -1994;
// A longer caption string is cut here. The last character kept then serves as the separator, so a
// cut changes how the string is split.
const int kCaptionMax = 199;
const int kButtonTextMax = 79;
// The tip shows at most this many characters, however long the caption is.
const int kTipTextMax = 18;
// In milliseconds. The short delay applies when the cursor goes from one button to another while a
// tip is visible.
const UINT kTipFirstDelay = 1000, kTipNextDelay = 100;
const COLORREF kTipBackground = RGB(255, 255, 128);

// The module this code is linked into: the classes belong to it.
HINSTANCE codeInstance()
{
    return (HINSTANCE)&__ImageBase;
}

// A slot index is turned into a byte offset into the extra window memory, which registerClasses
// reserves as TBSLOT_COUNT pointers.
LONG_PTR slot(HWND bar, int index)
{
    return GetWindowLongPtrA(bar, index * (int)sizeof(LONG_PTR));
}

void setSlot(HWND bar, int index, LONG_PTR value)
{
    SetWindowLongPtrA(bar, index * (int)sizeof(LONG_PTR), value);
}

// The slots exist only in windows of this class, so the public functions ask here before they read
// any. The test compares the window procedure, so a bar whose procedure was replaced is not
// recognised.
bool isBar(HWND bar)
{
    return bar && IsWindow(bar) && (WNDPROC)GetWindowLongPtrA(bar, GWLP_WNDPROC) == TOOLBARWNDPROC;
}

// Null for a foreign or destroyed window, and for a bar whose data is gone. Callers test this one
// result instead of the handle.
ToolbarData* dataOf(HWND bar)
{
    return isBar(bar) ? (ToolbarData*)slot(bar, TBSLOT_DATA) : nullptr;
}

ToolbarButtonEntry* entriesOf(HWND bar)
{
    return (ToolbarButtonEntry*)slot(bar, TBSLOT_ENTRIES);
}

// The pointer leads into the bar's array and is valid until the bar is destroyed. With equal
// commands the first entry is the one found.
ToolbarButtonEntry* entryFor(HWND bar, UINT command)
{
    int index = ToolbarFindButton(bar, command);
    return index < 0 ? nullptr : &entriesOf(bar)[index];
}

HFONT createSansSerif(int points)
{
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch 8 points give 8 * 96 / 72, rounded to 11, so -11. The caller owns the font.
    int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

// An 8 by 8 checker: pixel (i, j) black when i + j is odd.
HBRUSH createDitherBrush()
{
    WORD rows[8];
    // The highest bit is the leftmost pixel, so 0xAA begins row 0 with a 1 and 0x55 begins row 1
    // with a 0. A monochrome brush paints 0 bits in the DC's text colour and 1 bits in its
    // background colour, so both must be set before each fill.
    for (int j = 0; j < 8; ++j)
        rows[j] = (j % 2) ? 0x55 : 0xAA;
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    if (pattern)
        DeleteObject(pattern);
    return brush;
}

// May be called for each new bar: a class that is already registered is left alone. False means
// that no bar can be made.
bool registerClasses(HINSTANCE instance)
{
    WNDCLASSA wc;
    if (!GetClassInfoA(instance, TOOLBAR_CLASS, &wc)) {
        wc = {};
        wc.style = CS_VREDRAW;
        wc.lpfnWndProc = TOOLBARWNDPROC;
        wc.cbWndExtra = TBSLOT_COUNT * sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        wc.lpszClassName = TOOLBAR_CLASS;
        if (!RegisterClassA(&wc)) {
            // A registered class owns its background brush. After a failure nobody does, so it is
            // deleted here.
            DeleteObject(wc.hbrBackground);
            return false;
        }
    }
    if (!GetClassInfoA(instance, TOOLTIP_CLASS, &wc)) {
        wc = {};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = TOOLTIPWNDPROC;
        // One pointer of extra memory holds the font of the tip.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(kTipBackground);
        wc.lpszClassName = TOOLTIP_CLASS;
        if (!RegisterClassA(&wc)) {
            DeleteObject(wc.hbrBackground);
            return false;
        }
    }
    return true;
}

// Frame tables: lines of {system colour, x1, y1, x2, y2}. A negative start
// counts from the right (bottom) edge, a negative end includes that pixel.
struct FrameLine {
    int color;
    int x1, y1, x2, y2;
};

const FrameLine kRaisedFrame[] = {
    {COLOR_WINDOWFRAME, 1, 0, -2, 0},   {COLOR_WINDOWFRAME, 1, -1, -2, -1},
    {COLOR_WINDOWFRAME, 0, 1, 0, -2},   {COLOR_WINDOWFRAME, -1, 1, -1, -2},
    {COLOR_BTNSHADOW, 1, -2, -2, -2},   {COLOR_BTNSHADOW, 2, -3, -3, -3},
    {COLOR_BTNSHADOW, -2, 1, -2, -2},   {COLOR_BTNSHADOW, -3, 2, -3, -3},
    {COLOR_BTNHIGHLIGHT, 1, 1, -3, 1},  {COLOR_BTNHIGHLIGHT, 1, 2, 1, -3},
};
const FrameLine kPressedFrame[] = {
    {COLOR_WINDOWFRAME, 1, 0, -2, 0},  {COLOR_WINDOWFRAME, 1, -1, -2, -1},
    {COLOR_WINDOWFRAME, 0, 1, 0, -2},  {COLOR_WINDOWFRAME, -1, 1, -1, -2},
    {COLOR_BTNSHADOW, 1, 1, -2, 1},    {COLOR_BTNSHADOW, 1, 2, 1, -2},
};
// This line pair closes the bar at the bottom and a highlight opens it at the top. The ends of -1
// take the lines across the full width.
const FrameLine kBarFrame[] = {
    {COLOR_WINDOWFRAME, 0, -1, -1, -1},
    {COLOR_BTNSHADOW, 0, -2, -1, -2},
    {COLOR_BTNHIGHLIGHT, 0, 0, -1, 0},
};

// The result is half open, as FillRect wants it. With edges 0 and 24, from 1 to -2 gives 1 to 23,
// which covers pixels 1 to 22. Equal coordinates, such as 0 and 0, would give an empty range and
// are widened to one pixel.
void span(int lowEdge, int highEdge, int from, int to, int& start, int& end)
{
    start = from >= 0 ? lowEdge + from : highEdge + from;
    end = to >= 0 ? lowEdge + to : highEdge + 1 + to;
    if (end <= start)
        end = start + 1;
}

template <size_t N>
void drawFrame(HDC dc, const RECT& r, const FrameLine (&lines)[N])
{
    for (const FrameLine& l : lines) {
        int left, right, top, bottom;
        span(r.left, r.right, l.x1, l.x2, left, right);
        span(r.top, r.bottom, l.y1, l.y2, top, bottom);
        RECT line = {left, top, right, bottom};
        // These brushes belong to the system and must not be deleted.
        FillRect(dc, &line, GetSysColorBrush(l.color));
    }
}

// Rows 1 to 3 of the image strip from row 0 in the current system colours.
void renderImages(ToolbarData* d)
{
    BITMAP bm;
    if (!d->strip || !GetObjectA(d->strip, sizeof bm, &bm))
        return;
    // The strip is four rows of equal height, so its bitmap is four times as high as the images.
    int w = bm.bmWidth, h = bm.bmHeight / 4;
    if (w <= 0 || h <= 0)
        return;
    COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
             shadow = GetSysColor(COLOR_BTNSHADOW);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HDC maskDc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (!dc || !maskDc || !mask) {
        if (mask)
            DeleteObject(mask);
        if (dc)
            DeleteDC(dc);
        if (maskDc)
            DeleteDC(maskDc);
        return;
    }
    HGDIOBJ oldStrip = SelectObject(dc, d->strip);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);

    HBRUSH faceBrush = CreateSolidBrush(face);
    RECT row1 = {0, h, w, 2 * h}, row2 = {0, 2 * h, w, 3 * h}, row3 = {0, 3 * h, w, 4 * h};
    FillRect(dc, &row1, faceBrush);
    FillRect(dc, &row3, faceBrush);
    SetTextColor(dc, light);
    SetBkColor(dc, face);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    FillRect(dc, &row2, d->dither);
    DeleteObject(faceBrush);

    // Mask of the transparent colour (the pixel at 0, 0): 1 where it shows.
    COLORREF transparent = GetPixel(dc, 0, 0);
    // When a colour bitmap is copied to a monochrome one, pixels equal to the source DC's
    // background colour become 1 and all others 0.
    SetBkColor(dc, transparent);
    BitBlt(maskDc, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // Monochrome onto colour: 1 bits white, 0 bits black.
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    for (int row : {2, 1}) {
        // Xor, and, xor merges without a second bitmap. Where the mask is white, the two xors
        // cancel and the background stays. Where it is black, the middle step leaves 0 and the
        // last xor puts in the image pixel.
        BitBlt(dc, 0, row * h, w, h, dc, 0, 0, SRCINVERT);
        BitBlt(dc, 0, row * h, w, h, maskDc, 0, 0, SRCAND);
        BitBlt(dc, 0, row * h, w, h, dc, 0, 0, SRCINVERT);
    }

    // Embossed: the pixels of five dark or strong colours, in the highlight
    // one pixel right and down, then in the shadow in place. The transparent
    // colour stays out even when it is one of them, or the disabled look of
    // images on black would be a box.
    PatBlt(maskDc, 0, 0, w, h, BLACKNESS);
    const COLORREF marked[] = {RGB(0, 0, 0), RGB(128, 128, 128), RGB(0, 0, 128), RGB(255, 0, 0), RGB(255, 255, 0)};
    for (COLORREF c : marked) {
        if (c == transparent)
            continue;
        SetBkColor(dc, c);
        // Each pass finds one colour, and SRCPAINT adds its pixels to those of the passes before.
        BitBlt(maskDc, 0, 0, w, h, dc, 0, 0, SRCPAINT);
    }
    // The mask must again expand to pure white and black, because the raster operation below uses
    // its bits as a switch between brush and destination.
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    const DWORD kPatternWhereSource = 0x00E20746;  // D = S ? P : D
    HBRUSH lightBrush = CreateSolidBrush(light), shadowBrush = CreateSolidBrush(shadow);
    HGDIOBJ oldBrush = SelectObject(dc, lightBrush);
    // The size is one less both ways so that the shifted copy ends inside the strip. The highlight
    // must come before the shadow, which has to win where both meet.
    BitBlt(dc, 1, 3 * h + 1, w - 1, h - 1, maskDc, 0, 0, kPatternWhereSource);
    SelectObject(dc, shadowBrush);
    BitBlt(dc, 0, 3 * h, w, h, maskDc, 0, 0, kPatternWhereSource);
    SelectObject(dc, oldBrush);
    DeleteObject(lightBrush);
    DeleteObject(shadowBrush);

    // GDI objects have to be deselected before they are deleted, and the strip must be free for
    // drawButton to select.
    SelectObject(maskDc, oldMask);
    SelectObject(dc, oldStrip);
    DeleteObject(mask);
    DeleteDC(maskDc);
    DeleteDC(dc);
}

// On the first erase, and after the button face changed colour.
void renderIfFaceChanged(HWND bar, ToolbarData* d)
{
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (slot(bar, TBSLOT_FACE) == (LONG_PTR)face)
        return;
    HBRUSH brush = CreateSolidBrush(face);
    if (brush) {
        // The brush belongs to the class and is shared by all bars, while the face slot is kept
        // for each bar. The old brush has to be deleted here, since the class no longer refers to
        // it.
        HBRUSH old = (HBRUSH)SetClassLongPtrA(bar, GCLP_HBRBACKGROUND, (LONG_PTR)brush);
        if (old)
            DeleteObject(old);
    }
    renderImages(d);
    setSlot(bar, TBSLOT_FACE, (LONG_PTR)face);
}

// Keeps the bar at the top left of its parent, as wide as the screen and 7 pixels higher than its
// buttons, so 29 for a button height of 22.
void resizeBar(HWND bar, ToolbarData* d)
{
    int width = GetSystemMetrics(SM_CXSCREEN), height = d->buttonHeight + 7;
    RECT r;
    GetWindowRect(bar, &r);
    POINT origin = {r.left, r.top};
    if (HWND parent = GetParent(bar))
        ScreenToClient(parent, &origin);
    // SetWindowPos leads to WM_SIZE, which calls this function again. The comparison ends that
    // recursion once the bar has its place and size.
    if (origin.x != 0 || origin.y != 0 || r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(bar, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reads the captions from the window text and the sizes from d, so ToolbarCreate must have set
// both. Entry i describes commands[i], and a 0 there makes a separator.
void createEntries(HWND bar, ToolbarData* d, const WORD* commands, int count)
{
    char text[kCaptionMax + 1] = "";
    int length = GetWindowTextA(bar, text, sizeof text);
    char separator = length > 0 ? text[length - 1] : '\0';
    const char* next = text;
    const char* end = text + length;

    // The parentheses zero the entries, so separators have no button and no command. At least one
    // is allocated, so a bar without commands still has an array.
    auto* entries = new (std::nothrow) ToolbarButtonEntry[count > 0 ? count : 1]();
    if (!entries)
        return;
    setSlot(bar, TBSLOT_ENTRIES, (LONG_PTR)entries);
    d->count = count;
    WORD image = 0;
    for (int i = 0; i < count; ++i) {
        ToolbarButtonEntry& e = entries[i];
        if (commands[i] == 0) {
            e.flags = TBE_SHOWN | TBE_SEPARATOR;
            e.image = kSeparatorWidth;
            continue;
        }
        // The next caption, its separator cut off; missing captions are empty.
        const char* stop = separator ? (const char*)std::memchr(next, separator, end - next) : nullptr;
        // Without another separator the caption is empty and next stays put. In "Open;" the first
        // button gets "Open", and the search for the second covers no characters.
        std::string caption(next, stop ? stop : next);
        if (stop)
            next = stop + 1;
        // The control ID is the index i, by which drawing, clicks and help find the entry. The
        // button is created without WS_VISIBLE; ToolbarLayout shows it.
        e.button = CreateWindowExA(0, "button", caption.c_str(), WS_CHILD | BS_OWNERDRAW, kParkX, kParkY,
                                   d->buttonWidth, d->buttonHeight, bar, (HMENU)(INT_PTR)i, codeInstance(), nullptr);
        e.command = commands[i];
        e.flags = TBE_SHOWN;
        // Counts buttons only, so the image strip needs no gaps for separators.
        e.image = image++;
        e.group = 0;
    }
    ToolbarLayout(bar);
}

void redrawButton(const ToolbarButtonEntry& e)
{
    if (e.button)
        InvalidateRect(e.button, nullptr, FALSE);
}

// Draws in layers: background, then caption or image, then the frame on top. Requests that do not
// match an entry by index and handle are dropped.
void drawButton(HWND bar, ToolbarData* d, const DRAWITEMSTRUCT* dis)
{
    // A change of focus has no look of its own here.
    if (dis->itemAction == ODA_FOCUS)
        return;
    HWND parent = GetParent(bar);
    if (!parent || !IsWindowVisible(parent))
        return;
    ToolbarButtonEntry* entries = entriesOf(bar);
    if (!entries || dis->CtlID >= (UINT)d->count || entries[dis->CtlID].button != dis->hwndItem)
        return;
    renderIfFaceChanged(bar, d);
    const ToolbarButtonEntry& e = entries[dis->CtlID];
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    bool down = (e.flags & TBE_DOWN) != 0;

    // A button that stays down has the dither behind it. While the mouse holds it, it has the
    // plain background like any pressed button.
    if (down && !pressed) {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &r, d->dither);
    } else {
        FillRect(dc, &r, (HBRUSH)GetClassLongPtrA(bar, GCLP_HBRBACKGROUND));
    }
    int shift;
    // A check or group button moves in two steps, 1 when down and 2 while held, so a press is
    // visible even when it is already down. A plain button has only the one step.
    if (e.flags & (TBE_CHECK | TBE_GROUP))
        shift = pressed ? 2 : down ? 1 : 0;
    else
        shift = pressed ? 1 : 0;

    if (d->mode == TOOLBAR_MODE_TEXT) {
        char caption[kButtonTextMax + 1] = "";
        int n = GetWindowTextA(dis->hwndItem, caption, sizeof caption);
        HGDIOBJ oldFont = d->font ? SelectObject(dc, d->font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
        RECT t = r;
        OffsetRect(&t, shift, shift);
        // The highlight copy goes first, one pixel right and down, and the shadow text is then
        // drawn over it. This matches the embossed images.
        if (disabled) {
            RECT lit = t;
            OffsetRect(&lit, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextA(dc, caption, n, &lit, format);
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        }
        DrawTextA(dc, caption, n, &t, format);
        if (oldFont)
            SelectObject(dc, oldFont);
    } else if (d->strip) {
        BITMAP bm;
        GetObjectA(d->strip, sizeof bm, &bm);
        int rowHeight = bm.bmHeight / 4;
        // Disabled comes before everything else. Pressed comes before down, so the image matches
        // the plain background chosen above.
        int row = disabled ? 3 : pressed ? 1 : down ? 2 : 1;
        int sx = e.image * d->imageWidth;
        // A strip narrower than its images gives what it has.
        int w = std::min(d->imageWidth, (int)bm.bmWidth - sx), h = std::min(d->imageHeight, rowHeight);
        if (w > 0 && h > 0) {
            HDC stripDc = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(stripDc, d->strip);
            // Centring uses the full image size even when less is copied, so a partial image keeps
            // its place.
            int x = r.left + (r.right - r.left - d->imageWidth) / 2 + shift;
            int y = r.top + (r.bottom - r.top - d->imageHeight) / 2 + shift;
            BitBlt(dc, x, y, w, h, stripDc, sx, row * rowHeight, SRCCOPY);
            SelectObject(stripDc, old);
            DeleteDC(stripDc);
        }
    }
    if (pressed || down)
        drawFrame(dc, r, kPressedFrame);
    else
        drawFrame(dc, r, kRaisedFrame);
}

// The control ID leads to the entry and so to the command. The range check covers children that
// are not buttons of the array.
void sendHelp(HWND bar, HWND button)
{
    ToolbarData* d = dataOf(bar);
    ToolbarButtonEntry* entries = entriesOf(bar);
    int i = GetDlgCtrlID(button);
    if (!d || !entries || i < 0 || i >= d->count)
        return;
    SendMessageA(GetParent(bar), WM_MENUSELECT, MAKEWPARAM(entries[i].command, TOOLBAR_HELP_FLAGS), (LPARAM)bar);
}

// Tells the parent in the form of a closed menu, so it can drop the help text.
void sendLeave(HWND bar)
{
    SendMessageA(GetParent(bar), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

// The window under the cursor changed (or not): tips and help follow.
void onSetCursor(HWND bar, HWND now)
{
    HWND was = (HWND)slot(bar, TBSLOT_HOVER);
    HWND tip = (HWND)slot(bar, TBSLOT_TIP);
    LONG_PTR style = GetWindowLongPtrA(bar, GWL_STYLE);
    bool tips = (style & TBW_TIPS) != 0, help = (style & TBW_MENUHELP) != 0;
    if (now != was) {
        if (!was) {
            // Arriving on the bar's background needs no action; the hover slot is still set below.
            if (now != bar) {  // onto a button from nowhere
                if (tips)
                    SetTimer(bar, TOOLBAR_TIP_TIMER, kTipFirstDelay, nullptr);
                if (help)
                    sendHelp(bar, now);
            }
        } else if (was == bar) {  // from the bar onto a button
            if (tips)
                SetTimer(bar, TOOLBAR_TIP_TIMER, kTipFirstDelay, nullptr);
            if (help)
                sendHelp(bar, now);
        } else if (now == bar) {  // from a button onto the bar
            if (tips) {
                ShowWindow(tip, SW_HIDE);
                KillTimer(bar, TOOLBAR_TIP_TIMER);
            }
            if (help)
                sendLeave(bar);
        } else {  // from one button to another
            // If no tip is visible yet, the timer already running goes on. showTip reads the hover
            // slot when it fires and so shows the new button's caption.
            if (tips && tip && IsWindowVisible(tip)) {
                ShowWindow(tip, SW_HIDE);
                SetTimer(bar, TOOLBAR_TIP_TIMER, kTipNextDelay, nullptr);
            }
            if (help)
                sendHelp(bar, now);
        }
    }
    setSlot(bar, TBSLOT_HOVER, (LONG_PTR)now);
}

// Runs when the timer fires and stops it first, since a Windows timer repeats. It uses the button
// that is hovered now, not the one that started the timer.
void showTip(HWND bar)
{
    KillTimer(bar, TOOLBAR_TIP_TIMER);
    HWND under = (HWND)slot(bar, TBSLOT_HOVER);
    HWND tip = (HWND)slot(bar, TBSLOT_TIP);
    if (!under || under == bar || !tip)
        return;
    char text[kTipTextMax + 1] = "";
    int n = GetWindowTextA(under, text, sizeof text);
    HDC dc = GetDC(tip);
    // The size is measured with the same font that the tip paints with.
    HGDIOBJ old = SelectObject(dc, (HFONT)GetWindowLongPtrA(tip, 0));
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, text, n, &extent);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    // The border takes two of the three extra pixels in each direction.
    int width = extent.cx + 3, height = extent.cy + 3;
    POINT cursor;
    GetCursorPos(&cursor);
    // On a screen 1024 wide, with the cursor at 1010 and a tip of 30, the smaller of 1008 and 994
    // is taken, so the tip ends at the edge.
    int x = std::min((int)cursor.x - 2, GetSystemMetrics(SM_CXSCREEN) - width);
    int y = cursor.y + 18;
    SetWindowTextA(tip, text);
    // SWP_NOACTIVATE leaves the focus with the application. The text is set before, so the tip
    // does not appear with the old one.
    SetWindowPos(tip, HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
}

// Puts the hover slot back to 0, so the next cursor message counts as an arrival from nowhere,
// with the full first delay. The parent is told only when something was hovered.
void endHelp(HWND bar)
{
    if (slot(bar, TBSLOT_HOVER)) {
        if (GetWindowLongPtrA(bar, GWL_STYLE) & TBW_MENUHELP)
            sendLeave(bar);
        setSlot(bar, TBSLOT_HOVER, 0);
    }
    KillTimer(bar, TOOLBAR_TIP_TIMER);
    if (HWND tip = (HWND)slot(bar, TBSLOT_TIP))
        ShowWindow(tip, SW_HIDE);
}

// Brings the button's state up to date, then passes the click on under the entry's command.
void onButtonCommand(HWND bar, ToolbarData* d, int index, HWND button)
{
    ToolbarButtonEntry* entries = entriesOf(bar);
    if (!entries || index < 0 || index >= d->count || entries[index].button != button)
        return;
    ToolbarButtonEntry& e = entries[index];
    // The check flag is tested first, so an entry with both flags acts as a check button and can
    // be released by a click.
    if (e.flags & TBE_CHECK) {
        e.flags ^= TBE_DOWN;
        redrawButton(e);
    } else if ((e.flags & TBE_GROUP) && !(e.flags & TBE_DOWN)) {
        // In group 0 no other button is released. In any other group the ones that are down come
        // up before this one goes down.
        if (e.group != 0) {
            for (int i = 0; i < d->count; ++i) {
                ToolbarButtonEntry& other = entries[i];
                if (i != index && !(other.flags & TBE_SEPARATOR) && other.group == e.group &&
                    (other.flags & TBE_DOWN)) {
                    other.flags &= ~TBE_DOWN;
                    redrawButton(other);
                }
            }
        }
        e.flags |= TBE_DOWN;
        redrawButton(e);
    }
    // The flags are final by now, so the parent can ask for them in its handler. Nothing of the
    // bar is used after this call, as the handler may destroy it.
    SendMessageA(GetParent(bar), WM_COMMAND, MAKEWPARAM(e.command, BN_CLICKED), (LPARAM)button);
}

LRESULT onCreate(HWND bar)
{
    auto* d = new (std::nothrow) ToolbarData();
    // A result of -1 makes CreateWindowExA fail and return null.
    if (!d)
        return -1;
    d->buttonWidth = 24;
    d->buttonHeight = 22;
    d->imageWidth = 16;
    d->imageHeight = 15;
    d->dither = createDitherBrush();
    setSlot(bar, TBSLOT_DATA, (LONG_PTR)d);
    setSlot(bar, TBSLOT_FACE, -1);
    // The tip is a popup without an owner, so it can extend beyond the bar. The system does not
    // remove it with the bar, so onDestroy has to.
    HWND tip = CreateWindowExA(0, TOOLTIP_CLASS, "", WS_POPUP | WS_BORDER, 20, 20, 50, 20, nullptr, nullptr,
                               codeInstance(), nullptr);
    setSlot(bar, TBSLOT_TIP, (LONG_PTR)tip);
    return 0;
}

// Frees what the bar owns. The buttons are children and are destroyed by the system.
void onDestroy(HWND bar)
{
    auto* d = (ToolbarData*)slot(bar, TBSLOT_DATA);
    if (d) {
        if (d->strip)
            DeleteObject(d->strip);
        if (d->font)
            DeleteObject(d->font);
        if (d->dither)
            DeleteObject(d->dither);
        delete d;
    }
    delete[] entriesOf(bar);
    if (HWND tip = (HWND)slot(bar, TBSLOT_TIP))
        DestroyWindow(tip);
    // Messages still arrive after WM_DESTROY. With the slots at 0, barProc hands them to
    // DefWindowProcA and does not touch freed data.
    for (int i = 0; i < TBSLOT_COUNT; ++i)
        setSlot(bar, i, 0);
}

LRESULT barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    ToolbarData* d = (ToolbarData*)slot(bar, TBSLOT_DATA);
    switch (message) {
    // Creation and destruction are handled before the data is checked, because at WM_CREATE there
    // is none yet.
    case WM_CREATE:
        return onCreate(bar);
    case WM_DESTROY:
        onDestroy(bar);
        return 0;
    }
    if (!d)
        return DefWindowProcA(bar, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        resizeBar(bar, d);
        return 0;
    case WM_ERASEBKGND:
        // This has to come before DefWindowProcA erases, so that the erase already uses the new
        // class brush.
        renderIfFaceChanged(bar, d);
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        RECT r;
        GetClientRect(bar, &r);
        drawFrame(dc, r, kBarFrame);
        EndPaint(bar, &ps);
        return 0;
    }
    case WM_DRAWITEM:
        drawButton(bar, d, (const DRAWITEMSTRUCT*)lParam);
        return TRUE;
    case WM_COMMAND:
        // Two quick clicks arrive as a click and a double click. Both must count, or a check
        // button would miss every second one.
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_DOUBLECLICKED)
            onButtonCommand(bar, d, LOWORD(wParam), (HWND)lParam);
        return 0;
    case WM_SETCURSOR:
        onSetCursor(bar, (HWND)wParam);
        // The break matters: DefWindowProcA still has to set the cursor and offer the message to
        // the parent.
        break;
    case WM_TIMER:
        if (wParam == TOOLBAR_TIP_TIMER) {
            showTip(bar);
            return 0;
        }
        break;
    case WM_CANCELMODE:
        endHelp(bar);
        break;
    case WM_SETFONT: {
        // The bar works with a copy, so the sender may delete its font. A null or unreadable font
        // leaves none, and text then uses the font already in the DC.
        HFONT copy = nullptr;
        LOGFONTA lf;
        if (wParam && GetObjectA((HFONT)wParam, sizeof lf, &lf))
            copy = CreateFontIndirectA(&lf);
        if (d->font)
            DeleteObject(d->font);
        d->font = copy;
        if (LOWORD(lParam))
            RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return 0;
    }
    case WM_GETFONT:
        return (LRESULT)d->font;
    case WM_SYSCOLORCHANGE:
        // RDW_ERASE brings WM_ERASEBKGND, where the images are rendered in the new colours.
        RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK TOOLBARWNDPROC(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A C++ exception must not pass through the system code that calls a window procedure.
    try {
        return barProc(bar, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK TOOLTIPWNDPROC(HWND tip, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The font is kept in the tip's own extra memory, where showTip also takes it for
        // measuring.
        SetWindowLongPtrA(tip, 0, (LONG_PTR)createSansSerif(8));
        return 0;
    case WM_DESTROY:
        if (HFONT font = (HFONT)GetWindowLongPtrA(tip, 0))
            DeleteObject(font);
        SetWindowLongPtrA(tip, 0, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(tip, &ps);
        char text[kTipTextMax + 2] = "";
        int n = GetWindowTextA(tip, text, sizeof text);
        RECT r;
        GetClientRect(tip, &r);
        HGDIOBJ old = SelectObject(dc, (HFONT)GetWindowLongPtrA(tip, 0));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // DT_NOPREFIX shows an ampersand as it is, where the button's own text treats it as a mark
        // for an accelerator.
        DrawTextA(dc, text, n, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(tip, &ps);
        return 0;
    }
    }
    return DefWindowProcA(tip, message, wParam, lParam);
}

// The order counts: captions, font and strip first, then the sizes, then the entries, which use
// both captions and sizes. The bar is returned hidden. The bitmap and strings remain the caller's.
HWND ToolbarCreate(const ToolbarCreateInfo* info)
{
    if (!info)
        return nullptr;
    HINSTANCE instance = codeInstance();
    if (!registerClasses(instance))
        return nullptr;
    HWND bar = CreateWindowExA(0, TOOLBAR_CLASS, "", WS_CHILD | TBW_MENUHELP, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN) + 1, kCreateHeight, info->parent,
                               (HMENU)(UINT_PTR)info->id, instance, nullptr);
    ToolbarData* d = dataOf(bar);
    if (!d)
        return bar;
    d->mode = info->mode;
    // The caption string is parked in the window text, from which createEntries reads it.
    SetWindowTextA(bar, info->captions ? info->captions : "");
    d->font = createSansSerif(8);

    BITMAP bm;
    if (info->bitmap && GetObjectA(info->bitmap, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
        // Only the top quarter is filled here. renderImages adds the other three rows at the first
        // erase or button drawing.
        d->strip = CreateBitmap(bm.bmWidth, bm.bmHeight * 4, bm.bmPlanes, bm.bmBitsPixel, nullptr);
        if (d->strip) {
            HDC screen = GetDC(nullptr);
            HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen), mid = CreateCompatibleDC(screen);
            // The images pass through 24 bits on their way in: colours then
            // compare without the alpha that a bitmap may carry.
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biWidth = bm.bmWidth;
            // A negative height makes the rows run from top to bottom.
            bi.bmiHeader.biHeight = -bm.bmHeight;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 24;
            void* bits = nullptr;
            HBITMAP plain = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            ReleaseDC(nullptr, screen);
            HGDIOBJ oldFrom = SelectObject(from, info->bitmap), oldTo = SelectObject(to, d->strip);
            if (plain) {
                HGDIOBJ oldMid = SelectObject(mid, plain);
                BitBlt(mid, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
                BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, mid, 0, 0, SRCCOPY);
                SelectObject(mid, oldMid);
                DeleteObject(plain);
            } else {
                // Without the 24-bit bitmap the images are copied directly, so they are still
                // shown.
                BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
            }
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteDC(from);
            DeleteDC(to);
            DeleteDC(mid);
        }
    }
    ToolbarSetSizes(bar, info->buttonSize, info->imageSize);
    createEntries(bar, d, info->commands, info->commands ? (int)info->count : 0);
    // Decided once, from the width at creation. Later calls of ToolbarSetSizes leave the style
    // alone.
    if (d->buttonWidth < 40)
        SetWindowLongPtrA(bar, GWL_STYLE, GetWindowLongPtrA(bar, GWL_STYLE) | TBW_TIPS);
    return bar;
}

// A null pointer keeps the present size; otherwise width comes first, then height. During creation
// there are no entries yet, so only the sizes and the bar change.
void ToolbarSetSizes(HWND bar, const WORD* buttonSize, const WORD* imageSize)
{
    ToolbarData* d = dataOf(bar);
    if (!d)
        return;
    if (buttonSize) {
        d->buttonWidth = buttonSize[0];
        d->buttonHeight = buttonSize[1];
    }
    if (imageSize) {
        d->imageWidth = imageSize[0];
        d->imageHeight = imageSize[1];
    }
    resizeBar(bar, d);
    // Buttons made before follow the new size.
    if (ToolbarButtonEntry* entries = entriesOf(bar)) {
        for (int i = 0; i < d->count; ++i)
            if (entries[i].button)
                SetWindowPos(entries[i].button, nullptr, 0, 0, d->buttonWidth, d->buttonHeight,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ToolbarLayout(bar);
    }
}

// Places the shown entries from left to right and must run after any change of size or visibility.
void ToolbarLayout(HWND bar)
{
    ToolbarData* d = dataOf(bar);
    ToolbarButtonEntry* entries = d ? entriesOf(bar) : nullptr;
    if (!entries)
        return;
    RECT client;
    GetClientRect(bar, &client);
    // Relies on the height that resizeBar gave the bar: (29 - 22) / 2 = 3.
    int y = (client.bottom - d->buttonHeight) / 2;
    int x = kFirstX;
    for (int i = 0; i < d->count; ++i) {
        ToolbarButtonEntry& e = entries[i];
        if (!(e.flags & TBE_SHOWN)) {
            // The button is hidden and also moved out of view, and x does not advance, so the
            // following ones close the gap.
            if (e.button)
                SetWindowPos(e.button, nullptr, kHiddenX, y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        } else if (e.flags & TBE_SEPARATOR) {
            x += e.image;
        } else if (e.button) {
            SetWindowPos(e.button, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            // Neighbours overlap by one pixel so that their dark borders fall together. A button
            // 24 wide at 7 is followed by one at 30.
            x += d->buttonWidth - 1;
        }
    }
}

// Returns the index in the entry array, or -1. Separators carry command 0 and are skipped, so a
// search for 0 does not find them. Hidden buttons are found.
int ToolbarFindButton(HWND bar, UINT command)
{
    ToolbarData* d = dataOf(bar);
    ToolbarButtonEntry* entries = d ? entriesOf(bar) : nullptr;
    if (!entries)
        return -1;
    for (int i = 0; i < d->count; ++i)
        if (!(entries[i].flags & TBE_SEPARATOR) && entries[i].command == command)
            return i;
    return -1;
}

// An unknown command is ignored. The enabled state is kept by the button window, not in the flags.
void ToolbarEnableButton(HWND bar, UINT command, BOOL enable)
{
    if (ToolbarButtonEntry* e = entryFor(bar, command))
        if (e->button)
            EnableWindow(e->button, enable);
}

// Replaces all flags but the two kept ones, so a caller must repeat TBE_CHECK or TBE_GROUP to
// retain it. Other members of a group are not released.
void ToolbarSetButtonState(HWND bar, UINT command, UINT flags)
{
    if (ToolbarButtonEntry* e = entryFor(bar, command)) {
        const WORD kept = TBE_SHOWN | TBE_SEPARATOR;
        e->flags = (WORD)((flags & ~kept) | (e->flags & kept));
        redrawButton(*e);
    }
}

// A return of 0 means an unknown command, since on success at least TBE_GROUP is set. The number
// takes effect at the next click.
UINT ToolbarSetButtonGroup(HWND bar, UINT command, UINT group)
{
    ToolbarButtonEntry* e = entryFor(bar, command);
    if (!e)
        return 0;
    e->group = (WORD)group;
    e->flags |= TBE_GROUP;
    return e->flags;
}

// The -1 is needed because 0 is a valid state, that of a hidden button without other flags.
int ToolbarGetButtonState(HWND bar, UINT command)
{
    ToolbarButtonEntry* e = entryFor(bar, command);
    return e ? e->flags : -1;
}

void ToolbarShowButton(HWND bar, UINT command, BOOL show)
{
    ToolbarButtonEntry* e = entryFor(bar, command);
    if (!e)
        return;
    WORD flags = show ? (WORD)(e->flags | TBE_SHOWN) : (WORD)(e->flags & ~TBE_SHOWN);
    // The layout runs only on a real change, so repeated calls do not move windows.
    if (flags != e->flags) {
        e->flags = flags;
        ToolbarLayout(bar);
    }
}

void ToolbarEnableFromMenu(HWND bar, HMENU menu)
{
    ToolbarData* d = dataOf(bar);
    ToolbarButtonEntry* entries = d ? entriesOf(bar) : nullptr;
    if (!entries || !menu)
        return;
    for (int i = 0; i < d->count; ++i) {
        const ToolbarButtonEntry& e = entries[i];
        if (e.flags & TBE_SEPARATOR)
            continue;
        // A search by command includes submenus and gives -1 for a missing item, whose button then
        // keeps its state. Only MF_GRAYED disables; an item with MF_DISABLED alone leaves its
        // button enabled.
        UINT state = GetMenuState(menu, e.command, MF_BYCOMMAND);
        if (state != (UINT)-1)
            ToolbarEnableButton(bar, e.command, !(state & MF_GRAYED));
    }
}
