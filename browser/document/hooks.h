// What the document engine needs of the browser around it: the frame's main
// window, its history and search bar, and the forms of a page. The program
// fills the records in at start-up.
#pragma once
#include <windows.h>

class CWinvindeDoc;

struct DocumentHooks {
    HWND (*mainWindow)();     // owner of the engine's message boxes, or null
};
void Document_setHooks(const DocumentHooks* hooks);  // null: no window

HWND Document_mainWindow();
// The browser's settings file (Shell_settingsFile).
LPCSTR Document_settingsFile();

// What the document needs of the frame and of the forms, which live
// outside the engine; an empty slot does nothing.
struct DocumentFrameHooks {
    // CMainFrame::AddWindowHistory; called only while the frame exists.
    void (*AddWindowHistory)(LPCSTR address);
    // The frame's search bar shown or hidden, its layout recalculated when
    // that changes what is seen; TRUE when it did.
    BOOL (*ShowSearchBar)(BOOL show);
    // The forms of the page.
    void (*BeginForm)(CWinvindeDoc* doc, LPCSTR action, int method, int enctype);
    int (*AddFormField)(CWinvindeDoc* doc, int type, LPCSTR name, LPCSTR value, int checked, int size,
                        int maxlength, int align);
    void (*PutFieldCharacter)(CWinvindeDoc* doc, int ch);
};
void Document_setFrameHooks(const DocumentFrameHooks* hooks);  // null: every slot empty
const DocumentFrameHooks* Document_frameHooks();
