// The frame's commands that belong to no single window: new message, the
// compose window's commands, the MDI window commands, the list columns, the
// settings dialogs, the toolbar style, the waste-basket switch, help and
// the About box.
#include "commands.h"

#include "addrbook.h"
#include "compose.h"
#include "folderops.h"
#include "mailapp.h"
#include "maillist.h"
#include "mailres.h"
#include "mailstate.h"
#include "settingsdlg.h"
#include "support.h"
#include "viewer.h"

#include "toolbar.h"
#include "ztcomdlg.h"

#include <cstring>

namespace {

// Carries out frame commands and keeps the menu marks, the stored settings and the live state in
// g_app and g_mail in step. MailFrameCommand offers an id to MailFolderCommand first, then hands
// the compose ids to the active MDI child, and treats the rest in its own switch; false tells the
// caller that the id is still unhandled. The active child is null before the MDI client exists or
// when no child is open, so its users test for that.
HWND ActiveMdiChild()
{
    return g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

// Tells a compose window by its class name; a null window gives false.
bool IsCompose(HWND window)
{
    char cls[32];
    return window && GetClassNameA(window, cls, sizeof cls) && std::strcmp(cls, MAIL_COMPOSE_CLASS) == 0;
}

// Inserting a file is left out on purpose of routing: the frame has its own id for it,
// IDM_INSERTFILE, which MailFrameCommand translates.
bool IsComposeCommand(UINT command)
{
    switch (command) {
    case IDM_COMPOSE_SEND:
    case 13002:
    case IDM_COMPOSE_HEADER:
    case IDM_COMPOSE_ATTACHMENTS:
    case IDM_COMPOSE_OPTIONS:
    case IDM_COMPOSE_TO:
    case IDM_COMPOSE_CC:
    case IDM_COMPOSE_BCC:
    case IDM_COMPOSE_ADDFILE:
    case IDM_COMPOSE_REMOVEFILE:
        return true;
    }
    return false;
}

void CheckColumnsMenu(HWND frame, bool custom)
{
    HMENU menu = GetMenu(frame);
    CheckMenuItem(menu, IDM_STANDARDCOLUMNS, MF_BYCOMMAND | (custom ? MF_UNCHECKED : MF_CHECKED));
    CheckMenuItem(menu, IDM_CUSTOMCOLUMNS, MF_BYCOMMAND | (custom ? MF_CHECKED : MF_UNCHECKED));
}

void RepaintList()
{
    if (HWND list = g_mail.mailbox ? GetDlgItem(g_mail.mailbox, IDC_MAILBOX_LIST) : nullptr)
        InvalidateRect(list, nullptr, TRUE);
}

void StandardColumns(HWND frame)
{
    // When the setting already reads "11" the list is left as it is and only the menu marks are
    // set again.
    if (MailSetting("MAIL", "maillist_detail", 2) != "11") {
        MailWriteSetting("MAIL", "maillist_detail", "11");
        if (g_mail.mailbox) {
            SaveColumns(g_mail.mailbox);
            MailSetupColumns(g_mail.mailbox);
            RepaintList();
        }
    }
    CheckColumnsMenu(frame, false);
}

void CustomColumns(HWND frame)
{
    if (g_mail.mailbox)
        SaveColumns(g_mail.mailbox);
    // A cancelled dialog leaves both the list and the menu marks untouched.
    if (!MailListSettingDialog(frame))
        return;
    RepaintList();
    CheckColumnsMenu(frame, true);
}

void Preferences(HWND frame)
{
    if (!MailPreferencesDialog(frame))
        return;
    // An interval below 1 means no automatic check: a running timer is stopped and none is
    // started. A timer that already runs is not restarted for a new interval.
    g_mail.checkInterval = MailCheckMinute(MailSettingInt("MAIL", "check_minute", 10));
    if (g_mail.checkInterval < 1) {
        if (g_mail.timerRunning)
            MailStopCheckTimer();
    } else if (!g_mail.timerRunning && g_mail.loggedOn) {
        // Offline the timer waits for the next log-on, which starts it.
        g_mail.minuteCounter = 1;
        MailStartCheckTimer();
    }
}

void ToolbarStyle(HWND frame)
{
    // The dialog works on a copy, so a cancel, a value above 2 or an unchanged choice can be
    // dropped before anything is torn down.
    WORD style = (WORD)g_app.toolbarStyle;
    if (!ZTTOOLBARSTYLEDLG(frame, &style) || style > 2 || (int)style == g_app.toolbarStyle)
        return;
    g_app.toolbarStyle = style;
    // The setting is stored one higher than the style: styles 0, 1 and 2 are written as "1", "2"
    // and "3".
    MailWriteSetting("MAIL", "toolbar", std::to_string(style + 1).c_str());
    if (g_app.toolbar)
        DestroyWindow(g_app.toolbar);
    g_app.toolbar = MailCreateToolbar(g_app.module, frame, style, IDC_TOOLBAR, SW_SHOW);
    if (g_app.toolbar) {
        // The new toolbar knows nothing of the session, so the connect and disconnect buttons are
        // set again from loggedOn.
        ToolbarShowButton(g_app.toolbar, IDM_CONNECTBUTTON, !g_mail.loggedOn);
        ToolbarShowButton(g_app.toolbar, IDM_DISCONNECTBUTTON, g_mail.loggedOn != 0);
        EnableWindow(g_app.toolbar, TRUE);
        MailRefreshToolbar(frame, g_app.toolbar);
    }
    CheckMenuItem(GetMenu(frame), IDM_TOOLBAR, MF_BYCOMMAND | MF_CHECKED);
    RECT r;
    GetClientRect(frame, &r);
    // The parameters follow WM_SIZE: 2 is SIZE_MAXIMIZED, 0 is SIZE_RESTORED, and the client width
    // and height are packed in lParam.
    SendMessageA(frame, MFM_RELAYOUT, IsZoomed(frame) ? 2 : 0, MAKELPARAM(r.right, r.bottom));
}

} // namespace

bool MailEnoughResources()
{
    if (MailFreeUserResources() > 1)
        return true;
    MailBox(MAIL_OWNER_FRAME, MailString(IDS_NORESOURCES), MB_OK | MB_ICONSTOP);
    return false;
}

bool MailFrameCommand(HWND frame, UINT command)
{
    HWND active = ActiveMdiChild();
    if (MailFolderCommand(frame, command))
        return true;
    // The id counts as handled even without an active compose window; it then does nothing.
    // Posting lets the frame finish its own command before the compose window acts.
    if (IsComposeCommand(command)) {
        if (IsCompose(active))
            PostMessageA(active, WM_COMMAND, command, 0);
        return true;
    }
    switch (command) {
    case IDM_NEW:
        if (MailEnoughResources())
            MailOpenCompose(frame, IDS_NEWMESSAGE, 0, nullptr);
        return true;
    case IDM_INSERTFILE:
        if (IsCompose(active))
            PostMessageA(active, WM_COMMAND, IDM_COMPOSE_INSERTFILE, 0);
        return true;
    case IDM_TILE:
    case IDM_CASCADE:
    case IDM_ARRANGE:
        if (g_app.mdiClient)
            SendMessageA(g_app.mdiClient,
                         command == IDM_TILE ? WM_MDITILE : command == IDM_CASCADE ? WM_MDICASCADE : WM_MDIICONARRANGE,
                         0, 0);
        return true;
    case IDM_CLOSECHILD:
        // WM_CLOSE is a request: a compose window asks before it discards its text and may stay
        // open.
        if (active)
            SendMessageA(active, WM_CLOSE, 0, 0);
        return true;
    case IDM_EMPTYWASTE: {
        HMENU menu = GetMenu(frame);
        // The menu's check mark is the state being switched; the setting is written from its new
        // value.
        bool on = !(GetMenuState(menu, IDM_EMPTYWASTE, MF_BYCOMMAND) & MF_CHECKED);
        CheckMenuItem(menu, IDM_EMPTYWASTE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        MailWriteSetting("MAIL", "Empty_Waste_Basket", on ? "1" : "0");
        return true;
    }
    case IDM_HELPINDEX:
        NLSWinHelp(frame, g_mail.instance, HELP_INDEX, 0);
        return true;
    case IDM_LOGONSETTINGS:
        MailLoginSettingDialog(frame);
        return true;
    case IDM_CONFIRMATIONS:
        MailConfirmationDialog(frame);
        return true;
    case IDM_FONT:
        MailChooseFont(frame);
        return true;
    case IDM_ADDRESSBOOK:
        return AddressBookCommand(frame);
    case IDM_STANDARDCOLUMNS:
        StandardColumns(frame);
        return true;
    case IDM_CUSTOMCOLUMNS:
        CustomColumns(frame);
        return true;
    case IDM_PREFERENCES:
        Preferences(frame);
        return true;
    case IDM_VIEWHEADERS:
        MailViewHeaderDialog(frame);
        return true;
    case IDM_TOOLBARSTYLE:
        ToolbarStyle(frame);
        return true;
    case IDM_ABOUT:
        ZTABOUTDLG(frame, g_mail.instance, g_app.module, IDB_ABOUT, g_app.title ? g_app.title : "");
        return true;
    }
    return false;
}
