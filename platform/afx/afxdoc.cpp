// Documents, views and the single-document template.
#include "afximpl.h"
#include "afxmdi.h"

// Ties data objects to the windows that show them and creates both from runtime classes. A
// document keeps a list of its views and each joined view points back, so AddView, RemoveView and
// both destructors must keep the two sides in step. A template makes the document first, then a
// frame whose creation context carries that document to the view, which joins it while its window
// is being created. Loading comes next and the first view update last. Commands reach a view first
// and its document only if the view leaves them unhandled.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

// CDocument

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views may outlive the document, so their back pointers are cleared first; otherwise ~CView
    // would later call RemoveView on a deleted object. OnChangedViewList is not called here.
    while (!m_viewList.IsEmpty())
        ((CView*)m_viewList.RemoveHead())->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL)
{
    m_strPathName = lpszPathName;
    // With no backslash ReverseFind gives -1, so Mid(0) takes the whole name. For "C:\docs\a.txt"
    // slash is 7 and Mid(8) gives the title "a.txt".
    int slash = m_strPathName.ReverseFind('\\');
    SetTitle(m_strPathName.Mid(slash + 1));
}

void CDocument::AddView(CView* pView)
{
    if (pView->m_pDocument == this)
        return;
    // A view belongs to one document at a time, so it leaves the old list before joining the new
    // one.
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    // A view that is not in the list is tolerated, but OnChangedViewList still runs.
    if (POSITION pos = m_viewList.Find(pView))
        m_viewList.RemoveAt(pos);
    if (pView->m_pDocument == this)
        pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION pos = GetFirstViewPosition(); pos;) {
        CView* view = GetNextView(pos);
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    if (m_strTitle.IsEmpty())
        m_strTitle = "Untitled";
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Takes the head afresh on each pass, because destroying one frame can remove several views
    // and would invalidate a saved position.
    while (!m_viewList.IsEmpty()) {
        CView* view = (CView*)m_viewList.GetHead();
        CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
        if (frame)
            frame->DestroyWindow();   // its views leave this document
        // The view may already be deleted here, so its pointer is only compared. If it is still at
        // the head, removing it by hand lets the loop move on; this covers views with no window or
        // frame.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);
    }
    DeleteContents();
    // The document must be on the heap, and callers must not touch it after this call. The
    // destructor also detaches it from its template.
    delete this;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// CView

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (Default() == -1)
        return -1;
    // The creation parameter is read as a CCreateContext, so a view's window must be created with
    // one or with null. Without a document the view simply stays unattached.
    auto* context = (CCreateContext*)lpcs->lpCreateParams;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must not keep a pointer to a view that is about to delete itself in PostNcDestroy.
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    if (bActivate && ::IsWindowVisible(m_hWnd))
        SetFocus();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy()
{
    // Runs once the window is gone, so views with windows must be made with new. ~CView then
    // leaves the document.
    delete this;
}

// Templates

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
    m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* doc = GetNextDoc(pos);
        doc->OnCloseDocument();
        // The closed document is deleted, so the walk restarts from the template. It ends because
        // ~CDocument calls RemoveDocument, which empties the slot.
        pos = GetFirstDocPosition();
    }
}

// Pieces are separated by '\n' and counted from 0. For "Main\nDoc\nType" and index 1, start
// becomes 5 and the result is "Doc". An index past the last piece returns FALSE with rString
// empty.
BOOL CDocTemplate::GetDocString(CString& rString, int index) const
{
    rString.Empty();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        int nl = m_strDocStrings.Mid(start).Find('\n');
        if (nl < 0)
            return FALSE;
        start += nl + 1;
    }
    CString rest = m_strDocStrings.Mid(start);
    int nl = rest.Find('\n');
    rString = nl >= 0 ? rest.Left(nl) : rest;
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CDocument))) {
        delete object;
        return nullptr;
    }
    // Virtual call: a single-document template also records the document as its only one.
    AddDocument((CDocument*)object);
    return (CDocument*)object;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    // The context lives on the stack, so windows may use it only while LoadFrame runs.
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        delete object;
        return nullptr;
    }
    CFrameWnd* frame = (CFrameWnd*)object;
    DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    if (frame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        style |= WS_CHILD | WS_VISIBLE;
    if (!frame->LoadFrame(m_nIDResource, style, AfxGetMainWnd(), &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        CDocument* doc = m_pOnlyDoc;
        // Both links are cut before the delete, so ~CDocument does not call back into a template
        // that is being destroyed.
        m_pOnlyDoc = nullptr;
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    m_pOnlyDoc = pDoc;
    CDocTemplate::AddDocument(pDoc);
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
    CDocTemplate::RemoveDocument(pDoc);
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    // There is at most one document, so the position only says whether it is still to be visited;
    // null ends the walk.
    rPos = nullptr;
    return m_pOnlyDoc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    BOOL created = FALSE;
    // An existing document is reused along with the frame of its first view; a new frame is made
    // only when none is found.
    if (doc) {
        POSITION pos = doc->GetFirstViewPosition();
        if (pos)
            frame = doc->GetNextView(pos)->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        created = TRUE;
    }
    if (!frame) {
        frame = CreateNewFrame(doc, nullptr);
        if (!frame) {
            // Only a document made by this call is deleted on failure; a reused one stays with the
            // template.
            if (created)
                delete doc;
            return nullptr;
        }
    }
    CWinApp* app = AfxGetApp();
    if (app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!ok) {
        if (created) {
            // The frame goes first so that its views can leave the document while it still exists.
            frame->DestroyWindow();
            delete doc;
        }
        return nullptr;
    }
    if (lpszPathName)
        doc->SetPathName(lpszPathName);
    // Comes after loading and naming, so the first update of the views sees the finished document.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
