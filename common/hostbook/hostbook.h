// The host book: named hosts a program keeps in QORWIN.INI, section
// <application word>Hosts, with a dialog to list, add, edit and delete them.
// One source, two builds: the FTP file manager's (HOSTBOOK_BUILD_FTP, seven
// fields, section KXWHosts) and the Telnet front end's (HOSTBOOK_BUILD_TELNET,
// four fields, section TelnetHosts).
#pragma once
#include <windows.h>

#if defined(HOSTBOOK_BUILD_FTP) == defined(HOSTBOOK_BUILD_TELNET)
#error "a host book is built for the FTP file manager or for the Telnet front end"
#endif

#define HOSTBOOK_MAX_ENTRIES 1024
// Sent by EDIT_HOST to its owner with lParam = a name: TRUE when a listed
// entry has exactly that name.
#define WM_HOSTBOOK_EXISTS (WM_USER + 100)

#define HOSTBOOK_APPLICATION_FTP    "KXW"
#define HOSTBOOK_APPLICATION_TELNET "Telnet"
#ifdef HOSTBOOK_BUILD_FTP
#define HOSTBOOK_APPLICATION HOSTBOOK_APPLICATION_FTP
#else
#define HOSTBOOK_APPLICATION HOSTBOOK_APPLICATION_TELNET
#endif

// The longest password the stored scrambled form (64 characters) can hold;
// a longer one is refused, never cut.
#define HOSTBOOK_PASSWORD_MAX 43

struct HostBookEntry {
    char name[33];
    char address[129];
    char description[129];
#ifdef HOSTBOOK_BUILD_FTP
    char user[33];
    char password[65];   // scrambled form, or empty
    char account[33];
    char hostType[33];   // a server type's display name, such as "Unix"
#else
    char port[6];        // decimal, at most 32768
#endif
};
#ifdef HOSTBOOK_BUILD_FTP
static_assert(sizeof(HostBookEntry) == 455);
#else
static_assert(sizeof(HostBookEntry) == 297);
#endif

// `application` is the program's application word (the section is that word
// and "Hosts"); null means the build's own.

// Loads COLHEAD.DLL, counts the entries and writes the count to NoOfEntrys.
// 0 when COLHEAD.DLL cannot be loaded.
BOOL HostBookInit(LPCSTR application, HINSTANCE instance, HINSTANCE resources);
void HostBookTerm();
// The EDIT_HOSTS dialog: its result, 0 when it could not run.
INT_PTR HostBookEdit(HWND owner, LPCSTR application);
// The EDIT_HOST dialog on one entry (a new host when its name is empty):
// nonzero on OK, with the entry changed.
BOOL HostBookEditHost(HWND owner, LPCSTR application, HostBookEntry* entry);

// The keys Host1 to Host1024 of the book that hold a value.
int HostBookCount();
// n > 0 reads Host<n>; -1 starts an enumeration in key order and returns the
// first entry, 0 the next. The entry number, or 0.
int HostBookGetEntry(LPCSTR application, int n, HostBookEntry* entry);
// Stores a new entry under the first empty key; 0 when the book is full, a
// field holds a comma or a line break, or the write fails.
BOOL HostBookAddEntry(LPCSTR application, const HostBookEntry* entry, int* number);
// Rewrites Host<n>; nothing (0) when that key is empty.
BOOL HostBookReplaceEntry(LPCSTR application, int n, const HostBookEntry* entry);
// Removes Host<n> and lowers NoOfEntrys; nothing (0) when that key is empty.
BOOL HostBookDeleteEntry(LPCSTR application, int n);
#ifdef HOSTBOOK_BUILD_FTP
// Turns the old section Hosts into entries of the book; the old section is
// deleted once every entry is written. TRUE when it is gone.
BOOL HostBookConvertOld();
#endif

// The stored password form: printable, without commas or blanks, at most 64
// characters, different on every call (it takes a random element) and with a
// check value. It hides a password from a glance, not from anyone who has
// the settings file and this program. Null for an empty or too long password.
LPCSTR HostBookScramble(LPCSTR password);
// The password, or null for an empty, missing or damaged text.
LPCSTR HostBookUnscramble(LPCSTR text);
void HostBookFreeScrambled();

INT_PTR CALLBACK EDITHOSTSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EDITHOSTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
