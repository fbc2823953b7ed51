/*
 * Turns a hosts file into one global block of fixed-size records for a pick list. Reader holds one
 * character of lookahead and cuts the tokens, the main loop decides line by line what to keep, and
 * Table appends the kept pairs to a growing block. The layout passed in sets the field widths for
 * both, and the tokens are cut to those widths before they are stored. The caller receives the
 * block and has to free it.
 */
#include "hostsfile.h"
#include "support.h"
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>

const HostsFileLayout HostsLayoutFtp = {33, 129, 32};
const HostsFileLayout HostsLayoutMail = {33, 33, 32};
const HostsFileLayout HostsLayoutTelnet = {65, 65, 64};

namespace {

struct Reader {
    FILE* file;
    // The character not yet consumed; next() must run once before it means anything.
    int c;
    void next() { c = std::getc(file); }
    bool atLineEnd() const { return c == '\n' || c == EOF; }
    void skipLine()
    {
        while (!atLineEnd())
            next();
    }
    // Characters while their code is above 45 (a blank, tab, '#', ',' or '-' ends the token).
    std::string token(size_t width)
    {
        std::string text;
        while (c != EOF && c > 45) {
            if (text.size() < width)
                text += (char)c;
            // Characters beyond the width are still consumed, so a long token is cut rather than
            // split in two.
            next();
        }
        return text;
    }
};

// Records grow in a block that doubles, so a long file costs linear time.
struct Table {
    const HostsFileLayout& layout;
    HGLOBAL block = nullptr;
    SIZE_T capacity = 0;
    UINT count = 0;

    size_t recordSize() const { return (size_t)layout.nameSize + layout.addressSize; }

    bool store(const std::string& name, const std::string& address)
    {
        // Widened to SIZE_T before the multiplication, so the product is not computed in 32 bits
        // on a 64-bit build.
        SIZE_T need = (count + (SIZE_T)1) * recordSize();
        if (need > capacity) {
            SIZE_T grown = capacity ? capacity * 2 : (SIZE_T)layout.initialBytes;
            // The first size can be smaller than one record. With the FTP layout, 32 bytes are
            // raised to 162; the second record doubles that to 324, and the third to 648.
            if (grown < need)
                grown = need;
            HGLOBAL bigger = block ? GlobalReAlloc(block, grown, GMEM_MOVEABLE | GMEM_ZEROINIT)
                                   : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, grown);
            // A failed GlobalReAlloc leaves the old block valid, so the records stored so far
            // survive.
            if (!bigger)
                return false;
            block = bigger;
            capacity = grown;
        }
        char* base = (char*)GlobalLock(block);
        if (!base)
            return false;
        char* record = base + count * recordSize();
        std::memset(record, 0, recordSize());
        // There is no length check here: both strings must be at least one byte shorter than their
        // fields, which also leaves the closing NUL from the memset.
        std::memcpy(record, name.data(), name.size());
        std::memcpy(record + layout.nameSize, address.data(), address.size());
        GlobalUnlock(block);
        ++count;
        return true;
    }
};

} // namespace

HGLOBAL ReadHostsFileFrom(LPCSTR hostsPath, const HostsFileLayout& layout, UINT* count)
{
    if (count)
        *count = 0;
    if (!hostsPath || !*hostsPath)
        return nullptr;
    FILE* file = std::fopen(hostsPath, "rt");
    if (!file)
        return nullptr;

    Table table{layout};
    Reader in{file, 0};
    // One byte of each field is kept back for the NUL.
    const size_t nameWidth = layout.nameSize - 1, addressWidth = layout.addressSize - 1;
    in.next();
    bool full = false;
    while (in.c != EOF && !full) {
        while (in.c != EOF && in.c <= 32 && in.c != '\n')
            in.next();
        if (in.c == '\n') {
            in.next();
            continue;
        }
        if (in.c == EOF)
            break;
        // Only lines that start with a digit can give a record; comment lines fall out here.
        if (in.c < '0' || in.c > '9') {
            in.skipLine();
            continue;
        }
        std::string address;
        while (in.c == '.' || in.c == '/' || (in.c >= '0' && in.c <= '9')) {
            if (address.size() < addressWidth)
                address += (char)in.c;
            in.next();
        }
        // Stops at '#' (35), so a comment right after the address gives an empty name and no
        // record.
        while (in.c != EOF && in.c < 35 && in.c != '\n')
            in.next();
        if (in.atLineEnd())
            continue;
        std::string name = in.token(nameWidth);
        while (in.c != EOF && in.c < 35 && in.c != '\n')
            in.next();
        bool keep = !name.empty();
        if (!in.atLineEnd() && in.c != '#')
            keep = keep && in.token(nameWidth) != "localhost";
        // Out of memory ends the reading, but the records already stored are still returned.
        if (keep && !table.store(name, address))
            full = true;
        in.skipLine();
    }
    std::fclose(file);

    if (table.count == 0) {
        if (table.block)
            GlobalFree(table.block);
        return nullptr;
    }
    // Give back what the doubling left unused.
    SIZE_T used = table.count * table.recordSize();
    if (used < table.capacity) {
        // If shrinking fails, the larger block is still valid and is returned as it is.
        if (HGLOBAL exact = GlobalReAlloc(table.block, used, GMEM_MOVEABLE))
            table.block = exact;
    }
    if (count)
        *count = table.count;
    return table.block;
}

HGLOBAL ReadHostsFile(UINT* count, const HostsFileLayout& layout, LPCSTR settingsFile)
{
    if (count)
        *count = 0;
    char path[MAX_PATH];
    // A missing key gives an empty path, which ReadHostsFileFrom answers with null.
    Profile_getString("CONSOLE", "hosts", "", path, sizeof path, settingsFile ? settingsFile : QORWIN_INI);
    return ReadHostsFileFrom(path, layout, count);
}
