// The Document Source window.
#include "sourcedlg.h"
#include "afxdlgs.h"
#include "dialogres.h"
#include "dialogs.h"
#include "file.h"
#include "funnel.h"
#include "hooks.h"
#include "services.h"
#include "sgml.h"
#include "view.h"

namespace {

// A multi-line edit breaks lines only at CR LF; pages often end lines with LF alone.
CString forEdit(const CString& text)
{
    // A CR is added before an LF that lacks one, a lone CR becomes the pair, and an existing CR LF
    // passes unchanged: "a\nb\r\nc\rd" becomes "a\r\nb\r\nc\r\nd".
    std::string out;
    out.reserve((size_t)text.GetLength() + (size_t)text.GetLength() / 16);
    LPCSTR p = text;
    for (int i = 0, n = text.GetLength(); i < n; ++i) {
        char c = p[i];
        if (c == '\n' && (i == 0 || p[i - 1] != '\r'))
            out += '\r';
        else if (c == '\r' && (i + 1 >= n || p[i + 1] != '\n')) {
            // Both characters are written here, so the append below has to be skipped or the CR
            // would appear twice.
            out += "\r\n";
            continue;
        }
        out += c;
    }
    return CString(out.c_str());
}

} // namespace

BEGIN_MESSAGE_MAP(CSourceDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_COMMAND(ID_SOURCE_SAVE_AS, OnSaveAs)
    ON_COMMAND(ID_EDIT_COPY, OnCopy)
    ON_COMMAND(ID_SOURCE_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_DIALOG_HELP, OnHelp)
END_MESSAGE_MAP()

CSourceDlg::CSourceDlg(CWinvindeView* view) : CDialog(IDD_SOURCE, nullptr), m_view(view) {}

BOOL CSourceDlg::CreateHidden()
{
    return Create(IDD_SOURCE, nullptr) && m_hWnd;
}

BOOL CSourceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterDialog(m_hWnd, ::GetParent(m_hWnd));
    CRect client;
    GetClientRect(&client);
    // Called directly so that the controls are placed for the real client size before the window
    // is first shown.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CSourceDlg::DoDataExchange(CDataExchange* pDX)
{
    // The edit shows m_source with its line ends made CR LF; what is saved
    // is m_source as the page had it.
    if (pDX->m_bSaveAndValidate)
        return;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SOURCE_EDIT);
    if (!edit)
        return;
    CString shown = forEdit(m_source);
    // Filling the edit again only when the text changed keeps its scroll place.
    int length = ::GetWindowTextLengthA(edit);
    // Texts of different lengths cannot be equal, so the edit's text is fetched only when the
    // lengths agree.
    if (length == shown.GetLength()) {
        CString current;
        ::GetWindowTextA(edit, current.GetBuffer(length + 1), length + 1);
        current.ReleaseBuffer(length);
        if (current == shown)
            return;
    }
    ::SetWindowTextA(edit, shown);
}

// Returns a copy, so a later change to the kept text leaves m_source alone. An empty kept text
// counts as none.
CString CSourceDlg::SourceText()
{
    LPCSTR kept = DocumentSource_text();
    if (kept && *kept)
        return CString(kept);
    std::string text = Shell_loadString(IDS_NO_SOURCE_1, "Currently Unable to Display Document Source: Possible Reasons:\r\n") +
                       Shell_loadString(IDS_NO_SOURCE_2, "");
    return CString(text.c_str());
}

// Each paint reads the source again, so the window follows the page without being told.
// UpdateData(FALSE) leads to DoDataExchange, and Default() lets the stock handler validate the
// window; otherwise WM_PAINT would keep coming.
void CSourceDlg::OnPaint()
{
    m_source = SourceText();
    UpdateData(FALSE);
    Default();
}

// The edit keeps its top left corner and the buttons keep their size. A client area of 600 by 400
// gives an edit of 580 by 340 and buttons at x 175 and 375, y 365.
void CSourceDlg::OnSize(UINT, int cx, int cy)
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SOURCE_EDIT);
    if (edit) {
        RECT r;
        ::GetWindowRect(edit, &r);
        // GetWindowRect answers in screen coordinates, while MoveWindow takes a child's position
        // in its parent's client coordinates.
        POINT at = {r.left, r.top};
        ::ScreenToClient(m_hWnd, &at);
        ::MoveWindow(edit, at.x, at.y, cx - 20, cy - 60, TRUE);
    }
    struct {
        int id;
        int x;
    } buttons[] = {{IDOK, cx / 3 - 25}, {IDC_DIALOG_HELP, 2 * cx / 3 - 25}};
    for (const auto& b : buttons)
        if (HWND button = ::GetDlgItem(m_hWnd, b.id)) {
            RECT r;
            ::GetWindowRect(button, &r);
            ::MoveWindow(button, b.x, cy - 35, r.right - r.left, r.bottom - r.top, TRUE);
        }
}

// Only hides the window: the base handler would call EndDialog, which is meant for modal dialogs.
void CSourceDlg::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CSourceDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL CSourceDlg::WriteSource(LPCSTR path)
{
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    LPCSTR data = m_source;
    DWORD left = (DWORD)m_source.GetLength(), written = 0;
    BOOL ok = TRUE;
    // WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped. Zero
    // bytes written counts as failure, or the loop would never end. An empty source skips it and
    // leaves an empty file.
    while (ok && left > 0) {
        ok = ::WriteFile(file, data, left, &written, nullptr) && written > 0;
        data += written;
        left -= ok ? written : 0;
    }
    // CloseHandle stands first so that it runs even after a failed write; the file must be closed
    // before it can be deleted.
    ok = ::CloseHandle(file) && ok;
    if (!ok)
        ::DeleteFileA(path);
    return ok;
}

void CSourceDlg::OnSaveAs()
{
    CWinvindeDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    std::string name = Viewer_localFile(doc && doc->GetAddress() ? doc->GetAddress() : "");
    CFileDialog dlg(FALSE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "All Files (*.*)|*.*||",
                    this);
    Document_setDialogHelpContext(HELP_CONTEXT_SOURCE);
    const int answer = dlg.DoModal();
    // Reset before the answer is looked at, so that cancelling clears the help context too.
    Document_setDialogHelpContext(0);
    if (answer != IDOK)
        return;
    // Read again after the dialog closes, since messages were handled while it was open and the
    // page may have changed.
    m_source = SourceText();
    CString path = dlg.GetPathName();
    if (!WriteSource(path)) {
        CString text;
        text.Format("Unable to save the document source as %s.", (LPCSTR)path);
        Funnel_MessageBox(m_hWnd, text, "Document Source", MB_OK | MB_ICONEXCLAMATION);
    }
}

void CSourceDlg::OnCopy()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SOURCE_EDIT);
    DWORD start = 0, end = 0;
    ::SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // With nothing selected the clipboard is left as it was. After a copy the selection collapses
    // to its end.
    if (start == end)
        return;
    ::SendMessageA(edit, WM_COPY, 0, 0);
    ::SendMessageA(edit, EM_SETSEL, end, end);
}

void CSourceDlg::OnSelectAll()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_SOURCE_EDIT);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SetFocus(edit);
}

void CSourceDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_SOURCE, HELP_CONTEXT);
}
