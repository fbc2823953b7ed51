// CSplitterWnd: a static grid of views laid out by ideal sizes, the last
// row and column taking what is left; dragging a bar moves it.
#include "afximpl.h"
#include "afxext.h"

// Divides a child window into a grid of panes with draggable bars in the gaps between them.
// CreateStatic fixes the grid and must come first, because CreateView refuses cells outside it. No
// table of panes is kept: GetPane finds each by a child window ID computed from its row and
// column. RecalcLayout turns ideal and minimum sizes into pane rectangles through share. A drag
// runs from OnLButtonDown, which finds the bar with HitBar, through OnMouseMove, which stores a
// new ideal size and lays out again, to OnLButtonUp; m_nTracking holds the bar meanwhile and is
// negative otherwise.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The size arrays, including those on the stack in RecalcLayout, have maxPanes entries.
    if (nRows < 1 || nCols < 1 || nRows > maxPanes || nCols > maxPanes)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    // The button-face background shows through the gaps as the bars; WS_CLIPCHILDREN keeps it from
    // being painted over the panes.
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    return CWnd::Create(cls, nullptr, dwStyle | WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || GetPane(row, col))
        return FALSE;
    // The size counts for the whole column and the whole row, so the view created last in a column
    // decides its ideal width.
    m_cx[col] = sizeInit.cx;
    m_cy[row] = sizeInit.cy;
    CObject* object = pViewClass ? pViewClass->CreateObject() : nullptr;
    // The cast below needs a CWnd; an object of another class is deleted and the cell stays empty.
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return FALSE;
    }
    CWnd* view = (CWnd*)object;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                      IdFromRowCol(row, col), pContext))
        return FALSE;   // a view deletes itself when its window goes
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    // Only a window with a lasting C++ object is returned; an empty cell gives null, which
    // CreateView uses to see whether the cell is free.
    return FromHandlePermanent(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    // Only stores the values; the panes move at the next RecalcLayout. A column outside the grid
    // is ignored.
    if (col >= 0 && col < m_nCols) {
        m_cx[col] = cxIdeal;
        m_cxMin[col] = cxMin;
    }
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row >= 0 && row < m_nRows) {
        m_cy[row] = cyIdeal;
        m_cyMin[row] = cyMin;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = cxMin = 0;
    // The width is measured from the pane in row 0, so it is what the layout really gave, not the
    // ideal; without that pane it stays 0.
    if (CWnd* pane = GetPane(0, col)) {
        CRect r;
        pane->GetWindowRect(&r);
        cxCur = r.Width();
    }
    if (col >= 0 && col < m_nCols)
        cxMin = m_cxMin[col];
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    // A window passed in takes precedence over row and column. Only a CView becomes the frame's
    // active view; another kind of pane just gets the focus.
    CWnd* pane = pWnd ? pWnd : GetPane(row, col);
    CFrameWnd* frame = GetParentFrame();
    if (pane && frame && pane->IsKindOf(RUNTIME_CLASS(CView)))
        frame->SetActiveView((CView*)pane);
    if (pane)
        pane->SetFocus();
}

// Sizes along one side: ideal sizes, the last taking the rest, none
// below its minimum or below 0.
static void share(int total, int n, const int* ideal, const int* minimum, int* out)
{
    // Between n panes lie n - 1 bars, whose width is taken off first.
    int left = total - (n - 1) * CSplitterWnd::barSize;
    for (int i = 0; i < n; ++i) {
        // With 300 left after the bars and ideals of 100 and 50, the panes get 100 and 200: the
        // last ideal is not used.
        int size = i == n - 1 ? left : ideal[i];
        if (size < minimum[i])
            size = minimum[i];
        // Checked after the minimum, so a minimum gives way when room runs out: with 40 left and a
        // minimum of 60 the pane gets 40 and the next ones 0.
        if (size > left)
            size = left;
        // The room left is negative when the window is narrower than its bars.
        if (size < 0)
            size = 0;
        out[i] = size;
        left -= size;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int widths[maxPanes], heights[maxPanes];
    share(client.Width(), m_nCols, m_cx, m_cxMin, widths);
    share(client.Height(), m_nRows, m_cy, m_cyMin, heights);
    int y = 0;
    for (int row = 0; row < m_nRows; ++row) {
        int x = 0;
        for (int col = 0; col < m_nCols; ++col) {
            // An empty cell is skipped but still keeps its place, so the other panes do not shift.
            if (CWnd* pane = GetPane(row, col))
                pane->MoveWindow(x, y, widths[col], heights[row]);
            x += widths[col] + barSize;
        }
        y += heights[row] + barSize;
    }
    // The gaps have moved and their background must be painted again.
    Invalidate();
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    Default();
    RecalcLayout();
}

void CSplitterWnd::OnPaint()
{
    // Constructing the paint DC erases the background and validates the window; without it
    // WM_PAINT would keep coming.
    CPaintDC dc(this);   // the visible background is the bars
}

int CSplitterWnd::HitBar(CPoint point, bool& vertical) const
{
    // Bars are located from the real sizes of the panes in row 0 and column 0. Column bars are
    // tested first, so they win where two bars cross. A missing pane there ends the search with
    // -1.
    CRect client;
    GetClientRect(&client);
    int edge = 0;
    for (int col = 0; col + 1 < m_nCols; ++col) {
        CWnd* pane = GetPane(0, col);
        CRect r;
        if (!pane)
            return -1;
        pane->GetWindowRect(&r);
        // Start of the bar after this column. Widths of 100 and 80 put the first bar at 100 and
        // the second at 180 + barSize.
        edge = r.Width() + (col ? edge + barSize : 0);
        if (point.x >= edge && point.x < edge + barSize) {
            vertical = true;
            return col;
        }
    }
    edge = 0;
    for (int row = 0; row + 1 < m_nRows; ++row) {
        CWnd* pane = GetPane(row, 0);
        CRect r;
        if (!pane)
            return -1;
        pane->GetWindowRect(&r);
        edge = r.Height() + (row ? edge + barSize : 0);
        if (point.y >= edge && point.y < edge + barSize) {
            vertical = false;
            return row;
        }
    }
    return -1;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    bool vertical = false;
    int bar = HitBar(point, vertical);
    if (bar < 0)
        return;
    m_nTracking = bar;
    m_bTrackVertical = vertical;
    // Capture keeps the moves and the button release coming here when the mouse leaves the window
    // or passes over a pane.
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_nTracking < 0)
        return;
    // The bar follows the mouse: the pane before it takes the new size.
    int start = 0;
    // Adds up the panes and bars before the pane being resized, to find where that pane starts.
    for (int i = 0; i < m_nTracking; ++i) {
        CWnd* pane = m_bTrackVertical ? GetPane(0, i) : GetPane(i, 0);
        CRect r;
        pane->GetWindowRect(&r);
        start += (m_bTrackVertical ? r.Width() : r.Height()) + barSize;
    }
    // Dragging bar 1 behind a first pane of 100 to x gives x - 100 - barSize. With the mouse
    // captured, the result can be negative.
    int size = (m_bTrackVertical ? point.x : point.y) - start;
    if (size < 0)
        size = 0;
    if (m_bTrackVertical)
        m_cx[m_nTracking] = size;
    else
        m_cy[m_nTracking] = size;
    // The stored size is only a wish; share applies the minimum and the room available.
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_nTracking < 0)
        return;
    // The last position is applied while m_nTracking is still set, since OnMouseMove ignores moves
    // without it.
    OnMouseMove(nFlags, point);
    m_nTracking = -1;
    ::ReleaseCapture();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        POINT p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        bool vertical = false;
        // During a drag the mouse may be off the bar, so the direction being tracked decides the
        // cursor instead of the hit test.
        if (HitBar(p, vertical) >= 0 || m_nTracking >= 0) {
            ::SetCursor(::LoadCursorA(nullptr, (m_nTracking >= 0 ? m_bTrackVertical : vertical) ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return (BOOL)Default();
}
