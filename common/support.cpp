// Language resource modules, their strings and the help file.
#include "support.h"
#include "modulepath.h"
#include "funnel.h"
#include "profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The one binding of this module's copy: the instance the language module was
// loaded for, its handle (also when the load failed) and where it came from.
HINSTANCE g_boundInstance;
HINSTANCE g_boundModule;
// Empty after a failed load, so NLSGetHelpPath then falls back to the program's own folder.
std::string g_boundPath;

// Transient strings: a 1024-byte ring of strings of at most 256 bytes.
char g_ring[1024];
uint16_t g_ringPos;

// Cuts to size - 1 bytes and ends with a NUL: "ABCDE" into 4 bytes gives "ABC". A null buffer or a
// size below 1 is left alone.
void copyCut(LPSTR buffer, int size, const std::string& text)
{
    if (!buffer || size <= 0)
        return;
    size_t n = text.size() < (size_t)(size - 1) ? text.size() : (size_t)(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A name in the program's own resources wins. Otherwise it is built from the module's file name:
// EDIT gives EDITRES.NLS, NOTEPAD gives NOTEPADR.NLS, CALENDAR gives CALENDRR.NLS, and a base
// longer than 8 stays as it is.
std::string libraryName(HINSTANCE instance)
{
    char custom[144];
    int n = LoadStringA(instance, IDS_NLS_LIBRARYNAME, custom, sizeof custom);
    if (n > 0)
        return std::string(custom, n);

    std::string base = FilePart(ModuleFileName(instance));
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    if (base.size() == 8) {
        // Trailing R's stay; the character before them becomes R.
        for (size_t i = base.size(); i-- > 0;) {
            if (base[i] != 'R') {
                base[i] = 'R';
                break;
            }
        }
    } else if (base.size() < 8) {
        for (const char* p = "RES"; *p && base.size() < 8; ++p)
            base += *p;
    }
    return base + ".NLS";
}

HINSTANCE loadDataFile(const std::string& path, bool quiet)
{
    UINT previous = quiet ? SetErrorMode(SEM_NOOPENFILEERRORBOX) : 0;
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Read before the error mode is restored, since a later system call may overwrite the last
    // error.
    DWORD error = module ? 0 : GetLastError();
    if (quiet)
        SetErrorMode(previous);
    return module ? (HINSTANCE)module : LoadFailureHandle(error);
}

} // namespace

void NLSGetLibraryName(HINSTANCE instance, LPSTR buffer, int size)
{
    copyCut(buffer, size, libraryName(instance));
}

// A configured directory is the only place tried. Without one, the "english" folder beside the
// program comes first, quietly, and then the module search. Each call replaces the binding, so
// free the previous module before loading another.
HINSTANCE NLSLoadLibrary(HINSTANCE instance)
{
    std::string name = libraryName(instance);
    if (name.size() > 63)
        name.resize(63);

    char directory[256];
    Profile_getString("Language", "Directory", "", directory, sizeof directory, QORWIN_INI);

    HINSTANCE module;
    std::string path;
    if (directory[0]) {
        path = directory;
        if (path.back() != '\\')
            path += '\\';
        path += name;
        module = loadDataFile(path, false);
    } else {
        path = DirectoryPart(ModuleFileName(instance)) + "english\\" + name;
        module = loadDataFile(path, true);
        if (!NLSIsLoaded(module)) {
            std::string found;
            if (FindModuleNoCwd(name.c_str(), found)) {
                path = found;
                module = loadDataFile(path, false);
            }
        }
    }
    g_boundInstance = instance;
    g_boundModule = module;
    g_boundPath = NLSIsLoaded(module) ? path : std::string();
    return module;
}

void NLSFreeLibrary(HINSTANCE module)
{
    // Only the currently bound handle is released; any other is ignored.
    if (module != g_boundModule)
        return;
    // A failed load leaves a value below 32 bound, which must be cleared but not passed to
    // FreeLibrary.
    if (NLSIsLoaded(module))
        FreeLibrary(module);
    g_boundInstance = nullptr;
    g_boundModule = nullptr;
    g_boundPath.clear();
}

// Returns a heap copy that the caller releases with NLSFreeString, or null when the string is
// missing or empty. Text beyond 255 bytes is cut.
LPSTR NLSLoadString(HINSTANCE module, UINT id)
{
    char text[256];
    int n = NLSIsLoaded(module) ? LoadStringA(module, id, text, sizeof text) : 0;
    if (n <= 0)
        return nullptr;
    LPSTR copy = (LPSTR)std::malloc(n + 1);
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

void NLSFreeString(LPSTR text)
{
    std::free(text);
}

// Never returns null: a missing string gives "". The pointer holds only until the ring comes round
// again, so copy text that must last.
LPSTR NLSGetString(HINSTANCE module, UINT id)
{
    // Wraps unless a full 256 bytes remain before the end. After three strings of 255 characters
    // the position is 768, and 768 + 256 reaches 1024, so the fourth overwrites the first.
    if (g_ringPos + 256 >= (int)sizeof g_ring)
        g_ringPos = 0;
    LPSTR text = g_ring + g_ringPos;
    text[0] = '\0';
    int n = NLSIsLoaded(module) ? LoadStringA(module, id, text, 256) : 0;
    if (n < 0)
        n = 0;
    text[n] = '\0';
    g_ringPos = (uint16_t)(g_ringPos + n + 1);
    return text;
}

// Looks beside the bound language module, or beside the program for another instance. The result
// is the full path's length, even when the buffer receives only the file name, or -1 when the full
// path does not fit.
int NLSGetHelpPath(HINSTANCE instance, LPSTR buffer, int size)
{
    std::string program = ModuleFileName(instance);
    std::string path;
    if (instance == g_boundInstance && NLSIsLoaded(g_boundModule) && !g_boundPath.empty())
        path = DirectoryPart(g_boundPath) + FilePart(program);
    else
        path = program;

    size_t dot = path.rfind('.');
    size_t name = path.find_last_of("\\/:");
    // A dot in a folder name is no extension: C:\APP.1\EDIT becomes C:\APP.1\EDIT.HLP.
    if (dot != std::string::npos && (name == std::string::npos || dot > name))
        path.erase(dot);
    path += ".HLP";

    if (!buffer || (int)path.size() >= size)
        return -1;
    copyCut(buffer, size, FileExists(path) ? path : FilePart(path));
    return (int)path.size();
}

BOOL NLSWinHelp(HWND window, HINSTANCE instance, UINT command, ULONG_PTR data)
{
    char path[MAX_PATH * 4];
    if (NLSGetHelpPath(instance, path, sizeof path) < 0)
        return FALSE;
    return Funnel_WinHelp(window, path, command, data);
}
