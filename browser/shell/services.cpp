/*
 * Holds small services that shell code shares: profile and resource strings, status texts, file
 * writes, number parsing and error boxes. Three globals, each with a setter, tie them to the
 * running program. Until a setter is called, a fallback serves: no main window, the program's own
 * module for resources, and a default settings file name.
 */
#include "services.h"
#include "resource.h"
#include "funnel.h"
#include "profile.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

ShellFrameHooks g_frame;
HINSTANCE g_resources;
std::string g_settingsFile;

HWND mainWindow()
{
    return g_frame.mainWindow ? g_frame.mainWindow() : nullptr;
}

std::string loadText(UINT id) { return Shell_loadString(id); }

// The string id of a WinExec failure code, 0 for a code without a text.
UINT execTextId(UINT code)
{
    // The order must match the string table, since the position is added to IDS_EXEC_FIRST: code
    // 10 is at position 6 and gives 61244.
    static const UINT codes[] = {0, 2, 3, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21};
    for (UINT i = 0; i < sizeof codes / sizeof codes[0]; ++i)
        if (codes[i] == code)
            return IDS_EXEC_FIRST + i;
    return 0;
}

} // namespace

void Shell_setFrameHooks(const ShellFrameHooks* hooks)
{
    // The hooks are copied, so the caller's record may go away; null clears them all.
    g_frame = hooks ? *hooks : ShellFrameHooks{};
}

HWND Shell_mainWindow()
{
    return mainWindow();
}

void Shell_setSettingsFile(LPCSTR path)
{
    g_settingsFile = path ? path : "";
}

LPCSTR Shell_settingsFile()
{
    return g_settingsFile.empty() ? "qorvdl.ini" : g_settingsFile.c_str();
}

std::string Shell_profileString(LPCSTR section, LPCSTR key, LPCSTR file)
{
    // The call says a value was cut by filling the buffer to its last byte.
    std::vector<char> value(1024);
    for (;;) {
        DWORD n = Profile_getString(section, key, "", value.data(), (DWORD)value.size(), file);
        // A full buffer is enlarged fourfold and the value read again, from 1024 bytes up to 1 MB.
        // At that size the value is returned even if it was cut.
        if (n + 1 < value.size() || value.size() >= (1u << 20))
            return std::string(value.data(), n);
        value.resize(value.size() * 4);
    }
}

void Shell_setResourceInstance(HINSTANCE instance)
{
    g_resources = instance;
}

std::string Shell_loadString(UINT id, LPCSTR fallback)
{
    char text[1024];
    int n = LoadStringA(Shell_resourceInstance(), id, text, sizeof text);
    // A string that is missing or empty gives the fallback, and a null fallback gives an empty
    // string.
    return n > 0 ? std::string(text, (size_t)n) : std::string(fallback ? fallback : "");
}

HINSTANCE Shell_resourceInstance()
{
    return g_resources ? g_resources : GetModuleHandleA(nullptr);
}

void Status_setText(LPCSTR text)
{
    // Without a main window or a hook the text is dropped.
    if (mainWindow() && g_frame.setStatusText)
        g_frame.setStatusText(text ? text : "");
}

void Status_setTextId(UINT id)
{
    Status_setText(loadText(id).c_str());
}

int File_putChar(int character, HFILE handle)
{
    unsigned char byte = (unsigned char)character;
    if (_lwrite(handle, (LPCCH)&byte, 1) != 1)
        return -1;
    // The byte comes back as 0 to 255, so a written 0xFF is not mistaken for the -1 of a failure.
    return byte;
}

int File_putString(LPCSTR text, HFILE handle)
{
    UINT length = (UINT)std::strlen(text);
    // An empty text must not reach _lwrite, which cuts the file off at the current position when
    // asked to write 0 bytes.
    if (length == 0)
        return 1;
    return _lwrite(handle, text, length) == length ? 1 : -1;
}

int Str_farCompareN(LPCSTR first, LPCSTR second, int n)
{
    for (int i = 0; i < n; ++i) {
        // Bytes compare as signed, so 0xE9 counts as -23 and sorts before "A", the opposite of
        // strcmp.
        signed char a = (signed char)first[i], b = (signed char)second[i];
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == 0)
            return 0;
    }
    return 0;
}

float ParseClampedFloat(LPCSTR text)
{
    char copy[101];
    std::strncpy(copy, text ? text : "", 100);
    // strncpy adds no terminator when the text has 100 characters or more; anything past those is
    // ignored.
    copy[100] = '\0';
    double value = std::strtod(copy, nullptr);
    if (!(value <= FLT_MAX))  // also NaN
        return 0.0f;
    float single = (float)value;
    // Negative numbers, zero and values too small for a normal float all fail this test: "2.5"
    // gives 2.5, while "-2.5" gives 0, as "1e39" does above.
    if (!(single >= FLT_MIN))
        return 0.0f;
    return single;
}

BOOL RunCommand(LPCSTR commandLine)
{
    UINT code = Funnel_WinExec(commandLine, SW_SHOW);
    // WinExec reports success with a value above 31; lower ones are error codes.
    if (code >= 32)
        return TRUE;
    UINT id = execTextId(code);
    // A code without a text leaves the box empty, but its caption still names the command.
    std::string text = id ? loadText(id) : std::string();
    char caption[256];
    std::snprintf(caption, sizeof caption, "Command \"%s\" failed", commandLine ? commandLine : "");
    Funnel_MessageBox(nullptr, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void ErrorBox_show(UINT id)
{
    HWND owner = mainWindow();
    if (!owner)
        return;
    std::string caption = loadText(IDS_APP_TITLE);
    std::string text = loadText(id);
    if (text.empty()) {
        char number[64];
        std::string format = loadText(IDS_ERROR_NUMBER);
        // An id without a text is shown by number: with the built-in format, 500 gives "Error
        // Number 500".
        std::snprintf(number, sizeof number, format.empty() ? "Error Number %d" : format.c_str(), (int)id);
        text = number;
    } else if (size_t bar = text.find('|'); bar != std::string::npos) {
        // "Printer|No paper" shows "No paper" under the caption "Printer"; with the bar in front,
        // the program's title stays.
        if (bar > 0)
            caption = text.substr(0, bar);
        text.erase(0, bar + 1);
    }
    Funnel_MessageBox(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Hands `value` back unchanged, so a caller can show the error and return its result in one
// statement.
int ErrorBox_showId(UINT id, int value)
{
    ErrorBox_show(id);
    return value;
}

void ErrorBox_showIdFar(UINT id, WORD, WORD)
{
    ErrorBox_show(id);
}
