// The mail program's shell: start-up and shutdown, the frame with its
// toolbar and status bar, the log-on, fonts and placements, the choice of
// the mail directory and the new-mail notice. The store and the transfer
// (mailstate.h, transfer.h) reach all of it through the hooks that
// MailWireProgram fills.
#pragma once
#include "mailres.h"
#include "mailstate.h"
#include "support.h"

#include <string>

// Private messages of the frame (MFM_PROGRESS, 1027, is in mailapi.h).
#define MFM_LOGON 1025
#define MFM_BUSY 1026      // wParam: the signed step
#define MFM_RELAYOUT 1125  // wParam: 2 zoomed, else 0; lParam: client width and height

#define MAIL_FRAME_CLASS "mail frame"
#define MAIL_MAILBOX_CLASS "list child"
#define MAIL_VIEW_CLASS "view child"
#define MAIL_COMPOSE_CLASS "compose child"
#define MAIL_STATUSBAR_CLASS "QORstatusbar"

#define MAIL_CHECK_TIMER 1
#define MAIL_NOTICE_TIMER 2

// What the program keeps besides the store's state (g_mail).
struct MailApp {
    HINSTANCE module;          // QORMAILR.NLS; every resource comes from it
    char* title;               // string 1
    char* folderNames[6];      // strings 35 to 40
    char* connectTexts[2];     // strings 45 (offline), 46 (logged on)
    char* sortTexts[2];        // strings 50, 51
    HACCEL accelerators[3];    // 10000 compose, 10001 mailbox, 10002 view
    HACCEL current;            // of the active child, or none
    HWND mdiClient;
    HWND toolbar;              // id 100
    HWND statusbar;            // id 101
    HWND meter;                // 10103, made on first use
    int toolbarStyle;          // 0 to 2
    int onlineRequest;         // the log-on dialog's choice: 1 online, 0 offline
    int frameIconId;           // 10300, 10301 or 10302
    HICON frameIcon;
    HICON listIcons[7];        // 10304 to 10307, 10310, 10311, 10308
    HBRUSH panelBrush;         // RGB(192, 192, 192)
    HINSTANCE editInstance;    // the instance the header panel's edit is made with
    HFONT uiFont;              // "MS Sans Serif" 8 points
    HFONT statusFont;          // "MS Sans Serif" 10 points, the status fields'
    HCURSOR arrow, wait, previousCursor;
    HINSTANCE colhead, encloswn, sashctl, bintxt;
    bool mdiDisabled;
    bool offlineAllowed;       // of the running log-on dialog
    bool commandLineLogon;     // -H, -U and -P all given: no dialog on the first pass
};
extern MailApp g_app;

// ---- Start-up and shutdown ----------------------------------------------------
int MailMain(HINSTANCE instance, LPSTR commandLine, int show);  // what WinMain does
int MailInitApplication();
void MailExitApplication();
int MailRegisterClasses();
void MailUnregisterClasses();
// The store's hooks and the mail libraries as the program uses them.
void MailWireProgram(MailUiHooks* hooks);
// A language-module string that stays valid for the whole run ("" when missing).
const char* MailModuleString(int id);

// ---- The frame -------------------------------------------------------------------
int MailCreateFrame(LPCSTR commandLine, int show);
LRESULT CALLBACK MAILFRAMEWNDPROC(HWND frame, UINT message, WPARAM wParam, LPARAM lParam);
HWND MailCreateChild(LPCSTR title, LPCSTR className);
int MailFindChild(LPCSTR className);
void MailSendToChildren(HWND parent, LPCSTR className, UINT message, WPARAM wParam, LPARAM lParam);
void MailCentreWindow(HWND window, HWND over);
// False for a command the frame leaves to DefFrameProc.
bool MailOnCommand(HWND frame, UINT command);

// The -H, -U and -P words of the command line, each cut to its buffer; the
// flags tell which were given with a value.
struct MailCommandLine {
    char host[LOGIN_HOST_LENGTH + 1];
    char user[LOGIN_USER_LENGTH + 1];
    char password[LOGIN_PASSWORD_LENGTH + 1];
};
void MailParseCommandLine(LPCSTR commandLine, MailCommandLine* out);

// What a close request does with the busy counter as it stands.
enum MailCloseVerdict {
    MAIL_CLOSE_IGNORE,   // long local file work runs: nothing is said
    MAIL_CLOSE_BUSY,     // a server call runs: string 1365
    MAIL_CLOSE_GO,       // ask about open compose windows, then close
};
MailCloseVerdict MailCloseVerdictFor(int busy);

// [MAIL] toolbar: shown or not and the style; [MAIL] check_minute.
void MailToolbarSetting(const std::string& value, bool* shown, int* style);
int MailCheckMinute(int value);
// What MFM_BUSY does with the counter as it now stands.
void MailBusyChanged(int counter);

// ---- Toolbar, status bar and menu help -------------------------------------------------
HWND MailCreateToolbar(HINSTANCE module, HWND frame, int style, UINT id, int show);
// The help string of a command (0: none), as the status bar shows it.
int MailHelpStringId(UINT command, bool loggedOn);
void MailMenuHelp(UINT item, UINT flags, HMENU menu);
int MailRegisterStatusBar();
void MailUnregisterStatusBar();
HWND MailCreateStatusBar(HWND frame);
LRESULT CALLBACK STATUSBARWNDPROC(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
// Field 1 text, 2 message count, 3 the meter; a null text gives the field's window.
HWND MailSetStatusText(int field, LPCSTR text);
void MailShowProgress(HWND frame, LPCSTR caption, int range, int position);
void MailLayoutStatusBar(HWND bar, int width, int height);
void MailRefreshToolbar(HWND frame, HWND toolbar);
// Buttons 10013 and 10014, menu item 1012 (and 1310 when offline) and the
// caption for the connection state.
void MailShowConnectionState(int loggedOn);

// Where the three status-bar fields go for a frame of `width`; false when
// the frame is too narrow and the fields stay where they are.
struct MailStatusLayout {
    RECT text;   // field 1 and the meter
    RECT count;  // field 2
    bool moveText;
};
bool MailStatusBarLayout(int width, int barHeight, int countWidth, MailStatusLayout* out);

// ---- Fonts and placements ------------------------------------------------------------
// "face, size, weight, italic": 1 and the font, or 0 for a missing, empty
// or malformed record.
int MailParseFontSpec(HWND window, LPCSTR text, LOGFONTA* font);
HFONT MailCreateFont(HWND window, LPCSTR face, int weight, int italic, int points);
void MailChooseFont(HWND frame);
// The record the chooser writes: "face, points, weight, italic".
std::string MailFontRecord(const LOGFONTA& font, int pointSize10);
// The key, the default record and whether only fixed-pitch fonts are offered,
// for the class of a window; false for a class without a font.
bool MailFontKeyForClass(LPCSTR className, const char** key, const char** fallback, bool* fixedPitch);
// A font key read, or its default when the record cannot be used.
int MailReadFontKey(HWND window, const char* key, const char* fallback, LOGFONTA* font);
int MailSavePlacement(HWND window, LPCSTR key);
// The saved show command (the rectangle filled), or -1.
int MailLoadPlacement(LPCSTR className, RECT* rect);
// "left, top, right, bottom, show": false when the record cannot be used
// (fewer numbers, letters, an empty or far off-screen rectangle).
bool MailParsePlacement(const char* text, RECT* rect, int* show);

// ---- Log-on and the stored password -----------------------------------------------------
int LoginPrompt(HWND owner, int offlineAllowed, LOGINREC* logon);
INT_PTR CALLBACK MAIL_LOGIN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int LoginFillHosts(HWND dialog, LPCSTR host, int comboId);
// OK is allowed while user and password are given and a host or offline.
bool LoginOkAllowed(const char* host, const char* user, const char* password, bool offline);
LPCSTR PasswordScramble(LPCSTR password);
LPCSTR PasswordUnscramble(LPCSTR scrambled);
void PasswordFreeBuffers();

// ---- The mail directory ------------------------------------------------------------------
int StoreChooseDirectory(HWND owner);
UINT_PTR CALLBACK StoreDirectoryHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the directory and every missing one above it: 0, or the string of
// the failure (1381 a drive, 1382 a directory) with the part that failed.
int MailMakeDirectory(const std::string& path, std::string* failed);

// ---- The new-mail notice and the mailbox window ---------------------------------------------
INT_PTR CALLBACK NEWMAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void MailNewMailNotice(HWND owner);
LRESULT CALLBACK MAILMDIMAILBOXWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
