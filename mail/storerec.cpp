// The store's records on disk, field by field, and its file names.
#include "store.h"

#include <cctype>
#include <cstring>

const char kRootFolder[] = "MAILROOT.FLD";
const char kInboxFolder[] = "QM_INBOX.FLD";
const char kOutboxFolder[] = "QMOUTBOX.FLD";
const char kWasteFolder[] = "TRASHBKT.FLD";
const char kSentFolder[] = "SENTMAIL.FLD";
const char kServerFolder[] = "------------";

namespace {

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    // The casts come before the shifts, since a byte of 0x80 or more moved up by 24 would not fit
    // a signed int.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A text field: its bytes up to the NUL, the rest of the field zero.
void PutText(uint8_t* p, size_t width, const char* text)
{
    // Clearing the field first leaves no old bytes behind the text. One byte is kept for the NUL,
    // so a field of 13 holds 12 characters, just enough for "QM_INBOX.FLD".
    std::memset(p, 0, width);
    size_t n = strnlen(text, width - 1);
    std::memcpy(p, text, n);
}

// A field read back always ends in a NUL, even when the file's has none.
void GetText(const uint8_t* p, size_t width, char* text)
{
    std::memcpy(text, p, width);
    text[width - 1] = '\0';
}

} // namespace

// The fields follow each other without a gap and end at byte 64. FolderEntryFromBytes must use the
// same offsets and widths.
void FolderEntryToBytes(const FolderEntry& e, uint8_t out[FOLDER_ENTRY_SIZE])
{
    std::memset(out, 0, FOLDER_ENTRY_SIZE);
    Put16(out, e.flags);
    Put16(out + 2, (uint16_t)e.number);
    PutText(out + 4, 33, e.name);
    PutText(out + 37, 13, e.folderFile);
    PutText(out + 50, 14, e.indexFile);
}

void FolderEntryFromBytes(const uint8_t in[FOLDER_ENTRY_SIZE], FolderEntry* e)
{
    e->flags = Get16(in);
    e->number = (int16_t)Get16(in + 2);
    GetText(in + 4, 33, e->name);
    GetText(in + 37, 13, e->folderFile);
    GetText(in + 50, 14, e->indexFile);
}

// The fields run without a gap up to byte 170. A negative number survives the trip: -1 is stored
// as FF FF and read back through int16_t.
void IndexRecordToBytes(const IndexRecord& r, uint8_t out[INDEX_RECORD_SIZE])
{
    std::memset(out, 0, INDEX_RECORD_SIZE);
    Put16(out, r.flags);
    Put16(out + 2, (uint16_t)r.number);
    Put32(out + 4, r.offset);
    PutText(out + 8, 65, r.sender);
    PutText(out + 73, 21, r.date);
    PutText(out + 94, 3, r.status);
    PutText(out + 97, 61, r.subject);
    PutText(out + 158, 12, r.length);
}

void IndexRecordFromBytes(const uint8_t in[INDEX_RECORD_SIZE], IndexRecord* r)
{
    r->flags = Get16(in);
    r->number = (int16_t)Get16(in + 2);
    r->offset = Get32(in + 4);
    GetText(in + 8, 65, r->sender);
    GetText(in + 73, 21, r->date);
    GetText(in + 94, 3, r->status);
    GetText(in + 97, 61, r->subject);
    GetText(in + 158, 12, r->length);
}

// Takes digits alone: "1234" gives 1234, while "", "12 " and "2147483648" give -1. The limit is
// tested after each digit, so `v` cannot overflow however long the text is.
long IndexRecordLength(const IndexRecord& r)
{
    const char* p = r.length;
    if (!std::isdigit((unsigned char)*p))
        return -1;
    long long v = 0;
    for (; std::isdigit((unsigned char)*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > kStoreFileLimit)
            return -1;
    }
    return *p ? -1 : (long)v;
}

bool StorePlainName(const char* name)
{
    auto plain = [](char c) {
        // strchr also finds the terminating NUL, so this would accept '\0'. The loops below
        // therefore test for the end of the name before they call it.
        return std::isalnum((unsigned char)c) || std::strchr("_-$~!#%&@^{}'()", c) != nullptr;
    };
    if (!name)
        return false;
    size_t base = 0;
    while (name[base] && plain(name[base]))
        ++base;
    // Requires an 8.3 name, which keeps path separators, drive colons and ".." out. "QM_INBOX.FLD"
    // passes with 8 and 3 characters; kServerFolder fails for want of a dot.
    if (base < 1 || base > 8 || name[base] != '.')
        return false;
    size_t ext = 0;
    while (name[base + 1 + ext] && plain(name[base + 1 + ext]))
        ++ext;
    return ext >= 1 && ext <= 3 && name[base + 1 + ext] == '\0';
}

// `extension` brings its own dot. Pass a bare name: a dot in a directory part would be taken for
// the extension's when the file name has none.
std::string StoreSwapExtension(const std::string& name, const char* extension)
{
    size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

std::string StorePath(const char* directory, const std::string& name)
{
    std::string path = directory ? directory : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + name;
}

// Text that is too long is cut and still ends in a NUL; a null `from` gives an empty string. With
// size 0 nothing is written.
void StoreCopy(char* to, size_t size, const char* from)
{
    if (size == 0)
        return;
    size_t n = from ? strnlen(from, size - 1) : 0;
    std::memcpy(to, from, n);
    to[n] = '\0';
}
