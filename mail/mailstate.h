// The mail client's program-wide state that the store and transfer use,
// and the one interface through which they show anything: texts of the
// language module, boxes, the status bar and its meter, the log-on dialog,
// the folder chooser, the connection's menu, buttons and caption, the
// mailbox window's folder tree and list, and the compaction notice.
#pragma once
#include "mailapi.h"
#include "outliner.h"
#include "store.h"

// Where a box belongs.
enum MailOwner { MAIL_OWNER_FRAME, MAIL_OWNER_MAILBOX, MAIL_OWNER_ACTIVE };

// An empty slot does the least harmful thing: no text, the funnel's box
// owned by the frame, no dialog (Cancel), nothing shown.
struct MailUiHooks {
    // The text of a language-module string; null or "" when there is none.
    const char* (*String)(int id);
    int (*MessageBox)(int owner, const char* text, const char* caption, UINT type);
    void (*SetStatusText)(const char* text);  // status field 1; "" clears it
    // The status bar's meter: the caption with position of range; a range of
    // 0 hides it.
    void (*ShowProgress)(const char* caption, long range, long position);
    void (*BusyChanged)(int counter);          // what MFM_BUSY does in the frame
    void (*Beep)();
    // The log-on dialog on the record: 1 OK, 0 Cancel.
    int (*LoginPrompt)(int offlineAllowed, LOGINREC* logon);
    // The folder chooser (DIALOG_MV_MSG): 1 and the folder file (13) and
    // display name (33) of the choice, 0 when cancelled.
    int (*ChooseFolder)(int move, char* folderFile, char* displayName);
    // Menu item 1012, items 1310, buttons 10013 and 10014 and the caption
    // for the new connection state.
    void (*ShowConnection)(int loggedOn);
    // The mailbox window: the root notified as focused and the named folder
    // selected below it (with the tree's redraw off).
    void (*ShowFolder)(const char* displayName);
    void (*ShowRoot)();                                  // the root becomes the current folder
    void (*FillListFromListing)(STRLIST* listing, int firstRow);
    void (*RemoveListRow)(int number);                   // the current folder's row of a record
    void (*ListingChanging)(STRLIST* old);               // message 1231 to every view window
    HBITMAP (*TreeImage)(int id, int selected);          // folder images 9961 to 9973, 10201, 10202
    void (*DeleteTreeImages)();
    // The modeless notice of template 111 while the store is compacted.
    void* (*NoticeStart)(const char* text);
    void (*NoticeEnd)(void* notice);
};
void MailUi_set(const MailUiHooks* hooks);  // null: every slot empty
const MailUiHooks& MailUi();

// The current folder of the mailbox window.
struct MailCurrentFolder {
    OLNODE* node;
    OLNODE* root;
    FolderEntry* folder;   // its loaded folder file
    LoadedIndex* index;    // its loaded index
    char folderFile[13];
    char indexFile[13];
    char messageFile[13];
};

struct MailState {
    HINSTANCE instance;
    HWND frame;            // gets the libraries' progress, owns timer 1
    HWND mailbox;
    HWND tree;             // the mailbox window's folder tree
    int session;           // POP3 session, -1 when there is none
    int loggedOn;
    int inboxMode;         // 1 server mailbox, 0 download
    char host[LOGIN_HOST_LENGTH + 1];
    char user[LOGIN_USER_LENGTH + 1];
    char password[LOGIN_PASSWORD_LENGTH + 1];
    LOGINREC logon;        // points at the three buffers
    int checkInterval;     // [MAIL] check_minute
    int minuteCounter;
    int timerRunning;
    int busy;
    int localStore;        // 0 when the server user is not the stored one
    int messageCommand;
    char directory[261];   // the mail directory
    MailCurrentFolder current;
    STRLIST* listing;      // the server listing (mailbox window word 6)
};
extern MailState g_mail;
// Back to the start-up values (no session, offline, local store on).
void MailState_reset();

// The text of string `id` ("" when the module has none).
const char* MailString(int id);
// wsprintf of string `id` with the arguments.
std::string MailFormat(int id, ...);
int MailBox(int owner, const char* text, UINT type);              // caption string 1
int MailBoxCaption(int owner, const char* text, const char* caption, UINT type);
void MailSetStatusText(const char* text);
void MailSetStatusString(int id);
void MailShowProgress(int id, long range, long position);
void MailHideProgress();
void MailBusy(int step);
void MailOutOfMemory();
// Timer 1 of the frame (60,000 ms), while there is a frame.
void MailStartCheckTimer();
void MailStopCheckTimer();
// Dispatches every waiting message; a WM_QUIT is posted again (at the end
// with keepQuit 1, at once and giving 0 with keepQuit 0).
int MailPumpMessages(int keepQuit);
// Frees the current folder's loaded folder file and index.
void MailFreeFolderData();

// [MAIL] and other keys of QORWIN.INI, read at each use.
int MailSettingInt(const char* section, const char* key, int fallback);
std::string MailSetting(const char* section, const char* key, int length);
void MailWriteSetting(const char* section, const char* key, const char* value);

// Raises the busy counter for a scope.
class MailBusyScope {
public:
    explicit MailBusyScope(int step) : step_(step) { MailBusy(step_); }
    ~MailBusyScope() { MailBusy(-step_); }
    MailBusyScope(const MailBusyScope&) = delete;
    MailBusyScope& operator=(const MailBusyScope&) = delete;

private:
    int step_;
};
