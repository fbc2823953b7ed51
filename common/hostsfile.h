// Reader of the TCP/IP stack's hosts file for the host pick lists.
#pragma once
#include <windows.h>

// The three programs' records: name, then address, each NUL-terminated.
struct HostsFileEntryFtp {
    char name[33];
    char address[129];
};
struct HostsFileEntryMail {
    char name[33];
    char address[33];
};
struct HostsFileEntryTelnet {
    char name[65];
    char address[65];
};
static_assert(sizeof(HostsFileEntryFtp) == 162 && sizeof(HostsFileEntryMail) == 66 &&
              sizeof(HostsFileEntryTelnet) == 130);

struct HostsFileLayout {
    int nameSize;     // bytes of the name field, NUL included
    int addressSize;  // bytes of the address field, NUL included
    int initialBytes; // first size of the block
};
extern const HostsFileLayout HostsLayoutFtp;
extern const HostsFileLayout HostsLayoutMail;
extern const HostsFileLayout HostsLayoutTelnet;

// Reads the hosts file named by [CONSOLE] hosts of the settings file (the
// FTP file manager passes its own, the others QORWIN.INI). Returns an unlocked
// movable zero-filled global block of records and their number, or 0 with
// the count 0 when the key is empty, the file cannot be opened or holds no record.
HGLOBAL ReadHostsFile(UINT* count, const HostsFileLayout& layout, LPCSTR settingsFile);
// The same from a given file.
HGLOBAL ReadHostsFileFrom(LPCSTR hostsPath, const HostsFileLayout& layout, UINT* count);
