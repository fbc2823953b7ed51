// Frames, documents, views and document templates (part of afxwin.h).
#pragma once
#include "afxwin.h"

// What a frame needs to make its view and tie it to a document.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// Frame styles
#define FWS_ADDTOTITLE  0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS  0x00002000L

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    // Title (string up to '\n'), menu, accelerators and icon all come from
    // nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    BOOL LoadAccelTable(LPCSTR lpszResourceName);

    // Top bars in creation order from the top, bottom bars from the bottom,
    // the view in what is left; hidden bars take no room.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void ActivateFrame(int nCmdShow = -1);
    // Print preview on and off: the menu, the accelerators and the standard
    // bars but the status bar are kept aside meanwhile, and the close check
    // becomes the preview's (closing ends the preview).
    virtual void OnSetPreviewMode(BOOL bPreview, struct CPrintPreviewState* pState);
    BOOL InPrintPreview() const { return m_pPreviewState != nullptr; }
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // Idle update of the frame's bars.
    void OnIdleUpdateCmdUI();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Tool tips: the text after '\n' in the command's string.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnActivateApp(BOOL bActive, DWORD dwThreadID) { Default(); }
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();
    void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    void OnHelp();

    // The close check: a frame asks it before closing; null lets it close.
    BOOL (CALLBACK* m_lpfnCloseProc)(CFrameWnd* pFrameWnd) = nullptr;
    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    struct CPrintPreviewState* m_pPreviewState = nullptr;   // set while a preview shows
    UINT m_nIDHelp = 0;
    BOOL m_bAutoMenuEnable = TRUE;
    CString m_strTitle;
    CPtrList m_listControlBars;   // in creation order

protected:
    CView* m_pViewActive = nullptr;
    UINT m_nIDTracking = 0;
    DWORD m_nAddTitle = 0;   // FWS_ADDTOTITLE and FWS_PREFIXTITLE as created
    BOOL m_bInRecalcLayout = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views join and leave; a document never deletes itself when its last
    // view leaves: whoever made it owns it.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    CView* GetNextView(POSITION& rPosition) const { return (CView*)m_viewList.GetNext(rPosition); }
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    virtual void DeleteContents() {}
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCSTR lpszPathName) { return TRUE; }
    virtual void OnCloseDocument();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame) { return SaveModified(); }
    virtual BOOL SaveModified() { return TRUE; }
    virtual void OnChangedViewList() {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    CPtrList m_viewList;
    DECLARE_MESSAGE_MAP()
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return CWnd::GetParentFrame(); }

    virtual void OnDraw(CDC* pDC) = 0;
    // Readies a DC for OnDraw: paints and prints call it first. For a page
    // past the job's last it ends the job (m_bContinuePrinting).
    virtual void OnPrepareDC(CDC* pDC, struct CPrintInfo* pInfo = nullptr);
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) { Invalidate(TRUE); }
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Printing (afxprint.h). A job: OnPreparePrinting (which calls
    // DoPreparePrinting), OnBeginPrinting, then per page OnPrepareDC and
    // OnPrint, and OnEndPrinting. OnBeginPrinting or OnPrepareDC may end it
    // by clearing m_bContinuePrinting.
    virtual BOOL OnPreparePrinting(struct CPrintInfo* pInfo) { return FALSE; }
    virtual void OnBeginPrinting(CDC* pDC, struct CPrintInfo* pInfo) {}
    virtual void OnPrint(CDC* pDC, struct CPrintInfo* pInfo) { OnDraw(pDC); }
    virtual void OnEndPrinting(CDC* pDC, struct CPrintInfo* pInfo) {}
    // Ends a preview: OnEndPrinting, and the frame back as it was.
    virtual void OnEndPrintPreview(CDC* pDC, struct CPrintInfo* pInfo, POINT point, class CPreviewView* pView);
    // The print dialog (or, for a preview or a direct job, the default
    // printer) and the printer's device context; FALSE when cancelled or
    // there is no printer.
    BOOL DoPreparePrinting(struct CPrintInfo* pInfo);
    // The commands: the whole job, and the preview in the frame.
    void OnFilePrint();
    void OnFilePrintPreview();

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnPaint();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

    CDocument* m_pDocument = nullptr;
    DECLARE_MESSAGE_MAP()
};

// A view larger than its window: scroll bars over 32-bit ranges, and the
// DC's origin moved by the scroll position. Sizes are device pixels
// (MM_TEXT, the only mapping the suite uses).
class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    // Page: a tenth of the total; line: a tenth of the page.
    static const SIZE sizeDefault;

    CScrollView() = default;
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    CPoint GetScrollPosition() const { return GetDeviceScrollPosition(); }
    CPoint GetDeviceScrollPosition() const;
    // Clamped to the total size less the window's.
    void ScrollToPosition(POINT pt);
    // The arrows of the view's own bars; they stay as set when the bars are
    // sized anew.
    BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);

    void OnPrepareDC(CDC* pDC, struct CPrintInfo* pInfo = nullptr) override;
    // One scroll step of a bar (SB_HORZ or SB_VERT) by a scroll code; the
    // thumb's place is read from the bar itself, in 32 bits.
    virtual BOOL OnScroll(int nBar, UINT nScrollCode);

    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

protected:
    // Bars shown only when the page does not fit, ranges and pages set, the
    // position kept inside the new range.
    void UpdateBars();
    void SetBarIfChanged(int nBar, const SCROLLINFO& wanted);
    void ScrollToDevicePosition(int x, int y);
    CSize ClientSize() const;

    int m_nMapMode = 0;   // 0 until SetScrollSizes
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bInsideUpdate = FALSE;
    UINT m_arrows[2] = {ESB_ENABLE_BOTH, ESB_ENABLE_BOTH};   // SB_HORZ, SB_VERT
    DECLARE_MESSAGE_MAP()
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    ~CDocTemplate() override;
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void CloseAllDocuments(BOOL bEndSession);
    CDocument* CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    BOOL GetDocString(CString& rString, int index) const;   // the pieces of the title string

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    CDocTemplate* m_pNextTemplate = nullptr;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
};

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override { return m_pOnlyDoc ? (POSITION)1 : nullptr; }
    CDocument* GetNextDoc(POSITION& rPos) const override;

protected:
    CDocument* m_pOnlyDoc = nullptr;
};
