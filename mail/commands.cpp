// The frame's commands that belong to no single window: new message, the
// compose window's commands, the MDI window commands, the waste-basket
// switch and help.
#include "commands.h"

#include "addrbook.h"
#include "compose.h"
#include "folderops.h"
#include "mailapp.h"
#include "mailres.h"
#include "mailstate.h"
#include "settingsdlg.h"
#include "support.h"
#include "viewer.h"

#include <cstring>

namespace {

HWND ActiveMdiChild()
{
    return g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
}

bool IsCompose(HWND window)
{
    char cls[32];
    return window && GetClassNameA(window, cls, sizeof cls) && std::strcmp(cls, MAIL_COMPOSE_CLASS) == 0;
}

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
        if (active)
            SendMessageA(active, WM_CLOSE, 0, 0);
        return true;
    case IDM_EMPTYWASTE: {
        HMENU menu = GetMenu(frame);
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
    }
    return false;
}
