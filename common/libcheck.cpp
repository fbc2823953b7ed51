// The required-library check and the version interval of a library.
#include "support.h"
#include "modulepath.h"
#include "funnel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define RT_REQUIREDLIST MAKEINTRESOURCEA(256)
#define ID_REQUIREDLIST MAKEINTRESOURCEA(10000)

namespace {

// Builds the number from little-endian bytes, so the data needs no alignment: 01 02 00 00 gives
// 513. The result is signed, so a last byte of 0x80 or more makes it negative.
int32_t firstWord(const BYTE* version)
{
    return (int32_t)((uint32_t)version[0] | (uint32_t)version[1] << 8 | (uint32_t)version[2] << 16 |
                     (uint32_t)version[3] << 24);
}

bool allZero(const BYTE* version)
{
    for (int i = 0; i < LIBVERSION_SIZE; ++i)
        if (version[i])
            return false;
    return true;
}

uint16_t word(const BYTE* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

struct Entry {
    // Points into the resource data, so it is valid only while the module that holds the list
    // stays loaded.
    const BYTE* version;
    std::string fileName;
};

// The entries of a list, read with bounds; false when the list is malformed.
bool readList(const BYTE* data, DWORD size, std::vector<Entry>& entries)
{
    // The fixed head is 144 bytes long: the word at offset 0 must be 1, and the word at offset 142
    // is the number of entries. Each entry is a version followed by a NUL-ended file name.
    const DWORD head = 144;
    if (size < 2 || word(data) != 1 || size < head)
        return false;
    unsigned count = word(data + 142);
    DWORD at = head;
    for (unsigned i = 0; i < count; ++i) {
        // at never passes size, so the subtraction cannot wrap. The extra byte is the least a name
        // needs, its NUL.
        if (size - at < LIBVERSION_SIZE + 1)
            return false;
        const BYTE* version = data + at;
        at += LIBVERSION_SIZE;
        const BYTE* name = data + at;
        // The search is bounded by the resource's end, so an unterminated name makes the list
        // malformed instead of being read past it.
        const void* end = std::memchr(name, 0, size - at);
        if (!end)
            return false;
        size_t length = (const BYTE*)end - name;
        entries.push_back({version, std::string((const char*)name, length)});
        at += (DWORD)length + 1;
    }
    return true;
}

} // namespace

// Only the first four bytes of each version take part; versions that differ later compare as
// equal.
int LibCompareVersion(const BYTE* a, const BYTE* b)
{
    int32_t x = firstWord(a), y = firstWord(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

// Asks whether the required version lies in the interval the library declares, both ends included.
// With an interval of 2 to 5, a required 1 gives LIBCHECK_TOONEW, 6 gives LIBCHECK_TOOOLD, and 2
// and 5 are inside. A library whose interval cannot be read gives LIBCHECK_NOINTERVAL.
int LibCheckInterval(HINSTANCE library, const BYTE* requiredVersion)
{
    std::string path = ModuleFileName(library);
    if (path.empty())
        return LIBCHECK_NOINTERVAL;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return LIBCHECK_NOINTERVAL;
    HLOCAL block = LocalAlloc(LPTR, size);
    if (!block)
        return LIBCHECK_NOINTERVAL;
    int result = LIBCHECK_NOINTERVAL;
    void* value = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoA(path.c_str(), 0, size, block) &&
        VerQueryValueA(block, "\\Compatibility\\Interval", &value, &length) && value &&
        length >= 2 * LIBVERSION_SIZE) {
        const BYTE* low = (const BYTE*)value;
        const BYTE* high = low + LIBVERSION_SIZE;
        if (LibCompareVersion(requiredVersion, low) < 0)
            result = LIBCHECK_TOONEW;
        else if (LibCompareVersion(requiredVersion, high) > 0)
            result = LIBCHECK_TOOOLD;
        else
            result = LIBCHECK_INSIDE;
    }
    // low and high point into this block, so it is freed only after the comparisons.
    LocalFree(block);
    return result;
}

void LibReportIncompatible(HINSTANCE stringModule, HINSTANCE library, int code, LPCSTR caption)
{
    char reason[128];
    // Each code other than LIBCHECK_TOONEW gets the "too old" text, LIBCHECK_NOINTERVAL included.
    bool tooNew = code == LIBCHECK_TOONEW;
    if (!NLSIsLoaded(stringModule) || LoadStringA(stringModule, tooNew ? IDS_NLS_LIBTOONEW : IDS_NLS_LIBTOOOLD, reason, sizeof reason) <= 0)
        std::strcpy(reason, tooNew ? "The library is too new to be used with this application"
                                   : "The library is too old to be used with this application");
    std::string text = ModuleFileName(library) + ".\n\n" + reason + ".";
    Funnel_MessageBox(nullptr, text.c_str(), caption, MB_SYSTEMMODAL | MB_ICONHAND);
}

HINSTANCE LibLoadQuiet(LPCSTR fileName)
{
    UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryNoCwd(fileName);
    // Read before the error mode is restored, so that call cannot disturb the load's error.
    DWORD error = module ? 0 : GetLastError();
    SetErrorMode(previous);
    return module ? (HINSTANCE)module : LoadFailureHandle(error);
}

// Unlike LibLoadQuiet, this keeps the current error mode. A failure comes back as a small non-null
// code, so callers test with NLSIsLoaded and not against null.
HINSTANCE LibLoad(LPCSTR fileName)
{
    HMODULE module = LoadLibraryNoCwd(fileName);
    return module ? (HINSTANCE)module : LoadFailureHandle(GetLastError());
}

void LibFree(HINSTANCE library)
{
    if (NLSIsLoaded(library))
        FreeLibrary(library);
}

// Returns TRUE only when the list was read and each checked entry is inside its interval. FALSE
// may also mean that there is no list or that it is malformed, in which case proc was not called.
BOOL LibWalkRequiredList(HINSTANCE module, LibListProc proc, void* context)
{
    HRSRC found = NLSIsLoaded(module) ? FindResourceA(module, ID_REQUIREDLIST, RT_REQUIREDLIST) : nullptr;
    if (!found)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    if (!data)
        return FALSE;
    std::vector<Entry> entries;
    if (!readList(data, SizeofResource(module, found), entries))
        return FALSE;

    BOOL result = TRUE;
    for (const Entry& entry : entries) {
        // An all-zero version exempts the entry: its library is not even loaded.
        if (allZero(entry.version))
            continue;
        HINSTANCE library = LibLoadQuiet(entry.fileName.c_str());
        int code = NLSIsLoaded(library) ? LibCheckInterval(library, entry.version) : LIBCHECK_NOTLOADED;
        if (code != LIBCHECK_INSIDE) {
            // The walk goes on after a failure, so proc hears of each entry that fails.
            result = FALSE;
            if (proc)
                proc(context, entry.fileName.c_str(), entry.version, code, library);
        }
        // Freed after proc, which may still ask the module for its file name.
        LibFree(library);
    }
    return result;
}

namespace {

struct CheckContext {
    HINSTANCE stringModule;
    LPCSTR caption;
};

void reportEntry(void* context, LPCSTR fileName, const BYTE*, int code, HINSTANCE library)
{
    auto* check = (CheckContext*)context;
    // A library that did not load is passed over without a box, yet the walk still returns FALSE.
    if (code == LIBCHECK_NOTLOADED)
        return;
    LibReportIncompatible(check->stringModule, library, code, check->caption ? check->caption : fileName);
}

} // namespace

BOOL LibCheckRequired(HINSTANCE resourceModule, HINSTANCE stringModule, LPCSTR caption)
{
    // May live on the stack, because the walk calls back before it returns.
    CheckContext context{stringModule, caption};
    return LibWalkRequiredList(resourceModule, reportEntry, &context);
}

// There are three outcomes: a usable module the caller must free, a load failure code without a
// box from here, or null after the user was told of an incompatible library.
HINSTANCE LibLoadChecked(HINSTANCE stringModule, LPCSTR fileName, const BYTE* requiredVersion)
{
    HINSTANCE library = LibLoad(fileName);
    if (!NLSIsLoaded(library))
        return library;
    int code = LibCheckInterval(library, requiredVersion);
    if (code == LIBCHECK_INSIDE)
        return library;
    // Must come before LibFree, since the message takes its path from the loaded module.
    LibReportIncompatible(stringModule, library, code, nullptr);
    LibFree(library);
    return nullptr;
}
