// The address book: its file and list rules without windows
// (addrbookcore.cpp) and the dialog entry.
#ifndef QOR_MAIL_ADDRBOOK_H
#define QOR_MAIL_ADDRBOOK_H

#include <windows.h>

#include "mailapi.h"

#include <string>
#include <vector>

// Characters an entry of the file holds at most; the rest of a longer line
// is dropped.
#define ADDRBOOK_ENTRY_MAX 199
// Dialog 112 works on a buffer of the caller: name, then address.
#define ADDRBOOK_NAME_SIZE 60
#define ADDRBOOK_ADDRESS_SIZE 140
#define ADDRBOOK_BUFFER_SIZE 200

// Runs the address book; 1 when addresses of picked entries were appended
// to `picked`, else 0. `picked` may be NULL for editing only.
int AddressBookRun(HWND owner, STRLIST* picked);

// Rows ("name\taddress") of an address file's text by its reading rules.
std::vector<std::string> AddressBookParse(const char* data, size_t length);
// The file text of rows: the first tab of each becomes ':', CR LF after it.
std::string AddressBookFormat(const std::vector<std::string>& rows);
// List order: case-insensitive over the shorter length, empty first.
int AddressBookCompare(const char* a, const char* b);
// A row from a name (trailing spaces dropped) and an address, and back.
std::string AddressBookMakeRow(const std::string& name, const std::string& address);
void AddressBookSplitRow(const std::string& row, std::string* name, std::string* address);

// The rows of an address file, the file made empty when it is missing;
// 0 when it can be neither read nor made. `writable` says whether the
// book may be changed.
int AddressBookReadFile(const std::string& path, std::vector<std::string>* rows, bool* writable);
// The rows written to the file through a temporary file beside it that
// replaces it in one step, so a failed save leaves the old book whole.
int AddressBookWriteFile(const std::string& path, const std::vector<std::string>& rows);

#endif
