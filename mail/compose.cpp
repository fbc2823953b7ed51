// The compose window: its toolbar, the header fields, the body, the panel
// of attached files, the sending options and sending itself.
#include "compose.h"

#include "addrbook.h"
#include "attachwin.h"
#include "funnel.h"
#include "maillibs.h"
#include "store.h"
#include "toolbar.h"
#include "transfer.h"
#include "trellis.h"
#include "viewer.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Runs the compose window, an MDI child, from its creation to the sending of its message.
// MailOpenCompose creates the child and sends it MCM_SETUP, which fills the fields, the body and
// the attachments; COMPOSEWNDPROC then passes each message to its handler. What a window must
// remember lies in its extra window words, reached through Word and SetWord. The address fields
// sit in a header dialog that hands its WM_COMMAND up, so OnCommand sees fields, toolbar and frame
// commands alike. The toolbar's button states record which parts are shown, and Layout reads them.
// MailComposeSend gathers everything into a MAILMSG, sends or queues it, and destroys the window
// on success.
const WORD kComposeCommands[10] = {IDM_COMPOSE_SEND,   0, IDM_COMPOSE_OPTIONS,     0, IDM_COMPOSE_HEADER,
                                   IDM_COMPOSE_HIDEHEADER, 0, IDM_COMPOSE_ATTACHMENTS, IDM_COMPOSE_HIDEFILES, 0};
// The order matters: MailComposeSetup addresses the fields by position, 0 for To, 1 for the
// subject and 2 for Cc.
const int kHeaderEdits[4] = {IDC_COMPOSE_TO, IDC_COMPOSE_SUBJECT, IDC_COMPOSE_CC, IDC_COMPOSE_BCC};
// The window property under which each header field keeps the procedure it had before
// EDITEXWNDPROC took over.
const char kEditProcProp[] = "QorEditProc";
// Exclusive limit in bytes: a file of 31999 bytes is read, one of 32000 is too big.
const int kFileLimit = 32000;

// The system edit control's procedure, to which MULEDITEXPROC passes its messages.
// MailRegisterBodyEdit must have set it before a body control is created.
WNDPROC g_bodyProc;
ATOM g_bodyClass;
// EN_ERRSPACE is expected while the body is formatted for sending.
bool g_wrapping;

// A ComposeWord is a slot number, turned into a byte offset by the size of LONG_PTR: slot 2 lies
// at byte 16 in a 64-bit build. The window class must reserve room for each slot.
LONG_PTR Word(HWND window, ComposeWord word)
{
    return GetWindowLongPtrA(window, (int)word * (int)sizeof(LONG_PTR));
}

void SetWord(HWND window, ComposeWord word, LONG_PTR value)
{
    SetWindowLongPtrA(window, (int)word * (int)sizeof(LONG_PTR), value);
}

HWND Header(HWND window)
{
    return (HWND)Word(window, COMPOSE_HEADER);
}

// The body is a direct child of the compose window, while the other fields belong to the header
// dialog. Null when the header does not exist, as during a failed creation or after OnDestroy.
HWND Field(HWND window, int id)
{
    if (id == IDC_COMPOSE_BODY)
        return GetDlgItem(window, IDC_COMPOSE_BODY);
    HWND header = Header(window);
    return header ? GetDlgItem(header, id) : nullptr;
}

HWND Toolbar(HWND window)
{
    return GetDlgItem(window, COMPOSE_ID_TOOLBAR);
}

HWND Panel(HWND window)
{
    return GetDlgItem(window, COMPOSE_ID_ATTACH);
}

HWND AttachControl(HWND window)
{
    HWND panel = Panel(window);
    return panel ? GetDlgItem(panel, IDC_COMPOSE_ATTACHWIN) : nullptr;
}

// Shown inside the compose window, whatever the frame around it is.
bool Shown(HWND control, HWND window)
{
    // The walk stops at the compose window, unlike IsWindowVisible, which would also say no when a
    // parent further up is hidden.
    for (HWND w = control; w && w != window; w = GetParent(w))
        if (!(GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE))
            return false;
    return control != nullptr;
}

// A negative state, tested first, would otherwise pass the bit test, since its high bits are set.
bool ButtonShown(HWND window, UINT command)
{
    int state = ToolbarGetButtonState(Toolbar(window), command);
    return state >= 0 && (state & TBE_SHOWN);
}

// A null control gives an empty string. The length Windows reports may be larger than the text, so
// the string is cut to the count really copied. It can throw std::bad_alloc, which Find and
// MailComposeSend catch.
std::string Text(HWND control)
{
    int n = control ? GetWindowTextLengthA(control) : 0;
    std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
    if (n > 0)
        n = GetWindowTextA(control, s.data(), n + 1);
    s.resize((size_t)(n > 0 ? n : 0));
    return s;
}

void EnableSend(HWND window, bool on)
{
    ToolbarEnableButton(Toolbar(window), IDM_COMPOSE_SEND, on);
}

// An MDI child has to go through WM_MDIDESTROY, so that the MDI client can take it off its own
// records and activate another child.
void Destroy(HWND window)
{
    if (g_app.mdiClient && GetParent(window) == g_app.mdiClient)
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    else
        DestroyWindow(window);
}

void EnableFrameItem(UINT id, bool on)
{
    if (HMENU menu = g_mail.frame ? GetMenu(g_mail.frame) : nullptr)
        EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// The control's text to the point where a file can be read whole: its
// content, or false with the string that says why.
enum FileVerdict { FILE_OK, FILE_CANTOPEN, FILE_TOOBIG, FILE_EMPTY };
// Writes *out only for FILE_OK; for the other verdicts the caller's string is unchanged.
FileVerdict ReadSmallFile(const char* path, std::string* out)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return FILE_CANTOPEN;
    LARGE_INTEGER size{};
    FileVerdict verdict = FILE_OK;
    if (!GetFileSizeEx(f, &size)) {
        verdict = FILE_CANTOPEN;
    } else if (size.QuadPart >= kFileLimit) {
        // The size is checked before memory is taken, which also keeps the later cast to DWORD
        // from cutting anything off.
        verdict = FILE_TOOBIG;
    } else if (size.QuadPart == 0) {
        verdict = FILE_EMPTY;
    } else {
        std::string data((size_t)size.QuadPart, '\0');
        DWORD got = 0;
        if (!ReadFile(f, data.data(), (DWORD)data.size(), &got, nullptr))
            verdict = FILE_CANTOPEN;
        else
            *out = MailTextForEdit(data.data(), got);
    }
    CloseHandle(f);
    return verdict;
}

void AddFileToPanel(HWND control, const char* path)
{
    // The control wants room for one more character.
    char room[MAX_PATH + 2];
    // lstrcpynA counts the terminator, so at most 260 characters and a zero are copied: 261 of the
    // 262 bytes, with one left over for the control. A longer path is cut.
    lstrcpynA(room, path, MAX_PATH + 1);
    SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)room);
}

// ---- Creation and layout ----------------------------------------------------------

HWND EnsurePanel(HWND window, bool* made)
{
    // Cleared before the early return, so it ends up true only if this very call created the
    // panel.
    if (made)
        *made = false;
    if (HWND panel = Panel(window))
        return panel;
    HWND panel = MailCreateAttachPanel(g_app.module, window, COMPOSE_ID_ATTACH, IDD_COMPOSEATTACH);
    if (!panel) {
        Funnel_MessageBox(window, MailString(IDS_NOATTACHPANEL), MailString(IDS_APPTITLE), MB_OK);
        return nullptr;
    }
    // A new panel starts hidden and with its remove button off; ShowPanel or MailComposeSetup
    // shows it, and adding a file enables the button.
    ShowWindow(panel, SW_HIDE);
    if (HWND remove = GetDlgItem(panel, IDM_COMPOSE_REMOVEFILE))
        EnableWindow(remove, FALSE);
    if (made)
        *made = true;
    return panel;
}

// Stacks toolbar and header from the top, sets the panel at the bottom and gives the body what is
// left. With a client height of 400, a toolbar of 30, a header of 100 and a panel of 80, the
// header starts at 29, the panel at 320, and the body fills 129 to 320, 191 high.
void Layout(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    int width = client.right, height = client.bottom;
    int y = 0;
    if (HWND bar = Toolbar(window)) {
        RECT r;
        GetWindowRect(bar, &r);
        MoveWindow(bar, 0, 0, width, r.bottom - r.top, TRUE);
        ToolbarLayout(bar);
        if (Shown(bar, window))
            y = r.bottom - r.top;
    }
    HWND header = Header(window);
    // The hide button is shown exactly while the header is meant to be, so callers must set the
    // buttons before they call Layout.
    if (header && ButtonShown(window, IDM_COMPOSE_HIDEHEADER)) {
        int h = MailLayoutComposeHeader(header, width);
        // One pixel too far left and up and two too wide: the side borders fall outside the window
        // and the top one under the toolbar's edge.
        MoveWindow(header, -1, y - 1, width + 2, h, TRUE);
        y += h - 1;
    }
    int bottom = height;
    HWND panel = Panel(window);
    if (panel && ButtonShown(window, IDM_COMPOSE_HIDEFILES)) {
        RECT r;
        GetWindowRect(panel, &r);
        int ph = r.bottom - r.top;
        // In a window too low for everything the panel stops below the header instead of covering
        // it, and the body's height becomes 0 rather than negative.
        int top = height - ph < y ? y : height - ph;
        MoveWindow(panel, 0, top, width, ph, TRUE);
        bottom = top;
    }
    if (HWND body = GetDlgItem(window, IDC_COMPOSE_BODY))
        MoveWindow(body, 0, y, width, bottom > y ? bottom - y : 0, TRUE);
}

// Builds the toolbar, the header and the body in that order, each only if the one before
// succeeded. Returning -1 for WM_CREATE makes Windows destroy the window, so the creating call
// fails.
int OnCreate(HWND window)
{
    HWND bar = MailCreateComposeToolbar(window);
    bool ok = bar && MailRegisterBodyEdit();
    HWND header = nullptr;
    if (ok) {
        header = TLCREATEDIALOG(g_app.module, MAKEINTRESOURCEA(IDD_COMPOSEHEADER), window, COMPOSEHEADERPROC);
        ok = header != nullptr;
    }
    if (ok) {
        SetWord(window, COMPOSE_HEADER, (LONG_PTR)header);
        SetWindowPos(header, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(header, SW_SHOW);
        // The toolbar borrows the header dialog's font and does not own it.
        if (HFONT font = (HFONT)SendMessageA(header, WM_GETFONT, 0, 0))
            SendMessageA(bar, WM_SETFONT, (WPARAM)font, FALSE);
        ShowWindow(bar, SW_SHOW);
        HWND body = CreateWindowExA(WS_EX_CLIENTEDGE, MAIL_BODYEDIT_CLASS, "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 0, 0,
                                    window, (HMENU)(INT_PTR)IDC_COMPOSE_BODY, g_app.editInstance ? g_app.editInstance
                                                                                             : g_mail.instance,
                                    nullptr);
        ok = body != nullptr;
    }
    if (!ok) {
        Funnel_MessageBox(nullptr, MailString(IDS_NOCOMPOSE), MailString(IDS_APPTITLE), MB_ICONEXCLAMATION);
        if (header)
            DestroyWindow(header);
        // Cleared because the window is about to be destroyed, and OnDestroy would otherwise find
        // the handle of a header that is already gone.
        SetWord(window, COMPOSE_HEADER, 0);
        return -1;
    }
    return 0;
}

// Releases what the window words and the body own. The words are set to zero as their contents go,
// so that nothing can reach them afterwards.
void OnDestroy(HWND window)
{
    if (HWND header = Header(window))
        DestroyWindow(header);
    SetWord(window, COMPOSE_HEADER, 0);
    int count = (int)Word(window, COMPOSE_FILECOUNT);
    if (HGLOBAL files = (HGLOBAL)Word(window, COMPOSE_FILES)) {
        if (ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(files)) {
            for (int i = 0; i < count; ++i)
                MailDeleteTemporaryFile(e[i].path);  // never a file of the user's
            GlobalUnlock(files);
        }
        AttachFreeList(files, count);
    }
    SetWord(window, COMPOSE_FILES, 0);
    SetWord(window, COMPOSE_FILECOUNT, 0);
    if (HWND body = GetDlgItem(window, IDC_COMPOSE_BODY)) {
        HFONT font = (HFONT)SendMessageA(body, WM_GETFONT, 0, 0);
        // The body's font was created for this window by MailComposeSetup. It is taken out of the
        // control before it is deleted, because a control must not be left with a dead font.
        SendMessageA(body, WM_SETFONT, 0, FALSE);
        if (font)
            DeleteObject(font);
        DestroyWindow(body);
    }
    MailSavePlacement(window, "compose_window");
}

// Losing activation takes away the accelerators and leaves the menu as it is. Gaining it enables
// the editing items and greys those that act on listed messages and folders.
void Activate(HWND window, bool on)
{
    if (!on) {
        g_app.current = nullptr;
        return;
    }
    for (UINT id : {IDM_SAVE, IDM_CUT, IDM_COPYTEXT, IDM_PASTE, IDM_INSERTFILE})
        EnableFrameItem(id, true);
    for (UINT id : {IDM_OPEN, IDM_MOVE, IDM_COPY, IDM_DELETE, IDM_FORWARD, IDM_REPLY, IDM_PRINT, IDM_NEWFOLDER,
                    IDM_DELETEFOLDER, IDM_MOVEFOLDER, IDM_STANDARDCOLUMNS, IDM_CUSTOMCOLUMNS, IDM_SORTSENDER,
                    IDM_SORTDATE, IDM_SORTSIZE, IDM_SORTSUBJECT, IDM_SORTREVERSE, IDM_SPLIT, IDM_PREVIOUS, IDM_NEXT})
        EnableFrameItem(id, false);
    MailRefreshToolbar(g_mail.frame, g_app.toolbar);
    // Focus on the window itself is passed on by OnSetFocus to the field used last.
    SetFocus(window);
    g_app.current = g_app.accelerators[0];
}

// Returns the focus to the remembered field. That field may be destroyed, or hidden with the
// header, and then the body takes the focus.
void OnSetFocus(HWND window)
{
    HWND remembered = (HWND)Word(window, COMPOSE_FOCUS);
    if (remembered && IsWindow(remembered) && Shown(remembered, window))
        SetFocus(remembered);
    else if (HWND body = GetDlgItem(window, IDC_COMPOSE_BODY))
        SetFocus(body);
}

// ---- Commands ---------------------------------------------------------------------

void ShowHeader(HWND window, bool show)
{
    HWND bar = Toolbar(window);
    // Of the show and hide buttons one is visible at a time. They are switched before Layout,
    // which reads them to decide whether the header gets any room.
    ToolbarShowButton(bar, IDM_COMPOSE_HEADER, !show);
    ToolbarShowButton(bar, IDM_COMPOSE_HIDEHEADER, show);
    if (HWND header = Header(window))
        ShowWindow(header, show ? SW_SHOW : SW_HIDE);
    Layout(window);
    // If the focus was in the header just hidden, OnSetFocus now moves it to the body.
    SetFocus(window);
}

// Creates the panel at its first use; when that fails, EnsurePanel has told the user and the
// buttons keep their state.
void ShowPanel(HWND window, bool show)
{
    HWND panel = EnsurePanel(window, nullptr);
    if (!panel)
        return;
    HWND bar = Toolbar(window);
    ToolbarShowButton(bar, IDM_COMPOSE_ATTACHMENTS, !show);
    ToolbarShowButton(bar, IDM_COMPOSE_HIDEFILES, show);
    ShowWindow(panel, show ? SW_SHOW : SW_HIDE);
    Layout(window);
}

void InsertFile(HWND window)
{
    char path[MAX_PATH + 1] = "";
    if (!MailFileDialog(window, IDS_SAVEFILTER, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, nullptr, 0, 0, 1, path))
        return;
    std::string text;
    switch (ReadSmallFile(path, &text)) {
    case FILE_CANTOPEN:
        MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), path, MB_ICONEXCLAMATION);
        return;
    case FILE_TOOBIG:
        MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_INSERTBIG, path).c_str(), MB_ICONEXCLAMATION);
        return;
    // An empty file is passed over without a message, and the selection in the body is kept.
    case FILE_EMPTY:
        return;
    case FILE_OK:
        break;
    }
    HWND body = GetDlgItem(window, IDC_COMPOSE_BODY);
    // Replaces the selection, or inserts at the caret if there is none; TRUE lets the user undo
    // it.
    SendMessageA(body, EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    SetFocus(body);
}

void AddressBook(HWND window, int command)
{
    STRLIST list{};
    if (!StrListInit(&list, 1024)) {
        MailOutOfMemory();
        return;
    }
    if (AddressBookRun(window, &list) && StrListCount(&list) > 0) {
        // The ids of the To, Cc and Bcc buttons lie exactly 10 below those of their fields, and
        // this sum depends on it.
        HWND field = Field(window, command + 10);
        std::string text = Text(field);
        std::string insert;
        // A nonzero code is a string id for the user. Only IDS_FIELDFULL stops the insertion; with
        // any other code the addresses that were joined still go in, and the message follows.
        int code = MailJoinAddresses(text, &list, &insert);
        if (code != IDS_FIELDFULL && field && !insert.empty()) {
            // An empty selection at the end makes EM_REPLACESEL append, wherever the caret was.
            int end = GetWindowTextLengthA(field);
            SendMessageA(field, EM_SETSEL, (WPARAM)end, (LPARAM)end);
            SendMessageA(field, EM_REPLACESEL, TRUE, (LPARAM)insert.c_str());
        }
        if (code)
            MailBox(MAIL_OWNER_ACTIVE, MailString(code), MB_ICONEXCLAMATION);
    }
    StrListFree(&list);
}

void AddFile(HWND window)
{
    char path[MAX_PATH + 1] = "";
    if (!MailFileDialog(window, IDS_SAVEFILTER, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, nullptr, 0, 0, 1, path))
        return;
    // Sent, not posted, so the panel exists and is shown before its control is looked up below.
    if (!Panel(window) || !ButtonShown(window, IDM_COMPOSE_HIDEFILES))
        SendMessageA(window, WM_COMMAND, IDM_COMPOSE_ATTACHMENTS, 0);
    HWND control = AttachControl(window);
    if (!control)
        return;
    AddFileToPanel(control, path);
    if (HWND remove = GetDlgItem(Panel(window), IDM_COMPOSE_REMOVEFILE))
        EnableWindow(remove, TRUE);
}

void RemoveFile(HWND window)
{
    bool made = false;
    if (!EnsurePanel(window, &made))
        return;
    if (made)
        ShowPanel(window, true);
    if (HWND control = AttachControl(window))
        SendMessageA(control, ATW_REMOVESEL, 0, 0);
}

// Takes the ids from IDC_COMPOSE_TO to IDC_COMPOSE_BCC as one unbroken run, so no other control
// may be given an id in between.
bool IsOwnField(int id)
{
    return id == IDC_COMPOSE_BODY || (id >= IDC_COMPOSE_TO && id <= IDC_COMPOSE_BCC);
}

// Handles the notifications of the fields first and returns, so that a field's id cannot fall
// through to the commands below. Field messages arrive from the body directly and from the header
// through COMPOSEHEADERPROC.
void OnCommand(HWND window, int id, int code, HWND control)
{
    if (IsOwnField(id) && control) {
        switch (code) {
        case EN_CHANGE:
            // The To field alone decides over the Send button: it is on while the field holds any
            // text.
            if (id == IDC_COMPOSE_TO)
                EnableSend(window, GetWindowTextLengthA(control) > 0);
            break;
        case EN_SETFOCUS:
            // Remembered for OnSetFocus, and for Find when the focus is outside the fields.
            SetWord(window, COMPOSE_FOCUS, (LONG_PTR)control);
            break;
        case EN_ERRSPACE:
            if (!g_wrapping)
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NORESOURCES), MB_ICONEXCLAMATION);
            break;
        case EN_MAXTEXT:
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FIELDFULL), MB_ICONEXCLAMATION);
            break;
        }
        return;
    }
    switch (id) {
    case IDM_COMPOSE_SEND:
        MailComposeSend(window);
        break;
    case IDM_COMPOSE_HEADER:
    case IDM_COMPOSE_HIDEHEADER:
        ShowHeader(window, id == IDM_COMPOSE_HEADER);
        break;
    case IDM_COMPOSE_ATTACHMENTS:
    case IDM_COMPOSE_HIDEFILES:
        ShowPanel(window, id == IDM_COMPOSE_ATTACHMENTS);
        break;
    case IDM_COMPOSE_OPTIONS: {
        int chosen = MailSendingOptions(window, (int)Word(window, COMPOSE_OPTIONS));
        // A negative result means the dialog was cancelled, and the earlier options stay.
        if (chosen >= 0)
            SetWord(window, COMPOSE_OPTIONS, chosen);
        break;
    }
    case IDM_COMPOSE_INSERTFILE:
        InsertFile(window);
        break;
    case IDM_COMPOSE_TO:
    case IDM_COMPOSE_CC:
    case IDM_COMPOSE_BCC:
        AddressBook(window, id);
        break;
    case IDM_COMPOSE_ADDFILE:
        AddFile(window);
        break;
    case IDM_COMPOSE_REMOVEFILE:
        RemoveFile(window);
        break;
    case IDC_COMPOSE_ATTACHWIN:
        // The control reports that its last file is gone, so there is nothing left to remove.
        if (code == ATWN_EMPTY)
            if (HWND remove = GetDlgItem(Panel(window), IDM_COMPOSE_REMOVEFILE))
                EnableWindow(remove, FALSE);
        break;
    }
}

// Searches the field with the focus, else the one used last, else the body. Returns the offset of
// the match or -1 for none; an empty text and a lack of memory give 0.
LRESULT Find(HWND window, const char* find)
{
    HWND control = GetFocus();
    bool own = control && (GetParent(control) == window || GetParent(control) == Header(window))
               && IsOwnField(GetDlgCtrlID(control));
    if (!own)
        control = (HWND)Word(window, COMPOSE_FOCUS);
    if (!control || !IsWindow(control))
        control = GetDlgItem(window, IDC_COMPOSE_BODY);
    std::string text;
    // Caught here because this runs inside a window procedure, and an exception must not travel
    // through Windows' own code.
    try {
        text = Text(control);
    } catch (const std::bad_alloc&) {
        MailOutOfMemory();
        return 0;
    }
    if (text.empty())
        return 0;
    DWORD start = 0, end = 0;
    SendMessageA(control, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    SendMessageA(control, EM_SETSEL, 0, 0);
    // The end of the old selection goes to the search, so that a repeated search can move on from
    // the match selected before.
    int at = MailComposeFindText(text.c_str(), (int)end, find);
    if (at < 0)
        return -1;
    // The match is selected by its length: one found at 12 for a text of 5 characters selects 12
    // to 17.
    SendMessageA(control, EM_SETSEL, (WPARAM)at, (LPARAM)(at + (int)std::strlen(find)));
    SendMessageA(control, EM_SCROLLCARET, 0, 0);
    return at;
}

void Close(HWND window)
{
    // While work is under way a request to close is dropped without a question, because Send goes
    // on using the window and its controls.
    if (g_mail.busy > 0)
        return;
    int answer = MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_DISCARD), MB_YESNO | MB_ICONQUESTION);
    // MessageBox gives 0 when it fails to appear; that answer closes the window just as a yes
    // does.
    if (answer == IDYES || answer == 0)
        Destroy(window);
}

// ---- Sending ------------------------------------------------------------------------

// The body's text with its soft line breaks made hard, as wide as the wrap width.
std::string WrappedBody(HWND body)
{
    // The control is resized for a moment to the wrap width, its display lines are read, and the
    // old size is put back, so the lines sent do not depend on how wide the user's window is.
    RECT window, format;
    GetWindowRect(body, &window);
    MapWindowPoints(nullptr, GetParent(body), (POINT*)&window, 2);
    SendMessageA(body, EM_GETRECT, 0, (LPARAM)&format);
    // What the border, the scroll bar and the margins take. With a window 500 wide and a text area
    // of 470 it is 30, so for a wrap width of 640 the control is made 670 wide.
    int frame = (window.right - window.left) - (format.right - format.left);
    // Hides the brief change of width from the user; it is switched on again below, followed by a
    // full repaint.
    SendMessageA(body, WM_SETREDRAW, FALSE, 0);
    SetWindowPos(body, nullptr, 0, 0, MailComposeWrapWidth(body) + frame, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The soft line breaks of the display lines, "\r\r\n" as EM_FMTLINES
    // writes them (which Wine's edit control does not do itself).
    g_wrapping = true;
    std::string text, whole;
    bool failed = false;
    try {
        whole = Text(body);
        int lines = (int)SendMessageA(body, EM_GETLINECOUNT, 0, 0);
        text.reserve(whole.size() + whole.size() / 16);
        for (int i = 0; i < lines; ++i) {
            size_t start = (size_t)SendMessageA(body, EM_LINEINDEX, (WPARAM)i, 0);
            // The last display line has no successor, so -1 marks it and its end is the end of the
            // text.
            LRESULT after = i + 1 < lines ? SendMessageA(body, EM_LINEINDEX, (WPARAM)(i + 1), 0) : -1;
            size_t next = after < 0 ? whole.size() : (size_t)after;
            // Stops if the control's offsets do not fit the text that was read, which keeps append
            // within the string.
            if (start > whole.size() || next > whole.size() || next < start)
                break;
            text.append(whole, start, next - start);
            // A line that already ends in "\r\n" was broken by the user and is kept. Otherwise the
            // control wrapped it: "aaa bbb" wrapped after the blank becomes "aaa \r\r\nbbb". The
            // last line gets nothing added.
            bool hard = next >= start + 2 && whole.compare(next - 2, 2, "\r\n") == 0;
            if (after >= 0 && !hard)
                text += "\r\r\n";
        }
    } catch (const std::bad_alloc&) {
        // Only noted here, so that the flag, the size and the redrawing are restored before the
        // exception is thrown again.
        failed = true;
    }
    g_wrapping = false;
    SetWindowPos(body, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(body, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(body, nullptr, TRUE);
    if (failed)
        throw std::bad_alloc();  // MailComposeSend reports it; nothing is sent
    return MailHardenSoftBreaks(text);
}

// Copies the text with its closing zero into a movable global block that the caller must free, or
// returns null. The length kept in MAILMSG does not count the zero.
HGLOBAL BodyBlock(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* p = block ? (char*)GlobalLock(block) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

// Tells whether the mailbox shows this folder now, in which case its list must be shown again
// after a message is added.
bool CurrentIs(const char* folderFile)
{
    return g_mail.current.node && lstrcmpiA(g_mail.current.folderFile, folderFile) == 0;
}

// Deletes the files on disk as well as the list, so it may be given only what AttachEncodeAll made
// for this message. A null list is accepted.
void DeleteEncoded(HGLOBAL files, int count)
{
    if (!files)
        return;
    if (ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(files)) {
        for (int i = 0; i < count; ++i)
            if (e[i].path && *e[i].path)
                DeleteFileA(e[i].path);
        GlobalUnlock(files);
    }
    AttachFreeList(files, count);
}

// 1 sent or queued (the window may go), 0 it stays.
int Send(HWND window)
{
    std::string to = Text(Field(window, IDC_COMPOSE_TO));
    if (to.empty())
        return 0;
    HWND body = GetDlgItem(window, IDC_COMPOSE_BODY);
    HWND control = AttachControl(window);
    int files = control ? (int)SendMessageA(control, ATW_GETCOUNT, 0, 0) : 0;
    // The question comes only if both the body and the file list are empty; a message with files
    // and no text is sent without asking.
    if (GetWindowTextLengthA(body) == 0 && files <= 0
        && MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_SENDEMPTY), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return 0;
    std::string subject = Text(Field(window, IDC_COMPOSE_SUBJECT));
    std::string cc = Text(Field(window, IDC_COMPOSE_CC));
    std::string bcc = Text(Field(window, IDC_COMPOSE_BCC));
    bool balanced = true;
    const struct {
        const std::string* text;
        const char* prefix;
    } checks[3] = {{&to, "To: "}, {&cc, "Cc: "}, {&bcc, "Bcc: "}};
    // All three fields are checked before giving up, so the user hears of each unbalanced one in a
    // single attempt.
    for (const auto& c : checks)
        if (!MailAnglesBalanced(c.text->c_str())) {
            MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_UNBALANCED, c.prefix).c_str(), MB_ICONSTOP);
            balanced = false;
        }
    if (!balanced)
        return 0;

    HGLOBAL encoded = nullptr;
    int count = 0;
    // Done before the message is built, as a negative count ends the attempt and the window stays
    // as it was.
    if (control) {
        MailSetStatusString(IDS_ENCODING);
        {
            MailBusyScope busy(100);
            count = AttachEncodeAll(control, &encoded);
        }
        MailSetStatusText("");
        if (count < 0)
            return 0;
    }

    MAILMSG msg{};
    MailMsgInit(&msg);
    std::string text = WrappedBody(body);
    msg.to = MailStrDup(MailFieldAddresses(to).c_str());
    msg.subject = MailStrDup(subject.c_str());
    msg.cc = MailStrDup(MailFieldAddresses(cc).c_str());
    msg.bcc = MailStrDup(MailFieldAddresses(bcc).c_str());
    // Only the lowest bit of the options is the receipt: options 3 give 1, options 2 give 0.
    msg.receipt = (int)(Word(window, COMPOSE_OPTIONS) & 1);
    msg.body = BodyBlock(text);
    msg.totalLength = (DWORD)text.size();
    // The copies are checked together. The body is freed here and its pointer cleared before
    // MailMsgFree, and the encoded files, not yet part of msg, are deleted on their own.
    if (!msg.to || !msg.subject || !msg.cc || !msg.bcc || !msg.body) {
        if (msg.body)
            GlobalFree(msg.body);
        msg.body = nullptr;
        MailMsgFree(&msg);
        DeleteEncoded(encoded, count);
        MailOutOfMemory();
        return 0;
    }
    msg.attachments = encoded;
    msg.attachCount = count > 0 ? count : 0;

    int done = 0;
    if (g_mail.loggedOn) {
        int option = MailSettingInt("MAIL", "send_option", 0);
        MailSetStatusString(IDS_SENDING);
        int r;
        {
            MailBusyScope busy(1);
            if (option == 0) {
                // With no relay host set, the log-on host is stored as one before the library is
                // called, so it also stays in the settings for later messages.
                if (MailSetting("SMTP", "RelayHost", LOGIN_HOST_LENGTH).empty() && g_mail.host[0])
                    MailWriteSetting("SMTP", "RelayHost", g_mail.host);
                r = Libs().SmtpRelaySendMail(window, &msg);
            } else {
                r = Libs().SendMail(g_mail.session, g_mail.frame, &msg);
            }
        }
        if (r == 1) {
            MailSetStatusString(IDS_QUEUEDSENT);
            // A copy that cannot be kept brings a message but does not undo the sending; done
            // still becomes 1 and the window closes.
            if (MailSettingInt("MAIL", "save_to_sent_mail", 0) != 0) {
                if (!MessageStoreOutgoing(g_mail.directory, "SENTMAIL.MSG", &msg))
                    MailBox(MAIL_OWNER_MAILBOX, MailString(IDS_SENTMAILFAILED), MB_ICONINFORMATION);
                else if (CurrentIs(kSentFolder) && MailUi().ShowFolder)
                    MailUi().ShowFolder(MailString(IDS_SENTMAIL));
            }
            done = 1;
        } else {
            MailSetStatusText("");
            MailReportError(option == 0 ? 0 : 1, &g_mail.session, r);
        }
    } else {
        int stored;
        {
            MailBusyScope busy(100);
            // Not logged on: the message is stored in the outbox, and the 2 lets MailComposeSend
            // report it as queued. If it cannot be stored, done stays 0 and the window remains.
            stored = MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &msg);
        }
        if (stored) {
            if (CurrentIs(kOutboxFolder) && MailUi().ShowFolder)
                MailUi().ShowFolder(MailString(IDS_OUTBOX));
            done = 2;
        }
    }
    // The attachments are taken out of msg before MailMsgFree because DeleteEncoded frees that
    // same list, and the body is likewise cleared once freed.
    msg.attachments = nullptr;
    msg.attachCount = 0;
    if (msg.body)
        GlobalFree(msg.body);
    msg.body = nullptr;
    MailMsgFree(&msg);
    DeleteEncoded(encoded, count);
    return done;
}

} // namespace

// ---- The parts ------------------------------------------------------------------------

HWND MailCreateComposeToolbar(HWND window)
{
    static const WORD button[2] = {139, 28};
    static const WORD image[2] = {1, 1};
    char captions[200] = "";
    // If the language resources are not loaded the captions stay an empty string.
    if (NLSIsLoaded(g_app.module))
        LoadStringA(g_app.module, IDS_COMPOSETOOLBAR, captions, sizeof captions);
    ToolbarCreateInfo info{};
    info.parent = window;
    info.resourceModule = g_app.module;
    info.captions = captions;
    info.id = COMPOSE_ID_TOOLBAR;
    info.mode = TOOLBAR_MODE_TEXT;
    info.buttonSize = button;
    info.imageSize = image;
    info.commands = kComposeCommands;
    // Must equal the number of entries in kComposeCommands, the zeros included.
    info.count = 10;
    HWND bar = ToolbarCreate(&info);
    if (bar) {
        // The header starts shown and the panel hidden, so the button that would show the one and
        // the button that would hide the other are taken away.
        ToolbarShowButton(bar, IDM_COMPOSE_HEADER, FALSE);
        ToolbarShowButton(bar, IDM_COMPOSE_HIDEFILES, FALSE);
    }
    return bar;
}

// Stretches the fields to 10 pixels from the right edge and returns the height the header needs, 8
// below the lowest field. At a width of 500 a field starting at 70 becomes 420 wide; a lowest edge
// of 96 gives 104.
int MailLayoutComposeHeader(HWND header, int width)
{
    int bottom = 0;
    for (int id : kHeaderEdits) {
        HWND edit = GetDlgItem(header, id);
        if (!edit)
            continue;
        RECT r;
        GetWindowRect(edit, &r);
        MapWindowPoints(nullptr, header, (POINT*)&r, 2);
        int w = width - 10 - r.left;
        SetWindowPos(edit, nullptr, 0, 0, w < 0 ? 0 : w, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        if (r.bottom > bottom)
            bottom = r.bottom;
    }
    return bottom + 8;
}

// The width in pixels of the columns set for sending, counted in average characters; this matches
// real columns when the font is fixed-pitch. At 80 columns of 8 pixels it is 640.
int MailComposeWrapWidth(HWND body)
{
    HDC dc = GetDC(body);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(body, WM_GETFONT, 0, 0));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(body, dc);
    return MailComposeWrapColumns(MailSettingInt("MAIL", "send_column", 80)) * tm.tmAveCharWidth;
}

// Lets the Up key leave the body: on the first line, found by asking for the caret's line with -1,
// the focus goes to Bcc if that is shown. Otherwise the key works as in any edit control.
LRESULT CALLBACK MULEDITEXPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return CallWindowProcA(g_bodyProc, edit, message, wParam, lParam) | DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wParam == VK_UP && SendMessageA(edit, EM_LINEFROMCHAR, (WPARAM)-1, 0) == 0) {
            HWND bcc = Field(GetParent(edit), IDC_COMPOSE_BCC);
            if (bcc && Shown(bcc, GetParent(edit))) {
                SetFocus(bcc);
                return 0;
            }
        }
        break;
    }
    return CallWindowProcA(g_bodyProc, edit, message, wParam, lParam);
}

// Makes a window class from the system's EDIT class with its procedure replaced. The rest of the
// class data is kept, above all the extra bytes that the original procedure relies on. Later calls
// return 1 at once.
int MailRegisterBodyEdit()
{
    if (g_bodyClass)
        return 1;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, "EDIT", &wc))
        return 0;
    g_bodyProc = wc.lpfnWndProc;
    wc.lpfnWndProc = MULEDITEXPROC;
    wc.hInstance = g_mail.instance;
    wc.lpszClassName = MAIL_BODYEDIT_CLASS;
    // Without this bit the class belongs to this instance instead of being open to the whole
    // process.
    wc.style &= ~CS_GLOBALCLASS;
    g_bodyClass = RegisterClassA(&wc);
    return g_bodyClass != 0;
}

// Moves between the header fields and the body with Tab, Shift+Tab and the arrow keys. Once the
// property is gone, at the end of the dialog, messages go to the default procedure.
LRESULT CALLBACK EDITEXWNDPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC old = (WNDPROC)GetPropA(edit, kEditProcProp);
    if (!old)
        return DefWindowProcA(edit, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        // Asks for Tab and the arrows, which a dialog's keyboard handling would otherwise take
        // before WM_KEYDOWN gets here.
        return CallWindowProcA(old, edit, message, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_KEYDOWN:
        if (wParam == VK_TAB || wParam == VK_UP || wParam == VK_DOWN) {
            bool up = wParam == VK_UP || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            // A result of 0 means there is no field that way; the focus stays and the key is still
            // used up.
            int next = MailComposeNextField(GetDlgCtrlID(edit), up);
            HWND header = GetParent(edit);
            HWND target = next == IDC_COMPOSE_BODY ? GetDlgItem(GetParent(header), IDC_COMPOSE_BODY)
                          : next                  ? GetDlgItem(header, next)
                                                  : nullptr;
            if (target)
                SetFocus(target);
            return 0;
        }
        break;
    case WM_CHAR:
        // The tab character that follows the key press must be swallowed too, or the edit control
        // would receive it as typed text.
        if (wParam == '\t')
            return 0;
        break;
    }
    return CallWindowProcA(old, edit, message, wParam, lParam);
}

INT_PTR CALLBACK COMPOSEHEADERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (int id : kHeaderEdits)
            if (HWND edit = GetDlgItem(dialog, id)) {
                // The old procedure is stored before the new one is installed, since EDITEXWNDPROC
                // needs it from its first message on.
                SetPropA(edit, kEditProcProp, (HANDLE)GetWindowLongPtrA(edit, GWLP_WNDPROC));
                SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)EDITEXWNDPROC);
            }
        // FALSE keeps the dialog from setting the focus itself; MailComposeSetup chooses the
        // field.
        return FALSE;
    case WM_COMMAND:
        // Handed on at once, not posted: nothing of the fields waits in the
        // compose window's queue behind a command of the frame.
        SendMessageA(GetParent(dialog), WM_COMMAND, wParam, lParam);
        return TRUE;
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children, so the fields still exist and can be given
        // their own procedures back.
        for (int id : kHeaderEdits)
            if (HWND edit = GetDlgItem(dialog, id))
                if (HANDLE old = RemovePropA(edit, kEditProcProp))
                    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)old);
        return FALSE;
    }
    return FALSE;
}

// Edits the options as two bits, 1 for the receipt box and 2 for the reply box, so both ticked end
// the dialog with 3. Cancel ends it with -1, which no choice can produce.
INT_PTR CALLBACK SENDINGOPTION(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, IDC_SENDOPT_RECEIPT, (lParam & 1) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SENDOPT_REPLY, (lParam & 2) ? BST_CHECKED : BST_UNCHECKED);
        MailCentreWindow(dialog, GetParent(dialog));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, (IsDlgButtonChecked(dialog, IDC_SENDOPT_RECEIPT) == BST_CHECKED ? 1 : 0)
                                  + (IsDlgButtonChecked(dialog, IDC_SENDOPT_REPLY) == BST_CHECKED ? 2 : 0));
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, -1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int MailSendingOptions(HWND owner, int options)
{
    INT_PTR r = TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_SENDINGOPTION), owner, SENDINGOPTION,
                                 (LPARAM)options);
    return r < 0 ? -1 : (int)r;
}

// Fills a new window for a blank message, or from msg for the other methods. Returns 0 if a
// control is missing or memory runs out; COMPOSEWNDPROC then has the window destroyed.
int MailComposeSetup(HWND window, int method, MAILMSG* msg)
{
    HWND edits[4];
    for (int i = 0; i < 4; ++i)
        if (!(edits[i] = Field(window, kHeaderEdits[i])))
            return 0;
    HWND body = GetDlgItem(window, IDC_COMPOSE_BODY);
    if (!body)
        return 0;
    bool canSend = true;
    {
        MailBusyScope busy(100);
        for (HWND edit : edits) {
            SendMessageA(edit, WM_SETFONT, (WPARAM)g_app.uiFont, FALSE);
            SendMessageA(edit, EM_LIMITTEXT, edit == edits[1] ? 128 : COMPOSE_FIELD_MAX, 0);
        }
        LOGFONTA lf{};
        if (MailReadFontKey(body, "composewindow_font", "Courier New, 9, 400, 0", &lf)) {
            // Wrapping counts columns: without the face asked for, another
            // fixed-pitch one, never a proportional one.
            lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            if (HFONT font = CreateFontIndirectA(&lf)) {
                HFONT old = (HFONT)SendMessageA(body, WM_GETFONT, 0, 0);
                // The new font is set before the old one is deleted, so the control does not hold
                // a deleted font in between.
                SendMessageA(body, WM_SETFONT, (WPARAM)font, FALSE);
                if (old)
                    DeleteObject(old);
            }
        }
        // For an edit control 0 lifts the limit to the largest it supports.
        SendMessageA(body, EM_LIMITTEXT, 0, 0);

        if (method != COMPOSE_NEW && msg) {
            ComposeFields fields;
            MailComposeFields(method, msg, &fields);
            canSend = fields.canSend;
            SendMessageA(edits[0], EM_REPLACESEL, FALSE, (LPARAM)fields.to.c_str());
            SetWindowTextA(edits[2], fields.cc.c_str());
            SetWindowTextA(edits[1], fields.subject.c_str());
            if (fields.includeBody && msg->totalLength > 0 && msg->firstNode) {
                const char* header = msg->header ? (const char*)GlobalLock(msg->header) : nullptr;
                bool cut = false;
                std::string included;
                // The header block is locked here, so a failure must unlock it before leaving.
                try {
                    included = MailBuildIncludedMessage(header, msg, &cut);
                } catch (const std::bad_alloc&) {
                    if (header)
                        GlobalUnlock(msg->header);
                    return 0;
                }
                if (header)
                    GlobalUnlock(msg->header);
                if (cut)
                    MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_INCLUDECUT), MB_ICONEXCLAMATION);
                // The included message goes in at the very start of the body.
                SendMessageA(body, EM_SETSEL, 0, 0);
                SendMessageA(body, EM_REPLACESEL, FALSE, (LPARAM)included.c_str());
            }
            if (fields.takeAttachments && msg->attachCount > 0 && msg->attachments) {
                HWND panel = EnsurePanel(window, nullptr);
                HWND control = panel ? GetDlgItem(panel, IDC_COMPOSE_ATTACHWIN) : nullptr;
                if (control) {
                    if (ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(msg->attachments)) {
                        for (int i = 0; i < msg->attachCount; ++i) {
                            if (!e[i].path || !*e[i].path)
                                continue;
                            AddFileToPanel(control, e[i].path);
                            // The window owns the file now; the record's owner must not delete it.
                            if (HGLOBAL block = GlobalHandle(e[i].path)) {
                                GlobalUnlock(block);
                                GlobalFree(block);
                            }
                            e[i].path = nullptr;
                        }
                        GlobalUnlock(msg->attachments);
                    }
                    int count = (int)SendMessageA(control, ATW_GETCOUNT, 0, 0);
                    // The list fetched from the control is what OnDestroy walks to delete
                    // temporary files. The count is stored as 0 if there is no list, so the two
                    // words agree.
                    SetWord(window, COMPOSE_FILES, count > 0 ? SendMessageA(control, ATW_GETLIST, (WPARAM)count, 0) : 0);
                    SetWord(window, COMPOSE_FILECOUNT, Word(window, COMPOSE_FILES) ? count : 0);
                    if (count > 0)
                        if (HWND remove = GetDlgItem(panel, IDM_COMPOSE_REMOVEFILE))
                            EnableWindow(remove, TRUE);
                    HWND bar = Toolbar(window);
                    // The buttons are switched so that the Layout call below makes room for the
                    // panel.
                    ToolbarShowButton(bar, IDM_COMPOSE_ATTACHMENTS, FALSE);
                    ToolbarShowButton(bar, IDM_COMPOSE_HIDEFILES, TRUE);
                    ShowWindow(panel, SW_SHOW);
                }
            }
        }

        // This setting names a text file whose contents are added to the end of the body on a line
        // of their own; it is not sent as an attachment. A file that is empty or cannot be opened
        // is passed over silently.
        std::string autoAttach = MailSetting("MAIL", "auto_attach", 259);
        if (!autoAttach.empty()) {
            std::string text;
            FileVerdict verdict = ReadSmallFile(autoAttach.c_str(), &text);
            if (verdict == FILE_TOOBIG) {
                MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_AUTOATTACHBIG, autoAttach.c_str()).c_str(), MB_ICONEXCLAMATION);
            } else if (verdict == FILE_OK) {
                int end = GetWindowTextLengthA(body);
                SendMessageA(body, EM_SETSEL, (WPARAM)end, (LPARAM)end);
                SendMessageA(body, EM_REPLACESEL, FALSE, (LPARAM)("\r\n" + text).c_str());
            }
        }
        Layout(window);
    }
    // Inserting text moved the caret, so it goes back to the top, above any included message.
    SendMessageA(body, EM_SETSEL, 0, 0);
    SendMessageA(body, EM_SCROLLCARET, 0, 0);
    // With an address already there the user starts in the body, and Send depends on canSend.
    // Otherwise the To field gets the focus and Send stays off until something is typed.
    if (GetWindowTextLengthA(edits[0]) > 0) {
        SetWord(window, COMPOSE_FOCUS, (LONG_PTR)body);
        SetFocus(body);
        EnableSend(window, canSend);
    } else {
        SetWord(window, COMPOSE_FOCUS, (LONG_PTR)edits[0]);
        SetFocus(edits[0]);
        SendMessageA(edits[0], EM_SETSEL, 0, -1);
        EnableSend(window, false);
    }
    return 1;
}

// Returns 0 if the window stays, 1 if the message was sent and 2 if it was queued. After a nonzero
// result the window is destroyed, so the caller must not use its handle.
int MailComposeSend(HWND window)
{
    int done;
    try {
        done = Send(window);
    } catch (const std::bad_alloc&) {
        MailOutOfMemory();
        return 0;
    }
    if (done) {
        Destroy(window);
        if (done == 2)
            MailSetStatusString(IDS_QUEUED);
    }
    return done;
}

// Messages that end in break also reach DefMDIChildProcA, which needs WM_SIZE and WM_MDIACTIVATE
// for its own work on the child.
LRESULT CALLBACK COMPOSEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_SIZE:
        Layout(window);
        break;
    case MFM_RELAYOUT:
        Layout(window);
        return 0;
    case MCM_SETUP: {
        int ok = MailComposeSetup(window, (int)wParam, (MAILMSG*)lParam);
        // Posted, so that the window is not destroyed while its own MCM_SETUP is still being
        // handled.
        if (!ok && g_app.mdiClient)
            PostMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        return ok;
    }
    case MCM_FIND:
        return Find(window, (const char*)lParam);
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam), (HWND)lParam);
        return 0;
    case WM_CLOSE:
        Close(window);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        break;
    case WM_MDIACTIVATE:
        // For an MDI child lParam is the window being activated, so the comparison tells gain from
        // loss.
        Activate(window, (HWND)lParam == window);
        break;
    case WM_SETFOCUS:
        OnSetFocus(window);
        return 0;
    }
    return DefMDIChildProcA(window, message, wParam, lParam);
}

// The setup is sent and finishes before this returns, so msg is needed only during the call. Null
// means that no window could be made or that its setup failed, in which case the window removes
// itself.
HWND MailOpenCompose(HWND, int titleId, int method, MAILMSG* msg)
{
    HWND window = MailCreateChild(MailString(titleId), MAIL_COMPOSE_CLASS);
    if (!window)
        return nullptr;
    if (!SendMessageA(window, MCM_SETUP, (WPARAM)method, (LPARAM)msg))
        return nullptr;
    return window;
}
