/*
 * Keeps the visited addresses in two places. The URL history lives in two combo boxes that run in
 * parallel: entry i of the titles belongs to entry i of the addresses, entry 0 is the newest, and
 * so insertions and deletions go to both. It is read from numbered settings keys, changed as pages
 * are visited and written back under the same numbers. The Window History dialog keeps no data of
 * its own: painting copies the frame's history into its list box, and loading uses the list index
 * to find the same entry in the frame again.
 */
#include "history.h"
#include "mainfrm.h"
#include "qorvdlres.h"
#include "resource.h"
#include "services.h"
#include "startup.h"
#include "view.h"
#include "funnel.h"
#include "profile.h"

#include <string>

namespace {

// An index without an entry gives CB_ERR and so an empty string, which callers treat as the end of
// the list or as no text.
std::string comboText(HWND combo, int index)
{
    LRESULT n = ::SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    if (n == CB_ERR || n < 0)
        return {};
    // The extra byte takes the terminator the combo box writes; the string is then cut to the
    // count of characters really copied.
    std::string text((size_t)n + 1, '\0');
    LRESULT got = ::SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text.data());
    text.resize(got == CB_ERR || got < 0 ? 0 : (size_t)got);
    return text;
}

int comboCount(HWND combo)
{
    LRESULT n = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    return n == CB_ERR ? 0 : (int)n;
}

std::string untitled()
{
    return Shell_loadString(IDS_UNTITLED, "untitled");
}

} // namespace

int UrlHistory_rememberCount()
{
    int n = (int)Profile_getInt("Main", "Remember Last", 5, Shell_settingsFile());
    // A list that cannot hold the page on display, or more than a 16-bit count, is no setting.
    return n < 1 ? 1 : n > 32767 ? 32767 : n;
}

void UrlHistory_load(HWND titles, HWND urls)
{
    if (!titles || !urls)
        return;
    const int remember = UrlHistory_rememberCount();
    for (int i = 0; i < remember; ++i) {
        char key[32];
        wsprintfA(key, "URL %d", i);
        std::string url = Text_singleLine(Settings_read("FIFO", key, "", Shell_settingsFile()).c_str());
        // The first missing address ends the list, so keys after a gap in the numbers are not
        // read.
        if (url.empty())
            break;
        ::SendMessageA(urls, CB_ADDSTRING, 0, (LPARAM)url.c_str());
        wsprintfA(key, "Title %d", i);
        // An entry without a title still gets one here, because skipping it would shift every
        // later title against its address.
        std::string title = Text_singleLine(Settings_read("FIFO", key, "", Shell_settingsFile()).c_str());
        ::SendMessageA(titles, CB_ADDSTRING, 0, (LPARAM)(title.empty() ? untitled() : title).c_str());
    }
}

void UrlHistory_save(HWND titles, HWND urls)
{
    if (!titles || !urls)
        return;
    const int remember = UrlHistory_rememberCount();
    const int count = comboCount(urls);
    // Entries go out under their list index, so the newest gets number 0 and loading restores the
    // same order.
    for (int i = 0; i < remember && i < count; ++i) {
        std::string url = Text_singleLine(comboText(urls, i).c_str());
        if (url.empty())
            break;
        char key[32];
        wsprintfA(key, "URL %d", i);
        Profile_writeString("FIFO", key, url.c_str(), Shell_settingsFile());
        std::string title = Text_singleLine(comboText(titles, i).c_str());
        if (title.empty())
            break;
        wsprintfA(key, "Title %d", i);
        Profile_writeString("FIFO", key, title.c_str(), Shell_settingsFile());
    }
}

BOOL UrlHistory_noteVisitIn(HWND titles, HWND urls, LPCSTR title, LPCSTR address)
{
    if (!titles || !urls || !address || !*address)
        return FALSE;
    const std::string line = Text_singleLine(address);
    std::string name = Text_singleLine(title);
    if (name.empty())
        name = untitled();
    // Only the newest entry is compared. Visiting A, B and A again gives three entries, while A
    // twice in a row stays one.
    std::string newest = comboCount(titles) > 0 ? comboText(urls, 0) : std::string();
    if (line != newest) {
        ::SendMessageA(urls, CB_INSERTSTRING, 0, (LPARAM)line.c_str());
        ::SendMessageA(titles, CB_INSERTSTRING, 0, (LPARAM)name.c_str());
        const int remember = UrlHistory_rememberCount();
        // Index `remember` is the first entry past the limit: with 5 kept and 6 present, entry 5,
        // the oldest, goes from both lists. A refused deletion ends the loop, which would
        // otherwise never finish.
        while (comboCount(urls) > remember) {
            if (::SendMessageA(urls, CB_DELETESTRING, remember, 0) == CB_ERR)
                break;
            ::SendMessageA(titles, CB_DELETESTRING, remember, 0);
        }
    } else if (comboText(titles, 0) != name) {
        ::SendMessageA(titles, CB_DELETESTRING, 0, 0);
        ::SendMessageA(titles, CB_INSERTSTRING, 0, (LPARAM)name.c_str());
    }
    ::SendMessageA(titles, CB_SETCURSEL, 0, 0);
    ::SendMessageA(urls, CB_SETCURSEL, 0, 0);
    return TRUE;
}

BOOL UrlHistory_noteVisit(LPCSTR title, LPCSTR address)
{
    CMainFrame* frame = CMainFrame::Main();
    if (!frame)
        return FALSE;
    return UrlHistory_noteVisitIn(CWnd::SafeHwnd(frame->TitleCombo()), CWnd::SafeHwnd(frame->UrlCombo()), title,
                                  address);
}

// The Window History window

BEGIN_MESSAGE_MAP(CWindowHistoryDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_LBN_DBLCLK(IDC_HISTORY_LIST, OnDoubleClick)
    ON_BN_CLICKED(IDC_HISTORY_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_HISTORY_CLOSE, OnClose)
    ON_BN_CLICKED(IDC_HISTORY_HELP, OnHelp)
END_MESSAGE_MAP()

CWindowHistoryDlg::CWindowHistoryDlg() : CDialog(IDD_WINDOW_HISTORY, nullptr) {}

BOOL CWindowHistoryDlg::CreateHidden()
{
    return Create(IDD_WINDOW_HISTORY, nullptr);
}

BOOL CWindowHistoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    // The controls get their first places from the same code that moves them on later size
    // changes.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CWindowHistoryDlg::OnOK()
{
    // The base handler would call EndDialog, which is for modal dialogs. Hiding keeps this
    // modeless window ready to be shown again.
    OnClose();
}

void CWindowHistoryDlg::OnCancel()
{
    OnClose();
}

// The list is rebuilt at each paint, so invalidating the window is all it takes to bring it up to
// date. Entries are added from the head of the frame's history, and LoadSelected counts on the
// list index being the position there.
void CWindowHistoryDlg::OnPaint()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_HISTORY_LIST);
    CMainFrame* frame = CMainFrame::Main();
    if (list && frame) {
        ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // Stays -1 when the frame has no current entry, and LB_SETCURSEL with -1 clears the
        // selection.
        int current = -1, index = 0;
        for (POSITION pos = frame->m_history.GetHeadPosition(); pos; ++index) {
            // The comparison has to come before GetNext, which moves `pos` on to the following
            // entry.
            if (pos == frame->m_historyPos)
                current = index;
            const CString& address = frame->m_history.GetNext(pos);
            ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(LPCSTR)address);
        }
        ::SendMessageA(list, LB_SETCURSEL, current, 0);
        ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list, nullptr, TRUE);
    }
    // The default handling validates the window; without it WM_PAINT would keep coming.
    Default();
}

void CWindowHistoryDlg::OnSize(UINT, int cx, int cy)
{
    // At a width of 400 a tenth is 40: the buttons start at 40, 160 and 280 and are 80 wide. The
    // list ends at cy - 26, just above the buttons at cy - 25.
    const int tenth = cx / 10;
    struct {
        int id;
        int x;
    } buttons[] = {{IDC_HISTORY_CLOSE, tenth}, {IDC_HISTORY_LOAD, 4 * tenth}, {IDC_HISTORY_HELP, 7 * tenth}};
    if (HWND list = ::GetDlgItem(m_hWnd, IDC_HISTORY_LIST))
        ::MoveWindow(list, 4, 4, cx - 7, cy - 30, TRUE);
    for (const auto& b : buttons)
        if (HWND button = ::GetDlgItem(m_hWnd, b.id))
            ::MoveWindow(button, b.x, cy - 25, 2 * tenth, 22, TRUE);
}

BOOL CWindowHistoryDlg::LoadSelected()
{
    if (loadBusy) {
        std::string caption = Shell_loadString(IDS_APP_TITLE, "QOR Vindel");
        Funnel_MessageBox(m_hWnd, Shell_loadString(IDS_ALREADY_LOADING_DOC, "Already loading a document!").c_str(),
                          caption.c_str(), MB_OK | MB_ICONSTOP);
    }
    CMainFrame* frame = CMainFrame::Main();
    HWND list = ::GetDlgItem(m_hWnd, IDC_HISTORY_LIST);
    int n = list ? (int)::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (!frame || n == LB_ERR || n < 0)
        return FALSE;
    CWinvindeView* view = frame->ActiveView();
    if (!view)
        return FALSE;
    LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, n, 0);
    if (length == LB_ERR)
        return FALSE;
    // GetBuffer makes room for the terminator beyond the length asked for, and ReleaseBuffer must
    // follow before the string is used.
    CString text;
    ::SendMessageA(list, LB_GETTEXT, n, (LPARAM)text.GetBuffer((int)length));
    text.ReleaseBuffer();
    // The frame's current position moves to the chosen entry before the load, and it stays there
    // even when the load fails.
    if (POSITION pos = frame->m_history.FindIndex(n))
        frame->m_historyPos = pos;
    // Recording is off just for this load, since going back to a listed entry is a move within the
    // history. It is switched on again whether or not the page was shown.
    frame->m_recordHistory = FALSE;
    BOOL shown = view->LoadDocument(text, loadToDiskMode, FALSE, 0, nullptr);
    frame->m_recordHistory = TRUE;
    return shown;
}

void CWindowHistoryDlg::OnDoubleClick()
{
    if (LoadSelected()) {
        // The window stays open after a double click, so it is painted at once to mark the new
        // current entry.
        Invalidate();
        UpdateWindow();
    }
}

void CWindowHistoryDlg::OnLoad()
{
    // After a failed load the window stays, and another entry can be chosen.
    if (LoadSelected())
        ShowWindow(SW_HIDE);
}

void CWindowHistoryDlg::OnClose()
{
    ShowWindow(SW_HIDE);
}

void CWindowHistoryDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_HISTORY, HELP_CONTEXT);
}
