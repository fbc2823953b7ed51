// The mail frame: its creation, the log-on loop, the new-mail timer, the
// relayout of toolbar, MDI client and status bar, closing, and the MDI
// children's helpers.
#include "commands.h"
#include "mailapp.h"
#include "maillibs.h"
#include "transfer.h"
#include "viewer.h"

#include "ctl3d.h"
#include "scramble.h"
#include "compose.h"
#include "toolbar.h"

#include <cctype>
#include <cstring>

namespace {

// Only empty text gives the fallback. Text that does not start with a number gives 0, and "12abc"
// gives 12.
long ProfileInt(const std::string& text, long fallback)
{
    // As GetPrivateProfileInt reads a value: leading blanks, a sign, digits.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit((unsigned char)text[i]))
        return text.empty() ? fallback : 0;
    long n = 0;
    // Past 100000000 further digits are read but no longer added. The largest possible result is
    // 1000000009, which still fits a 32-bit long.
    for (; i < text.size() && std::isdigit((unsigned char)text[i]); ++i)
        n = n > 100000000 ? n : n * 10 + (text[i] - '0');
    return negative ? -n : n;
}


// The check marks are the record of which bars are on. Relayout and the toggle commands read them
// here, so a mark must be changed before the layout is run again.
bool MenuChecked(UINT id)
{
    HMENU menu = GetMenu(g_mail.frame);
    return menu && (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED);
}

void SetFrameIcon(HWND frame, int id)
{
    // Resizing calls this again and again; nothing is loaded while the wanted icon is already in
    // place.
    if (g_app.frameIconId == id && g_app.frameIcon)
        return;
    HICON icon = LoadIconA(g_app.module, MAKEINTRESOURCEA(id));
    // If loading fails, the frame keeps its present icon and the stored id stays true to it.
    if (!icon)
        return;
    // Win32 draws a minimized frame from its icon, not from WM_PAINT.
    SendMessageA(frame, WM_SETICON, ICON_BIG, (LPARAM)icon);
    SendMessageA(frame, WM_SETICON, ICON_SMALL, (LPARAM)icon);
    if (g_app.frameIcon)
        DestroyIcon(g_app.frameIcon);
    g_app.frameIcon = icon;
    g_app.frameIconId = id;
}

// Shows the busy state: from 1 upwards the MDI client is disabled and the wait cursor set, at 0 or
// below both are undone. Being called again at a higher count changes nothing more.
void BusyEffect(int counter)
{
    HWND frame = g_mail.frame;
    if (!frame)
        return;
    bool active = GetActiveWindow() == frame;
    if (counter >= 1) {
        // mdiDisabled records that this function did the disabling, so a repeated call does not do
        // it twice and the other branch enables only what was disabled here.
        if (g_app.mdiClient && !g_app.mdiDisabled) {
            EnableWindow(g_app.mdiClient, FALSE);
            g_app.mdiDisabled = true;
        }
        // The cursor is shared by the whole desktop, so it is left alone unless the frame is the
        // active window.
        if (active) {
            HCURSOR previous = SetCursor(g_app.wait);
            if (previous != g_app.wait)
                g_app.previousCursor = previous;
        }
    } else {
        if (g_app.mdiDisabled) {
            EnableWindow(g_app.mdiClient, TRUE);
            g_app.mdiDisabled = false;
        }
        if (active)
            SetCursor(g_app.arrow);
    }
}

// Gives the MDI client what the visible bars leave over. A bar whose menu item is unchecked takes
// no height, even though its window still exists.
void Relayout(HWND frame, int width, int height)
{
    int toolbarHeight = 0;
    if (g_app.toolbar && MenuChecked(IDM_TOOLBAR)) {
        RECT r;
        GetWindowRect(g_app.toolbar, &r);
        toolbarHeight = r.bottom - r.top;
    }
    int statusHeight = 0;
    if (g_app.statusbar && MenuChecked(IDM_STATUSBAR)) {
        RECT r;
        GetWindowRect(g_app.statusbar, &r);
        statusHeight = r.bottom - r.top;
        MailLayoutStatusBar(g_app.statusbar, width, height);
    }
    if (g_app.mdiClient)
        MoveWindow(g_app.mdiClient, 0, toolbarHeight, width, height - toolbarHeight - statusHeight + 1, TRUE);
}

void OnSize(HWND frame, WPARAM kind, LPARAM size)
{
    // A minimized frame has no room to lay out, so only the icon changes.
    if (kind == SIZE_MINIMIZED) {
        SetFrameIcon(frame, IDI_MINIMIZED);
        return;
    }
    // Restoring also takes down the new-mail icon that OnTimer may have set while the frame was
    // minimized.
    if (kind == SIZE_RESTORED)
        SetFrameIcon(frame, IDI_FRAME);
    Relayout(frame, LOWORD(size), HIWORD(size));
}

bool ComposeOpen()
{
    return MailFindChild(MAIL_COMPOSE_CLASS) != 0;
}

// Whether the frame may close now; says why not.
bool MayClose(HWND frame)
{
    // OnClose and WM_QUERYENDSESSION both ask here, so ending the Windows session meets the same
    // conditions as closing the frame.
    switch (MailCloseVerdictFor(g_mail.busy)) {
    case MAIL_CLOSE_IGNORE:
        return false;
    case MAIL_CLOSE_BUSY:
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_CALLRUNNING), MB_ICONEXCLAMATION);
        return false;
    case MAIL_CLOSE_GO:
        break;
    }
    // The question comes up only while a compose window exists; any answer but Yes keeps the frame
    // open.
    if (ComposeOpen() && MailBox(MAIL_OWNER_FRAME, MailString(IDS_COMPOSEOPEN), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return true;
}

void OnClose(HWND frame)
{
    if (!MayClose(frame))
        return;
    // The placement has to be read while the window still exists, so this comes before
    // DestroyWindow.
    MailSavePlacement(frame, "frame_window");
    if (g_mail.timerRunning)
        MailStopCheckTimer();
    if (g_app.statusFont) {
        // The fields lose the font before it goes.
        for (int id : {IDC_STATUS_TEXT, IDC_STATUS_COUNT})
            if (HWND field = g_app.statusbar ? GetDlgItem(g_app.statusbar, id) : nullptr)
                SendMessageA(field, WM_SETFONT, 0, FALSE);
        DeleteObject(g_app.statusFont);
        g_app.statusFont = nullptr;
    }
    // Logoff is called only for a live session; -1 stands for none, and the field is set back to
    // it whether or not a call was made.
    if (g_mail.loggedOn && g_mail.session != -1) {
        MailBusyScope busy(1);
        Libs().Logoff(g_mail.session, 1);
    }
    g_mail.session = -1;
    DestroyWindow(frame);
}

LRESULT OnCreate(HWND frame)
{
    // CreateWindowEx has not returned yet, but the helpers and the messages sent during creation
    // already look for the frame here.
    g_mail.frame = frame;
    SetFrameIcon(frame, IDI_FRAME);

    CLIENTCREATESTRUCT client{};
    HMENU menu = GetMenu(frame);
    // Windows appends the list of open children to this submenu and numbers them from
    // idFirstChild, so command ids must stay clear of that range.
    client.hWindowMenu = menu ? GetSubMenu(menu, MAIL_WINDOWMENU_POS) : nullptr;
    client.idFirstChild = MAIL_FIRSTCHILD;
    // Created with no size; Relayout gives it one when the frame's first WM_SIZE arrives.
    g_app.mdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                                      0, 0, 0, 0, frame, nullptr, g_mail.instance, &client);
    if (!g_app.mdiClient)
        return -1;
    ShowWindow(g_app.mdiClient, SW_SHOW);

    bool shown;
    MailToolbarSetting(MailSetting("MAIL", "toolbar", 8), &shown, &g_app.toolbarStyle);
    CheckMenuItem(menu, IDM_TOOLBAR, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
    g_app.toolbar = MailCreateToolbar(g_app.module, frame, g_app.toolbarStyle, IDC_TOOLBAR, shown ? SW_SHOW : SW_HIDE);
    if (g_app.toolbar) {
        // The connect button stays hidden until MailShowConnectionState sets the pair of buttons
        // to match the real state.
        ToolbarShowButton(g_app.toolbar, IDM_CONNECTBUTTON, FALSE);
        EnableWindow(g_app.toolbar, shown);
    }

    MailRegisterStatusBar();
    g_app.statusbar = MailCreateStatusBar(frame);
    if (g_app.statusbar) {
        HWND text = GetDlgItem(g_app.statusbar, IDC_STATUS_TEXT);
        // MailCreateFont puts the font into the text field, and the count field is then given the
        // same handle. One font serves two controls, which is why OnClose clears both before
        // deleting it.
        g_app.statusFont = MailCreateFont(text, "MS Sans Serif", FW_NORMAL, 0, 10);
        if (g_app.statusFont)
            SendMessageA(GetDlgItem(g_app.statusbar, IDC_STATUS_COUNT), WM_SETFONT, (WPARAM)g_app.statusFont, FALSE);
        bool statusShown = MailSettingInt("MAIL", "statusbar", 1) != 0;
        CheckMenuItem(menu, IDM_STATUSBAR, MF_BYCOMMAND | (statusShown ? MF_CHECKED : MF_UNCHECKED));
        ShowWindow(g_app.statusbar, statusShown ? SW_SHOW : SW_HIDE);
        EnableWindow(g_app.statusbar, statusShown);
    }
    if (MailSettingInt("MAIL", "Empty_Waste_Basket", 0) == 1)
        CheckMenuItem(menu, IDM_EMPTYWASTE, MF_BYCOMMAND | MF_CHECKED);

    if (!StoreChooseDirectory(frame))
        return -1;
    // Posted so that the log-on starts only after creation is finished and the message loop runs,
    // with the frame already on screen.
    PostMessageA(frame, MFM_LOGON, 0, 0);
    return 0;
}

// Step 2.2 and 2.3 of the log-on: true when the loop ends, with `quit` set
// when the frame must close.
bool SettleOnline(HWND frame, bool* quit)
{
    // Every path below returns true, because a successful online log-on is never retried; only
    // quit tells whether the program goes on.
    g_mail.loggedOn = 1;
    std::string stored = MailSetting("MAIL", "user", LOGIN_USER_LENGTH);
    // The first user to log on becomes the stored one, and then passes the comparison below like a
    // returning user.
    if (stored.empty()) {
        MailWriteSetting("MAIL", "user", g_mail.user);
        stored = g_mail.user;
    }
    if (stored == g_mail.user) {
        // Kept only with the user's consent; an empty result writes nothing.
        if (MailSettingInt("MAIL", "remember_password", 0) == 1)
            if (LPCSTR text = PasswordScramble(g_mail.password))
                MailWriteSetting("MAIL", "password", text);
        return true;
    }
    // Someone other than the stored user has logged on. With inboxMode 0 the user must agree to go
    // on, and the mode becomes 1 for this run; refusing closes the frame. In other modes a notice
    // is enough.
    g_mail.localStore = 0;
    if (g_mail.inboxMode == 0) {
        if (MailBox(MAIL_OWNER_FRAME, MailString(IDS_OTHERUSERDOWNLOAD), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            *quit = true;
            return true;
        }
        g_mail.inboxMode = 1;
    } else {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_OTHERUSERSERVER), MB_ICONEXCLAMATION);
    }
    return true;
}

// Compares the entered name and password with the stored ones. True ends the log-on loop, with
// quit set for a different user; false sends OnLogon back to the prompt.
bool SettleOffline(bool* quit)
{
    std::string user = MailSetting("MAIL", "user", LOGIN_USER_LENGTH);
    std::string stored = MailSetting("MAIL", "password", 50);
    // Without both a stored name and a stored password there is nothing to compare with, so the
    // entry is accepted.
    if (user.empty() || stored.empty())
        return true;
    std::string kept;
    bool readable = UnscrambleText(stored.c_str(), &kept) && kept.size() <= LOGIN_PASSWORD_LENGTH;
    if (user != g_mail.user) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_OFFLINEOTHERUSER), MB_ICONSTOP);
        *quit = true;
        return true;
    }
    // A damaged stored text counts as no stored password: nothing to check.
    if (!readable || kept == g_mail.password)
        return true;
    MailBox(MAIL_OWNER_FRAME, MailString(IDS_OFFLINEBADPASSWORD), MB_ICONEXCLAMATION);
    return false;
}

void OnLogon(HWND frame)
{
    g_mail.inboxMode = MailSettingInt("MAIL", "inbox", 1);
    // Host, user and password from the command line let the first pass skip the dialog. The flag
    // is set again inside the loop, so any retry does prompt.
    bool dialog = !g_app.commandLineLogon;
    bool quit = false;
    for (;;) {
        if (dialog && !LoginPrompt(frame, 1, &g_mail.logon)) {
            // Closing is posted rather than done here, so this handler returns before the frame is
            // destroyed.
            PostMessageA(frame, WM_CLOSE, 0, 0);
            return;
        }
        dialog = true;
        if (g_app.onlineRequest) {
            int r;
            {
                // The inner braces end the busy scope before MailReportError runs and before the
                // loop can prompt again.
                MailBusyScope busy(1);
                MailSetStatusString(IDS_LOGGINGON);
                r = Libs().Login(frame, &g_mail.logon, &g_mail.session);
                MailSetStatusText("");
            }
            MailReportError(1, &g_mail.session, r);
            // Messages can be handled during the log-on call and the error report, so the frame
            // may be gone by now; nothing below may touch it then.
            if (!IsWindow(frame))
                return;
            if (r != 1)
                continue;
            if (SettleOnline(frame, &quit))
                break;
        } else if (SettleOffline(&quit)) {
            break;
        }
    }
    if (quit) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return;
    }
    g_mail.mailbox = MailCreateChild(MailString(IDS_MAILBOXTITLE), MAIL_MAILBOX_CLASS);
    if (!g_mail.mailbox) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_NOMAILBOXWINDOW), MB_ICONSTOP);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return;
    }
    MailShowConnectionState(g_mail.loggedOn);
    // An interval of 0 turns timed checks off, and negative settings end up there too.
    g_mail.checkInterval = MailCheckMinute(MailSettingInt("MAIL", "check_minute", 10));
    if (g_mail.checkInterval > 0 && g_mail.loggedOn) {
        g_mail.minuteCounter = 1;
        MailStartCheckTimer();
    }
    if (g_mail.loggedOn)
        PostMessageA(frame, WM_COMMAND, IDM_SENDQUEUED, 0);
}

void OnTimer(HWND frame)
{
    // The timer is stopped for the whole handler so that no second tick can start while a check is
    // running; it is started again at the end.
    MailStopCheckTimer();
    // The counter starts at 1. With an interval of 10, nine ticks raise it to 10 and the tenth
    // runs the check.
    if (g_mail.minuteCounter < g_mail.checkInterval) {
        ++g_mail.minuteCounter;
    } else if (!g_mail.messageCommand && g_mail.busy <= 0) {
        if (MailCheckNow(frame) == 1) {
            if (IsIconic(frame))
                SetFrameIcon(frame, IDI_NEWMAIL);
            MailNewMailNotice(GetActiveWindow());
        }
        g_mail.minuteCounter = 1;
    }
    // The check may have gone offline; only a logged-on program counts minutes.
    if (IsWindow(frame) && g_mail.loggedOn && g_mail.checkInterval > 0)
        MailStartCheckTimer();
}

void OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    // While busy, menu movement does not touch the help text.
    if (g_mail.busy > 0)
        return;
    MailMenuHelp(LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
}

LRESULT OnSetCursor(HWND frame, WPARAM wParam, LPARAM lParam)
{
    // Child windows pass WM_SETCURSOR to their parent first, and TRUE stops them from setting
    // their own, so the wait cursor also holds over the children.
    if (g_mail.busy > 0) {
        SetCursor(g_app.wait);
        return TRUE;
    }
    // Sent, not posted: Wine's menu loop takes any WM_CANCELMODE in the
    // queue as its own end, and a menu sets the cursor as it opens.
    if (g_app.toolbar && (HWND)wParam != g_app.toolbar)
        SendMessageA(g_app.toolbar, WM_CANCELMODE, 0, 0);
    return DefFrameProcA(frame, g_app.mdiClient, WM_SETCURSOR, wParam, lParam);
}

} // namespace

// Maps the busy count to what a close request gets: exactly 1 brings a notice, 100 or more is
// refused silently, and every other value, 0 included, lets the close go on.
MailCloseVerdict MailCloseVerdictFor(int busy)
{
    if (busy >= 100)
        return MAIL_CLOSE_IGNORE;
    if (busy == 1)
        return MAIL_CLOSE_BUSY;
    return MAIL_CLOSE_GO;
}

int MailCheckMinute(int value)
{
    return value < 0 ? 0 : value;
}

// Style and visibility share one number: 0 hides the bar, 1 to 3 show it in style 0 to 2, and
// anything else shows it in style 0. Empty text counts as 1.
void MailToolbarSetting(const std::string& value, bool* shown, int* style)
{
    int n = (int)ProfileInt(value, 1);
    *shown = n != 0;
    *style = n >= 1 && n <= 3 ? n - 1 : 0;
}

// Reads words such as "-Hmail -ubob", where the value follows the letter directly and the letter's
// case does not matter. Quotes have no special meaning, so a value cannot contain a blank. A
// repeated switch overrides the earlier one.
void MailParseCommandLine(LPCSTR commandLine, MailCommandLine* out)
{
    // Switches that are not given must leave empty strings, since MailCreateFrame tests for those.
    std::memset(out, 0, sizeof *out);
    const char* p = commandLine ? commandLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* word = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        size_t n = (size_t)(p - word);
        if (n < 2 || word[0] != '-')
            continue;
        char* target = nullptr;
        size_t size = 0;
        switch (std::toupper((unsigned char)word[1])) {
        case 'H': target = out->host, size = sizeof out->host; break;
        case 'U': target = out->user, size = sizeof out->user; break;
        case 'P': target = out->password, size = sizeof out->password; break;
        // This continues the outer while loop, so an unknown switch is skipped before target is
        // used.
        default: continue;
        }
        // Leaves out the dash and the letter, and cuts the value so that the terminator still
        // fits.
        size_t len = n - 2 < size - 1 ? n - 2 : size - 1;
        std::memcpy(target, word + 2, len);
        target[len] = '\0';
    }
}

int MailCreateFrame(LPCSTR commandLine, int show)
{
    MailCommandLine words;
    MailParseCommandLine(commandLine, &words);
    StoreCopy(g_mail.host, sizeof g_mail.host, words.host);
    StoreCopy(g_mail.user, sizeof g_mail.user, words.user);
    StoreCopy(g_mail.password, sizeof g_mail.password, words.password);
    // The password now lives in g_mail; the stack copy is wiped in a way the compiler may not
    // drop.
    SecureZeroMemory(words.password, sizeof words.password);
    // The dialog is skipped only when all three values are present; a partial set still goes
    // through it.
    g_app.commandLineLogon = g_mail.host[0] && g_mail.user[0] && g_mail.password[0];
    g_app.onlineRequest = 1;

    HMENU menu = LoadMenuA(g_app.module, MAKEINTRESOURCEA(IDM_MAINMENU));
    RECT r;
    int saved = MailLoadPlacement(MAIL_FRAME_CLASS, &r);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
    // The frame's rectangle never carries the CW_USEDEFAULT offsets used for second children, so
    // plain subtraction gives its size.
    if (saved >= 0) {
        x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    }
    HWND frame = CreateWindowExA(0, MAIL_FRAME_CLASS, g_app.title ? g_app.title : "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 x, y, w, h, nullptr, menu, g_mail.instance, nullptr);
    // OnCreate may already have stored the handle before failing, so it is cleared here.
    if (!frame) {
        g_mail.frame = nullptr;
        return 0;
    }
    // Only a saved maximized state overrides the caller's show value, so a frame that was closed
    // while minimized does not come back that way.
    ShowWindow(frame, saved == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : show);
    UpdateWindow(frame);
    return 1;
}

// Brings the caption, the menu and the toolbar in line with the connection. It does not change the
// connection itself.
void MailShowConnectionState(int loggedOn)
{
    HWND frame = g_mail.frame;
    if (!frame)
        return;
    std::string caption = g_app.title ? g_app.title : "";
    if (loggedOn)
        caption += std::string(" - ") + g_mail.host;
    SetWindowTextA(frame, caption.c_str());
    if (HMENU menu = GetMenu(frame)) {
        const char* text = g_app.connectTexts[loggedOn ? 1 : 0];
        // The item keeps its id and gets only a new text, so one command serves for both
        // connecting and disconnecting.
        ModifyMenuA(menu, IDM_CONNECT, MF_BYCOMMAND | MF_STRING, IDM_CONNECT, text ? text : "");
        EnableMenuItem(menu, IDM_CHECKMAIL, MF_BYCOMMAND | (loggedOn ? MF_ENABLED : MF_GRAYED));
        // Windows does not redraw a menu bar by itself when its items are changed.
        DrawMenuBar(frame);
    }
    if (g_app.toolbar) {
        // The two calls use opposite conditions, so one of the two buttons shows at a time.
        ToolbarShowButton(g_app.toolbar, IDM_CONNECTBUTTON, !loggedOn);
        ToolbarShowButton(g_app.toolbar, IDM_DISCONNECTBUTTON, loggedOn != 0);
    }
}

void MailBusyChanged(int counter)
{
    BusyEffect(counter);
}

LRESULT CALLBACK MAILFRAMEWNDPROC(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(frame);
    case MFM_LOGON:
        OnLogon(frame);
        return 0;
    case MFM_BUSY:
        // The cast through INT_PTR keeps the sign, so a negative step can be sent in wParam.
        MailBusy((int)(INT_PTR)wParam);
        return 0;
    case MFM_PROGRESS:
        if (g_app.statusbar && IsWindowVisible(g_app.statusbar)) {
            int percent = (int)(INT_PTR)wParam;
            // A percentage outside 0 to 100 is the signal to clear the meter.
            if (percent >= 0 && percent <= 100) {
                char caption[160];
                // The limit counts the terminator, so at most 122 characters are copied and the
                // percentage always fits into the 160-byte buffer.
                lstrcpynA(caption, lParam ? (const char*)lParam : "", 123);
                wsprintfA(caption + lstrlenA(caption), " %d%%", percent);
                MailShowProgress(frame, caption, 100, percent);
            } else {
                MailShowProgress(frame, "", 0, 0);
            }
        }
        return 0;
    // MFM_RELAYOUT carries its size in lParam just as WM_SIZE does. Its wParam becomes maximized
    // for 2 and restored otherwise, so it is never taken for a minimize.
    case MFM_RELAYOUT:
    case WM_SIZE:
        // Not DefFrameProc: it would stretch the MDI client over the bars.
        OnSize(frame, message == WM_SIZE ? wParam : (wParam == 2 ? SIZE_MAXIMIZED : SIZE_RESTORED), lParam);
        return 0;
    case WM_TIMER:
        if (wParam == MAIL_CHECK_TIMER)
            OnTimer(frame);
        return 0;
    case WM_COMMAND:
        // Commands from the menu, the toolbar and posted messages all come through here, so this
        // one test holds them back during a running call.
        if (g_mail.busy > 0) {
            MessageBeep(MB_ICONHAND);
            return 0;
        }
        // What no handler claims goes to DefFrameProc, which needs it to activate children from
        // the window list.
        if (!MailOnCommand(frame, LOWORD(wParam)))
            return DefFrameProcA(frame, g_app.mdiClient, message, wParam, lParam);
        return 0;
    case WM_MENUSELECT:
        OnMenuSelect(wParam, lParam);
        return 0;
    case WM_SETCURSOR:
        return OnSetCursor(frame, wParam, lParam);
    case WM_QUERYDRAGICON:
        return (LRESULT)g_app.frameIcon;
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids flicker, as the MDI client and the bars
        // cover the frame.
        return 1;
    case WM_SYSCOLORCHANGE:
        Ctl3dColorChange();
        if (g_mail.mailbox)
            SendMessageA(g_mail.mailbox, message, wParam, lParam);
        if (g_app.toolbar)
            SendMessageA(g_app.toolbar, message, wParam, lParam);
        return 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // A null brush means the library does not colour this control, and the default handling
        // applies.
        if (HBRUSH brush = Ctl3dCtlColorEx(message, wParam, lParam))
            return (LRESULT)brush;
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off before
        // the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE && g_mail.busy > 0) {
            MessageBeep(MB_ICONHAND);
            return 0;
        }
        break;
    case WM_CLOSE:
        OnClose(frame);
        return 0;
    case WM_QUERYENDSESSION:
        return MayClose(frame);
    case WM_DESTROY:
        // The parent gets WM_DESTROY before its children are destroyed. Clearing the handles now
        // makes later tests on them fail instead of reaching dead windows.
        g_app.toolbar = nullptr;
        g_app.statusbar = nullptr;
        g_app.meter = nullptr;
        g_app.mdiClient = nullptr;
        g_mail.mailbox = nullptr;
        g_mail.frame = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefFrameProcA(frame, g_app.mdiClient, message, wParam, lParam);
}

bool MailOnCommand(HWND frame, UINT command)
{
    switch (command) {
    case IDM_EXIT:
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return true;
    case IDM_SENDQUEUED:
        MailSetStatusString(IDS_SENDINGQUEUED);
        MailSetStatusText(MailSendOutbox(g_mail.session) == 1 ? MailString(IDS_QUEUEDSENT) : " ");
        return true;
    case IDM_CONNECT:
    case IDM_CONNECTBUTTON:
    case IDM_DISCONNECTBUTTON:
        // Cancelling returns true because the command was still dealt with; false would pass it on
        // to DefFrameProc.
        if (g_mail.loggedOn
            && MailBox(MAIL_OWNER_FRAME, MailString(IDS_DISCONNECTQUESTION), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return true;
        MailConnect(g_mail.loggedOn ? 0 : 1);
        return true;
    case IDM_TOOLBAR:
    case IDM_STATUSBAR: {
        HWND bar = command == IDM_TOOLBAR ? g_app.toolbar : g_app.statusbar;
        bool show = !MenuChecked(command);
        // The mark is changed before Relayout runs, because Relayout decides from it whether the
        // bar takes up space.
        CheckMenuItem(GetMenu(frame), command, MF_BYCOMMAND | (show ? MF_CHECKED : MF_UNCHECKED));
        if (command == IDM_TOOLBAR)
            MailWriteSetting("MAIL", "toolbar", show ? std::to_string(g_app.toolbarStyle + 1).c_str() : "0");
        else
            MailWriteSetting("MAIL", "statusbar", show ? "1" : "0");
        if (bar) {
            EnableWindow(bar, show);
            ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
        }
        RECT r;
        GetClientRect(frame, &r);
        // Showing or hiding a bar sends the frame no WM_SIZE, so the layout is run by hand with
        // the current client size.
        Relayout(frame, r.right, r.bottom);
        return true;
    }
    case IDM_REPLY:
    case IDM_FORWARD:
        MailReplyCommand(frame, command);
        return true;
    case IDM_CHECKMAIL:
        if (MailCheckNow(frame) == 1)
            MailNewMailNotice(GetActiveWindow());
        // A check by hand starts a fresh interval for the timed ones.
        g_mail.minuteCounter = 1;
        return true;
    }
    // Frame commands are tried first, and message commands see only what those leave.
    return MailFrameCommand(frame, command) || MailMessageCommand(frame, command);
}

// ---- MDI children -----------------------------------------------------------------------

HWND MailCreateChild(LPCSTR title, LPCSTR className)
{
    if (!g_app.mdiClient)
        return nullptr;
    RECT r;
    int saved = MailLoadPlacement(className, &r);
    MDICREATESTRUCTA create{};
    create.szClass = className;
    create.szTitle = title ? title : "";
    create.hOwner = g_mail.instance;
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    if (saved >= 0) {
        create.x = r.left;
        create.y = r.top;
        // When MailLoadPlacement leaves the position to Windows, the right and bottom edges hold
        // CW_USEDEFAULT plus the size, so the same constant is taken off to get the size back.
        create.cx = r.left == CW_USEDEFAULT ? r.right - CW_USEDEFAULT : r.right - r.left;
        create.cy = r.top == CW_USEDEFAULT ? r.bottom - CW_USEDEFAULT : r.bottom - r.top;
    }
    BOOL maximized = FALSE;
    // A new child opens maximized if the active one is, so that opening a window does not drop the
    // others out of that state.
    SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, (LPARAM)&maximized);
    if (saved == SW_SHOWMAXIMIZED || maximized)
        create.style = WS_MAXIMIZE;
    return (HWND)SendMessageA(g_app.mdiClient, WM_MDICREATE, 0, (LPARAM)&create);
}

int MailFindChild(LPCSTR className)
{
    if (!g_app.mdiClient)
        return 0;
    for (HWND child = GetWindow(g_app.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32];
        if (GetClassNameA(child, name, sizeof name) && std::strcmp(name, className) == 0)
            return 1;
    }
    return 0;
}

// A null class name reaches every direct child of the parent.
void MailSendToChildren(HWND parent, LPCSTR className, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child;) {
        // The next sibling is fetched before the message is sent, because the handler may destroy
        // the child.
        HWND next = GetWindow(child, GW_HWNDNEXT);
        char name[32];
        if (!className || (GetClassNameA(child, name, sizeof name) && std::strcmp(name, className) == 0))
            SendMessageA(child, message, wParam, lParam);
        child = next;
    }
}

void MailCentreWindow(HWND window, HWND over)
{
    RECT w, o;
    if (!GetWindowRect(window, &w) || !GetWindowRect(over ? over : GetDesktopWindow(), &o))
        return;
    int width = w.right - w.left, height = w.bottom - w.top;
    // Both centres are compared: over a window from 0 to 1000, a width of 400 gives x = 300.
    // Negative results become 0, so the title bar stays on the primary screen's positive side.
    int x = (o.left + o.right) / 2 - width / 2;
    int y = (o.top + o.bottom) / 2 - height / 2;
    SetWindowPos(window, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
