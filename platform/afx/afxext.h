// Control bars: the tool bar, the status bar and dialog bars, laid out by
// their frame (CFrameWnd::RecalcLayout).
#pragma once
#include "afxwin.h"

// Bar styles
#define CBRS_ALIGN_LEFT   0x1000L
#define CBRS_ALIGN_TOP    0x2000L
#define CBRS_ALIGN_RIGHT  0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY    0xF000L
#define CBRS_BORDER_LEFT   0x0100L
#define CBRS_BORDER_TOP    0x0200L
#define CBRS_BORDER_RIGHT  0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOOLTIPS     0x0010L
#define CBRS_FLYBY        0x0020L
#define CBRS_NOALIGN      0x00000000L
#define CBRS_LEFT   (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP    (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT  (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Status pane styles
#define SBPS_NORMAL     0x0000
#define SBPS_NOBORDERS  0x0100
#define SBPS_POPOUT     0x0200
#define SBPS_DISABLED   0x0400
#define SBPS_STRETCH    0x0800

// Tool button styles
#define TBBS_BUTTON     0x0000
#define TBBS_SEPARATOR  0x0001
#define TBBS_CHECKBOX   0x0002
#define TBBS_CHECKED    0x0100
#define TBBS_DISABLED   0x0400

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    // The room the bar wants: its height for top and bottom bars.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) = 0;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    int GetCount() const { return m_nCount; }
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }
    BOOL IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    CSize m_sizeDefault;
    int m_nCount = 0;

protected:
    CControlBar() = default;
    // Ties the new bar to its frame (creation order = layout order).
    void JoinFrame(CWnd* pParentWnd, DWORD dwStyle);
    // For bars that draw themselves: WM_PAINT, WM_PRINTCLIENT and
    // WM_ERASEBKGND go to Paint.
    virtual void Paint(HDC dc, const RECT& area);
    bool PaintMessage(UINT message, WPARAM wParam, LRESULT& result);
};

// The library draws its bars itself, on window classes of its own, so that a
// program needs no common controls. For testing tools the bars answer a few
// tool-bar and status-bar messages of the same numbers: TB_BUTTONCOUNT,
// TB_COMMANDTOINDEX, TB_GETITEMRECT, TB_ISBUTTONENABLED, TB_ISBUTTONCHECKED,
// SB_GETTEXTA, SB_GETTEXTLENGTHA and SB_GETRECT.
#define AFX_TOOLBAR_CLASS   "QorToolBar"
#define AFX_STATUSBAR_CLASS "QorStatusBar"
#define AFX_TOOLTIP_CLASS   "QorToolTip"

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // Sizes of a button and of its picture (button at least picture + 7, 6).
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight) { m_nHeight = cyHeight; }
    // The pictures of the buttons, left to right in one bitmap; its light
    // grey (192, 192, 192) shows as the button face.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    // Replaces the whole button set; ID_SEPARATOR makes a gap.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CSize m_sizeButton = CSize(24, 22);
    CSize m_sizeImage = CSize(16, 15);
    enum { separatorWidth = 6 };

protected:
    struct Button {
        UINT nID;
        UINT nStyle;   // TBBS_*
        int iImage;
    };
    void Rebuild();
    int HitTest(POINT point) const;
    void InvalidateButton(int nIndex);
    void MakePictures();
    void FreePictures();
    bool SameColours() const;
    void Paint(HDC dc, const RECT& area) override;
    void DrawButton(HDC dc, int nIndex, const RECT& r);
    void MouseMove(POINT point);
    void ButtonDown(POINT point);
    void ButtonUp(POINT point);
    void EndPress();
    void TipTimer();
    void HideTip();

    Button* m_pButtons = nullptr;
    HBITMAP m_hBitmap = nullptr;
    int m_nHeight = 0;
    // The pictures on the face colour, the normal row above the embossed
    // (disabled) one, selected into their own memory DC.
    HBITMAP m_hPictures = nullptr;
    HDC m_hPictureDC = nullptr;
    HGDIOBJ m_hPictureOld = nullptr;
    int m_nPictures = 0;
    COLORREF m_colours[3] = {};   // face, shadow and highlight they were made in
    int m_nHot = -1;          // the button under the mouse
    int m_nPressed = -1;      // the button the mouse went down on
    bool m_bPressedIn = false;
    bool m_bTrackingLeave = false;
    HWND m_hTip = nullptr;    // made when first needed
    int m_nTipButton = -1;    // the button whose tip waits or shows
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;
    ~CStatusBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Panes: ID_SEPARATOR the stretching message pane, any other id an
    // indicator whose text is the string of that id.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // Shown at once when bUpdate.
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& s) const { s = GetPaneText(nIndex); }
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Pane {
        UINT nID;
        UINT nStyle;
        int cxWidth;
        CString text;
    };

protected:
    void InvalidatePane(int nIndex);
    void Paint(HDC dc, const RECT& area) override;
    Pane* m_pPanes = nullptr;
    int m_nHeight = 0;
};

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar() = default;
    ~CDialogBar() override;
    // A child dialog from the template (style WS_CHILD) along one side.
    BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
    {
        return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
};

// A static splitter: a fixed grid of panes (views) with bars the user drags.
class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    // Panes get the ids AFX_IDW_PANE_FIRST + 16 * row + column.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual void RecalcLayout();

    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

    enum { maxPanes = 16, barSize = 4 };

protected:
    int HitBar(CPoint point, bool& vertical) const;
    int m_nRows = 0;
    int m_nCols = 0;
    int m_cx[maxPanes] = {};   // ideal column widths (the last column takes the rest)
    int m_cy[maxPanes] = {};
    int m_cxMin[maxPanes] = {};
    int m_cyMin[maxPanes] = {};
    int m_nTracking = -1;      // the bar being dragged
    bool m_bTrackVertical = false;
    DECLARE_MESSAGE_MAP()
};
