// Hotlists: named trees of bookmarks, each kept in a text file of its own,
// and the registry of the hotlists loaded in this run, listed in the
// [Hotlists] section of the browser's settings file.
//
// The file, lines ended by CR LF, indented two blanks per level (the title
// and URL of a document two more); indentation means nothing when read:
//   Hotlist / title / { / entries / }
//   entry: Item / title / URL, or Sublist / title / { / entries / }
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct HotlistFolder;

// One entry. A top-level item is a loaded hotlist: its folder holds the
// hotlist's title and file path.
struct HotlistItem {
    std::string title;
    std::string url;                        // empty for a sublist
    std::unique_ptr<HotlistFolder> folder;  // the entries of a sublist; null for a document
    HotlistItem* parent = nullptr;          // the item whose folder lists this one; null at the top
    uint16_t isMenu = 0;                    // top level only: shown as a menu on the menu bar

    HotlistItem();
    ~HotlistItem();
};

struct HotlistFolder {
    std::string title = "Untitled";
    std::string path;  // the hotlist file; top level only
    std::vector<std::unique_ptr<HotlistItem>> items;

    HotlistFolder();
    explicit HotlistFolder(std::string title);
    ~HotlistFolder();  // deletes every entry below, however deep, without recursion
};

// Asks for a hotlist's title with `preset` shown; false when cancelled.
typedef std::function<bool(const std::string& preset, std::string& title)> HotlistNamePrompt;

// What the Hotlists window needs of the program; the browser's wiring
// fills it.
struct HotlistManagerHooks {
    // Whether the main window has an active view, and a load in it.
    BOOL (*hasActiveView)();
    void (*loadDocument)(LPCSTR url);
    // The title and address of the active view's document; FALSE without one.
    BOOL (*currentDocument)(std::string* title, std::string* url);
    // The frame removes and builds its hotlist menus again.
    void (*rebuildMenus)();
    // The application's help at `context`; and the context of the help key
    // while a file dialog is open (0 afterwards).
    void (*help)(DWORD context);
    void (*setHelpContext)(DWORD context);
    // The text entry dialog: `caption` over an edit preset with `preset`,
    // with a Help button for `helpContext`; FALSE when cancelled.
    BOOL (*askText)(HWND parent, LPCSTR caption, LPCSTR preset, DWORD helpContext, std::string* text);
};
void HotlistManager_setHooks(const HotlistManagerHooks* hooks);  // null: every slot empty
const HotlistManagerHooks& HotlistManager_hooks();

// Control characters (a CR or LF from a page's title among them) become
// blanks: what enters a hotlist always stays one line of its file.
std::string Hotlist_text(const std::string& text);

// The new hotlist appended to the registry, or null: already loaded (a box
// says so), unreadable (no box), not a hotlist file (a box), no title line.
HotlistItem* Hotlist_load(LPCSTR path, uint16_t isMenu);
// A new empty hotlist in the registry; nothing is written.
HotlistItem* Hotlist_create(LPCSTR title, LPCSTR path);
// Writes the whole hotlist that holds `item` to its file; a box when it
// cannot be written.
BOOL Hotlist_save(HotlistItem* item);
// The hotlist that holds `item` as an HTML page of nested lists.
BOOL Hotlist_exportHtml(HotlistItem* item, LPCSTR path);
// The top-level item above `item` (the item itself at the top).
HotlistItem* Hotlist_top(HotlistItem* item);
// A folder in the file format: "Hotlist", its title, its entries. False
// when the file cannot be created or written; no box.
bool Hotlist_writeFile(const HotlistFolder& folder, LPCSTR path);
// The hotlist at `path` opened or, when the file cannot be read, created
// under a title asked with `prompt` (preset "Untitled") and written; then
// registered in the settings. Null when already loaded, not a hotlist or
// cancelled.
HotlistItem* Hotlist_openOrCreate(LPCSTR path, uint16_t isMenu, const HotlistNamePrompt& prompt);

int HotlistRegistry_count();
HotlistItem* HotlistRegistry_get(int i);
int HotlistRegistry_indexOf(const HotlistItem* hotlist);  // -1 when not loaded
// Start-up: loads the files of the keys `Hotlist n` with their `Is Menu n`;
// a file that does not load loses its keys. Runs once per run (until
// HotlistRegistry_deleteAll); the number of hotlists loaded.
int HotlistRegistry_loadSettings();
// Writes `Hotlist n` and `Is Menu n` for a hotlist opened or created in
// this run: n is the number after the last key, which is its place in the
// registry as long as the keys follow the registry.
void HotlistRegistry_register(const HotlistItem* hotlist);
// Rewrites the `Is Menu` key of the hotlist's file.
void HotlistRegistry_writeMenuFlag(const HotlistItem* hotlist);
// Takes this very hotlist out of the registry and its own keys out of the
// settings, and deletes it. False when it is not loaded.
BOOL HotlistRegistry_remove(HotlistItem* hotlist);
// Removes the keys of number n: the keys above it move down one. False when
// the settings file could not be written.
BOOL HotlistRegistry_compactKeys(int n);
// Deletes every loaded hotlist (the end of the run); the settings stay.
void HotlistRegistry_deleteAll();

HotlistItem* HotlistFolder_childAt(const HotlistFolder* folder, int i);
int HotlistFolder_indexOf(const HotlistFolder* folder, const HotlistItem* item);
BOOL HotlistFolder_isLast(const HotlistFolder* folder, const HotlistItem* item);
void HotlistFolder_removeChild(HotlistFolder* folder, HotlistItem* item);
// Appended when `index` is -1, else inserted before the entry at `index`;
// FALSE when there is no such entry.
BOOL HotlistFolder_addDocument(int index, LPCSTR title, LPCSTR url, HotlistItem* parent, HotlistFolder* folder);
HotlistItem* HotlistFolder_addSublist(int index, LPCSTR title, HotlistItem* parent, HotlistFolder* folder);

// White space: blank, tab, LF, VT, FF, CR. In place.
void Str_trimTrailing(char* text);
void Str_trimLeading(char* text);
