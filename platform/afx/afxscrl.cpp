// The scrolling view: bars sized from the view's total size, positions in
// 32 bits end to end (a page may be far taller than 65 535 pixels).
#include "afximpl.h"

#include <algorithm>

// Shows part of a content area larger than the window. SetScrollSizes stores the total, page and
// line sizes, and UpdateBars combines them with the client size to set the ranges of the bars. The
// object keeps no scroll position of its own: the bars hold it, and GetDeviceScrollPosition reads
// it back for painting, scrolling and resizing. A bar message goes through OnScroll to
// ScrollToDevicePosition, which moves the bar and then shifts the window's pixels by the same
// distance. OnPrepareDC moves the drawing origin to match, so newly exposed parts are drawn in the
// right place.
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    // The total is taken as pixels unchanged; on screen OnPrepareDC selects MM_TEXT, where one
    // unit is one pixel.
    m_totalDev = m_totalLog;
    m_pageDev = sizePage;
    // A page size not given becomes a tenth of the total, and a line size not given a tenth of the
    // page: a total of 2000 gives 200 and 20.
    if (m_pageDev.cx <= 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy <= 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    m_lineDev = sizeLine;
    if (m_lineDev.cx <= 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy <= 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_lineDev.cx <= 0)
        m_lineDev.cx = 1;
    if (m_lineDev.cy <= 0)
        m_lineDev.cy = 1;
    if (m_hWnd)
        UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    // Without a window there are no bars to ask, so the position counts as the origin.
    if (!m_hWnd)
        return CPoint(0, 0);
    SCROLLINFO h = {}, v = {};
    GetScrollInfo(SB_HORZ, &h, SIF_POS);
    GetScrollInfo(SB_VERT, &v, SIF_POS);
    return CPoint(h.nPos, v.nPos);
}

CSize CScrollView::ClientSize() const
{
    CRect client;
    GetClientRect(&client);
    return CSize(client.Width(), client.Height());
}

void CScrollView::ScrollToPosition(POINT pt)
{
    ScrollToDevicePosition(pt.x, pt.y);
}

void CScrollView::ScrollToDevicePosition(int x, int y)
{
    if (!m_hWnd)
        return;
    CSize client = ClientSize();
    // The furthest position puts the end of the content at the edge of the window: total 1000 and
    // client 300 allow 0 to 700. Content smaller than the window allows only 0.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(m_totalDev.cx - client.cx, 0));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(m_totalDev.cy - client.cy, 0));
    CPoint old = GetDeviceScrollPosition();
    // A bar set to what it shows is still repainted: only a change is set.
    SCROLLINFO info = {};
    // Only the position is marked as valid, so range and page set by UpdateBars stay as they are.
    info.fMask = SIF_POS;
    if (x != old.x) {
        info.nPos = x;
        SetScrollInfo(SB_HORZ, &info);
    }
    if (y != old.y) {
        info.nPos = y;
        SetScrollInfo(SB_VERT, &info);
    }
    // The bars keep a position inside their own range.
    CPoint now = GetDeviceScrollPosition();
    // Going from 100 to 140 shifts the pixels by -40, that is, up or left. The distance comes from
    // the position read back, so the picture agrees with the bars.
    if (now != old)
        ScrollWindow(old.x - now.x, old.y - now.y);
}

BOOL CScrollView::EnableScrollBar(int nSBFlags, UINT nArrowFlags)
{
    // The choice is remembered even when there is no window yet; UpdateBars applies it again
    // later.
    if (nSBFlags == SB_HORZ || nSBFlags == SB_BOTH)
        m_arrows[0] = nArrowFlags;
    if (nSBFlags == SB_VERT || nSBFlags == SB_BOTH)
        m_arrows[1] = nArrowFlags;
    return m_hWnd && ::EnableScrollBar(m_hWnd, nSBFlags, nArrowFlags);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    // The scroll position belongs to the screen; a printed page keeps the mapping and origin it
    // already has.
    if (pDC->IsPrinting())
        return;
    pDC->SetMapMode(MM_TEXT);
    CPoint pos = GetDeviceScrollPosition();
    // With the position at 140, content row 140 lands on client row 0.
    pDC->SetViewportOrg(-pos.x, -pos.y);
}

// Setting a bar repaints it even when nothing changed, and each repaint of
// a bar is dozens of round trips to the display under Wine.
void CScrollView::SetBarIfChanged(int nBar, const SCROLLINFO& wanted)
{
    SCROLLINFO now = {};
    now.cbSize = sizeof now;
    now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // If the bar cannot be read, the comparison is skipped and the bar is set.
    if (::GetScrollInfo(m_hWnd, nBar, &now) && now.nMin == wanted.nMin && now.nMax == wanted.nMax &&
        now.nPage == wanted.nPage && now.nPos == wanted.nPos)
        return;
    SCROLLINFO info = wanted;
    SetScrollInfo(nBar, &info);
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client area and brings a WM_SIZE, so OnSize calls this
    // method again while it runs. The flag stops that; any new way out below must clear it too.
    if (m_bInsideUpdate || !m_hWnd || m_nMapMode == 0)
        return;
    m_bInsideUpdate = TRUE;
    int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    // The room without any bar decides which bars are needed.
    CSize full = ClientSize();
    // The client area excludes the bars now shown, so their width and height are added back.
    DWORD style = GetStyle();
    if (style & WS_VSCROLL)
        full.cx += barWidth;
    if (style & WS_HSCROLL)
        full.cy += barHeight;
    bool needV = m_totalDev.cy > full.cy;
    bool needH = m_totalDev.cx > full.cx;
    // One bar takes room from the other direction and may make the second necessary. With bars of
    // 17, room of 400 by 300 and content of 390 by 500, the vertical bar leaves 383 columns, fewer
    // than 390, so the horizontal one is needed too.
    if (needV && !needH && m_totalDev.cx > full.cx - barWidth)
        needH = true;
    if (needH && !needV && m_totalDev.cy > full.cy - barHeight)
        needV = true;
    CSize view(std::max<LONG>(full.cx - (needV ? barWidth : 0), 0), std::max<LONG>(full.cy - (needH ? barHeight : 0), 0));

    CPoint old = GetDeviceScrollPosition();
    // A direction that needs no bar returns to 0; the other is kept within its new limit.
    CPoint pos(needH ? std::clamp<LONG>(old.x, 0, std::max<LONG>(m_totalDev.cx - view.cx, 0)) : 0,
               needV ? std::clamp<LONG>(old.y, 0, std::max<LONG>(m_totalDev.cy - view.cy, 0)) : 0);

    SCROLLINFO info = {};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The maximum is inclusive, and the bar stops at nMax - nPage + 1. Total 1000 and view 300
    // give 999 - 300 + 1 = 700, the same limit as in ScrollToDevicePosition. A range of 0 to 0
    // hides the bar.
    info.nMax = needH ? m_totalDev.cx - 1 : 0;
    info.nPage = needH ? (UINT)view.cx : 0;
    info.nPos = pos.x;
    SetBarIfChanged(SB_HORZ, info);
    info.nMax = needV ? m_totalDev.cy - 1 : 0;
    info.nPage = needV ? (UINT)view.cy : 0;
    info.nPos = pos.y;
    SetBarIfChanged(SB_VERT, info);
    // SB_HORZ is 0 and SB_VERT is 1, so the bar number is also the index into m_arrows.
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar)
        if (m_arrows[bar] != ESB_ENABLE_BOTH)
            ::EnableScrollBar(m_hWnd, bar, m_arrows[bar]);
    // Enlarging the window at the end of the content pulls the position back: total 1000 at 700,
    // view grown from 300 to 400, gives 600, and the pixels move by 100.
    CPoint now = GetDeviceScrollPosition();
    if (now != old)
        ScrollWindow(old.x - now.x, old.y - now.y);
    m_bInsideUpdate = FALSE;
}

BOOL CScrollView::OnScroll(int nBar, UINT nScrollCode)
{
    SCROLLINFO info = {};
    GetScrollInfo(nBar, &info, SIF_ALL);
    LONG total = nBar == SB_VERT ? m_totalDev.cy : m_totalDev.cx;
    LONG client = nBar == SB_VERT ? ClientSize().cy : ClientSize().cx;
    LONG line = nBar == SB_VERT ? m_lineDev.cy : m_lineDev.cx;
    LONG page = nBar == SB_VERT ? m_pageDev.cy : m_pageDev.cx;
    LONG maxPos = std::max<LONG>(total - client, 0);
    LONG pos = info.nPos;
    switch (nScrollCode) {
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = maxPos; break;
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The bar message itself carries only 16 bits of position; nTrackPos has all 32.
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    // Codes that ask for no movement, such as SB_ENDSCROLL, end here.
    default: return FALSE;
    }
    pos = std::clamp<LONG>(pos, 0, maxPos);
    // FALSE tells the caller that nothing moved, for instance a line down when already at the end.
    if (pos == info.nPos)
        return FALSE;
    // The other direction is passed on with its current position, so it stays put.
    CPoint now = GetDeviceScrollPosition();
    if (nBar == SB_VERT)
        ScrollToDevicePosition(now.x, pos);
    else
        ScrollToDevicePosition(pos, now.y);
    return TRUE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    Default();
    UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    // A scroll bar control of the view's own reports to it, not about it.
    if (pScrollBar && pScrollBar->m_hWnd) {
        Default();
        return;
    }
    OnScroll(SB_HORZ, nSBCode);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && pScrollBar->m_hWnd) {
        Default();
        return;
    }
    OnScroll(SB_VERT, nSBCode);
}
