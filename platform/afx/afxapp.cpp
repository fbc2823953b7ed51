// The application object: start, message loop with idle-time updates,
// profile calls on the program's settings file, help and message boxes
// through the funnel.
#include "afximpl.h"

#include "funnel.h"

// No create function: the program constructs its application object itself.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_HELP_USING, OnHelpUsing)
END_MESSAGE_MAP()

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetState().app;
    if (app && app->m_hInstance)
        return app->m_hInstance;
    // Null names the executable that started the process.
    return ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    AfxState& st = AfxGetState();
    return st.resource ? st.resource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    AfxGetState().resource = hInstResource;
}

CString AfxLoadString(UINT nID)
{
    CString s;
    s.LoadString(nID);
    return s;
}

CWinApp* AfxGetApp()
{
    return AfxGetState().app;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName()
{
    CWinApp* app = AfxGetApp();
    // Never null, so callers can test the first character directly.
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    // Only the pointer is kept; the text must outlive the application object.
    m_pszAppName = lpszAppName;
    // Registers the object as soon as it is constructed, which is how AfxWinMain finds it.
    AfxGetState().app = this;
}

CWinApp::~CWinApp()
{
    while (m_pDocTemplate) {
        // Read before the delete, which destroys the link.
        CDocTemplate* next = m_pDocTemplate->m_pNextTemplate;
        delete m_pDocTemplate;
        m_pDocTemplate = next;
    }
    if (m_hDlgBkBrush)
        ::DeleteObject(m_hDlgBkBrush);
    AfxState& st = AfxGetState();
    // Leaves the registration alone if another application object has replaced this one.
    if (st.app == this)
        st.app = nullptr;
}

int CWinApp::ExitInstance()
{
    AfxDeleteTempObjects();
    // After WM_QUIT, m_msgCur still holds that message, and its wParam is the code given to
    // PostQuitMessage.
    return (int)m_msgCur.wParam;
}

BOOL CWinApp::PumpMessage()
{
    // Zero means WM_QUIT was taken from the queue.
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    // A message consumed here, such as a dialog key, must not be dispatched as well.
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

int CWinApp::Run()
{
    // With no main window nothing would ever end the loop, so a quit is queued first.
    if (!m_pMainWnd)
        ::PostQuitMessage(0);
    for (;;) {
        LONG idleCount = 0;
        MSG peek;
        // PM_NOREMOVE leaves the message in place for PumpMessage to fetch.
        while (!::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            // With the base OnIdle, pass 0 returns TRUE and pass 1 FALSE; the loop then breaks and
            // GetMessageA sleeps until something arrives.
            if (!OnIdle(idleCount++))
                break;
        }
        // Drains the queue before idling again, so idle work restarts at pass 0 after each burst
        // of messages.
        do {
            if (!PumpMessage())
                return ExitInstance();
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    CWnd* main = m_pMainWnd;
    if (CWnd::WalkPreTranslateTree(CWnd::SafeHwnd(main), pMsg))
        return TRUE;
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        // The kind check guards the cast, since the main window need not be a frame.
        if (m_pMainWnd && m_pMainWnd->m_hWnd && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            ((CFrameWnd*)m_pMainWnd)->OnIdleUpdateCmdUI();
        return TRUE;
    }
    // Temporary objects die at idle time, so a pointer to one must not be kept from one message to
    // a later one.
    AfxDeleteTempObjects();
    return FALSE;
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    Funnel_WinHelp(CWnd::SafeHwnd(m_pMainWnd), m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::OnHelpUsing()
{
    WinHelp(0, HELP_HELPONHELP);
}

void CWinApp::OnHelpIndex()
{
    WinHelp(0, HELP_INDEX);
}

void CWinApp::OnHelp()
{
    WinHelp(0, HELP_CONTEXT);
}

void CWinApp::OnAppExit()
{
    // Sent rather than destroying the window, so its close handling still runs and can refuse.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // Walks the links themselves, so an empty list needs no special case. Templates keep the order
    // they were added in, and the destructor deletes them.
    CDocTemplate** tail = &m_pDocTemplate;
    while (*tail)
        tail = &(*tail)->m_pNextTemplate;
    *tail = pTemplate;
}

void CWinApp::OnFileNew()
{
    // The first template added decides what a new document is.
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t = m_pDocTemplate; t; t = t->m_pNextTemplate)
        t->CloseAllDocuments(bEndSession);
}

// Profile

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    // Without a profile name, settings go to and come from WIN.INI.
    if (m_pszProfileName)
        return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
    return ::GetProfileIntA(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    // The longest value, -2147483648, needs 11 characters plus the terminator.
    char text[16];
    wsprintfA(text, "%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, text);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    // Values longer than 4095 characters come back cut off.
    char buffer[4096];
    if (!lpszDefault)
        lpszDefault = "";
    if (m_pszProfileName)
        ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buffer, sizeof buffer, m_pszProfileName);
    else
        ::GetProfileStringA(lpszSection, lpszEntry, lpszDefault, buffer, sizeof buffer);
    return CString(buffer);
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    // A null value deletes the entry.
    if (m_pszProfileName)
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    return ::WriteProfileStringA(lpszSection, lpszEntry, lpszValue);
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText)
{
    // The object owns one brush, so the old one is released before being replaced.
    if (m_hDlgBkBrush)
        ::DeleteObject(m_hDlgBkBrush);
    m_hDlgBkBrush = ::CreateSolidBrush(clrCtlBk);
    m_crDlgBk = clrCtlBk;
    m_crDlgText = clrCtlText;
}

void CWinApp::DoWaitCursor(int nCode)
{
    // Calls nest: +1 begins a wait, -1 ends one, and 0 just shows the wait cursor again if a wait
    // is on.
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount < 0)
        m_nWaitCursorCount = 0;
    if (m_nWaitCursorCount > 0) {
        HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        // Saved only at the outermost level; a nested call would save the wait cursor itself and
        // it would never go away.
        if (nCode > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = old;
    } else if (nCode != 0) {
        ::SetCursor(m_hcurWaitCursorRestore);
    }
}

// Message boxes

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    CWnd* main = AfxGetMainWnd();
    HWND owner = CWnd::SafeHwnd(main);
    // Owning the box by the active popup keeps it in front of an open dialog, not behind it.
    if (owner)
        owner = ::GetLastActivePopup(owner);
    LPCSTR caption = AfxGetAppName();
    return Funnel_MessageBox(owner, lpszText, *caption ? caption : nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text = AfxLoadString(nIDPrompt);
    // A help id of -1 means the prompt's own id serves as the help id.
    return AfxMessageBox(text, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (!lpszCaption)
        lpszCaption = AfxGetAppName();
    return Funnel_MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    // Global objects are constructed before WinMain, so null means the program defines no
    // application object.
    if (!app)
        return -1;
    app->m_hInstance = hInstance;
    app->m_hPrevInstance = hPrevInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    if (!app->m_pszAppName) {
        // Static because m_pszAppName keeps only a pointer into it.
        static CString title;
        title = AfxLoadString(AFX_IDS_APP_TITLE);
        app->m_pszAppName = title;
    }
    // InitInstance is skipped when InitApplication fails.
    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        int code = app->ExitInstance();
        MSG m;
        // Destroying the window may have posted WM_QUIT; left in the queue, it would end the next
        // message loop at once.
        while (::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return code;
    }
    return app->Run();
}

// The entry point of a program written on the library: the program defines
// one CWinApp object and the library runs it. It lives beside CWinApp so
// that every program using an application object links it.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
