// The Gopher client: the "gopher" load routine with its menu, search and
// CSO pages, and the built-in icons that Gopher menus, FTP directory pages
// and the painting of built-in images share.
#pragma once
#include "format.h"
#include "loadmgr.h"

#include <string>

// The icon table: a row per kind of item, each naming a bitmap resource of
// the program.
struct GopherIcon {
    LPCSTR kind;
    LPCSTR name;
    HBITMAP bitmap;  // 0 until loaded, or when the resource is missing
};
extern GopherIcon GopherIconTable[];  // ends with a row whose kind and name are "EOFEOF"

void Gopher_loadIcons();  // LoadBitmap of every row on the program's instance
void Gopher_freeIcons();
HBITMAP Gopher_iconBitmap(LPCSTR name);  // loads the row on first need; 0 when no row has that name (case-sensitive)
// The icon of a format's major type, else of `defaultKind`, else "vindel-internal-unknown".
LPCSTR Gopher_iconForFormat(FormatAtom* format, LPCSTR defaultKind);

// What the pages need outside this library; an empty slot does nothing (no
// page can be written without Html_newPresentation).
struct GopherHooks {
    // A new structured HTML stream into `sink`.
    Stream* (*Html_newPresentation)(Anchor* anchor, FormatAtom* wanted, Stream* sink);
    // A built-in icon at the current place of that stream.
    void (*Html_appendIcon)(Stream* stream, LPCSTR icon);
    void (*logoNextFrame)();  // the frame's logo moves one picture
};
void Gopher_setHooks(const GopherHooks* hooks);  // null: every slot empty

enum : int16_t {
    GOPHER_EMPTY_ADDRESS = -2,
    GOPHER_NULL_ADDRESS = -3,
    // A CR, LF or NUL, or a tab other than the one a search puts in, would
    // reach the server.
    GOPHER_BAD_ADDRESS = -10,
    GOPHER_NO_CONVERSION = -17,  // no page could be made for the wanted format
};

enum {
    GOPHER_PORT = 70,
    GOPHER_LINE_SIZE = 1024,  // a menu or CSO line keeps at most 1023 characters
};

int16_t Gopher_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName);

// What an address asks of the server.
struct GopherRequest {
    std::string host;      // "host" or "host:port"
    char type = '1';
    std::string selector;  // as the address holds it, query included
    std::string command;   // the bytes sent, CR LF included; empty for a search page
    bool searchPage = false;  // a search or CSO item without a query
};
// 0, GOPHER_NULL_ADDRESS, GOPHER_EMPTY_ADDRESS or GOPHER_BAD_ADDRESS.
int Gopher_parseAddress(LPCSTR address, GopherRequest* request);
// '%' and two hex digits (another character counts as 0) become that byte; a
// '%' with fewer than two characters after it ends the text.
std::string Gopher_unescape(const std::string& text);
// Every byte outside the selector-escaping set as '%' and two lower-case hex digits.
std::string Gopher_escapeSelector(const std::string& selector);

// What one menu line becomes on the page.
struct GopherMenuItem {
    std::string text;     // the display name, or for plain text the type and the display name
    std::string address;  // empty: the line is plain text
    LPCSTR icon = nullptr;
};
// False for a line with no character after its type (nothing is written).
bool Gopher_menuItem(const char* line, GopherMenuItem* item);
