// The mailbox window's message list and folder tree: the rows and their
// item data, the display strings, the ordering, the folder images, and the
// helpers the message commands use to walk and change the list.
#pragma once
#include "mailapp.h"
#include "store.h"

#include <cstdint>
#include <string>

// The mailbox window's controls.
#define IDC_MAILBOX_TREE   100
#define IDC_MAILBOX_LIST   101
#define IDC_MAILBOX_HEADER 102
#define IDC_MAILBOX_SPLIT  103

// Messages of the mailbox window (1184 and 1194 come from the tree).
#define MBM_FIND 1029     // lParam: the text; the row found or -1
#define MBM_LAYOUT 1125   // lParam: client width and height, as WM_SIZE

// The window words, each pointer-sized, in their old order.
#define MAILBOX_WORD_ITEMS   0                      // MailItemArray* of the current folder
#define MAILBOX_WORD_STRINGS (1 * sizeof(LONG_PTR)) // STRLIST* of a local folder's display strings
#define MAILBOX_WORD_SORT    (2 * sizeof(LONG_PTR)) // the sort order: +-1 sender, 2 date, 3 size, 4 subject
#define MAILBOX_WORD_LISTING (3 * sizeof(LONG_PTR)) // STRLIST* of the server listing (g_mail.listing)

// One row: the list box's item data. Pointers where the old item had
// 16-bit handles and far pointers.
struct MailListItem {
    uint16_t number;   // the index record (local) or the position 1..n on the server
    uint16_t deleted;  // 1: deleted on the server; such items are not shown
    uint32_t offset;   // of the message in the folder's message file (0 for the server)
    uint32_t size;     // the message's length
    HICON icon;        // by the status letter
    const char* text;  // sender, date, size and subject, tab-separated (behind the letter and its tab)
};

// The items of the current folder; every row's data points into it.
struct MailItemArray {
    int count;
    MailListItem* items;
};

// The longest display string of a local message (without its NUL).
constexpr int kDisplayStringLimit = 145;
// The most rows the list remembers or repaints at once.
constexpr int kListSelectionLimit = 64;
constexpr int kListRepaintLimit = 128;

// ---- Rows and strings ------------------------------------------------------------

// The display string of an index record: letter, tab, sender, date, size,
// subject, as the list shows it (below 146 characters).
std::string MailDisplayString(const IndexRecord& record);
// The icon id of a status letter (10304 to 10311).
int MailIconIdForStatus(char letter);
HICON MailIconForStatus(char letter);
// The first four tab-separated fields of a row text (at most 255
// characters); the fields missing are empty.
struct MailRowFields {
    std::string field[4];
};
MailRowFields MailSplitRow(const char* text);
// The ordering of two rows by the sort order (negative: descending).
int MailCompareListItems(const MailListItem* a, const MailListItem* b, int order);
// A date "MM/DD/YY HH:MM:SS" as a comparable day number and seconds; two-
// digit years below 70 are 20xx, others 19xx; four digits are taken as
// they stand.
long MailDateDayNumber(const char* date);
long MailDateSeconds(const char* date);

// ---- The list of the mailbox window -------------------------------------------------

HWND MailListWindow();  // list 101 of the mailbox window, or none
MailListItem* MailListGetItem(HWND list, int row);
// The selected rows (at most `max`), ascending; their count.
int MailListSelection(HWND list, int* rows, int max);
// Removes a row and the item's place in it (the item stays in the array,
// marked deleted, until the folder is refilled).
void MailListRemoveRow(HWND list, int row);
// Repaints the icon column (20 pixels) of one row.
void MailListRepaintIcon(HWND list, int row);
// The row whose item carries the number, from `start` (0 when out of range)
// with wrap-around; -1 when none.
int ListFindNumber(HWND list, int number, int start);
// A copy of the text after the row text's third tab (the subject, at most
// 255 characters), or null; free with LocalFree.
HLOCAL ListItemSubject(const char* text);

// Fills the list of the current local folder from its loaded index: 1 or 0.
int MailFillListFromIndex(HWND mailbox, STRLIST* strings);
// Fills the list from strings whose first letter is the status (the
// server listing), or refills it from the existing array (re-sorting).
void MailFillListFromStrings(HWND mailbox, STRLIST* strings, MailItemArray* existing, int firstRow);
void MailFreeListItems(HWND mailbox);
void MailSortList(HWND frame, HWND mailbox, int order);
// Menu item 1308 says what it would do next: string 51 while the order is
// ascending, string 50 while it is descending.
void MailSetSortReverseText(int order);
int MailMarkSortColumn(HWND header, int column);
void MailSetupColumns(HWND mailbox);
// [MAIL] ListSender and the others: the widths of the columns now shown.
void SaveColumns(HWND mailbox);
// The row count in status field 2 (string 1050).
void MailShowRowCount(HWND list);

// ---- The folder tree ---------------------------------------------------------------

int StoreOpenTree(HINSTANCE module, HWND mailbox, UINT id);
int MailSelectFolder(HWND mailbox, OLNODE* parent, const char* name, int kind);
void MailNotifyFolder(HWND mailbox, OLNODE* node, int kind);
// 16-colour bitmaps of the language module on a background colour.
HBITMAP MailLoadImage(HINSTANCE module, COLORREF colour, int id);
void MailRecolourImage(HINSTANCE module, COLORREF colour, HBITMAP bitmap, int id);
void MailCreateTreeImages(HINSTANCE module);
void MailDeleteTreeImages();
void MailRecolourTreeImages(HINSTANCE module, UINT message, WPARAM wParam, LPARAM lParam);
// The four server-mailbox images, made and deleted by the mailbox window.
void MailCreateServerImages(HINSTANCE module);
void MailRecolourServerImages(HINSTANCE module);
void MailDeleteServerImages();
// A folder image (9961 to 9973) or a server-mailbox image (10201, 10202).
HBITMAP MailTreeImage(int id, int selected);
void MailSetNodeImage(OLNODE* node, int id);
// The store's ShowFolder and ShowRoot: the root notified as focused, then
// the named folder below it.
void MailShowFolderHook(const char* displayName);
void MailShowRootHook();
// FillListFromListing and RemoveListRow.
void MailFillFromListingHook(STRLIST* listing, int firstRow);
void MailRemoveListRowHook(int number);

// ---- Find ------------------------------------------------------------------------

constexpr int kFindTextLimit = 62;
// Dialog 134 on `text` (at most 62 characters kept): 1 OK, 0 Cancel.
int MailFindDialog(HWND owner, char* text /* kFindTextLimit + 1 */);
INT_PTR CALLBACK EDITFIND(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// What message 1029 does: the row found after the caret row, or -1.
int MailFindInList(HWND list, const char* text);
