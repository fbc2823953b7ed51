// Before windows.h: the engine brings in winsock2.h.
#include "wiring.h"
#include "app.h"
#include "ctl3d.h"
#include "browserdde.h"
#include "dialogs.h"
#include "document.h"
#include "forms.h"
#include "doccache.h"
#include "gopher.h"
#include "helperdlls.h"
#include "imagestreams.h"
#include "logo.h"
#include "mainfrm.h"
#include "options.h"
#include "print.h"
#include "proxy.h"
#include "qorvdlres.h"
#include "services.h"
#include "startup.h"
#include "style.h"
#include "view.h"
#include "ztcomdlg.h"
#include "funnel.h"

#include <cstdio>
#include <cstring>

// Carries the browser from start-up to exit and answers its About, margins and help commands.
// InitInstance first settles which settings file rules, since the timing log, cache and options
// are read from it; it then makes the frame, opens Winsock, shows the frame, loads the first
// addresses and starts the DDE service. ExitInstance frees what the run gathered, including the
// files listed by RememberTempFile, and m_socketsStarted tells it whether Winsock still has to be
// closed.
char addressMarks[5];

BEGIN_MESSAGE_MAP(CQorVindelApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
    ON_COMMAND(ID_PRINT_MARGINS, OnPrintMargins)
    ON_COMMAND(ID_HELP_INDEX, OnHelpContents)
    ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, OnUpdateAlwaysEnabled)
    ON_COMMAND(ID_HELP, OnHelpContents)
    ON_COMMAND(ID_CONTEXT_HELP, OnHelpContents)
    ON_COMMAND(ID_DEFAULT_HELP, OnHelpContents)
END_MESSAGE_MAP()

CQorVindelApp* Browser_app()
{
    // The program has one application object, and it is this one.
    return static_cast<CQorVindelApp*>(AfxGetApp());
}

BOOL CQorVindelApp::PreTranslateMessage(MSG* pMsg)
{
    // The form fields see the key first: TRUE ends the message here, so it is neither translated
    // nor dispatched and the base class does not get it.
    if (Forms_tabKey(pMsg))
        return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
}

CQorVindelApp::CQorVindelApp() : CWinApp(nullptr)
{
    m_pszHelpFilePath = "QORVDL.HLP";
}

void CQorVindelApp::LogTiming(LPCSTR event, LPCSTR detail)
{
    if (m_timingLog.empty())
        return;
    // Opened and closed for each line, so that the line is in the file at once for another process
    // to read. A line looks like "exit 1234.500 dde server", or ends after the number when there
    // is no detail.
    FILE* log = std::fopen(m_timingLog.c_str(), "ab");
    if (!log)
        return;
    std::fprintf(log, "%s %.3f%s%s\r\n", event, Shell_milliseconds(), detail ? " " : "", detail ? detail : "");
    std::fclose(log);
}

void CQorVindelApp::RememberTempFile(LPCSTR name)
{
    if (!name || !*name)
        return;
    // A '|' cannot occur in a Windows file name, so it parts the names without any escaping.
    m_tempFiles += "|";
    m_tempFiles += name;
}

BOOL CQorVindelApp::InitInstance()
{
    // A run starts with every option off and no kiosk notice shown.
    browserOptions.flags = 0;
    browserOptions.emailAddress.clear();
    CMainFrame::KioskNoticeShown = FALSE;
    m_tempFiles.Empty();
    m_helpContext = 0;
    Dialog_setHelpContext(0);
    Browser_wire();

    if (!CheckHelperDlls(m_hInstance, nullptr))
        return TRUE;
    std::string marks = Shell_loadString(IDS_ADDRESS_MARKS, ".,*(");
    lstrcpynA(addressMarks, marks.c_str(), sizeof addressMarks);

    m_settingsFile = "qorvdl.ini";
    char environment[MAX_PATH];
    // The call returns the length without the NUL when the value fits, but the size needed when it
    // does not. A value that is too long is thus passed over and qorvdl.ini stays. A file named on
    // the command line wins over both.
    DWORD n = GetEnvironmentVariableA("VINDEL.INI", environment, sizeof environment);
    if (n > 0 && n < sizeof environment)
        m_settingsFile = environment;
    StartupSwitches switches = Startup_parseSwitches(m_lpCmdLine);
    if (!switches.settingsFile.empty())
        m_settingsFile = switches.settingsFile;
    Shell_setSettingsFile(m_settingsFile.c_str());
    m_pszProfileName = Shell_settingsFile();
    const LPCSTR file = Shell_settingsFile();
    // Until this is read the name is empty and LogTiming returns at once, so nothing earlier in
    // the start is logged.
    m_timingLog = Settings_read("Main", "Timing Log", "", file);
    // The proxies of the settings file named: read once it is known.
    ProxyTable_rebuild();

    browserOptions.emailAddress = Startup_takeOver(file, "qorwin.ini");
    DocCache_configureFrom(file);
    Ctl3dRegister(m_hInstance);
    Ctl3dAutoSubclass(m_hInstance);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CWinvindeDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CWinvindeView)));
    if (!m_pDocTemplate->OpenDocumentFile(nullptr, FALSE))
        return FALSE;
    CMainFrame* frame = CMainFrame::Main();
    if (!frame)
        return FALSE;

    const struct {
        LPCSTR key;
        LPCSTR defaultValue;
        uint16_t flag;
    } options[] = {
        {"Extended News Parsing", "yes", OPT_EXTENDED_NEWS}, {"Display Inline Images", "yes", OPT_INLINE_IMAGES},
        {"Anchor Underline", "yes", OPT_ANCHOR_UNDERLINE},   {"Anchor Cursor", "yes", OPT_ANCHOR_CURSOR},
        {"Show URLs", "yes", OPT_SHOW_URLS},                 {"Use 8-bit Sound", "no", OPT_8BIT_SOUND},
        {"Save Last Position", "no", OPT_SAVE_POSITION},
    };
    for (const auto& o : options)
        if (Settings_ruleA("Main", o.key, o.defaultValue, file))
            browserOptions.flags |= o.flag;
    browserOptions.anchorColor =
        Startup_anchorColor(Settings_read("Settings", "Anchor Color", "0,0,255", file).c_str());

    WSADATA data;
    std::string title = Shell_loadString(IDS_APP_NAME, "QOR Vindel");
    if (ws11_WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        Funnel_MessageBox(frame->m_hWnd, "Failed to initialize WinSock.DLL!", title.c_str(), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // Set as soon as Winsock is open, since MFC calls ExitInstance even when InitInstance returns
    // FALSE. The version check below closes Winsock itself and clears the flag, so that
    // ExitInstance does not close it a second time.
    m_socketsStarted = TRUE;
    if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
        Funnel_MessageBox(frame->m_hWnd, "Installed WinSock.DLL does not support version 1.1!", title.c_str(),
                          MB_OK | MB_ICONSTOP);
        ws11_WSACleanup();
        m_socketsStarted = FALSE;
        return FALSE;
    }

    CMainFrame::ResetCaption(frame);
    // What the shell's DragAcceptFiles does, without loading the shell at start-up.
    ::SetWindowLongPtrA(frame->m_hWnd, GWL_EXSTYLE,
                        ::GetWindowLongPtrA(frame->m_hWnd, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
    if (switches.kiosk) {
        CMainFrame::KioskNoticeShown = TRUE;
        frame->OnKioskMode();
    }
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->UpdateWindow();
    LogTiming("shown");

    CWinvindeView* view = frame->ActiveView();
    std::vector<std::string> addresses;
    // One source only: the first entry of the URL list, else the documents of the command line,
    // else the home page. With the load-last switch and an empty list nothing is loaded; the other
    // two are not tried.
    if (switches.loadLast) {
        CComboBox* urls = frame->UrlCombo();
        if (urls && urls->GetCount() > 0) {
            CString newest;
            urls->GetLBText(0, newest);
            addresses.push_back((LPCSTR)newest);
        }
    } else if (switches.documents.find_first_not_of(" \t") != std::string::npos) {
        addresses = Startup_documentAddresses(switches.documents);
    } else if (Settings_ruleA("Main", "Autoload Home Page", "no", file, 128)) {
        std::string home = Settings_read("Main", "Home Page", "", file);
        if (!home.empty())
            addresses.push_back(home);
    }
    for (const std::string& address : addresses) {
        if (!view || !CMainFrame::Main())
            break;
        view->LoadDocument(address.c_str(), loadToDiskMode, FALSE, 0, nullptr);
    }
    // Without DDEML the browser runs on without its service.
    BrowserDde_start(m_hInstance);
    // Written only after the first loads were called and the DDE service was started, so a program
    // that waits for this line can then try to connect.
    LogTiming("ready");
    return TRUE;
}

int CQorVindelApp::ExitInstance()
{
    // The line comes before its step, so when an exit hangs, the last line names the step it hangs
    // in.
    LogTiming("exit", "dde server");
    BrowserDde_stop();
    LogTiming("exit", "style sheet");
    StyleSheet_free();
    LogTiming("exit", "document cache");
    DocCache_deleteAll();
    LogTiming("exit", "module clean-up");
    ModuleCleanup();
    LogTiming("exit", "gopher icons");
    Gopher_freeIcons();
    LogTiming("exit", "decoded image");
    DecodedImageSlot_clear();
    LogTiming("exit", "temporary files");
    CString names = m_tempFiles;
    // With "|a|b" the first pass finds a bar at 0 and an empty name, which is skipped. Start 1
    // then gives "a" and start 3 gives "b", which has no bar after it and so runs to the end of
    // the text.
    for (int start = 0; start < names.GetLength();) {
        int bar = names.Mid(start).Find('|');
        int end = bar < 0 ? names.GetLength() : start + bar;
        CString name = names.Mid(start, end - start);
        if (!name.IsEmpty())
            DeleteFileA(name);
        start = end + 1;
    }
    m_tempFiles.Empty();
    LogTiming("exit", "windows sockets");
    if (m_socketsStarted)
        ws11_WSACleanup();
    m_socketsStarted = FALSE;
    LogTiming("exit", "3-D controls");
    Ctl3dUnregister(m_hInstance);
    return CWinApp::ExitInstance();
}

void CQorVindelApp::OnAbout()
{
    ZTABOUTDLG(CWnd::SafeHwnd(m_pMainWnd), m_hInstance, m_hInstance, IDB_ABOUT, MAKEINTRESOURCEA(IDS_APP_NAME));
}

void CQorVindelApp::OnPrintMargins()
{
    SetDialogHelpContext(0xC01C);
    CPrintMarginsDlg dialog(m_pMainWnd);
    dialog.DoModal();
    SetDialogHelpContext(0);
}

void CQorVindelApp::SetDialogHelpContext(DWORD context)
{
    m_helpContext = context;
    Dialog_setHelpContext(context);
}

void CQorVindelApp::OnHelpContents()
{
    CMainFrame* frame = CMainFrame::Main();
    CWinvindeView* view = frame ? frame->ActiveView() : nullptr;
    if (!frame || !view)
        return;
    DWORD context = HELP_CONTEXT_DEFAULT;
    HWND active = ::GetActiveWindow();
    // The find dialog may be open without being in use, so it counts only while it is the active
    // window. Next comes the context of a running dialog, with 0 standing for none; the default is
    // left for when nothing is set.
    if (view->findDialog && active && active == view->findDialog->m_hWnd)
        context = HELP_CONTEXT_FIND;
    else if (Dialog_helpContext())
        context = Dialog_helpContext();
    else if (m_helpContext)
        context = m_helpContext;
    WinHelp(context, HELP_CONTEXT);
}

void CQorVindelApp::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}
