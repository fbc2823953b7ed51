// The built-in icons of Gopher menus and FTP directory pages.
#include "gopher.h"

#include <cstring>
#include <string>

// Maps the kinds of item shown on Gopher and FTP pages to bitmap resources and keeps the loaded
// handles. The table is the only state: Gopher_loadIcons fills it at once, Gopher_iconBitmap row
// by row on demand, and Gopher_freeIcons empties it. The loops stop only at the last row, so new
// rows go before it.
GopherIcon GopherIconTable[] = {
    {"image", "vindel-internal-image", nullptr},
    {"text", "vindel-internal-text", nullptr},
    {"audio", "vindel-internal-sound", nullptr},
    {"application", "vindel-internal-binary", nullptr},
    {"message", "vindel-internal-text", nullptr},
    {"video", "vindel-internal-movie", nullptr},
    {"directory", "vindel-internal-dir", nullptr},
    {"unknown", "vindel-internal-unknown", nullptr},
    {"telnet", "vindel-internal-telnet", nullptr},
    {"index", "vindel-internal-index", nullptr},
    {"link", "vindel-internal-link", nullptr},
    {"EOFEOF", "EOFEOF", nullptr},
};

namespace {
bool isEnd(const GopherIcon& row) { return !strcmp(row.kind, "EOFEOF") && !strcmp(row.name, "EOFEOF"); }
} // namespace

void Gopher_loadIcons()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    for (GopherIcon* row = GopherIconTable; !isEnd(*row); ++row)
        row->bitmap = LoadBitmapA(instance, row->name);
}

void Gopher_freeIcons()
{
    // Clearing the handle lets Gopher_iconBitmap load the picture again later. Handles it returned
    // earlier are invalid after this.
    for (GopherIcon* row = GopherIconTable; !isEnd(*row); ++row) {
        if (row->bitmap)
            DeleteObject(row->bitmap);
        row->bitmap = nullptr;
    }
}

// A row's picture is loaded when a page first shows it: most runs show none.
HBITMAP Gopher_iconBitmap(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (GopherIcon* row = GopherIconTable; !isEnd(*row); ++row)
        if (!strcmp(row->name, name)) {
            // A failed load leaves the handle null, so the next request tries again.
            if (!row->bitmap)
                row->bitmap = LoadBitmapA(GetModuleHandleA(nullptr), row->name);
            return row->bitmap;
        }
    return nullptr;
}

LPCSTR Gopher_iconForFormat(FormatAtom* format, LPCSTR defaultKind)
{
    if (format) {
        std::string major = Atom_name(format);
        // "image/gif" gives "image"; a name without '/' is kept whole.
        major = major.substr(0, major.find('/'));
        for (GopherIcon* row = GopherIconTable; !isEnd(*row); ++row)
            if (major == row->kind)
                return row->name;
    }
    // Reached without a format or when its major type has no row, as `defaultKind` is compared
    // with kinds, not icon names.
    if (defaultKind)
        for (GopherIcon* row = GopherIconTable; !isEnd(*row); ++row)
            if (!strcmp(defaultKind, row->kind))
                return row->name;
    return "vindel-internal-unknown";
}
