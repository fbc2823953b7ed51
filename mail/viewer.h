// The message viewer, the message commands (open, save, delete, print),
// the attachments through BINTXT and the small question and abort dialogs.
// The rules that need no window (text geometry, scroll arithmetic, the print
// walk, names and filters) are apart so they can be tested alone.
#pragma once
#include "mailapp.h"
#include "maillist.h"

#include <string>
#include <vector>

// ---- Messages of the view window and its text view -------------------------------
#define MCM_FIND 1029
#define MVM_SETTEXT 1225
#define MCM_SHOWMESSAGE 1226
#define MCM_RELEASE 1227
#define MCM_CREATE 1228
#define MVM_TRACK 1229
#define MCM_RELOADHEADER 1230
#define MCM_RENUMBER 1231

#define MAIL_VIEWTEXT_CLASS "MailView"
#define MAIL_VIEWPANEL_CLASS "QORMailViewPanel"
#define MAIL_ATTACHPANEL_CLASS "QORattachpanel"
#define MAIL_SELECT_TIMER 3

// Window words of a view window, in pointer-sized slots in the old order.
enum ViewWord {
    VIEW_RECORD = 0,   // the MAILMSG shown
    VIEW_NUMBER = 1,   // list number; below 0 when none
    VIEW_OFFSET = 2,   // in the folder's message file
    VIEW_LENGTH = 3,
    VIEW_FOLDER = 4,   // a heap copy of the folder file name (local messages)
    VIEW_FLAGS = 5,    // bit 0: the message lies on the server
    VIEW_FONT = 6,
    VIEW_WORDS = 10,
};
#define VIEW_SERVER 0x0001
#define VIEW_ID_TEXT 1
#define VIEW_ID_ATTACH 2
#define VIEW_ID_HEADER 3

LONG_PTR ViewWordGet(HWND view, ViewWord word);
void ViewWordSet(HWND view, ViewWord word, LONG_PTR value);

// ---- Text geometry and the scroll model (no window) ------------------------------------
constexpr int kViewLeft = 4;
constexpr int kScrollRange = 32700;
inline int MailNextTabStop(int column) { return column / 8 * 8 + 8; }
inline int MailPrevTabStop(int column) { return column < 1 ? 0 : (column - 1) / 8 * 8; }
// Columns of a row for a client width.
int ViewColumns(int clientWidth, int charWidth);
// The scroll position of a text offset: 0 at the start, 32,700 at the end.
int ViewScrollPosition(long offset, long total, bool atEnd);
// The text offset of a thumb position.
long ViewThumbOffset(int position, long total);
// The character of `row` (len bytes) nearest to a column: tabs expanded, a
// column inside a tab snaps to its start, past the end gives the end.
int ViewColumnToChar(const char* row, int len, int column);
// The column at which character `index` of the row starts.
int ViewCharToColumn(const char* row, int len, int index);

// A place in a text chain and its offset from the start of the text.
struct TextPlace {
    MAILTEXTNODE* node = nullptr;
    char* pos = nullptr;
};
long TextOffset(const MAILMSG* text, TextPlace place);
TextPlace TextAtOffset(const MAILMSG* text, long offset);
// The start of the display row that holds `place`.
TextPlace TextRowStart(TextPlace place, int width);
// The text between two places (in either order).
std::string TextBetween(const MAILMSG* text, TextPlace a, TextPlace b);
// The next occurrence of `what` from `from` on, block by block; a match
// across two blocks is not found.
bool TextFind(TextPlace from, const char* what, TextPlace* found);

// ---- Names, numbers and lists --------------------------------------------------------
// Word 4 of a server message after the listing changed: the number minus
// the entries before it marked 'd'; 0 stays 0; -1 when an entry is missing.
int MailRenumberServerMessage(int number, const STRLIST* listing);
// The subject of a display text: what follows its third tab (at most 255).
std::string ListItemSubjectText(const char* display);
// The name the delete question shows: longer than 25 characters, the first
// 21 and "...".
std::string MailQuestionName(const char* name);
// A filter string with every occurrence of its last character made a NUL.
std::string MailDialogFilter(const std::string& text);
// The icon and status letter of a row marked read; false when the icon is
// not one of an unread message.
bool MailReadMarking(int iconId, int* newIcon, char* letter);
// The header panel's height: rh x (1 + carriage returns) + 18; 0 without text.
int MailHeaderPanelHeight(const char* header, int rowHeight);

// ---- Files -------------------------------------------------------------------------
// Copies in 1,024-byte pieces: 1 exactly when every byte was written (an
// empty source gives an empty target and 1).
int FileCopy(LPCSTR source, LPCSTR target);
// TEMP in upper case, else the Windows directory: its length, 0 without a buffer.
int MailTempDirectory(LPSTR buffer, int size);
// Whether the viewer made `path` and may delete it: a "UUE" temporary file
// of the temporary directory, or a file in a folder BINTXT made there.
bool MailOwnsTemporaryFile(const char* path);
// Deletes such a file (and the BINTXT folder it leaves empty); any other
// path is left alone. Whether it deleted.
bool MailDeleteTemporaryFile(const char* path);

// ---- The print walk (no printer) --------------------------------------------------------
// Where a line goes: page from 0, row from 1.
struct PrintLine {
    int page;
    int row;
    std::string text;
};
// The header block split at CR LF on page 0 from row 1 without page breaks,
// an empty row, then the body's display lines of `columns` at `rows` rows a
// page, each cut at its first CR, LF or NUL; the last display line included.
void MailPrintLayout(const char* header, const MAILMSG* body, int rows, int columns,
                     std::vector<PrintLine>& out);

// ---- The view window -------------------------------------------------------------------
int MailRegisterViewClasses(HINSTANCE module);
void MailUnregisterViewClasses();
LRESULT CALLBACK VIEWWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PANELPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MYVIEWPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ATTACHPANELWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND MailCreateTextView(HWND view);
HWND MailCreateHeaderPanel(HWND view);
int MailLayoutHeaderPanel(HWND panel, int width, const char* header);
HWND MailCreateAttachPanel(HINSTANCE module, HWND parent, int id, int templateId);
int MailReloadHeader(HWND view);
HWND MailFindViewWindow(const char* folderFile, int number, int server);
void MailStepMessage(int step);
bool IsViewWindow(HWND window);

// ---- Message commands ---------------------------------------------------------------
// The common dialogs, through one seam the wiring fills with the system's.
struct MailDialogHooks {
    BOOL (*PrintDialog)(PRINTDLGA* dialog);
    BOOL (*FileDialog)(OPENFILENAMEA* dialog, int open);
    // Where a job for a printer on the FILE: port (or "print to file") goes;
    // false cancels the job.
    bool (*PrintOutput)(HWND owner, char* path, int size);
};
void MailDialogs_set(const MailDialogHooks* hooks);
const MailDialogHooks& MailDialogs();

// A message record made ready to read into (null when out of memory), and
// its release, which also deletes the temporary files the reader split off.
MAILMSG* MailNewRecord();
void MailFreeRecord(MAILMSG* msg);
// Reads the stored message of a folder's list row into `msg` (busy cursor);
// false after the "can't read" box.
bool MailReadStoredRow(const MailListItem* item, MAILMSG* msg);
int MailOpenMessages(HWND reuse, int row);
int MailSaveMessages(HWND owner);
int MailDeleteMessages(HWND owner);
void MailPrintCommand(HWND owner);
int MailPrintMessage(HDC printer, MAILMSG* msg);
// The file StartDoc writes to (null: the printer's port).
void MailSetPrintOutput(const char* path);
int MailMarkRead(HWND list, int row, int server);
HDC MailGetPrinterDC(PRINTDLGA* dialog);
int MailFileDialog(HWND owner, int filterId, DWORD flags, LPCSTR directory, int titleId, int extensionId, int open,
                   LPSTR path);
// The commands of the viewer and the message commands: false for another id.
bool MailMessageCommand(HWND frame, UINT command);
// Free system resources in percent (GFSR_USERRESOURCES): Win32 has no such
// pool; what is left of the process's GDI and USER object quota stands in.
int MailFreeUserResources();

// ---- Dialogs -------------------------------------------------------------------------
INT_PTR CALLBACK CONFIRMDELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CONFIRMOVERWRITE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ABORT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The printing abort procedure (windows.h takes the name ABORTPROC for its type).
BOOL CALLBACK MailAbortProc(HDC printer, int code);
int MailConfirmDelete(HWND owner, const char* name, int several);
int MailConfirmOverwrite(HWND owner, const char* path);
HWND MailAbortStart(HWND owner, const char* text, int templateId);
void MailAbortEnd(HWND box);
bool MailAbortRequested();

// ---- Attachments ------------------------------------------------------------------------
int AttachEncodeAll(HWND control, HGLOBAL* out);
int AttachDecodeAll(HWND control, int count, HGLOBAL array, HINSTANCE* library);
// BINTXT loaded and checked (the handle then kept in g_app.bintxt): 1 or 0.
int AttachLoadLibrary(HINSTANCE* library);
