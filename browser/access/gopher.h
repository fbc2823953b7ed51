// The Gopher client: the "gopher" load routine with its menu, search and
// CSO pages, and the built-in icons that Gopher menus, FTP directory pages
// and the painting of built-in images share.
#pragma once
#include "loadmgr.h"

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
HBITMAP Gopher_iconBitmap(LPCSTR name);  // 0 when no row has that name (case-sensitive)
// The icon of a format's major type, else of `defaultKind`, else "vindel-internal-unknown".
LPCSTR Gopher_iconForFormat(FormatAtom* format, LPCSTR defaultKind);
