// Before windows.h: the access library brings in winsock2.h.
#include "ws11.h"
#include "compose.h"
#include "composeres.h"
#include "dialogs.h"
#include "file.h"
#include "funnel.h"
#include "news.h"
#include "records.h"
#include "services.h"
#include "winmem.h"
#include "profile.h"

#include <string>

// Runs the compose dialog from creation to its own deletion. Text and sender are set on the object
// first, creation copies the text into the controls, and Send copies the controls back and calls
// the sender synchronously. Two flags tie sending to lifetime: while m_sending is set, Send and
// Cancel do nothing, and a window destroyed meanwhile only sets m_ended, leaving the deletion to
// OnSend. A dropped file replaces the body and picks the content type, and each resize places the
// controls again. The free functions at the end give callers the same steps through an opaque
// pointer.
BEGIN_MESSAGE_MAP(CComposeDlg, CDialog)
    ON_COMMAND(IDC_COMPOSE_SEND, OnSend)
    ON_COMMAND(IDC_COMPOSE_CANCEL, OnCancel)
    ON_WM_DROPFILES()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

std::string appTitle()
{
    return Shell_loadString(2, "QOR Vindel");
}

// A box owned by the window.
void box(CWnd* window, const std::string& text, const std::string& caption, UINT type = MB_OK)
{
    Funnel_MessageBox(CWnd::SafeHwnd(window), text.c_str(), caption.c_str(), type);
}

} // namespace

// A mode other than COMPOSE_NEWS becomes mail, so later code needs to test for news alone. From
// starts with the stored address, or blank when there is none.
CComposeDlg::CComposeDlg(CWnd* parent, int mode)
    : CDialog(IDD_COMPOSE, parent), m_parent(parent), m_mode(mode == COMPOSE_NEWS ? COMPOSE_NEWS : COMPOSE_MAIL)
{
    m_recipientLabel = m_mode == COMPOSE_NEWS ? "Newsgroups:" : "Recipient:";
    m_copyToLabel = m_mode == COMPOSE_NEWS ? "Keywords:" : "CC:";
    char email[128] = "";
    Profile_getString("Main", "E-mail", "", email, sizeof email, Shell_settingsFile());
    if (email[0])
        m_from = email;
}

// The object must come from new, since both a failed creation and the end of the window delete it.
// After a FALSE result the caller's pointer is dead.
BOOL CComposeDlg::CreateWindowed()
{
    if (!Create(IDD_COMPOSE, AfxGetMainWnd())) {
        // No window, so no WM_NCDESTROY to end the object.
        delete this;
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CComposeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_COMPOSE_FROM, m_from);
    DDX_Text(pDX, IDC_COMPOSE_RECIPIENT_LABEL, m_recipientLabel);
    DDX_Text(pDX, IDC_COMPOSE_RECIPIENT, m_recipient);
    DDX_Text(pDX, IDC_COMPOSE_SUBJECT, m_subject);
    DDX_Text(pDX, IDC_COMPOSE_COPY_TO_LABEL, m_copyToLabel);
    DDX_Text(pDX, IDC_COMPOSE_COPY_TO, m_copyTo);
    DDX_Text(pDX, IDC_COMPOSE_BODY, m_body);
    DDX_Control(pDX, IDC_COMPOSE_TYPE, m_contentType);
}

BOOL CComposeDlg::OnInitDialog()
{
    // The base call comes first because its data exchange attaches m_contentType to the combo box
    // and fills the controls with the text set before creation.
    CDialog::OnInitDialog();
    // The body takes what the edit control can hold, not its small default.
    ::SendDlgItemMessageA(m_hWnd, IDC_COMPOSE_BODY, EM_LIMITTEXT, 0, 0);
    m_contentType.AddString("text/plain");
    m_contentType.AddString("text/html");
    CenterDialog(m_hWnd, SafeHwnd(m_parent));
    // The entry is looked up by its text, so the choice holds whatever order the list keeps.
    int plain = m_contentType.FindStringExact(-1, "text/plain");
    m_contentType.SetCurSel(plain >= 0 ? plain : 0);
    m_sending = FALSE;
    SetWindowText(m_mode == COMPOSE_NEWS ? "Qor Vindel News" : "QOR Vindel Mail");
    DragAcceptFiles(TRUE);
    return TRUE;
}

void CComposeDlg::OnSend()
{
    // A sender that lets messages through could bring a second click or Enter here, which must not
    // start another send.
    if (m_sending)
        return;
    m_sending = TRUE;
    // The fields as typed; the window stays open whatever the result.
    UpdateData(TRUE);
    // From is the one field checked here; the others go to the sender even when empty. The flag
    // has to be cleared on this path too, or Send and Cancel would stay dead.
    if (m_from.IsEmpty()) {
        box(this, Shell_loadString(IDS_NEWS_POST_ERROR, "Error posting news!"), appTitle());
        m_sending = FALSE;
        return;
    }
    char error[COMPOSE_ERROR_SIZE] = "";
    char host[129] = "";
    // The call is told of 128 bytes in a buffer of 129, which keeps the last one for the
    // terminator. A failure gives the sender an empty host name.
    if (gethostname(host, 128) != 0)
        host[0] = '\0';
    host[128] = '\0';
    CString type = "text/plain";
    // GetCurSel returns -1 when nothing is selected, and the type then stays text/plain.
    int selected = m_contentType.m_hWnd ? m_contentType.GetCurSel() : -1;
    if (selected >= 0)
        m_contentType.GetLBText(selected, type);
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Without a sender the result is -1 and takes the failure path with an empty error text.
    int16_t result = m_sender ? m_sender(host, m_from, m_recipient, m_subject, m_body, m_copyTo, type, m_references,
                                         error)
                              : (int16_t)-1;
    ::SetCursor(previous);
    error[COMPOSE_ERROR_SIZE - 1] = '\0';
    // Cleared before any DestroyWindow below, because PostNcDestroy deletes the object only when
    // no send is marked as running.
    m_sending = FALSE;
    if (m_ended) {
        // The window went with its owner while the sender ran.
        delete this;
        return;
    }
    // Only a negative result counts as a failure, so a positive one shows the success box although
    // the window stays open.
    if (result < 0) {
        if (m_mode == COMPOSE_NEWS) {
            box(this, error, Shell_loadString(IDS_NEWS_POST_ERROR, "Error posting news!"));
        } else {
            // The string holds a caption and an explanation joined by '|'.
            std::string problem = Shell_loadString(IDS_MAIL_PROBLEM, "Problem Sending Mail");
            // With "Caption|Reason" and the error "refused", the box is titled "Caption" and shows
            // "refused", a blank line and "Reason". Without a bar, npos makes the whole string the
            // caption.
            size_t bar = problem.find('|');
            std::string caption = problem.substr(0, bar);
            std::string text = error;
            if (bar != std::string::npos)
                text += (text.empty() ? "" : "\r\n\r\n") + problem.substr(bar + 1);
            box(this, text, caption);
        }
    } else if (m_mode == COMPOSE_NEWS) {
        box(this, Shell_loadString(IDS_NEWS_POSTED, "Successfully posted message."),
            Shell_loadString(IDS_NEWS_FEEDBACK, "News Feedback"));
    } else {
        box(this, Shell_loadString(IDS_MAIL_SENT, "Mail sent!"), Shell_loadString(IDS_MAIL_FEEDBACK, "Mail Feedback"));
    }
    // DestroyWindow leads to PostNcDestroy, which deletes the object, so no member may be used
    // after it.
    if (result == 0 && m_hWnd)
        DestroyWindow();
}

void CComposeDlg::OnCancel()
{
    if (m_sending)
        return;
    // The dialog is modeless, so it is ended by destroying its window and not by EndDialog.
    DestroyWindow();
}

void CComposeDlg::PostNcDestroy()
{
    // A send under way still uses the object: it ends it when it returns.
    if (m_sending)
        m_ended = TRUE;
    else
        delete this;
}

BOOL CComposeDlg::LoadBodyFile(LPCSTR path)
{
    const std::string caption = appTitle();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        box(this, std::string("Cannot open the file ") + path + ".", caption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        box(this, std::string("Cannot read the file ") + path + ".", caption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // A file of exactly 1,048,576 bytes still passes. The limit also ensures that the size fits a
    // DWORD and that adding one for the NUL cannot overflow.
    if (size.QuadPart > COMPOSE_FILE_LIMIT) {
        CloseHandle(file);
        box(this,
            std::string("The file ") + path + " is too large for the message body (at most " +
                std::to_string(COMPOSE_FILE_LIMIT / 1024) + " KB).",
            caption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    DWORD length = (DWORD)size.QuadPart;
    char* text = (char*)winmem_alloc(length + 1);
    if (!text) {
        CloseHandle(file);
        box(this, "Not enough memory to read the file.", caption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    DWORD got = 0;
    BOOL read = ReadFile(file, text, length, &got, nullptr);
    CloseHandle(file);
    if (!read) {
        winmem_free(text);
        box(this, std::string("Cannot read the file ") + path + ".", caption, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    // The terminator goes after the bytes really read, which may be fewer than the size asked for.
    // An empty file gives an empty body.
    text[got] = '\0';
    ::SetDlgItemTextA(m_hWnd, IDC_COMPOSE_BODY, text);
    winmem_free(text);
    return TRUE;
}

void CComposeDlg::OnDropFiles(HDROP drop)
{
    char name[256] = "";
    // Index 0 takes the first dropped file; further files in the same drop are ignored. The name
    // is copied out before DragFinish frees the handle.
    UINT n = DragQueryFileA(drop, 0, name, sizeof name);
    DragFinish(drop);
    if (n == 0 || n >= sizeof name)
        return;
    if (m_contentType.m_hWnd) {
        // The suffix chooses the content type, with text/plain as the default passed in. A type
        // that the list does not hold selects the first entry.
        FormatAtom* format = FileAccess_formatFromSuffix(name, Atom_for("text/plain"));
        if (format) {
            int index = m_contentType.FindStringExact(-1, Atom_name(format));
            m_contentType.SetCurSel(index >= 0 ? index : 0);
        }
    }
    LoadBodyFile(name);
}

void CComposeDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout(cx, cy);
}

void CComposeDlg::Layout(int cx, int cy)
{
    if (!m_hWnd)
        return;
    // A size message can arrive before the dialog's controls exist, so nothing is moved until
    // every control needed here is found.
    for (int id : {IDC_COMPOSE_SEND, IDC_COMPOSE_CANCEL, IDC_COMPOSE_FROM, IDC_COMPOSE_SUBJECT, IDC_COMPOSE_BODY,
                   IDC_COMPOSE_RECIPIENT, IDC_COMPOSE_COPY_TO, IDC_COMPOSE_TYPE})
        if (!::GetDlgItem(m_hWnd, id))
            return;
    HWND send = ::GetDlgItem(m_hWnd, IDC_COMPOSE_SEND);
    RECT button;
    ::GetClientRect(send, &button);
    const int bw = button.right, bh = button.bottom;

    RECT window, label = {};
    ::GetWindowRect(m_hWnd, &window);
    if (HWND bodyLabel = ::GetDlgItem(m_hWnd, IDC_COMPOSE_BODY_LABEL))
        ::GetWindowRect(bodyLabel, &label);
    // Turns the label's bottom from screen coordinates into the top of the body. With a label
    // bottom of 300, a window top of 100 and a caption of 23, t is 177; a client height of 400 and
    // buttons 25 high then give a body 188 high, ending at 365, 5 above the buttons.
    const int t = label.bottom - window.top - GetSystemMetrics(SM_CYCAPTION);
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_COMPOSE_BODY), 10, t, cx - 20, cy - bh - t - 10, TRUE);

    // The space left by the two buttons is split into three equal gaps: for a width of 400 and
    // buttons of 80, g is 80, Send starts at 80 and Cancel at 240.
    const int g = (cx - 2 * bw) / 3;
    ::MoveWindow(send, g, cy - bh - 5, bw, bh, TRUE);
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_COMPOSE_CANCEL), bw + 2 * g, cy - bh - 5, bw, bh, TRUE);

    // These fields keep their left edge and top and stretch to 5 pixels from the right. Their
    // screen rectangles are mapped to client coordinates because MoveWindow places a child
    // relative to its parent.
    for (int id : {IDC_COMPOSE_FROM, IDC_COMPOSE_RECIPIENT, IDC_COMPOSE_SUBJECT, IDC_COMPOSE_COPY_TO, IDC_COMPOSE_TYPE}) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        RECT r;
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
        int height = r.bottom - r.top;
        if (id == IDC_COMPOSE_TYPE)
            height *= 5;  // the height of the opened list
        ::MoveWindow(control, r.left, r.top, cx - r.left - 5, height, TRUE);
    }
}

// The engine's slots: the window's owner is the main frame.

void* Compose_new(int mode)
{
    return new CComposeDlg(AfxGetMainWnd(), mode);
}

// Changes only the member, which reaches the edit control when the window is created, so it
// belongs between Compose_new and Compose_CreateWindowed.
void Compose_SetBody(void* window, LPCSTR text)
{
    if (window)
        static_cast<CComposeDlg*>(window)->SetBody(text);
}

void Compose_SetSender(void* window, ComposeSender sender)
{
    if (window)
        static_cast<CComposeDlg*>(window)->SetSender(sender);
}

void Compose_SetRecipient(void* window, LPCSTR text)
{
    if (window)
        static_cast<CComposeDlg*>(window)->SetRecipient(text);
}

void Compose_CreateWindowed(void* window)
{
    if (window)
        static_cast<CComposeDlg*>(window)->CreateWindowed();
}

void Compose_openMail(ComposeSender sender, LPCSTR recipient)
{
    auto* window = new CComposeDlg(AfxGetMainWnd(), COMPOSE_MAIL);
    window->SetRecipient(recipient);
    window->SetSender(sender);
    // The pointer is not used after this call, which has already deleted the object if creation
    // failed.
    window->CreateWindowed();
}
