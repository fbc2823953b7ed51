/*
 * Builds and tears down a mailbox window over the program's own globals, g_app and g_mail, so two
 * hosts cannot be live side by side. Load fills the globals and registers the classes, CreateFrame
 * needs both and makes the frame and its MDI client, and Open puts the mailbox into that client.
 * Teardown runs the other way: DestroyFrame calls Close itself, but Unload destroys no window, so
 * DestroyFrame must come first, as UnregisterClassA fails while a window of its class exists.
 */
#include "mailboxhost.h"

namespace {

LRESULT CALLBACK HostFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcA(frame, g_app.mdiClient, message, wParam, lParam);
}

const char kFrameClass[] = "mailbox host frame";

} // namespace

bool MailboxHost::Load(const std::string& nls)
{
    module_ = LoadLibraryExA(nls.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    colhead_ = LoadLibraryA("COLHEAD.DLL");
    sashctl_ = LoadLibraryA("SASHCTL.DLL");
    // Handles that did load stay in the members, where Unload finds and frees them.
    if (!module_ || !colhead_ || !sashctl_)
        return false;
    g_mail.instance = GetModuleHandleA(nullptr);
    g_app.module = module_;
    MailWireProgram(&hooks_);
    if (!MailRegisterClasses())
        return false;
    const int icons[7] = {IDI_MSG_READ, IDI_MSG_UNREAD, IDI_MSG_READATTACH, IDI_MSG_UNREADATTACH,
                          IDI_MSG_REPLYREQ, IDI_MSG_REPLYREQATTACH, IDI_ADDRESS};
    for (int i = 0; i < 7; ++i)
        g_app.listIcons[i] = LoadIconA(module_, MAKEINTRESOURCEA(icons[i]));
    // Static because g_app.sortTexts keeps the bare pointers after Load returns.
    static char ascending[] = "Sort &Ascending", descending[] = "Sort &Descending";
    g_app.sortTexts[0] = ascending;
    g_app.sortTexts[1] = descending;
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostFrameProc;
    wc.hInstance = g_mail.instance;
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = kFrameClass;
    RegisterClassA(&wc);
    return true;
}

void MailboxHost::Unload()
{
    MailUnregisterClasses();
    UnregisterClassA(kFrameClass, g_mail.instance);
    for (HICON& icon : g_app.listIcons) {
        if (icon)
            DestroyIcon(icon);
        icon = nullptr;
    }
    g_app.sortTexts[0] = g_app.sortTexts[1] = nullptr;
    g_app.module = nullptr;
    // CreateFrame handed out the address of hooks_, which dies with this object.
    MailUi_set(nullptr);
    if (module_)
        FreeLibrary(module_);
    module_ = nullptr;
    // The control libraries go too: a test that loads a copy of one under
    // another name would otherwise find its classes taken.
    for (HINSTANCE* library : {&colhead_, &sashctl_}) {
        if (*library)
            FreeLibrary(*library);
        *library = nullptr;
    }
}

HWND MailboxHost::CreateFrame(bool shown)
{
    MailUi_set(&hooks_);
    g_mail.instance = GetModuleHandleA(nullptr);
    frame = CreateWindowA(kFrameClass, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600, nullptr,
                          LoadMenuA(module_, MAKEINTRESOURCEA(IDM_MAINMENU)), g_mail.instance, nullptr);
    CLIENTCREATESTRUCT client{};
    g_app.mdiClient = CreateWindowA("mdiclient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 880, 540,
                                    frame, nullptr, g_mail.instance, &client);
    g_mail.frame = frame;
    if (shown)
        ShowWindow(frame, SW_SHOW);
    return frame;
}

void MailboxHost::DestroyFrame()
{
    // The mailbox goes while its MDI client still exists to take WM_MDIDESTROY.
    Close();
    if (frame)
        DestroyWindow(frame);
    frame = nullptr;
    g_app.mdiClient = nullptr;
    g_mail.frame = nullptr;
}

HWND MailboxHost::Open()
{
    mailbox = MailCreateChild("Mailbox", MAIL_MAILBOX_CLASS);
    g_mail.mailbox = mailbox;
    return mailbox;
}

void MailboxHost::Close()
{
    // The window may have been closed by other means, leaving the handle stale.
    if (mailbox && IsWindow(mailbox)) {
        // The close that would compact the store is not this one.
        WritePrivateProfileStringA("MAIL", "Purge_Count", "0", "QORWIN.INI");
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)mailbox, 0);
        // A null value removes the key, so the 0 does not outlast this close.
        WritePrivateProfileStringA("MAIL", "Purge_Count", nullptr, "QORWIN.INI");
    }
    mailbox = nullptr;
}
