// The multiple-document frame, its child frames and template (part of
// afxwin.h).
#pragma once
#include "afxwin.h"

// Declares the main frame, the child frame and the template that together give a program several
// documents in one window. The template creates documents and child frames, and the main frame
// finds the active child by asking the client window. Both frame classes replace the default
// window procedure and the command or message translation they inherit, because the system's MDI
// rules require it. A child reaches its main frame through a plain pointer, and its menu through a
// handle that the template must keep alive.
class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd() = default;

    // The client window; WS_HSCROLL and WS_VSCROLL of the frame pass to it.
    virtual BOOL CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    // This and the one-line methods below send straight to the client, so they have an effect only
    // once CreateClient has succeeded.
    void MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
    void MDITile(int nType = MDITILE_HORIZONTAL) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, nType, 0); }
    void MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
    // The zero arguments mean the child after the active one.
    void MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
    void MDIMaximize(CWnd* pWnd) { ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)SafeHwnd(pWnd), 0); }
    // The pop-up of a menu that lists the windows (the one holding a
    // Window command), or null.
    static HMENU FindWindowMenu(HMENU hMenu);

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;

    void OnDestroy();
    BOOL OnMDIWindowCmd(UINT nID);
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    void OnWindowNew();

    // Null until CreateClient succeeds. MDIGetActive, PreTranslateMessage and OnDestroy test it,
    // since messages can arrive before that.
    HWND m_hWndMDIClient = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd() = default;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    // Null until Create has settled on a parent.
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize();
    void MDIRestore();

    // Returns FALSE if there is no window, and otherwise TRUE once the request has been sent.
    BOOL DestroyWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnMDIActivate(WPARAM wParam, LPARAM lParam);

    HMENU m_hMenuShared = nullptr;   // the document type's menu, owned by its template

protected:
    // Not owned. Create sets it before the window exists, so handlers that run during creation can
    // already use it.
    CMDIFrameWnd* m_pMDIFrame = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    // Deletes the documents still listed, then the shared menu. Child frames hold copies of that
    // menu handle and must not use it afterwards.
    ~CMultiDocTemplate() override;
    // Always a new document in a new child frame of the main window.
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    // Moves rPos on to the next entry. Get the next document before removing the current one, as
    // removal frees the list position.
    CDocument* GetNextDoc(POSITION& rPos) const override { return (CDocument*)m_docList.GetNext(rPos); }
    int GetDocCount() const { return m_docList.GetCount(); }

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

protected:
    // Holds untyped pointers, so only CDocument pointers may go in: GetNextDoc and the destructor
    // cast them back unchecked.
    CPtrList m_docList;
    // Counts new documents for their titles. It never goes down, so closing one does not free its
    // number.
    int m_nUntitledCount = 0;
};
