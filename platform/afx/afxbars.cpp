// Control bars: they join their frame in creation order, hand their
// commands and notifications to it and take their state from its command
// route at idle time. The tool bar and the status bar draw themselves.
#include "afximpl.h"
#include "afxext.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The bars keep their buttons or panes in plain arrays and paint straight from them. At idle time
// WM_IDLEUPDATECMDUI reaches CControlBar::WindowProc, which calls the bar's OnUpdateCmdUI; a small
// CCmdUI subclass then writes the answers back as style bits, and only a changed style invalidates
// anything. Mouse messages in the tool bar go through HitTest into a pressed, hot and tip index,
// and a completed click leaves as WM_COMMAND to the parent. A Create makes the window first and
// calls JoinFrame after it, which fills m_pDockSite; PostNcDestroy or the destructor takes the bar
// out of the frame again.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {

// A window class of the library's own, registered when first used.
LPCSTR barClass(LPCSTR name, UINT style, WNDPROC proc, HBRUSH background)
{
    // Once the class is registered this lookup succeeds, and the style, procedure and brush passed
    // in later calls have no effect. Null comes back only when registration fails, so callers test
    // the result before creating a window.
    WNDCLASSA wc = {};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), name, &wc)) {
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.lpszClassName = name;
        if (!::RegisterClassA(&wc))
            return nullptr;
    }
    return name;
}

// The font of status bars and tips: the system's status font.
HFONT barFont()
{
    // The handle is made once and shared by every caller. It must not be deleted, and each user
    // selects its old font back before releasing the DC.
    static HFONT font;
    if (!font) {
        NONCLIENTMETRICSA ncm = {};
        ncm.cbSize = sizeof ncm;
        if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
            font = ::CreateFontIndirectA(&ncm.lfStatusFont);
        // The stock font stands in when the metrics or the font creation fail, so callers can
        // select the result without a test.
        if (!font)
            font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    }
    return font;
}

// DIB pixels are 0x00RRGGBB, COLORREFs 0x00BBGGRR.
uint32_t pixelOf(COLORREF c)
{
    // RGB(0x10, 0x20, 0x30) is the COLORREF 0x00302010 and becomes 0x00102030, which can be
    // compared with and stored among 32-bit DIB pixels.
    return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
}

// A tip: a small pop-up that paints its own text.
LRESULT CALLBACK tipProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hWnd, &ps);
        RECT r;
        ::GetClientRect(hWnd, &r);
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_INFOBK));
        // TipTimer passes on at most the length of NMTTDISPINFO's szText, so its tips fit here
        // whole.
        char text[256];
        int n = ::GetWindowTextA(hWnd, text, sizeof text);
        HGDIOBJ old = ::SelectObject(dc, barFont());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        ::DrawTextA(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    // A click must not take the activation away from the frame the user works in.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // The tip lets the mouse through to the window below it in the same thread, so a tip that lies
    // over the bar doesn't cut the bar off from its mouse messages.
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
}

// Shows `text` in the tip `tip` (made on first use) just below the mouse.
// The bar ends its tip, so the tip has no owner to end it first.
void showTip(HWND& tip, LPCSTR text)
{
    // The handle belongs to the caller and is filled in here once. Later calls only change the
    // text, size and place of the same window.
    if (!tip) {
        LPCSTR cls = barClass(AFX_TOOLTIP_CLASS, CS_SAVEBITS, tipProc, nullptr);
        tip = cls ? ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                                      nullptr, nullptr, AfxGetInstanceHandle(), nullptr)
                  : nullptr;
        if (!tip)
            return;
    }
    ::SetWindowTextA(tip, text);
    // The text is measured in the font that tipProc paints with; another font here would cut the
    // text or leave it off centre.
    HDC dc = ::GetDC(tip);
    HGDIOBJ old = ::SelectObject(dc, barFont());
    SIZE size = {};
    ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(tip, dc);
    // The text gets 8 pixels of room across and 4 down, and AdjustWindowRectEx then adds the
    // border, because SetWindowPos takes the outer size.
    RECT r = {0, 0, size.cx + 8, size.cy + 4};
    ::AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    POINT at;
    ::GetCursorPos(&at);
    int w = r.right - r.left, h = r.bottom - r.top;
    // The tip starts three quarters of a cursor height below the hot spot. With a 32 pixel cursor
    // and the mouse at y 500 it opens at 524.
    int x = at.x, y = at.y + ::GetSystemMetrics(SM_CYCURSOR) * 3 / 4;
    int cxScreen = ::GetSystemMetrics(SM_CXSCREEN), cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    if (x + w > cxScreen)
        x = cxScreen - w;
    // Near the bottom edge the tip goes above the mouse instead of being pushed up under it. On a
    // screen 1080 high, a mouse at 1070 and a tip 20 high give 1094 + 20 > 1080, so y becomes 1070
    // - 20 - 2 = 1048.
    if (y + h > cyScreen)
        y = at.y - h - 2;
    ::SetWindowPos(tip, HWND_TOPMOST, x < 0 ? 0 : x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(tip, nullptr, TRUE);
}

enum { tipShowTimer = 1, tipHideTimer = 2 };

} // namespace

// The site is still set here only if PostNcDestroy has not run for this bar, so the frame is asked
// to remove it once and keeps no pointer to a dead object.
CControlBar::~CControlBar()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
}

void CControlBar::JoinFrame(CWnd* pParentWnd, DWORD dwStyle)
{
    // Only the alignment bits are kept. A style without any of them means the top edge, so a bar
    // that wants another default has to pass it in, as CStatusBar::Create does.
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    if (!m_dwStyle)
        m_dwStyle = CBRS_ALIGN_TOP;
    // The parent may be a frame or a window somewhere inside one. The cast below relies on this
    // step: the pointer is either a checked CFrameWnd, the result of GetParentFrame, or null, and
    // a bar with a null site simply joins nothing.
    CWnd* frame = pParentWnd;
    if (frame && !frame->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        frame = frame->GetParentFrame();
    m_pDockSite = (CFrameWnd*)frame;
    if (m_pDockSite)
        m_pDockSite->AddControlBar(this);
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return m_sizeDefault;
}

// The window is gone but the C++ object may live on, so the bar leaves the frame now. Clearing the
// site keeps the destructor from removing it a second time.
void CControlBar::PostNcDestroy()
{
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_IDLEUPDATECMDUI:
        // A hidden bar is skipped, which saves running the update handlers for it. Its state is
        // brought up to date by the first idle update after it is shown.
        if (IsVisible()) {
            // A bar that never joined a frame still gets its state from the frame above it, if
            // there is one. wParam carries the flag that says whether commands without a handler
            // are to be disabled.
            CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame();
            if (target)
                OnUpdateCmdUI(target, (BOOL)wParam);
        }
        return 0;
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
        // The frame answers for the bar's controls.
        HWND owner = ::GetParent(m_hWnd);
        // The owner's result is returned unchanged, since messages such as WM_COMPAREITEM and
        // WM_VKEYTOITEM are answered through it. Without a parent the message takes the normal
        // CWnd way.
        if (owner)
            return ::SendMessageA(owner, message, wParam, lParam);
        break;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CControlBar::Paint(HDC, const RECT&)
{
}

// A bar that draws itself paints the whole face itself, on the screen or
// into the DC of WM_PRINTCLIENT.
bool CControlBar::PaintMessage(UINT message, WPARAM wParam, LRESULT& result)
{
    // Returns true when the message is fully dealt with and `result` is set. On false `result` is
    // untouched, so a caller may read it only after true.
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        Paint(dc, ps.rcPaint);
        ::EndPaint(m_hWnd, &ps);
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT: {
        RECT r;
        ::GetClientRect(m_hWnd, &r);
        // There is no update region when printing, so the whole client area is passed as the area
        // to paint.
        Paint((HDC)wParam, r);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        // Claiming the background as erased stops the class brush from being painted first. Paint
        // therefore has to fill its whole area itself, or old pixels would stay.
        result = 1;
        return true;
    default:
        return false;
    }
}

// CToolBar

namespace {
// Stands for one button at a time during CToolBar::OnUpdateCmdUI: m_pOther is the bar and m_nIndex
// the button. The handlers' answers change single style bits and leave the others as they were.
class ToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        // Records that a handler has decided on enabling. In MFC, DoUpdate looks at this flag
        // before it disables a command that has no handler.
        m_bEnableChanged = TRUE;
        CToolBar* bar = (CToolBar*)m_pOther;
        UINT style = bar->GetButtonStyle(m_nIndex);
        bar->SetButtonStyle(m_nIndex, bOn ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED));
    }
    void SetCheck(int nCheck) override
    {
        CToolBar* bar = (CToolBar*)m_pOther;
        UINT style = bar->GetButtonStyle(m_nIndex);
        // Any nonzero value counts as checked, so the indeterminate state 2 looks the same as 1.
        bar->SetButtonStyle(m_nIndex, nCheck ? (style | TBBS_CHECKED) : (style & ~TBBS_CHECKED));
    }
    // Buttons show pictures only, so a text meant for the menu item of the same command is dropped
    // here.
    void SetText(LPCSTR) override {}
};
}

CToolBar::~CToolBar()
{
    if (m_hTip)
        ::DestroyWindow(m_hTip);
    // The window is destroyed here and not left to a base destructor, because by then virtual
    // calls would no longer reach CToolBar::WindowProc. The pictures and the buttons are freed
    // after it, since messages sent during destruction may still use them.
    if (m_hWnd)
        DestroyWindow();
    FreePictures();
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    delete[] m_pButtons;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    LPCSTR cls = barClass(AFX_TOOLBAR_CLASS, CS_DBLCLKS, ::DefWindowProcA, (HBRUSH)(COLOR_BTNFACE + 1));
    // Of the caller's style only WS_VISIBLE goes to the window; the CBRS bits are for JoinFrame.
    // The window starts with no size and gets one when the frame lays out its bars.
    DWORD style = (dwStyle & WS_VISIBLE) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!cls || !CWnd::CreateEx(0, cls, nullptr, style, 0, 0, 0, 0, SafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID))
        return FALSE;
    JoinFrame(pParentWnd, dwStyle);
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    // The picture strip is cut and laid out by the image size, so it is dropped and made again by
    // the next Paint.
    FreePictures();
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName)
{
    // A DIB section keeps the pixels as they are in the resource, so MakePictures can look for
    // exact colours whatever the depth of the screen.
    HBITMAP bmp = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION);
    // The new bitmap is loaded before the old one is deleted, so a failed load leaves the bar with
    // the pictures it had.
    if (!bmp)
        return FALSE;
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = bmp;
    FreePictures();
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    // The count stays 0 until the new array is filled, so the index checks elsewhere never let a
    // half-built set through. An empty or null list gives a bar without buttons and is no failure.
    delete[] m_pButtons;
    m_pButtons = nullptr;
    m_nCount = 0;
    if (nIDCount > 0 && lpIDArray) {
        m_pButtons = new Button[nIDCount];
        int image = 0;
        for (int i = 0; i < nIDCount; ++i) {
            Button& b = m_pButtons[i];
            b.nID = lpIDArray[i];
            b.nStyle = b.nID == ID_SEPARATOR ? TBBS_SEPARATOR : TBBS_BUTTON;
            // iImage has two meanings: the picture index for a button, the width in pixels for a
            // separator. A separator uses up no picture: the list A, separator, B gives A picture
            // 0 and B picture 1.
            b.iImage = b.nID == ID_SEPARATOR ? separatorWidth : image++;
        }
        m_nCount = nIDCount;
    }
    Rebuild();
    return TRUE;
}

// A new button set: nothing pressed or hot, pictures made again, and the
// frame lays out the bar's new height.
void CToolBar::Rebuild()
{
    if (m_nPressed >= 0 && m_hWnd && ::GetCapture() == m_hWnd) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and
        // its handler would otherwise call EndPress for an index of the old set.
        m_nPressed = -1;
        ::ReleaseCapture();
    }
    m_nPressed = -1;
    m_nHot = -1;
    HideTip();
    FreePictures();
    // The width is 0 because the bar asks for no width of its own; the height is one button row
    // and 6 pixels.
    m_sizeDefault = CSize(0, m_sizeButton.cy + 6);
    if (!m_hWnd)
        return;
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    Invalidate();
}

void CToolBar::FreePictures()
{
    // The old bitmap goes back into the DC first: a bitmap can't be deleted while it is selected.
    // Calling this with nothing made is harmless, since each handle is tested and then cleared.
    if (m_hPictureDC) {
        ::SelectObject(m_hPictureDC, m_hPictureOld);
        ::DeleteDC(m_hPictureDC);
    }
    if (m_hPictures)
        ::DeleteObject(m_hPictures);
    m_hPictureDC = nullptr;
    m_hPictureOld = nullptr;
    m_hPictures = nullptr;
    m_nPictures = 0;
}

// The button pictures on the face colour, and below them the same pictures
// embossed: every dark pixel in the shadow colour with the highlight one
// pixel down and right.
void CToolBar::MakePictures()
{
    FreePictures();
    const int cx = m_sizeImage.cx, cy = m_sizeImage.cy;
    BITMAP bm = {};
    // Without a bitmap, with an empty image size or with a strip narrower than one picture nothing
    // is made. m_hPictureDC then stays null, and DrawButton draws only the edges.
    if (!m_hBitmap || cx <= 0 || cy <= 0 || !::GetObjectA(m_hBitmap, sizeof bm, &bm) || bm.bmWidth < cx)
        return;
    // Only whole pictures count. A strip 50 pixels wide with images of 16 gives 3 pictures and a
    // width of 48, and the last 2 columns are ignored.
    const int count = bm.bmWidth / cx, width = count * cx;
    // Filled with the background grey beforehand, so rows that a bitmap lower than the image size
    // doesn't have turn into face colour instead of black.
    std::vector<uint32_t> source((size_t)bm.bmWidth * cy, 0xC0C0C0);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for rows from the top down, which lets y * width + x address a pixel
    // directly.
    bi.bmiHeader.biHeight = -(bm.bmHeight < cy ? bm.bmHeight : cy);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    // Top-down rows from the bitmap's top: the start line counts from its bottom.
    int rows = -bi.bmiHeader.biHeight;
    ::GetDIBits(screen, m_hBitmap, bm.bmHeight - rows, rows, source.data(), &bi, DIB_RGB_COLORS);

    bi.bmiHeader.biWidth = width;
    // Twice the picture height: rows 0 to cy - 1 hold the normal pictures and rows cy to 2 * cy -
    // 1 the embossed ones.
    bi.bmiHeader.biHeight = -2 * cy;
    void* bits = nullptr;
    HBITMAP pictures = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = pictures ? ::CreateCompatibleDC(screen) : nullptr;
    ::ReleaseDC(nullptr, screen);
    if (!pictures || !dc) {
        if (pictures)
            ::DeleteObject(pictures);
        return;
    }
    ::GdiFlush();
    const uint32_t face = pixelOf(::GetSysColor(COLOR_BTNFACE));
    const uint32_t shadow = pixelOf(::GetSysColor(COLOR_BTNSHADOW));
    const uint32_t light = pixelOf(::GetSysColor(COLOR_BTNHIGHLIGHT));
    auto* out = (uint32_t*)bits;
    // Tells whether a pixel belongs to the drawing when embossed: neither background grey nor too
    // light. The weights sum to 100, so grey 0x808080 gives 128 and counts, while yellow 0xFFFF00
    // gives (255 * 30 + 255 * 59) / 100 = 226 and doesn't.
    auto ink = [&](int x, int y) {
        uint32_t p = source[(size_t)y * bm.bmWidth + x] & 0xFFFFFF;
        int lum = (int)((p >> 16) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return p != 0xC0C0C0 && lum < 224;
    };
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < width; ++x) {
            // The top byte of a 32-bit DIB pixel is unused and may hold anything, so it is masked
            // off before comparing.
            uint32_t p = source[(size_t)y * bm.bmWidth + x] & 0xFFFFFF;
            out[(size_t)y * width + x] = p == 0xC0C0C0 ? face : p;
            out[(size_t)(cy + y) * width + x] = face;
        }
    uint32_t* grey = out + (size_t)cy * width;
    // The last row and the last column of each picture throw no highlight. Without the column
    // test, with images of 16, the light from x = 15 would land at x = 16, in the next picture.
    for (int y = 0; y + 1 < cy; ++y)
        for (int x = 0; x < width; ++x)
            if (x % cx + 1 < cx && ink(x, y) && !ink(x + 1, y + 1))
                grey[(size_t)(y + 1) * width + x + 1] = light;
    // The shadow is laid after the highlight, so where both would fall on one pixel the drawing
    // itself wins.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y))
                grey[(size_t)y * width + x] = shadow;
    // Remembered for SameColours, which tells Paint whether the finished pictures still match the
    // system's colours.
    m_colours[0] = ::GetSysColor(COLOR_BTNFACE);
    m_colours[1] = ::GetSysColor(COLOR_BTNSHADOW);
    m_colours[2] = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_hPictures = pictures;
    m_hPictureDC = dc;
    m_hPictureOld = ::SelectObject(dc, pictures);
    m_nPictures = count;
}

bool CToolBar::SameColours() const
{
    return m_colours[0] == ::GetSysColor(COLOR_BTNFACE) && m_colours[1] == ::GetSysColor(COLOR_BTNSHADOW) &&
           m_colours[2] == ::GetSysColor(COLOR_BTNHIGHLIGHT);
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    // The first match wins when an ID occurs twice. Separators are not skipped, so looking for
    // ID_SEPARATOR finds the first one.
    for (int i = 0; i < m_nCount; ++i)
        if (m_pButtons[i].nID == nIDFind)
            return i;
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pButtons[nIndex].nID : ID_SEPARATOR;
}

// Buttons side by side from the bar's top left, a separator a gap.
void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    int x = 0;
    // Widths are added up from the left for each call. HitTest and Paint walk the buttons by the
    // same rule, and the three must stay in step or clicks would miss what is drawn.
    for (int i = 0; i < nIndex; ++i)
        x += (m_pButtons[i].nStyle & TBBS_SEPARATOR) ? m_pButtons[i].iImage : m_sizeButton.cx;
    int w = (m_pButtons[nIndex].nStyle & TBBS_SEPARATOR) ? m_pButtons[nIndex].iImage : m_sizeButton.cx;
    ::SetRect(lpRect, x, 0, x + w, m_sizeButton.cy);
}

int CToolBar::HitTest(POINT point) const
{
    // Only the button row counts; the extra height of the bar below it belongs to no button.
    if (point.y < 0 || point.y >= m_sizeButton.cy)
        return -1;
    int x = 0;
    for (int i = 0; i < m_nCount; ++i) {
        bool gap = (m_pButtons[i].nStyle & TBBS_SEPARATOR) != 0;
        int w = gap ? m_pButtons[i].iImage : m_sizeButton.cx;
        // Left edge in, right edge out, so neighbours never both match. With buttons 24 wide and a
        // separator of 8 between them, x = 23 is button 0, x = 24 to 31 is the gap and gives -1,
        // and x = 32 is button 2.
        if (point.x >= x && point.x < x + w)
            return gap ? -1 : i;
        x += w;
    }
    return -1;
}

void CToolBar::InvalidateButton(int nIndex)
{
    // An index of -1 is allowed and does nothing, so callers can pass m_nHot or a finished press
    // without testing it.
    if (!m_hWnd || nIndex < 0 || nIndex >= m_nCount)
        return;
    RECT r;
    GetItemRect(nIndex, &r);
    ::InvalidateRect(m_hWnd, &r, TRUE);
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pButtons[nIndex].nStyle : TBBS_SEPARATOR;
}

// Repaints only what changed: the idle update sets every button each time.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= m_nCount || (m_pButtons[nIndex].nStyle & TBBS_SEPARATOR))
        return;
    // A button can't become a separator this way, because its iImage is a picture index and would
    // be read as a width. SetButtonInfo sets both together.
    nStyle &= ~TBBS_SEPARATOR;
    if (m_pButtons[nIndex].nStyle == nStyle)
        return;
    m_pButtons[nIndex].nStyle = nStyle;
    // A button disabled while held down gives up the press and the capture, so releasing the mouse
    // sends no command.
    if ((nStyle & TBBS_DISABLED) && m_nPressed == nIndex)
        EndPress();
    InvalidateButton(nIndex);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    nID = GetItemID(nIndex);
    nStyle = GetButtonStyle(nIndex);
    iImage = nIndex >= 0 && nIndex < m_nCount ? m_pButtons[nIndex].iImage : 0;
}

// For a separator iImage is its width.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    Button& b = m_pButtons[nIndex];
    // Turning a button into a separator or back, or giving a separator another width, shifts
    // everything to its right, so the whole bar is repainted. Other changes stay inside the one
    // button.
    bool moves = (b.nStyle & TBBS_SEPARATOR) != (nStyle & TBBS_SEPARATOR) ||
                 ((nStyle & TBBS_SEPARATOR) && b.iImage != iImage);
    b.nID = nID;
    b.nStyle = nStyle;
    b.iImage = iImage;
    if (m_nPressed == nIndex)
        EndPress();
    if (!m_hWnd)
        return;
    if (moves)
        Invalidate();
    else
        InvalidateButton(nIndex);
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL)
{
    // A height set in m_nHeight goes before the one worked out from the button size.
    int h = m_nHeight ? m_nHeight : m_sizeButton.cy + 6;
    return CSize(0, h);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    ToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = m_nCount;
    for (int i = 0; i < m_nCount; ++i) {
        // Separators have no command to ask about, so they are passed over, while m_nIndex keeps
        // counting them and stays a true array index.
        if (m_pButtons[i].nStyle & TBBS_SEPARATOR)
            continue;
        state.m_nIndex = i;
        state.m_nID = m_pButtons[i].nID;
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}

// Flat buttons: a raised frame under the mouse, pressed in while held or
// checked, the picture embossed when disabled.
void CToolBar::DrawButton(HDC dc, int nIndex, const RECT& r)
{
    const UINT style = m_pButtons[nIndex].nStyle;
    const bool disabled = (style & TBBS_DISABLED) != 0;
    // A held button looks pressed only while the mouse is over it; a checked one does so all the
    // time.
    const bool down = (nIndex == m_nPressed && m_bPressedIn) || (style & TBBS_CHECKED);
    RECT edge = r;
    if (down)
        ::DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (nIndex == m_nHot && !disabled && (m_nPressed < 0 || m_nPressed == nIndex))
        ::DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    const int image = m_pButtons[nIndex].iImage;
    if (!m_hPictureDC || image < 0 || image >= m_nPictures)
        return;
    const int cx = m_sizeImage.cx, cy = m_sizeImage.cy;
    // The picture is centred and moves one pixel down and right when pressed. A 16 by 15 image in
    // a 24 by 22 button lies at 4, 3 and when down at 5, 4. For a disabled button the source
    // starts cy lower, in the embossed half.
    int x = r.left + (r.right - r.left - cx) / 2 + (down ? 1 : 0);
    int y = r.top + (r.bottom - r.top - cy) / 2 + (down ? 1 : 0);
    ::BitBlt(dc, x, y, cx, cy, m_hPictureDC, image * cx, disabled ? cy : 0, SRCCOPY);
}

void CToolBar::Paint(HDC dc, const RECT& area)
{
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    // The frame does not pass on a change of the system's colours: the
    // pictures are made again when the colours they were made in changed.
    if (m_hPictureDC && !SameColours())
        FreePictures();
    if (!m_hPictureDC && m_hBitmap)
        MakePictures();
    int x = 0;
    // The walk stops at the first button beyond the area, and those left of it are measured but
    // not drawn.
    for (int i = 0; i < m_nCount && x < area.right; ++i) {
        if (m_pButtons[i].nStyle & TBBS_SEPARATOR) {
            x += m_pButtons[i].iImage;
            continue;
        }
        RECT r = {x, 0, x + m_sizeButton.cx, m_sizeButton.cy}, common;
        if (::IntersectRect(&common, &r, &area))
            DrawButton(dc, i, r);
        x += m_sizeButton.cx;
    }
}

void CToolBar::MouseMove(POINT point)
{
    // Windows reports a leave only once per request, so it is asked for again after each
    // WM_MOUSELEAVE has cleared the flag.
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bTrackingLeave = ::TrackMouseEvent(&tme) != FALSE;
    }
    int hit = HitTest(point);
    // While a button is held the capture brings every move here. Only the held button changes its
    // look, and neither the hot button nor the tip follows the mouse.
    if (m_nPressed >= 0) {
        bool in = hit == m_nPressed;
        if (in != m_bPressedIn) {
            m_bPressedIn = in;
            InvalidateButton(m_nPressed);
        }
        return;
    }
    if (hit != m_nHot) {
        InvalidateButton(m_nHot);
        m_nHot = hit;
        InvalidateButton(m_nHot);
    }
    if (hit != m_nTipButton) {
        // Once a tip shows, the next button's follows quickly.
        bool showing = m_hTip && ::IsWindowVisible(m_hTip);
        // Comes before m_nTipButton is set, because HideTip puts that to -1. For the same reason
        // `showing` is read first.
        HideTip();
        m_nTipButton = hit;
        if (hit >= 0)
            ::SetTimer(m_hWnd, tipShowTimer, showing ? 100 : 500, nullptr);
    }
}

void CToolBar::ButtonDown(POINT point)
{
    HideTip();
    int hit = HitTest(point);
    if (hit < 0 || (m_pButtons[hit].nStyle & TBBS_DISABLED))
        return;
    m_nPressed = hit;
    m_bPressedIn = true;
    ::SetCapture(m_hWnd);
    InvalidateButton(hit);
}

// A release over the pressed button is a click: the owner gets its command.
void CToolBar::ButtonUp(POINT point)
{
    if (m_nPressed < 0)
        return;
    const int index = m_nPressed;
    // Worked out before EndPress, which forgets the press. Dragging off the button and letting go
    // there is how the user takes a click back.
    const bool click = HitTest(point) == index && !(m_pButtons[index].nStyle & TBBS_DISABLED);
    EndPress();
    if (!click)
        return;
    Button& b = m_pButtons[index];
    if (b.nStyle & TBBS_CHECKBOX) {
        // A check box button flips at once; its command's update handler can set it otherwise at
        // the next idle time.
        b.nStyle ^= TBBS_CHECKED;
        InvalidateButton(index);
    }
    // The command may replace the button set: nothing of it is used after.
    ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(b.nID, BN_CLICKED), (LPARAM)m_hWnd);
}

void CToolBar::EndPress()
{
    int index = m_nPressed;
    // The state is cleared before the capture goes, since ReleaseCapture sends WM_CAPTURECHANGED
    // straight back into WindowProc. That handler then finds no press and doesn't end it again.
    m_nPressed = -1;
    m_bPressedIn = false;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    InvalidateButton(index);
}

// The tip's text is what the owner answers for the button's command.
void CToolBar::TipTimer()
{
    ::KillTimer(m_hWnd, tipShowTimer);
    POINT screen;
    ::GetCursorPos(&screen);
    POINT at = screen;
    ::ScreenToClient(m_hWnd, &at);
    const int index = m_nTipButton;
    // Half a second may have passed, so everything is checked again: the mouse is still on that
    // button, none is held, and no other window covers the spot.
    if (index < 0 || HitTest(at) != index || m_nPressed >= 0 || ::WindowFromPoint(screen) != m_hWnd)
        return;
    // Starts out all zero, so an owner that doesn't answer leaves both lpszText and szText empty
    // and no tip is shown.
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = m_hTip;
    info.hdr.idFrom = m_pButtons[index].nID;
    info.hdr.code = TTN_GETDISPINFOA;
    HWND owner = ::GetParent(m_hWnd);
    ::SendMessageA(owner, WM_NOTIFY, (WPARAM)m_pButtons[index].nID, (LPARAM)&info);
    // The owner may answer in three ways: a string resource ID in lpszText with its module in
    // hinst, a pointer to a text, or characters put into szText. All are copied here, cut to the
    // buffer.
    char text[sizeof info.szText + 1] = "";
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA) {
        if (IS_INTRESOURCE(info.lpszText))
            ::LoadStringA(info.hinst, (UINT)(UINT_PTR)info.lpszText, text, sizeof text);
        else
            lstrcpynA(text, info.lpszText, sizeof text);
    } else {
        lstrcpynA(text, info.szText, sizeof text);
    }
    // The owner's handler can change the bar while it answers. If that hid the tip or replaced the
    // buttons, m_nTipButton is -1 by now and the text is dropped.
    if (!text[0] || m_nTipButton != index)
        return;
    showTip(m_hTip, text);
    ::SetTimer(m_hWnd, tipHideTimer, 5000, nullptr);
}

void CToolBar::HideTip()
{
    if (m_hWnd) {
        ::KillTimer(m_hWnd, tipShowTimer);
        ::KillTimer(m_hWnd, tipHideTimer);
    }
    if (m_hTip && ::IsWindowVisible(m_hTip))
        ::ShowWindow(m_hTip, SW_HIDE);
    // Forgetting the button lets the next mouse move over it start the delay anew.
    m_nTipButton = -1;
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT painted;
    // Painting comes first, so the class brush and the default painting never get to work on the
    // bar.
    if (PaintMessage(message, wParam, painted))
        return painted;
    // The halves are signed: with the capture held the mouse can be left of or above the bar, and
    // 0xFFFB has to read as -5. For messages without a position the value is not used.
    POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        MouseMove(point);
        return 0;
    case WM_MOUSELEAVE:
        m_bTrackingLeave = false;
        HideTip();
        InvalidateButton(m_nHot);
        m_nHot = -1;
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click comes as its own message and is treated as a plain press,
    // so quick clicking gives a command for each click.
    case WM_LBUTTONDBLCLK:
        ButtonDown(point);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(point);
        return 0;
    case WM_CANCELMODE:
        EndPress();
        HideTip();
        break;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the release will not come here and the press ends
        // without a command.
        if (m_nPressed >= 0 && (HWND)lParam != m_hWnd)
            EndPress();
        return 0;
    case WM_TIMER:
        if (wParam == tipShowTimer)
            TipTimer();
        else if (wParam == tipHideTimer) {
            // Gone for good on this button: it is not shown again until the
            // mouse comes to another one.
            ::KillTimer(m_hWnd, tipHideTimer);
            ::ShowWindow(m_hTip, SW_HIDE);
        }
        return 0;
    case WM_SYSCOLORCHANGE:
        FreePictures();
        Invalidate();
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam)
            HideTip();
        break;
    case WM_DESTROY:
        HideTip();
        // The tip has no owner window that would take it along, so it ends with the bar.
        if (m_hTip)
            ::DestroyWindow(m_hTip);
        m_hTip = nullptr;
        break;
    // The bar answers these tool bar control messages from its own array, so code that only has
    // the window handle can query it.
    case TB_BUTTONCOUNT:
        return m_nCount;
    case TB_COMMANDTOINDEX:
        return CommandToIndex((UINT)wParam);
    case TB_GETITEMRECT:
        if ((int)wParam < 0 || (int)wParam >= m_nCount || !lParam)
            return FALSE;
        GetItemRect((int)wParam, (LPRECT)lParam);
        return TRUE;
    case TB_ISBUTTONENABLED: {
        int i = CommandToIndex((UINT)wParam);
        // An unknown command counts as not enabled, and below as not checked.
        return i >= 0 && !(m_pButtons[i].nStyle & TBBS_DISABLED);
    }
    case TB_ISBUTTONCHECKED: {
        int i = CommandToIndex((UINT)wParam);
        return i >= 0 && (m_pButtons[i].nStyle & TBBS_CHECKED) != 0;
    }
    default:
        break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

// CStatusBar

namespace {
// Does for one pane what ToolCmdUI does for a button. Disabling blanks the pane's text and
// checking makes the pane pop out.
class StatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle(m_nIndex);
        UINT wanted = bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        // An unchanged style is not set again, so repeated idle updates cause no repaint.
        if (wanted != style)
            bar->SetPaneStyle(m_nIndex, wanted);
    }
    void SetCheck(int nCheck) override
    {
        CStatusBar* bar = (CStatusBar*)m_pOther;
        UINT style = bar->GetPaneStyle(m_nIndex);
        UINT wanted = nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        if (wanted != style)
            bar->SetPaneStyle(m_nIndex, wanted);
    }
    void SetText(LPCSTR lpszText) override { ((CStatusBar*)m_pOther)->SetPaneText(m_nIndex, lpszText); }
};

enum { paneGap = 2, paneTop = 2, panePadding = 10, textIndent = 3 };
}

CStatusBar::~CStatusBar()
{
    if (m_hWnd)
        DestroyWindow();
    delete[] m_pPanes;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The panes depend on the client width, so a resize has to repaint the whole bar, not just the
    // strip that was uncovered.
    LPCSTR cls = barClass(AFX_STATUSBAR_CLASS, CS_HREDRAW | CS_VREDRAW, ::DefWindowProcA, (HBRUSH)(COLOR_BTNFACE + 1));
    DWORD style = (dwStyle & WS_VISIBLE) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!cls || !CWnd::CreateEx(0, cls, nullptr, style, 0, 0, 0, 0, SafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID))
        return FALSE;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, barFont());
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // The bar's height follows its font: a text height of 15 without leading gives 23, and one of
    // 11 gives 19, which is raised to 20.
    m_nHeight = tm.tmHeight + tm.tmExternalLeading + 8;
    if (m_nHeight < 20)
        m_nHeight = 20;
    m_sizeDefault = CSize(0, m_nHeight);
    // JoinFrame would put a bar without alignment at the top, so the bottom is chosen here.
    JoinFrame(pParentWnd, (dwStyle & CBRS_ALIGN_ANY) ? dwStyle : CBRS_BOTTOM);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    delete[] m_pPanes;
    m_pPanes = nullptr;
    m_nCount = 0;
    if (nIDCount <= 0 || !lpIDArray) {
        if (m_hWnd)
            Invalidate();
        return TRUE;
    }
    m_pPanes = new Pane[nIDCount];
    m_nCount = nIDCount;
    BOOL ok = TRUE;
    // Without a window this is the screen's DC, so the indicators can be measured before Create.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, barFont());
    for (int i = 0; i < nIDCount; ++i) {
        Pane& p = m_pPanes[i];
        p.nID = lpIDArray[i];
        p.nStyle = SBPS_NORMAL;
        p.cxWidth = 0;
        if (p.nID == ID_SEPARATOR) {
            // A separator entry becomes the borderless pane that takes the free width, usually the
            // one for messages.
            p.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
        } else {
            // A missing string makes the result FALSE, but the other panes are still set up.
            if (!p.text.LoadString(p.nID))
                ok = FALSE;
            SIZE sz = {0, 0};
            ::GetTextExtentPoint32A(dc, p.text, p.text.GetLength(), &sz);
            // The width is fixed by the text loaded here; a longer text set later doesn't widen
            // the pane.
            p.cxWidth = sz.cx;
        }
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    if (m_hWnd)
        Invalidate();
    return ok;
}

// Fixed panes take their width and some room, the stretching ones share
// what is left, and the last reaches the right end.
void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    ::SetRectEmpty(lpRect);
    if (!m_hWnd || nIndex < 0 || nIndex >= m_nCount)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int fixed = 0;
    for (int i = 0; i < m_nCount; ++i)
        if (!(m_pPanes[i].nStyle & SBPS_STRETCH))
            fixed += m_pPanes[i].cxWidth + panePadding;
    // With a client width of 400, one stretching pane and texts of 30 and 40, the fixed part is 40
    // + 50 = 90 and the stretch 400 - 90 - 16 = 294. The panes run from 0 to 294, 296 to 334 and
    // 336 to 400, the last being drawn out to the right end.
    int stretch = client.right - fixed - 16;
    if (stretch < 0)
        stretch = 0;
    int left = 0, right = 0;
    for (int i = 0; i <= nIndex; ++i) {
        left = i ? right + paneGap : 0;
        right += (m_pPanes[i].nStyle & SBPS_STRETCH) ? stretch : m_pPanes[i].cxWidth + panePadding;
    }
    if (nIndex == m_nCount - 1 || right > client.right)
        right = client.right;
    // In a narrow window the panes that no longer fit come out with no width instead of a negative
    // one.
    if (left > right)
        left = right;
    ::SetRect(lpRect, left, paneTop, right, client.bottom);
}

void CStatusBar::InvalidatePane(int nIndex)
{
    RECT r;
    GetItemRect(nIndex, &r);
    // The rectangle is also empty when there is no window. The test matters then, because
    // InvalidateRect with a null handle repaints every window on the desktop.
    if (!::IsRectEmpty(&r))
        ::InvalidateRect(m_hWnd, &r, TRUE);
}

// Each pane inset (or raised when it pops out) with its text; a disabled
// pane shows no text.
void CStatusBar::Paint(HDC dc, const RECT& area)
{
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = ::SelectObject(dc, barFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < m_nCount; ++i) {
        RECT r, common;
        GetItemRect(i, &r);
        if (!::IntersectRect(&common, &r, &area))
            continue;
        const Pane& p = m_pPanes[i];
        // BF_ADJUST shrinks the rectangle to the inside of the edge, so the text is placed within
        // it.
        if (!(p.nStyle & SBPS_NOBORDERS))
            ::DrawEdge(dc, &r, (p.nStyle & SBPS_POPOUT) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (p.nStyle & SBPS_DISABLED)
            continue;
        r.left += textIndent;
        ::DrawTextA(dc, p.text, p.text.GetLength(), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, old);
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT painted;
    if (PaintMessage(message, wParam, painted))
        return painted;
    switch (message) {
    case WM_GETFONT:
        return (LRESULT)barFont();
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        int i = (int)wParam;
        if (i < 0 || i >= m_nCount)
            return 0;
        const Pane& p = m_pPanes[i];
        // Reports what is on the screen: a disabled pane paints no text, so it answers with an
        // empty one although the text is kept.
        LPCSTR text = (p.nStyle & SBPS_DISABLED) ? "" : (LPCSTR)p.text;
        WORD type = (p.nStyle & SBPS_NOBORDERS) ? SBT_NOBORDERS : (p.nStyle & SBPS_POPOUT) ? SBT_POPOUT : 0;
        int n = lstrlenA(text);
        if (message == SB_GETTEXTA && lParam)
            memcpy((char*)lParam, text, (size_t)n + 1);   // the caller's buffer holds the text, as for the system's bar
        // As the system's status bar does, the length goes in the low word and the drawing type in
        // the high word.
        return MAKELONG(n, type);
    }
    case SB_GETRECT:
        if ((int)wParam < 0 || (int)wParam >= m_nCount || !lParam)
            return FALSE;
        GetItemRect((int)wParam, (LPRECT)lParam);
        return TRUE;
    default:
        break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_pPanes[i].nID == nIDFind)
            return i;
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nID : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return FALSE;
    Pane& p = m_pPanes[nIndex];
    // Null compares as an empty text. Setting the same text again repaints nothing, which keeps
    // idle updates from flickering.
    if (lstrcmpA(p.text, lpszNewText ? lpszNewText : "") != 0) {
        p.text = lpszNewText;
        if (m_hWnd)
            InvalidatePane(nIndex);
    }
    // Paints at once instead of waiting for the message loop, for a text that should show while a
    // long task runs.
    if (bUpdate && m_hWnd)
        UpdateWindow();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return CString();
    return m_pPanes[nIndex].text;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = GetItemID(nIndex);
    nStyle = GetPaneStyle(nIndex);
    cxWidth = nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].cxWidth : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return;
    m_pPanes[nIndex].nID = nID;
    m_pPanes[nIndex].nStyle = nStyle;
    m_pPanes[nIndex].cxWidth = cxWidth;
    // A new width or stretch style may move the neighbouring panes, so all of them are repainted.
    if (m_hWnd)
        Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_nCount ? m_pPanes[nIndex].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= m_nCount || m_pPanes[nIndex].nStyle == nStyle)
        return;
    // A change of stretching moves the other panes.
    bool moves = ((m_pPanes[nIndex].nStyle ^ nStyle) & SBPS_STRETCH) != 0;
    m_pPanes[nIndex].nStyle = nStyle;
    if (!m_hWnd)
        return;
    if (moves)
        Invalidate();
    else
        InvalidatePane(nIndex);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(0, m_nHeight);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    StatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = m_nCount;
    for (int i = 0; i < m_nCount; ++i) {
        // Separator panes are told by their ID, not their style, and are never asked about; their
        // text comes through SetPaneText.
        if (m_pPanes[i].nID == ID_SEPARATOR)
            continue;
        state.m_nIndex = i;
        state.m_nID = m_pPanes[i].nID;
        // Passes FALSE whatever the caller wanted, so a pane whose command has no handler keeps
        // its text instead of being blanked.
        state.DoUpdate(pTarget, FALSE);
    }
}

// CDialogBar

CDialogBar::~CDialogBar()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    // The hook ties the window to this object while it is being created, so it must be set right
    // before the call and taken off right after, even when creation fails.
    AfxHookWindowCreate(this);
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, SafeHwnd(pParentWnd), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!h)
        return FALSE;
    ::SetWindowLongPtrA(h, GWLP_ID, nID);
    // The dialog template decides the window's style, so the clipping the other bars ask for in
    // Create is added afterwards.
    ModifyStyle(0, WS_CLIPSIBLINGS);
    CRect r;
    GetWindowRect(&r);
    // The size from the template becomes the bar's fixed size, which CControlBar::CalcFixedLayout
    // returns to the frame.
    m_sizeDefault = CSize(r.Width(), r.Height());
    if (nStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNOACTIVATE);
    JoinFrame(pParentWnd, nStyle);
    // Comes after JoinFrame, since the frame can only make room for a bar it already knows.
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    return TRUE;
}

BOOL CDialogBar::PreTranslateMessage(MSG* pMsg)
{
    // Only messages for the bar or its controls get dialog keyboard handling such as Tab; taking
    // others would steal keys from the rest of the frame.
    if (!m_hWnd || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)))
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    // The controls are the commands here, so the update goes over the child windows and not over
    // an array of the bar's own.
    UpdateDialogControls(pTarget, bDisableIfNoHandler);
}
