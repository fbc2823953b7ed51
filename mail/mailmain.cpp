// Start-up and shutdown of the mail program, its window classes and the
// message loop.
#include "dragdrop.h"
#include "mailapp.h"
#include "compose.h"
#include "viewer.h"

#include "ctl3d.h"
#include "support.h"
#include "trellis.h"

#include <cstring>
#include <unordered_map>

// Refuses a second instance, brings up what the program shares, runs the message loop and tears
// everything down again. MailMain stores the instance handle in g_mail first, because start-up,
// class registration and shutdown read it there. MailInitApplication fills g_app with handles and
// strings; the language module comes first, since the texts, icons and accelerators load from it.
// A failure inside start-up is undone on the spot, whereas a frame that cannot be created goes
// through MailExitApplication, as a normal end does.
MailApp g_app;

namespace {

// The position here is the index in g_app.folderNames: IDS_INBOX, entry 1, fills folderNames[1].
const int kFolderStrings[6] = {IDS_ROOTFOLDER, IDS_INBOX, IDS_OUTBOX, IDS_WASTEBASKET, IDS_SENTMAIL,
                               IDS_SERVERMAILBOX};
const int kListIcons[7] = {IDI_MSG_READ, IDI_MSG_UNREAD, IDI_MSG_READATTACH, IDI_MSG_UNREADATTACH,
                           IDI_MSG_REPLYREQ, IDI_MSG_REPLYREQATTACH, IDI_ADDRESS};

// An icon of 0 registers the class without one; extraBytes becomes cbWndExtra, the storage each
// window of the class carries.
struct ClassInfo {
    const char* name;
    WNDPROC proc;
    int icon;
    int extraBytes;
};

// Window words keep the 16-bit order in pointer-sized slots.
const ClassInfo kClasses[] = {
    {MAIL_FRAME_CLASS, MAILFRAMEWNDPROC, 0, 0},
    {MAIL_MAILBOX_CLASS, MAILMDIMAILBOXWNDPROC, IDI_MINIMIZED, 4 * sizeof(LONG_PTR)},
    {MAIL_VIEW_CLASS, VIEWWNDPROC, IDI_VIEW, VIEW_WORDS * sizeof(LONG_PTR)},
    {MAIL_COMPOSE_CLASS, COMPOSEWNDPROC, IDI_COMPOSE, COMPOSE_WORDS * sizeof(LONG_PTR)},
};
// Runs parallel to kClasses: slot i holds the icon of class i, or null.
HICON g_classIcons[4];
// Number of entries at the front of kClasses that are registered, from which the undo counts down.
int g_registered;

char* g_loadedStrings[16];
int g_loadedCount;

char* Keep(int id)
{
    char* text = NLSLoadString(g_app.module, (UINT)id);
    // Start-up keeps 11 strings (the title, 6 folder names, 2 connect and 2 sort texts), which fit
    // the 16 slots. A failed load takes no slot and comes back as null.
    if (text && g_loadedCount < (int)(sizeof g_loadedStrings / sizeof g_loadedStrings[0]))
        g_loadedStrings[g_loadedCount++] = text;
    return text;
}

void FreeLoadedStrings()
{
    for (int i = 0; i < g_loadedCount; ++i)
        NLSFreeString(g_loadedStrings[i]);
    g_loadedCount = 0;
}

void FreeLibraries()
{
    // Clearing each handle through its address lets this run after a partial start-up, and keeps a
    // later call from freeing the same library again.
    for (HINSTANCE* library : {&g_app.colhead, &g_app.encloswn, &g_app.sashctl, &g_app.bintxt}) {
        if (NLSIsLoaded(*library))
            FreeLibrary(*library);
        *library = nullptr;
    }
}

// Ends a start-up that failed after the language module was loaded.
int Abandon()
{
    // Window classes need no undoing here, because MailRegisterClasses takes back its own work
    // when it fails. The 0 returned is passed on as the result of MailInitApplication.
    FreeLibraries();
    FreeLoadedStrings();
    NLSFreeLibrary(g_app.module);
    g_app.module = nullptr;
    Ctl3dUnregister(g_mail.instance);
    return 0;
}

// COLHEAD, ENCLOSWN and SASHCTL, each within its interval; a library that
// does not load ends the start-up without a word.
bool LoadControlLibraries()
{
    struct Wanted {
        const char* file;
        int major, minor;
        HINSTANCE* slot;
    } wanted[] = {{"COLHEAD.DLL", 1, 2, &g_app.colhead},
                  {"ENCLOSWN.DLL", 1, 4, &g_app.encloswn},
                  {"SASHCTL.DLL", 1, 1, &g_app.sashctl}};
    for (const Wanted& w : wanted) {
        HINSTANCE library = LibLoadQuiet(w.file);
        if ((UINT_PTR)library < 33)
            return false;
        *w.slot = library;
        BYTE version[LIBVERSION_SIZE];
        LibMakeVersion(version, w.major, w.minor);
        int code = LibCheckInterval(library, version);
        if (code != LIBCHECK_INSIDE) {
            LibReportIncompatible(g_app.module, library, code, g_app.title);
            return false;
        }
    }
    return true;
}

} // namespace

// Returns a pointer into the cache, which stays valid while other ids are added, since the map
// never moves its elements. An id that cannot be loaded is remembered as an empty text, so the
// result is never null.
const char* MailModuleString(int id)
{
    // Module strings never change during a run: each is loaded once.
    static std::unordered_map<int, std::string> loaded;
    auto it = loaded.find(id);
    if (it == loaded.end()) {
        char text[1024];
        int n = NLSIsLoaded(g_app.module) ? LoadStringA(g_app.module, (UINT)id, text, sizeof text) : 0;
        it = loaded.emplace(id, std::string(text, n > 0 ? (size_t)n : 0)).first;
    }
    return it->second.c_str();
}

int MailRegisterClasses()
{
    for (int i = 0; i < 4; ++i) {
        const ClassInfo& c = kClasses[i];
        WNDCLASSA wc{};
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = c.extraBytes;
        wc.hInstance = g_mail.instance;
        g_classIcons[i] = c.icon ? LoadIconA(g_app.module, MAKEINTRESOURCEA(c.icon)) : nullptr;
        wc.hIcon = g_classIcons[i];
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // Windows takes a system colour as its index plus one, because index 0 would otherwise
        // read as no brush. Entry 0, the frame, gets the workspace colour.
        wc.hbrBackground = (HBRUSH)(INT_PTR)((i == 0 ? COLOR_APPWORKSPACE : COLOR_WINDOW) + 1);
        wc.lpszClassName = c.name;
        if (!RegisterClassA(&wc)) {
            // The undo covers only the classes below i, so the icon of the class that just failed
            // is destroyed here. If entry 2 fails, g_registered becomes 2 and entries 1 and 0 are
            // unregistered.
            if (g_classIcons[i])
                DestroyIcon(g_classIcons[i]);
            g_classIcons[i] = nullptr;
            g_registered = i;
            MailUnregisterClasses();
            return 0;
        }
    }
    // Set before the view classes are tried, so that their failure takes back all four classes.
    g_registered = 4;
    if (!MailRegisterViewClasses(g_app.module)) {
        MailUnregisterClasses();
        return 0;
    }
    return 1;
}

void MailUnregisterClasses()
{
    MailUnregisterViewClasses();
    // Runs from the last registered class down to 0, and not at all when the count is 0. Each
    // class goes before the icon it refers to.
    for (int i = g_registered; i-- > 0;) {
        UnregisterClassA(kClasses[i].name, g_mail.instance);
        if (g_classIcons[i])
            DestroyIcon(g_classIcons[i]);
        g_classIcons[i] = nullptr;
    }
    g_registered = 0;
}

int MailInitApplication()
{
    Ctl3dRegister(g_mail.instance);
    Ctl3dAutoSubclass(g_mail.instance);

    g_app.module = NLSLoadLibrary(g_mail.instance);
    // Handles below 33 count as failure, after the 16-bit convention of returning small error
    // codes. The box uses literal text because no string can be loaded without the module.
    if ((UINT_PTR)g_app.module < 33) {
        MessageBoxA(nullptr, "Unable to load resource library", "QOR Mail", MB_ICONHAND);
        g_app.module = nullptr;
        Ctl3dUnregister(g_mail.instance);
        return 0;
    }
    g_app.title = Keep(IDS_APPTITLE);
    for (int i = 0; i < 6; ++i)
        g_app.folderNames[i] = Keep(kFolderStrings[i]);
    g_app.connectTexts[0] = Keep(IDS_CONNECT);
    g_app.connectTexts[1] = Keep(IDS_DISCONNECT);
    g_app.sortTexts[0] = Keep(IDS_SORTASCENDING);
    g_app.sortTexts[1] = Keep(IDS_SORTDESCENDING);

    // Static, because its address is handed on and has to stay valid after this function returns.
    static MailUiHooks hooks;
    MailWireProgram(&hooks);

    if (!LibCheckRequired(g_mail.instance, g_app.module, g_app.title))
        return Abandon();
    if (!LoadControlLibraries())
        return Abandon();
    if (!MailRegisterClasses())
        return Abandon();

    // The tables have consecutive ids, 10000 to 10002, so the index runs compose, mailbox, view.
    for (int i = 0; i < 3; ++i)
        g_app.accelerators[i] = LoadAcceleratorsA(g_app.module, MAKEINTRESOURCEA(IDA_COMPOSE + i));
    TLINIT();
    g_app.arrow = LoadCursorA(nullptr, IDC_ARROW);
    g_app.wait = LoadCursorA(nullptr, IDC_WAIT);
    MailRegisterDragMessages();
    for (int i = 0; i < 7; ++i)
        g_app.listIcons[i] = LoadIconA(g_app.module, MAKEINTRESOURCEA(kListIcons[i]));
    g_app.panelBrush = CreateSolidBrush(RGB(192, 192, 192));
    // A Win32 edit control keeps its text in the process heap: the program's
    // instance serves where a data segment of its own once did.
    g_app.editInstance = g_mail.instance;
    HDC screen = GetDC(nullptr);
    LOGFONTA ui{};
    // A negative height asks for the character height without internal leading. 8 points at 96
    // dots per inch give 8 * 96 / 72, rounded to 11, hence -11.
    ui.lfHeight = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ui.lfWeight = FW_NORMAL;
    ui.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(ui.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    ReleaseDC(nullptr, screen);
    g_app.uiFont = CreateFontIndirectA(&ui);
    return 1;
}

// Objects and classes go first and the language module last. Each handle is tested before it is
// released, since this also runs when the frame could not be created.
void MailExitApplication()
{
    if (g_app.uiFont)
        DeleteObject(g_app.uiFont);
    g_app.uiFont = nullptr;
    if (g_app.panelBrush)
        DeleteObject(g_app.panelBrush);
    g_app.panelBrush = nullptr;
    for (HICON& icon : g_app.listIcons) {
        if (icon)
            DestroyIcon(icon);
        icon = nullptr;
    }
    if (g_app.frameIcon)
        DestroyIcon(g_app.frameIcon);
    g_app.frameIcon = nullptr;
    MailFreeDragCursors();
    Ctl3dUnregister(g_mail.instance);
    TLTERM();
    MailUnregisterStatusBar();
    MailUnregisterClasses();
    FreeLibraries();
    PasswordFreeBuffers();
    FreeLoadedStrings();
    MailUi_set(nullptr);
    NLSFreeLibrary(g_app.module);
    g_app.module = nullptr;
}

int MailMain(HINSTANCE instance, LPSTR commandLine, int show)
{
    // One program at a time: a second start brings the first one forward.
    if (HWND first = FindWindowA(MAIL_FRAME_CLASS, nullptr)) {
        // With no popup open this returns the frame itself, which is why the popup is compared
        // with it below. An open dialog has to receive the focus, as its owner may be disabled.
        HWND popup = GetLastActivePopup(first);
        BringWindowToTop(first);
        ShowWindow(first, SW_RESTORE);
        SetForegroundWindow(popup ? popup : first);
        if (popup && popup != first)
            BringWindowToTop(popup);
        return 0;
    }
    g_mail.instance = instance;
    if (!MailInitApplication())
        return 0;
    if (!MailCreateFrame(commandLine, show)) {
        MailExitApplication();
        return 0;
    }
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
    // both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A keystroke that either translator consumes must not be dispatched too, or it would act
        // twice. The current table is tried before the MDI system keys.
        if (g_app.current && TranslateAcceleratorA(g_mail.frame, g_app.current, &msg))
            continue;
        if (g_app.mdiClient && TranslateMDISysAccel(g_app.mdiClient, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    MailExitApplication();
    return 0;
}
