// The FTP client: the load routine that FileAccess_load hands other hosts'
// addresses to, the control connections kept for the rest of the run, the
// passive and active data connections, and the directory page.
#pragma once
#include "loadmgr.h"

#include <cstdint>
#include <string>

// What the client needs outside the library; an empty slot does the least
// harmful thing (no page, no icon, a cancelled login dialog, no settings).
struct FtpHooks {
    // A new structured HTML stream into `sink` (the directory pages).
    Stream* (*Html_newPresentation)(Anchor* anchor, FormatAtom* wanted, Stream* sink);
    // A built-in icon at the current place of a page made by Html_newPresentation.
    void (*Html_appendIcon)(Stream* stream, LPCSTR icon);
    // The FTP Login dialog with its login field set to `login`: the password
    // typed (a winmem string) after OK, null after Cancel.
    char* (*loginDialog)(LPCSTR login);
    void (*logoNextFrame)();   // the frame's logo moves one picture
};
void FtpAccess_setHooks(const FtpHooks* hooks);  // null: every slot empty

enum : int16_t {
    FTP_EMPTY_ADDRESS = -1,
    FTP_BAD_ADDRESS = -10,       // a CR or LF in the address or the login
    FTP_READ_ERROR = -13,
    FTP_LOGIN_FAILED = -18,
    FTP_NO_CONNECTION = -19,
    FTP_LOST_CONNECTION = -20,   // the server sent 421
    FTP_DIRECTORY_ERROR = -22,
    FTP_NOT_FOUND = -30,
};

int16_t FtpAccess_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                       LPCSTR forcedName);

// Closes every control connection and the data sockets and forgets the
// remembered passwords (the connections otherwise last for the whole run).
void FtpAccess_closeAll();
// Control connections open now.
int FtpAccess_connectionCount();

// The port of a 227 reply line: 1 and the port when the line carries the
// code, four address bytes and two port bytes (each 0..255); else 0.
int Ftp_passivePort(LPCSTR line, int* port);
// The relative address of a directory page's parent link ("dir/..", or
// ".." for a path that ends in '/'), empty when the page is the root.
std::string Ftp_parentLink(const std::string& path);
// The path of an address as the server names it: each %XX decoded. False
// when that gives a CR, LF or NUL, which would end the command.
bool Ftp_decodePath(const std::string& path, std::string& decoded);
// The address with the password of its host part left out.
std::string Ftp_addressWithoutPassword(LPCSTR address);
// One listing line of a directory page written into `page` (a stream made
// by the Html_newPresentation hook): LIST lines on a Unix server, else NLST
// names. `directory` is the path of the listed directory.
void Ftp_writeListEntry(Stream* page, const std::string& directory, const std::string& line, int unixServer);
