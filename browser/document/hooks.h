// What the document engine needs of the browser around it: the frame's main
// window and the settings file. The application fills the record in at
// start-up; tests point it at their own.
#pragma once
#include <windows.h>

struct DocumentHooks {
    HWND (*mainWindow)();     // owner of the engine's message boxes, or null
    LPCSTR (*settingsFile)(); // path of the browser's settings file
};
void Document_setHooks(const DocumentHooks* hooks);  // null: no window, "qorvdl.ini"

HWND Document_mainWindow();
// The settings file every profile read of the engine goes to ("qorvdl.ini" when unset).
LPCSTR Document_settingsFile();
