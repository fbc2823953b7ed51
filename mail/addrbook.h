// The address book: its file and list rules without windows
// (addrbookcore.cpp) and the dialog entry.
#ifndef QOR_MAIL_ADDRBOOK_H
#define QOR_MAIL_ADDRBOOK_H

#include <windows.h>

#include "mailapi.h"

#include <string>
#include <vector>

// Characters an entry of the file was made for; a longer line is kept
// whole all the same.
#define ADDRBOOK_ENTRY_MAX 199
// Dialog 112 works on a buffer of the caller: name, then address.
#define ADDRBOOK_NAME_SIZE 60
#define ADDRBOOK_ADDRESS_SIZE 140
#define ADDRBOOK_BUFFER_SIZE 200

// Runs the address book; 1 when addresses of picked entries were appended
// to `picked`, else 0. `picked` may be NULL for editing only.
int AddressBookRun(HWND owner, STRLIST* picked);
// The frame's address-book command: the book for editing, its picks dropped.
bool AddressBookCommand(HWND frame);

// The dialogs' procedures and the steps of dialog 10601 over its list.
INT_PTR CALLBACK MAIL_ALIASFILE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MAIL_ALIASADD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The file read into the list and the title and buttons set; 0 (the list
// untouched) when the file can be neither read nor made.
int AddressBookLoad(HWND dialog, LPCSTR path);
// The rows written in list order (1 at once for a read-only book); 0 after
// string 1100 when the file cannot be written.
int AddressBookSave(HWND list, LPCSTR path);
// The addresses of the selected rows appended; 1 when a row was selected.
int AddressBookCollect(HWND list, STRLIST* picked);
// A row's own copy added in sorted place; 0 after the out-of-memory box.
int AddressBookInsert(HWND list, LPCSTR text);
void AddressBookColumns(HWND dialog, HWND list);
INT_PTR AddressBookItemMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void AddressBookDrawItem(HWND dialog, const DRAWITEMSTRUCT* item);
// Dialog 112's OK: both fields hold text and the name has no ':'.
bool AddressBookEntryAllowed(const char* name, const char* address);

// Rows ("name\taddress") of an address file's text by its reading rules.
std::vector<std::string> AddressBookParse(const char* data, size_t length);
// The file text of rows: the first tab of each becomes ':', CR LF after it.
std::string AddressBookFormat(const std::vector<std::string>& rows);
// List order: case-insensitive over the shorter length, empty first.
int AddressBookCompare(const char* a, const char* b);
// The order the list keeps, finer than the compare rule (a row that
// begins another comes first), so that a book saved in list order reads
// back in the same order; rows equal but for case keep their order.
int AddressBookOrder(const char* a, const char* b);
void AddressBookSort(std::vector<std::string>* rows);
// A row from a name (trailing spaces dropped) and an address, and back.
std::string AddressBookMakeRow(const std::string& name, const std::string& address);
void AddressBookSplitRow(const std::string& row, std::string* name, std::string* address);

// The rows of an address file, the file made empty when it is missing;
// 0 when it can be neither read nor made. `writable` says whether the
// book may be changed.
int AddressBookReadFile(const std::string& path, std::vector<std::string>* rows, bool* writable);
// Whether the book at `path` may be changed.
bool AddressBookWritable(const std::string& path);
// The rows written to the file through a temporary file beside it that
// replaces it in one step, so a failed save leaves the old book whole.
int AddressBookWriteFile(const std::string& path, const std::vector<std::string>& rows);

#endif
