// Small services every part of the browser uses: the status line, file
// handle output, a bounded compare, numbers from text, program starts and
// the message box for string-table messages.
#pragma once
#include <windows.h>

#include <string>

// What the shell services need of the browser's frame; the frame fills it in
// when it exists. Without it there is no main window.
struct ShellFrameHooks {
    HWND (*mainWindow)();                    // the main window, or null
    void (*setStatusText)(LPCSTR text);      // pane 0 of the status bar, painted at once
};
void Shell_setFrameHooks(const ShellFrameHooks* hooks);  // null: every slot empty
// The frame's main window, the owner of the shell's boxes; null without one.
HWND Shell_mainWindow();
// The browser's settings file, which every profile read and write of the
// browser goes to; the application names it at start-up ("qorvdl.ini" until then).
void Shell_setSettingsFile(LPCSTR path);  // null or empty: "qorvdl.ini"
LPCSTR Shell_settingsFile();
// A profile value of any length; empty when the key is missing.
std::string Shell_profileString(LPCSTR section, LPCSTR key, LPCSTR file);
// The module whose string table the services read (default: the program).
void Shell_setResourceInstance(HINSTANCE instance);
HINSTANCE Shell_resourceInstance();
// String `id` of that module's table, or `fallback` when it has none.
std::string Shell_loadString(UINT id, LPCSTR fallback = "");

void Status_setText(LPCSTR text);
void Status_setTextId(UINT id);

// DOS file handles (_lopen, _lcreat).
int File_putChar(int character, HFILE handle);  // the byte 0..255, or -1
int File_putString(LPCSTR text, HFILE handle);  // 1 when every byte was written, else -1

int Str_farCompareN(LPCSTR first, LPCSTR second, int n);
// A decimal number of at most 100 characters; 0.0 unless it is a normal
// positive single-precision value.
float ParseClampedFloat(LPCSTR text);

void ModuleCleanup();

BOOL RunCommand(LPCSTR commandLine);

void ErrorBox_show(UINT id);
int ErrorBox_showId(UINT id, int value);
void ErrorBox_showIdFar(UINT id, WORD unused1, WORD unused2);
