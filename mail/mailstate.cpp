/*
 * Keeps the mail client's shared record g_mail and passes what the store and transfer want to show
 * to a replaceable table of hooks. The wrappers test a slot before they call it, so the code also
 * runs with an empty table: texts become "", boxes go straight to Funnel_MessageBox and status or
 * meter calls do nothing. A static object puts the record in its start-up state before main runs.
 * Settings are not kept in the record by these functions but go to the Profile calls for
 * QORWIN.INI.
 */
#include "mailstate.h"
#include "mailres.h"

#include "funnel.h"
#include "profile.h"

#include <cstdarg>
#include <cstring>
#include <vector>

MailState g_mail;

namespace {

MailUiHooks g_ui{};

const char kSettings[] = "QORWIN.INI";
const UINT_PTR kCheckTimer = 1;
const UINT kCheckPeriod = 60000;

} // namespace

void MailUi_set(const MailUiHooks* hooks)
{
    g_ui = hooks ? *hooks : MailUiHooks{};
}

const MailUiHooks& MailUi()
{
    return g_ui;
}

void MailState_reset()
{
    // The folder data and the listing must be freed before the memset, which wipes the pointers to
    // them.
    MailFreeFolderData();
    if (g_mail.listing) {
        StrListFree(g_mail.listing);
        delete g_mail.listing;
    }
    std::memset(&g_mail, 0, sizeof g_mail);
    g_mail.session = -1;
    g_mail.localStore = 1;
    // The memset has just nulled these pointers, so they are aimed at the buffers inside g_mail
    // again.
    g_mail.logon = {g_mail.host, g_mail.user, g_mail.password};
}

namespace {
struct StateInit {
    StateInit() { MailState_reset(); }
} g_stateInit;
} // namespace

const char* MailString(int id)
{
    const char* text = g_ui.String ? g_ui.String(id) : nullptr;
    return text ? text : "";
}

std::string MailFormat(int id, ...)
{
    // wsprintf writes at most 1,024 characters.
    char text[1100];
    va_list args;
    va_start(args, id);
    // The string's own text is the format, so the arguments must match its placeholders in number
    // and type.
    wvsprintfA(text, MailString(id), args);
    va_end(args);
    return text;
}

int MailBoxCaption(int owner, const char* text, const char* caption, UINT type)
{
    if (g_ui.MessageBox)
        return g_ui.MessageBox(owner, text, caption, type);
    // A mailbox owner without a mailbox window falls through to the frame.
    HWND window = owner == MAIL_OWNER_MAILBOX && g_mail.mailbox ? g_mail.mailbox
                  : owner == MAIL_OWNER_ACTIVE                   ? GetActiveWindow()
                                                                 : g_mail.frame;
    return Funnel_MessageBox(window, text, caption, type);
}

int MailBox(int owner, const char* text, UINT type)
{
    return MailBoxCaption(owner, text, MailString(IDS_APPTITLE), type);
}

void MailSetStatusText(const char* text)
{
    if (g_ui.SetStatusText)
        g_ui.SetStatusText(text ? text : "");
}

void MailSetStatusString(int id)
{
    MailSetStatusText(MailString(id));
}

void MailShowProgress(int id, long range, long position)
{
    if (g_ui.ShowProgress)
        g_ui.ShowProgress(MailString(id), range, position);
}

void MailHideProgress()
{
    if (g_ui.ShowProgress)
        g_ui.ShowProgress("", 0, 0);
}

void MailBusy(int step)
{
    g_mail.busy += step;
    if (g_ui.BusyChanged)
        g_ui.BusyChanged(g_mail.busy);
}

void MailOutOfMemory()
{
    MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_OUTOFMEMORY), MB_ICONEXCLAMATION);
}

void MailStartCheckTimer()
{
    if (g_mail.frame)
        SetTimer(g_mail.frame, kCheckTimer, kCheckPeriod, nullptr);
    g_mail.timerRunning = 1;
}

void MailStopCheckTimer()
{
    if (g_mail.frame)
        KillTimer(g_mail.frame, kCheckTimer);
    g_mail.timerRunning = 0;
}

int MailPumpMessages(int keepQuit)
{
    MSG msg;
    bool quit = false;
    WPARAM code = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (!keepQuit) {
                PostQuitMessage((int)msg.wParam);
                return 0;
            }
            // The quit is only remembered here. Posting it inside the loop would make PeekMessageA
            // return it again and the loop would never end.
            quit = true;
            code = msg.wParam;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (quit)
        PostQuitMessage((int)code);
    return 1;
}

void MailFreeFolderData()
{
    FolderFree(g_mail.current.folder);
    g_mail.current.folder = nullptr;
    IndexFreeBlocks(g_mail.current.index);
    g_mail.current.index = nullptr;
}

int MailSettingInt(const char* section, const char* key, int fallback)
{
    return (int)Profile_getInt(section, key, fallback, kSettings);
}

std::string MailSetting(const char* section, const char* key, int length)
{
    // One byte more than the call may fill stays zero: for length 32 there are 34 bytes and 33 are
    // offered.
    std::vector<char> value((size_t)length + 2, '\0');
    Profile_getString(section, key, "", value.data(), (DWORD)length + 1, kSettings);
    return value.data();
}

void MailWriteSetting(const char* section, const char* key, const char* value)
{
    Profile_writeString(section, key, value, kSettings);
}
