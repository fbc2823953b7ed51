// The address file and the list order, without windows.
#include "addrbook.h"

#include "storeio.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Blanks are counted and written only when another character follows, so those before the first
// ':' or a line end disappear while inner and leading ones stay. "Ann  :box 7 " becomes "Ann\tbox
// 7".
std::vector<std::string> AddressBookParse(const char* data, size_t length)
{
    std::vector<std::string> rows;
    std::string entry;
    int blanks = 0;
    bool separated = false;
    // A line of any length is kept whole, so a save never shortens an entry.
    auto put = [&entry](char c) { entry += c; };
    auto finish = [&]() {
        if (!entry.empty())
            rows.push_back(entry);
        entry.clear();
        blanks = 0;
        separated = false;
    };
    for (size_t i = 0; i < length; i++) {
        char c = data[i];
        // CR LF finishes twice; the second time the entry is empty and adds no row, as with a
        // blank line.
        if (c == '\r' || c == '\n') {
            finish();
        } else if (c == ' ' || c == '\t') {
            // A tab counts as one blank and comes out as a space, so the only tab in a row is the
            // separator.
            blanks++;
        } else if (c == ':' && !separated) {
            // Only the first ':' parts name from address: a later one is the
            // address's own and must come back unchanged when saved.
            blanks = 0;
            put('\t');
            separated = true;
        } else {
            for (; blanks > 0; blanks--)
                put(' ');
            put(c);
        }
    }
    // The last line may lack a line break.
    finish();
    return rows;
}

// A row without a tab is written as it is. "Ann\thost:21" becomes "Ann:host:21", which parses back
// to the same row because only the first ':' separates.
std::string AddressBookFormat(const std::vector<std::string>& rows)
{
    std::string out;
    for (const std::string& row : rows) {
        std::string line = row;
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            line[tab] = ':';
        out += line;
        out += "\r\n";
    }
    return out;
}

// Suits searching but not sorting: "a" equals both "ab" and "ac", yet "ab" comes before "ac", so
// equality does not carry over from row to row.
int AddressBookCompare(const char* a, const char* b)
{
    size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
    if (la == 0 || lb == 0)
        return la == lb ? 0 : (la == 0 ? -1 : 1);
    size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; i++) {
        int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// The terminating NUL takes part in the comparison, so the shorter of two rows with a common start
// comes first. A tab is lower than a space, which puts the name "Ann" before "Ann Lee". Null
// counts as empty.
int AddressBookOrder(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)(a ? a : "");
    const unsigned char* q = (const unsigned char*)(b ? b : "");
    for (;; ++p, ++q) {
        int ca = std::tolower(*p), cb = std::tolower(*q);
        if (ca != cb || !ca)
            return ca == cb ? 0 : (ca < cb ? -1 : 1);
    }
}

void AddressBookSort(std::vector<std::string>* rows)
{
    std::stable_sort(rows->begin(), rows->end(), [](const std::string& a, const std::string& b) {
        return AddressBookOrder(a.c_str(), b.c_str()) < 0;
    });
}

// A name of nothing but spaces becomes empty, but the tab is still there, so the address is not
// taken for a name.
std::string AddressBookMakeRow(const std::string& name, const std::string& address)
{
    size_t end = name.find_last_not_of(' ');
    return (end == std::string::npos ? std::string() : name.substr(0, end + 1)) + "\t" + address;
}

void AddressBookSplitRow(const std::string& row, std::string* name, std::string* address)
{
    // Without a tab the whole row is the name and the address is empty.
    size_t tab = row.find('\t');
    *name = row.substr(0, tab);
    *address = tab == std::string::npos ? std::string() : row.substr(tab + 1);
    size_t end = name->find_last_not_of(' ');
    name->erase(end == std::string::npos ? 0 : end + 1);
}

int AddressBookReadFile(const std::string& path, std::vector<std::string>* rows, bool* writable)
{
    rows->clear();
    *writable = false;
    StoreFile file;
    if (!file.Open(path, StoreOpenRead) && !file.Open(path, StoreCreateNew))
        return 0;
    std::string text;
    char buffer[4096];
    for (;;) {
        long long got = file.Read(buffer, sizeof buffer);
        // The caller's rows are filled only after the whole file was read, so a read error leaves
        // them empty, not partial.
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        text.append(buffer, (size_t)got);
    }
    // Closed before AddressBookWritable opens the same path for writing.
    file.Close();
    *rows = AddressBookParse(text.data(), text.size());
    *writable = AddressBookWritable(path);
    return 1;
}

bool AddressBookWritable(const std::string& path)
{
    // The attribute too: a process that may write anything (Wine run by
    // root) opens a read-only file for writing all the same.
    DWORD attributes = GetFileAttributesA(path.c_str());
    StoreFile probe;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY) &&
           probe.Open(path, StoreOpenWrite);
}

int AddressBookWriteFile(const std::string& path, const std::vector<std::string>& rows)
{
    std::string temporary = path + ".$$$";
    StoreFile file;
    if (!file.Open(temporary, StoreCreateAlways))
        return 0;
    bool ok = file.Write(AddressBookFormat(rows)) && file.Commit();
    // The temporary file must be closed before it is renamed over the book.
    file.Close();
    if (!ok || !StoreRename(temporary, path)) {
        StoreRemove(temporary);
        return 0;
    }
    return 1;
}
