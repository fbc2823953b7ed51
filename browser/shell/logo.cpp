// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "logo.h"
#include "options.h"
#include "loadstate.h"
#include "view.h"

BEGIN_MESSAGE_MAP(CLogoWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

double Shell_milliseconds()
{
    // The counter's frequency is fixed while the system runs, so it is asked for once; 0 means not
    // asked yet. The fallback of 1 avoids a division by zero.
    static LONGLONG frequency;
    if (!frequency) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        frequency = f.QuadPart > 0 ? f.QuadPart : 1;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Converting to double before multiplying keeps a large counter from overflowing 64 bits. The
    // starting point is arbitrary, so only differences between two calls mean anything.
    return (double)now.QuadPart * 1000.0 / (double)frequency;
}

namespace {

// Bytes of the colour table and of the pixels of a packed DIB header.
bool dibSizes(const BITMAPINFOHEADER& h, DWORD* colours, DWORD* pixels)
{
    // The limits also keep the pixel size within 32 bits: 4096 x 4096 at 32 bits is 64 MB.
    if (h.biSize < sizeof h || h.biPlanes != 1 || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biWidth > 4096 || h.biHeight == 0 || h.biHeight > 4096 || h.biHeight < -4096)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8:
        *colours = (h.biClrUsed && h.biClrUsed < (1u << h.biBitCount) ? h.biClrUsed : 1u << h.biBitCount) * 4;
        break;
    case 24: case 32:
        *colours = 0;
        break;
    default:
        return false;
    }
    // A negative height marks a picture stored from the top down. Rows are padded to 4 bytes: 50
    // pixels at 24 bits are 1200 bits, giving 152 bytes.
    LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    *pixels = ((DWORD)h.biWidth * h.biBitCount + 31) / 32 * 4 * (DWORD)rows;
    return true;
}

} // namespace

const BITMAPINFO* Logo_loadPicture(HINSTANCE module, LPCSTR name)
{
    HRSRC found = ::FindResourceA(module, name, (LPCSTR)RT_BITMAP);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    // The result points into the module's resource, so it is not to be freed and lasts as long as
    // the module is loaded.
    const BITMAPINFO* picture = loaded ? (const BITMAPINFO*)::LockResource(loaded) : nullptr;
    DWORD size = found ? ::SizeofResource(module, found) : 0;
    DWORD colours = 0, pixels = 0;
    // The size is tested before the header is read. A missing or unsupported picture gives null,
    // which Logo_drawPicture answers with FALSE.
    if (!picture || size < sizeof(BITMAPINFOHEADER) || !dibSizes(picture->bmiHeader, &colours, &pixels) ||
        picture->bmiHeader.biSize + colours > size || pixels > size - picture->bmiHeader.biSize - colours)
        return nullptr;
    return picture;
}

BOOL Logo_drawPicture(HDC dc, const BITMAPINFO* picture, int x, int y, int w, int h)
{
    DWORD colours = 0, pixels = 0;
    if (!dc || !picture || !dibSizes(picture->bmiHeader, &colours, &pixels))
        return FALSE;
    // In a packed DIB the pixels follow the header and the colour table directly.
    const BYTE* bits = (const BYTE*)picture + picture->bmiHeader.biSize + colours;
    const LONG rows = picture->bmiHeader.biHeight < 0 ? -picture->bmiHeader.biHeight : picture->bmiHeader.biHeight;
    // COLORONCOLOR drops surplus rows and columns when shrinking instead of merging them, which
    // keeps the picture's own colours.
    int old = ::SetStretchBltMode(dc, COLORONCOLOR);
    int drawn = ::StretchDIBits(dc, x, y, w, h, 0, 0, picture->bmiHeader.biWidth, rows, bits, picture,
                                DIB_RGB_COLORS, SRCCOPY);
    ::SetStretchBltMode(dc, old);
    return drawn != 0 && drawn != GDI_ERROR;
}

CLogoWnd::CLogoWnd()
{
    for (int i = 0; i < LOGO_FRAMES; ++i) {
        char name[16];
        // Resource names count from 1, frames from 0. A frame that fails to load stays null and is
        // simply not drawn.
        wsprintfA(name, "ANIM_ICON%d", i + 1);
        m_frames[i] = Logo_loadPicture(AfxGetResourceHandle(), name);
    }
}

CLogoWnd::~CLogoWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CLogoWnd::Create(CWnd* parent, const RECT& rect)
{
    // The class has no background brush, so OnPaint fills the background itself.
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(WS_EX_TOPMOST, cls, "IconWnd", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS, rect.left,
                    rect.top, rect.right - rect.left, rect.bottom - rect.top, SafeHwnd(parent), nullptr);
}

int CLogoWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_current = 0;
    return 0;
}

void CLogoWnd::StartAnimation()
{
    if (!(browserOptions.flags & OPT_LOGO_ANIMATION) || !m_hWnd)
        return;
    m_timerOn = SetTimer(LOGO_TIMER, LOGO_TIMER_MS) != 0;
}

void CLogoWnd::StopAnimation()
{
    // Reset before the repaint below, which draws whatever frame m_current names.
    m_current = 0;
    if (!m_hWnd)
        return;
    if (m_timerOn) {
        KillTimer(LOGO_TIMER);
        m_timerOn = FALSE;
    }
    // A load ends once per picture of a page: a logo that already shows the
    // first picture is left as it is (a repaint is a round trip to the display).
    if (m_shown == 0)
        return;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Counts as a repaint, so NextFrame waits its interval from here.
    m_lastRepaint = Shell_milliseconds();
}

void CLogoWnd::NextFrame()
{
    // Tells OnPaint to leave out background and border, which a frame change does not alter. It
    // works because RDW_UPDATENOW paints before RedrawWindow returns; the flag must be set again
    // afterwards for ordinary paints.
    m_drawFrame = FALSE;
    m_current = (uint16_t)((m_current + 1) % LOGO_FRAMES);
    if ((browserOptions.flags & OPT_LOGO_ANIMATION) && m_hWnd) {
        double now = Shell_milliseconds();
        // Calls that come too soon still advance m_current, so a later repaint may skip frames
        // rather than lag behind.
        if (now - m_lastRepaint >= LOGO_REPAINT_MS) {
            m_lastRepaint = now;
            ++m_repaints;
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    }
    m_drawFrame = TRUE;
}

void CLogoWnd::OnTimer(UINT_PTR nIDEvent)
{
    // Timers with another number are left to the default handling.
    if (nIDEvent != LOGO_TIMER) {
        Default();
        return;
    }
    // The timer's step always shows: it is the animation's own pace.
    m_lastRepaint = -1e9;
    NextFrame();
}

void CLogoWnd::DrawBorder(HDC dc, int side, int lowerWidth)
{
    // White above and to the left, grey below and to the right, make the square look raised. Both
    // pens must be deselected before they are deleted.
    HPEN white = ::CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    HPEN grey = ::CreatePen(PS_SOLID, lowerWidth, RGB(128, 128, 128));
    HGDIOBJ old = ::SelectObject(dc, white);
    ::MoveToEx(dc, 0, 0, nullptr);
    ::LineTo(dc, side, 0);
    ::MoveToEx(dc, 0, 0, nullptr);
    ::LineTo(dc, 0, side);
    ::SelectObject(dc, grey);
    ::MoveToEx(dc, 0, side, nullptr);
    ::LineTo(dc, side, side);
    ::LineTo(dc, side, 0);
    ::SelectObject(dc, old);
    ::DeleteObject(white);
    ::DeleteObject(grey);
}

void CLogoWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    const int a = client.Height();
    if (m_drawFrame) {
        // With a null pen Rectangle stops one pixel short on the right and bottom, hence the + 1
        // in its size.
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(LTGRAY_BRUSH));
        ::Rectangle(dc, 0, 0, client.right + 1, client.bottom + 1);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
    }
    BOOL drawn = FALSE;
    // Inset by 3 pixels on each side to leave room for the border: a height of 40 gives a 34-pixel
    // picture.
    drawn = Logo_drawPicture(dc, m_frames[m_current % LOGO_FRAMES], 3, 3, a - 6, a - 6);
    if (drawn && m_drawFrame)
        DrawBorder(dc, a, 4);
    // Only a paint of the whole window in its usual look counts as showing the frame.
    const BOOL whole = ps.rcPaint.left <= 0 && ps.rcPaint.top <= 0 && ps.rcPaint.right >= client.right &&
                       ps.rcPaint.bottom >= client.bottom;
    // Holds the frame on display, or -1 if that is uncertain. A picture-only paint counts just
    // when m_shown was valid before, since otherwise the border may be missing; StopAnimation
    // relies on this to skip its repaint.
    m_shown = drawn && whole && (m_drawFrame || m_shown >= 0) ? m_current % LOGO_FRAMES : -1;
    ::EndPaint(m_hWnd, &ps);
}

void CLogoWnd::OnLButtonDown(UINT, CPoint)
{
    CRect client;
    GetClientRect(&client);
    const int a = client.Height();
    HDC dc = ::GetDC(m_hWnd);
    HBRUSH grey = ::CreateSolidBrush(RGB(192, 192, 192));
    HGDIOBJ oldBrush = ::SelectObject(dc, grey);
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::Rectangle(dc, 0, 0, a + 1, a + 1);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(grey);
    // The pressed look: the next stop repaints the usual one.
    m_shown = -1;
    // Drawn from the corner at full size, over the border, so the logo looks pushed in.
    Logo_drawPicture(dc, m_frames[m_current % LOGO_FRAMES], 0, 0, a, a);
    ::ReleaseDC(m_hWnd, dc);
    // Between two blocks of a transfer no call blocks, yet the click still
    // means the load: the copy loop ends at its next look at the flag.
    if (ws11_WSAIsBlocking())
        ws11_WSACancelBlockingCall();
    else if (loadBusy)
        cancelRequested = 1;
}

void CLogoWnd::OnLButtonUp(UINT, CPoint)
{
    CRect client;
    GetClientRect(&client);
    HDC dc = ::GetDC(m_hWnd);
    // Puts back only the border, with a thinner grey edge. The enlarged picture stays and m_shown
    // remains -1 until the next paint.
    DrawBorder(dc, client.Height(), 3);
    ::ReleaseDC(m_hWnd, dc);
}
