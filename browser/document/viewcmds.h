// The view's commands, keys and cursor (viewcmds.cpp): the entries of its
// message map, and the pure parts of Find and Open Local File.
#pragma once
#include <windows.h>

#include "qorvdlres.h"

#include <cstdint>
#include <string>

struct LineNode;
struct LineItem;

// [Main] Redraw Time ("1.5" seconds by default) in milliseconds, the
// fraction dropped; a value that is no positive number gives 0.
int32_t View_readRedrawTime(LPCSTR settingsFile);

// A DOS path as a file:/// address: the first ':' made '|', '\' made '/';
// lower-cased first when `lower` (Open Local File does, a drop does not).
std::string View_fileAddress(LPCSTR path, bool lower);

// Where Send Mail to the Developers writes: [Mail] Support Address.
std::string View_supportAddress(LPCSTR settingsFile);
#define VIEW_SUPPORT_ADDRESS "vindel-support@qor.example"

// Where one Find Next stands: the line node, the item and the next
// character to search from inside the item's text.
struct FindPlace {
    LineNode* node = nullptr;
    LineItem* item = nullptr;
    const char* position = nullptr;
};
// One Find Next step from `place` on: the item holding the next match, with
// `place` one character after the match; null at the end of the lines,
// with `place` cleared.
LineItem* Find_next(FindPlace& place, const char* text, bool matchCase);

// Message map entries of the view's commands, keys and cursor.
#define VIEW_COMMAND_ENTRIES                                                     \
    ON_WM_KEYDOWN()                                                              \
    ON_WM_CTLCOLOR()                                                             \
    ON_COMMAND(ID_NAV_RELOAD, OnReload)                                          \
    ON_UPDATE_COMMAND_UI(ID_NAV_RELOAD, OnUpdateHasAddress)                      \
    ON_COMMAND(ID_LOAD_TO_DISK, OnLoadToDisk)                                    \
    ON_UPDATE_COMMAND_UI(ID_LOAD_TO_DISK, OnUpdateLoadToDisk)                    \
    ON_COMMAND(ID_AUTOLOAD_IMAGES, OnAutoloadImages)                             \
    ON_UPDATE_COMMAND_UI(ID_AUTOLOAD_IMAGES, OnUpdateAutoloadImages)             \
    ON_COMMAND(ID_NAV_HOME, OnHome)                                              \
    ON_UPDATE_COMMAND_UI(ID_NAV_HOME, OnUpdateHome)                              \
    ON_COMMAND(ID_EDIT_FIND, OnFind)                                             \
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateFind)                             \
    ON_COMMAND(ID_OPEN_LOCAL_FILE, OnOpenLocalFile)                              \
    ON_UPDATE_COMMAND_UI(ID_OPEN_LOCAL_FILE, OnUpdateAlwaysEnabled)              \
    ON_COMMAND(ID_FILE_OPEN, OnOpenUrl)                                          \
    ON_COMMAND(ID_ANCHOR_CURSOR, OnAnchorCursor)                                 \
    ON_UPDATE_COMMAND_UI(ID_ANCHOR_CURSOR, OnUpdateAnchorCursor)                 \
    ON_COMMAND(ID_VIEW_COMMAND_32820, OnCommand32820)                            \
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)                                         \
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSave)                                      \
    ON_COMMAND(ID_DOCUMENT_SOURCE, OnDocumentSource)                             \
    ON_COMMAND(ID_SHOW_NOTICE, OnShowNotice)                                     \
    ON_COMMAND(ID_MAIL_DEVELOPERS, OnMailDevelopers)                             \
    ON_UPDATE_COMMAND_UI(ID_MAIL_DEVELOPERS, OnUpdateAlwaysEnabled)              \
    ON_COMMAND(ID_EXTENDED_NEWS, OnExtendedNews)                                 \
    ON_UPDATE_COMMAND_UI(ID_EXTENDED_NEWS, OnUpdateExtendedNews)

#define ID_VIEW_COMMAND_32820 32820
