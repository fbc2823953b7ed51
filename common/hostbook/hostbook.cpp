// The host book in QORWIN.INI. A book is read as a whole section at a time,
// so a count or an enumeration costs one read, not one per key.
#include "hostbook.h"
#include "hostbookmodule.h"
#include "hostbookrecord.h"
#include "support.h"
#include "profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

HostBookModule g_hostBook;

namespace {

const char kCountKey[] = "NoOfEntrys";

std::string sectionOf(LPCSTR application)
{
    return HostBookApplication(application) + "Hosts";
}

std::string keyOf(int n)
{
    return "Host" + std::to_string(n);
}

// A section as GetPrivateProfileSection gives it: "key=value" strings, each
// ended by a NUL, the last by two.
std::vector<char> readSection(const std::string& section)
{
    // A section is no longer than the file: that size is the first guess.
    char path[MAX_PATH + 16];
    UINT n = GetWindowsDirectoryA(path, MAX_PATH);
    WIN32_FILE_ATTRIBUTE_DATA file;
    size_t guess = 4096;
    if (n > 0 && n < MAX_PATH && std::strcat(path, "\\" QORWIN_INI) &&
        GetFileAttributesExA(path, GetFileExInfoStandard, &file) && file.nFileSizeHigh == 0)
        guess = std::max<size_t>(guess, file.nFileSizeLow + 16);
    std::vector<char> buffer(std::min<size_t>(guess, 64u << 20));
    for (;;) {
        DWORD n = Profile_getSection(section.c_str(), buffer.data(), (DWORD)buffer.size(), QORWIN_INI);
        if (n < buffer.size() - 2 || buffer.size() >= (64u << 20)) {
            buffer.resize(n + 2);
            buffer[n] = buffer[n + 1] = '\0';
            return buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
}

// Calls line(key, value) for each line; both point into the buffer, and the
// value has lost the quotes that a key-by-key read takes off.
template <class F>
void eachLine(std::vector<char>& buffer, F line)
{
    for (char* p = buffer.data(); *p;) {
        size_t length = std::strlen(p);
        char* next = p + length + 1;
        char* equals = std::strchr(p, '=');
        char* value = equals ? equals + 1 : p + length;
        if (equals)
            *equals = '\0';
        size_t n = std::strlen(value);
        if (n > 1 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) {
            value[n - 1] = '\0';
            ++value;
        }
        line(p, value);
        p = next;
    }
}

// The values of Host1 to Host1024 of a section (index 0 unused; null: none).
struct Book {
    Book() = default;
    Book(Book&&) = default;
    Book& operator=(Book&&) = default;
    Book(const Book&) = delete;  // the values point into the text
    std::vector<char> text;
    std::vector<const char*> values = std::vector<const char*>(HOSTBOOK_MAX_ENTRIES + 1);
    int count = 0;
};

Book readBook(const std::string& section)
{
    Book book;
    book.text = readSection(section);
    eachLine(book.text, [&](const char* key, const char* value) {
        int n = HostBookKeyNumber(key);
        if (n && !book.values[n] && *value) {
            book.values[n] = value;
            ++book.count;
        }
    });
    return book;
}

// NoOfEntrys; a value that is not a count is replaced by the number of entries.
int storedCount(const std::string& section, const Book& book)
{
    char text[32];
    Profile_getString(section.c_str(), kCountKey, "", text, sizeof text, QORWIN_INI);
    int n = HostBookParseCount(text);
    if (n < 0) {
        n = book.count;
        Profile_writeString(section.c_str(), kCountKey, std::to_string(n).c_str(), QORWIN_INI);
    }
    return n;
}

bool writeCount(const std::string& section, int n)
{
    return Profile_writeString(section.c_str(), kCountKey, std::to_string(n).c_str(), QORWIN_INI) != FALSE;
}

std::string readKey(const std::string& section, int n)
{
    char value[1024] = "";
    Profile_getString(section.c_str(), keyOf(n).c_str(), "", value, sizeof value, QORWIN_INI);
    return value;
}

// One enumeration at a time, over the book as it was when it started.
struct Enumeration {
    bool active = false;
    std::string section;
    Book book;
    int key = 0;
    int found = 0;
    int expected = 0;
};
Enumeration g_enumeration;

int nextEntry(HostBookEntry* entry)
{
    Enumeration& e = g_enumeration;
    if (!e.active)
        return 0;
    if (e.found >= e.expected) {
        e.active = false;
        return 0;
    }
    while (++e.key <= HOSTBOOK_MAX_ENTRIES) {
        if (e.book.values[e.key]) {
            ++e.found;
            if (entry)
                HostBookParseEntry(e.book.values[e.key], entry);
            return e.key;
        }
    }
    // Past the last key with fewer entries than NoOfEntrys said.
    writeCount(e.section, e.found);
    e.active = false;
    e.book = Book();
    return 0;
}

} // namespace

BOOL HostBookInit(LPCSTR application, HINSTANCE instance, HINSTANCE resources)
{
    g_hostBook.instance = instance;
    g_hostBook.resources = resources;
    if (application && *application)
        g_hostBook.application = application;
    if (!g_hostBook.colhead) {
        HINSTANCE colhead = LibLoad("COLHEAD.DLL");
        if ((UINT_PTR)colhead <= 32)
            return FALSE;
        g_hostBook.colhead = colhead;
    }
    if (!g_hostBook.face)
        g_hostBook.face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    writeCount(sectionOf(nullptr), HostBookCount());
    return TRUE;
}

void HostBookTerm()
{
    if (g_hostBook.face)
        DeleteObject(g_hostBook.face);
    g_hostBook.face = nullptr;
    if (g_hostBook.colhead)
        FreeLibrary(g_hostBook.colhead);
    g_hostBook.colhead = nullptr;
    g_enumeration = Enumeration();
}

int HostBookCount()
{
    return readBook(sectionOf(nullptr)).count;
}

int HostBookGetEntry(LPCSTR application, int n, HostBookEntry* entry)
{
    if (n == -1) {
        Enumeration& e = g_enumeration;
        e = Enumeration();
        e.section = sectionOf(application);
        e.book = readBook(e.section);
        e.expected = storedCount(e.section, e.book);
        e.active = true;
        return nextEntry(entry);
    }
    if (n == 0)
        return nextEntry(entry);
    if (n < 0 || n > HOSTBOOK_MAX_ENTRIES)
        return 0;
    std::string value = readKey(sectionOf(application), n);
    if (value.empty())
        return 0;
    if (entry)
        HostBookParseEntry(value.c_str(), entry);
    return n;
}

BOOL HostBookAddEntry(LPCSTR application, const HostBookEntry* entry, int* number)
{
    std::string value;
    if (!entry || !HostBookFormatEntry(*entry, value))
        return FALSE;
    std::string section = sectionOf(application);
    Book book = readBook(section);
    int count = storedCount(section, book);
    if (count >= HOSTBOOK_MAX_ENTRIES)
        return FALSE;
    int free = 1;
    while (free <= HOSTBOOK_MAX_ENTRIES && book.values[free])
        ++free;
    if (free > HOSTBOOK_MAX_ENTRIES)
        return FALSE;
    if (!Profile_writeString(section.c_str(), keyOf(free).c_str(), value.c_str(), QORWIN_INI))
        return FALSE;
    writeCount(section, count + 1);
    if (number)
        *number = free;
    return TRUE;
}

BOOL HostBookReplaceEntry(LPCSTR application, int n, const HostBookEntry* entry)
{
    std::string value;
    if (n < 1 || n > HOSTBOOK_MAX_ENTRIES || !entry || !HostBookFormatEntry(*entry, value))
        return FALSE;
    std::string section = sectionOf(application);
    if (readKey(section, n).empty())
        return FALSE;
    return Profile_writeString(section.c_str(), keyOf(n).c_str(), value.c_str(), QORWIN_INI);
}

BOOL HostBookDeleteEntry(LPCSTR application, int n)
{
    if (n < 1 || n > HOSTBOOK_MAX_ENTRIES)
        return FALSE;
    std::string section = sectionOf(application);
    if (readKey(section, n).empty())
        return FALSE;
    // The count as it stands before the key goes (an unreadable one is recounted).
    Book book = readBook(section);
    int count = storedCount(section, book);
    if (!Profile_writeString(section.c_str(), keyOf(n).c_str(), nullptr, QORWIN_INI))
        return FALSE;
    writeCount(section, count > 0 ? count - 1 : 0);
    return TRUE;
}

#ifdef HOSTBOOK_BUILD_FTP
BOOL HostBookConvertOld()
{
    const char kOld[] = "Hosts";
    std::vector<char> text = readSection(kOld);
    std::vector<std::pair<std::string, std::string>> old;
    eachLine(text, [&](const char* key, const char* value) { old.emplace_back(key, value); });
    if (old.empty())
        return TRUE;
    std::string section = sectionOf(HOSTBOOK_APPLICATION_FTP);
    bool complete = true;
    int n = 0;
    for (auto& [key, stored] : old) {
        // A key that holds a comma cannot be a name or an address in the book.
        if (key.empty() || key.find(',') != std::string::npos)
            continue;
        if (++n > HOSTBOOK_MAX_ENTRIES) {
            complete = false;
            break;
        }
        std::string value = stored.substr(0, 511);
        // Five fields: user, password, account, host type, description.
        std::string f[5];
        size_t at = 0;
        for (int i = 0; i < 5 && at <= value.size(); ++i) {
            size_t comma = value.find(',', at);
            std::string field = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            size_t start = field.find_first_not_of(" \t");
            f[i] = start == std::string::npos ? std::string() : field.substr(start);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        HostBookEntry entry{};
        HostBookSetField(entry.name, key.c_str());
        HostBookSetField(entry.address, key.c_str());
        HostBookSetField(entry.description, f[4].c_str());
        HostBookSetField(entry.user, f[0].c_str());
        HostBookSetField(entry.password, f[1].c_str());
        HostBookSetField(entry.account, f[2].c_str());
        HostBookSetField(entry.hostType, f[3].c_str());
        std::string line;
        if (!HostBookFormatEntry(entry, line) ||
            !Profile_writeString(section.c_str(), keyOf(n).c_str(), line.c_str(), QORWIN_INI))
            complete = false;
    }
    if (!complete)
        return FALSE;
    return Profile_writeString(kOld, nullptr, nullptr, QORWIN_INI) != FALSE;
}
#endif
