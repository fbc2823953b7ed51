// What the document engine needs of the browser around it: the frame's main
// window, its history and search bar, and the forms of a page. The program
// fills the records in at start-up.
#pragma once
#include <windows.h>

class CWinvindeDoc;
class CWinvindeView;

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
    // The frame's active view, where a submitted form loads; null when none.
    CWinvindeView* (*ActiveView)();
    // CQorVindelApp::SetDialogHelpContext: the help a dialog's Help shows.
    void (*SetDialogHelpContext)(DWORD context);
};
void Document_setFrameHooks(const DocumentFrameHooks* hooks);  // null: every slot empty
const DocumentFrameHooks* Document_frameHooks();

// What loading a page needs of the main frame; an empty slot does without.
struct ViewHooks {
    BOOL (*inPrintPreview)();
    // On: the title and URL bars disabled, "BUSY" in its pane, the logo
    // animating. Off: all of it back.
    void (*showBusy)(BOOL busy);
    // Around a network load of `address`: a load of the window-history entry
    // the user went back to records nothing in the history.
    void (*historyLoadStarts)(LPCSTR address);
    void (*historyLoadEnded)();
    // A failed load takes its own entry back out of the window history.
    void (*DropWindowHistory)(LPCSTR address);
    // The URL history learns the page shown, under its title.
    BOOL (*UrlHistory_noteVisit)(LPCSTR title, LPCSTR address);
    // The main window's caption and the frame around the view, after a new page.
    void (*ResetCaption)();
    void (*validateFrame)();
    // The view laid `doc` out (the program may log when).
    void (*laidOut)(CWinvindeDoc* doc);
    // The logo back to its first picture after an image's transfer.
    void (*stopLogo)();
};
void View_setHooks(const ViewHooks* hooks);  // null: every slot empty
const ViewHooks* View_hooks();
void Document_setDialogHelpContext(DWORD context);  // through the slot, when filled
