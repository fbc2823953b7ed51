// GDI and menu wrappers: temporary objects for foreign handles, and the
// device contexts that release themselves.
#include "afximpl.h"

#include <cstring>
#include <unordered_map>
#include <vector>

// Hands out temporary wrappers for bare handles and implements the DC calls too long for the
// header. FromHandle looks in one map per handle kind, so a handle keeps the same wrapper until
// AfxDeleteTempObjects empties the maps; after that the pointers are dead. The selecting calls
// keep the output and attribute DCs in step, and the DCs taken from a window give their handle
// back in their destructors, leaving nothing for ~CDC to delete.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CMenu, CObject)

// A temporary wrapper per handle; the wrapper never frees the handle.
template <class T, class H>
class TempMap {
public:
    T* Get(H h)
    {
        if (!h)
            return nullptr;
        auto it = map_.find(h);
        if (it != map_.end())
            return it->second;
        T* p = new T;
        attach(p, h);
        map_[h] = p;
        return p;
    }
    void Clear()
    {
        for (auto& e : map_) {
            // Without this the wrapper's destructor would free a handle that belongs to something
            // else.
            detach(e.second);
            delete e.second;
        }
        map_.clear();
    }

private:
    static void attach(CGdiObject* p, HGDIOBJ h) { p->m_hObject = h; }
    static void detach(CGdiObject* p) { p->m_hObject = nullptr; }
    static void attach(CDC* p, HDC h) { p->m_hDC = p->m_hAttribDC = h; }
    static void detach(CDC* p) { p->m_hDC = p->m_hAttribDC = nullptr; }
    static void attach(CMenu* p, HMENU h) { p->m_hMenu = h; }
    static void detach(CMenu* p) { p->m_hMenu = nullptr; }
    std::unordered_map<H, T*> map_;
};

// GDI objects of all kinds share this map, so it holds plain CGdiObject wrappers, whatever type
// the caller casts them to. Built on first use, the map does not depend on start-up order.
static TempMap<CGdiObject, HGDIOBJ>& gdiMap()
{
    static TempMap<CGdiObject, HGDIOBJ> map;
    return map;
}
static TempMap<CDC, HDC>& dcMap()
{
    static TempMap<CDC, HDC> map;
    return map;
}
static TempMap<CMenu, HMENU>& menuMap()
{
    static TempMap<CMenu, HMENU> map;
    return map;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    return gdiMap().Get(h);
}

CDC* CDC::FromHandle(HDC h)
{
    return dcMap().Get(h);
}

CMenu* CMenu::FromHandle(HMENU h)
{
    return menuMap().Get(h);
}

void AfxDeleteTempObjects()
{
    CWnd::DeleteTempMap();
    gdiMap().Clear();
    dcMap().Clear();
    menuMap().Clear();
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach clears m_hObject before the call, so the destructor does not try the same handle
    // again, even if this fails.
    return ::DeleteObject(Detach());
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

CDC::~CDC()
{
    // Just the output DC is deleted; an attribute DC set apart stays with its owner.
    if (m_hDC)
        ::DeleteDC(Detach());
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

HGDIOBJ CDC::SelectObject(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    HGDIOBJ old = nullptr;
    if (m_hDC)
        old = ::SelectObject(m_hDC, h);
    if (m_hAttribDC && m_hAttribDC != m_hDC) {
        HGDIOBJ attribOld = ::SelectObject(m_hAttribDC, h);
        // The output DC's former object is the answer; the attribute DC's counts only when there
        // is no output DC.
        if (!m_hDC)
            old = attribOld;
    }
    return old;
}

CPalette* CDC::SelectPalette(CPalette* p, BOOL bForceBackground)
{
    HPALETTE h = p ? (HPALETTE)p->m_hObject : nullptr;
    if (!h)
        return nullptr;
    HPALETTE old = m_hDC ? ::SelectPalette(m_hDC, h, bForceBackground) : nullptr;
    if (m_hAttribDC && m_hAttribDC != m_hDC)
        ::SelectPalette(m_hAttribDC, h, bForceBackground);
    return CPalette::FromHandle(old);
}

CSize CDC::GetTabbedTextExtent(LPCSTR s, int n, int nTabPositions, LPINT lpnTabStopPositions) const
{
    CSize total(0, 0);
    if (!s || n <= 0) {
        SIZE z = {0, 0};
        ::GetTextExtentPoint32A(m_hAttribDC, "", 0, &z);
        total.cy = z.cy;
        return total;
    }
    int defaultTab = 0;
    // A single stop is the spacing of all tabs; without stops it is eight average widths. For
    // average width 7 that is 56.
    if (nTabPositions == 1 && lpnTabStopPositions && lpnTabStopPositions[0] > 0) {
        defaultTab = lpnTabStopPositions[0];
    } else if (std::memchr(s, '\t', n)) {
        TEXTMETRICA tm = {};
        ::GetTextMetricsA(m_hAttribDC, &tm);
        defaultTab = 8 * tm.tmAveCharWidth;
    }
    if (defaultTab <= 0)
        defaultTab = 1;
    long x = 0;
    int start = 0;
    // i runs up to n itself, so the run after the last tab is measured too.
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != '\t')
            continue;
        SIZE z = {0, 0};
        ::GetTextExtentPoint32A(m_hAttribDC, s + start, i - start, &z);
        x += z.cx;
        if (z.cy > total.cy)
            total.cy = z.cy;
        if (i < n) {
            long next = -1;
            // The stops must ascend, as the first one beyond x is taken.
            if (nTabPositions > 1 && lpnTabStopPositions)
                for (int t = 0; t < nTabPositions; ++t)
                    if (lpnTabStopPositions[t] > x) {
                        next = lpnTabStopPositions[t];
                        break;
                    }
            // Past the last stop the even spacing takes over. With spacing 56, text ending at 14
            // moves on to (14 / 56 + 1) * 56 = 56, and text ending exactly at 56 moves to 112.
            if (next < 0)
                next = (x / defaultTab + 1) * defaultTab;
            x = next;
        }
        start = i + 1;
    }
    total.cx = (int)x;
    return total;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd))
{
    // A null window handle makes GetDC return the DC of the whole screen.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

BOOL CMenu::TrackPopupMenu(UINT f, int x, int y, CWnd* pWnd, LPCRECT r)
{
    return ::TrackPopupMenu(m_hMenu, f, x, y, 0, CWnd::SafeHwnd(pWnd), r);
}

// Controls' string helpers

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

void CListBox::GetText(int n, CString& s) const
{
    int len = GetTextLen(n);
    // A negative length reports a bad index; s is then emptied instead of keeping old text.
    if (len < 0) {
        s.Empty();
        return;
    }
    GetText(n, s.GetBuffer(len));
    s.ReleaseBuffer(len);
}

void CComboBox::GetLBText(int n, CString& s) const
{
    int len = GetLBTextLen(n);
    if (len < 0) {
        s.Empty();
        return;
    }
    GetLBText(n, s.GetBuffer(len));
    s.ReleaseBuffer(len);
}
