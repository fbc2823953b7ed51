/*
 * Turns menus kept in an INI file into a hotlist tree and writes that tree to a file.
 * MenuImport_run checks the dialog's choice and picks one of two writers. Both go through
 * writeHotlist, which asks for the title, lets a callback hang the items under a top item, then
 * writes the result. Nothing read is kept between calls: each value is fetched from the INI file
 * when it is needed.
 */
#include "menuimport.h"
#include "funnel.h"
#include "services.h"

#include <new>

namespace {

std::string value(LPCSTR ini, const std::string& section, const std::string& key)
{
    return Shell_profileString(section.c_str(), key.c_str(), ini);
}

std::string userMenu(int number)
{
    return "User Menu" + std::to_string(number);
}

// The strings are taken by value because both are changed to upper case in place.
bool sameSection(std::string a, std::string b)
{
    // Sections are found without regard to case.
    CharUpperBuffA(a.data(), (DWORD)a.size());
    CharUpperBuffA(b.data(), (DWORD)b.size());
    return a == b;
}

// The items of `section` into the folder of `top`, a submenu becoming a
// sublist of its section's items. A section already on the way down from
// the menu is left out: a menu that names itself, or an ancestor, would
// otherwise never end. A stack instead of recursion: the depth comes from
// the file.
void readMenu(LPCSTR ini, const std::string& section, HotlistItem* top)
{
    struct Frame {
        std::string section;
        HotlistItem* owner;
        int next;
    };
    // The bottom frame is the menu itself; `next` starts at 1 because items are numbered from 1.
    std::vector<Frame> path{{section, top, 1}};
    while (!path.empty()) {
        HotlistItem* owner = path.back().owner;
        // The number moves on before the item is looked at, so an item skipped below is not read
        // again.
        std::string item = value(ini, path.back().section, "Item" + std::to_string(path.back().next++));
        size_t comma = item.find(',');
        // A missing item reads as empty, so a gap in the numbering ends the section. The frame
        // below then resumes at its own next item.
        if (item.empty() || comma == std::string::npos) {
            path.pop_back();
            continue;
        }
        // The split is at the first comma: "News,page,2" gives the title "News" and the address
        // "page,2".
        std::string head = item.substr(0, comma), rest = item.substr(comma + 1);
        if (head != "MENU") {
            HotlistFolder_addDocument(-1, head.c_str(), rest.c_str(), owner, owner->folder.get());
            continue;
        }
        bool onPath = false;
        // Just the sections still open are compared, so two sibling items may name the same
        // submenu and each gets its own copy.
        for (const Frame& frame : path)
            onPath = onPath || sameSection(frame.section, rest);
        if (onPath)
            continue;
        std::string title = value(ini, rest, "Menu_Name");
        HotlistItem* sublist = HotlistFolder_addSublist(-1, title.c_str(), owner, owner->folder.get());
        // The new frame is read to its end before the parent goes on, which keeps the items in
        // menu order.
        path.push_back({rest, sublist, 1});
    }
}

// Asks for the title, builds the hotlist with `fill` and writes it.
template <class Fill>
BOOL writeHotlist(LPCSTR hotlistPath, const std::string& preset, const HotlistNamePrompt& prompt, Fill fill)
{
    std::string title;
    // A cancelled or absent prompt ends here without a box and before the file is touched.
    if (!prompt || !prompt(preset, title))
        return FALSE;
    bool written = false;
    try {
        HotlistItem top;
        top.folder = std::make_unique<HotlistFolder>(Hotlist_text(title));
        top.title = top.folder->title;
        fill(&top);
        // Running out of memory while filling or writing ends in the same box as a failed write.
        written = Hotlist_writeFile(*top.folder, hotlistPath);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written)
        Funnel_MessageBox(Shell_mainWindow(), "Error opening new hotlist file!", "Menu Export", MB_OK | MB_ICONSTOP);
    return written;
}

void warn(HWND owner, LPCSTR text)
{
    Funnel_MessageBox(owner, text, "Importer", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

std::vector<std::string> MenuImport_listMenus(LPCSTR iniPath)
{
    std::vector<std::string> rows;
    // The first number without a name ends the list: with menus 1 and 3 named but not 2, just menu
    // 1 is listed.
    for (int n = 1;; ++n) {
        std::string name = value(iniPath, userMenu(n), "Menu_Name");
        if (name.empty())
            break;
        rows.push_back(name);
    }
    rows.push_back("QUICKLIST");
    return rows;
}

BOOL MenuImport_writeUserMenu(LPCSTR iniPath, int number, LPCSTR hotlistPath, const HotlistNamePrompt& prompt)
{
    std::string section = userMenu(number);
    return writeHotlist(hotlistPath, value(iniPath, section, "Menu_Name"), prompt,
                        [&](HotlistItem* top) { readMenu(iniPath, section, top); });
}

BOOL MenuImport_writeQuickList(LPCSTR iniPath, LPCSTR hotlistPath, const HotlistNamePrompt& prompt)
{
    return writeHotlist(hotlistPath, "", prompt, [&](HotlistItem* top) {
        for (int n = 0;; ++n) {
            std::string entry = value(iniPath, "HotList", "URL" + std::to_string(n));
            if (entry.empty())
                break;
            // The entry is not empty here, so dropping one character is valid even for a single
            // one. "xHome,page" gives "Home" and "page"; "xpage" gives "page" for both.
            std::string text = entry.substr(1);  // the first character is not used
            size_t comma = text.find(',');
            std::string title = comma == std::string::npos ? text : text.substr(0, comma);
            std::string url = comma == std::string::npos ? text : text.substr(comma + 1);
            HotlistFolder_addDocument(-1, title.c_str(), url.c_str(), top, top->folder.get());
        }
    });
}

int MenuImport_run(HWND owner, LPCSTR iniPath, LPCSTR hotlistPath, int row, int rows,
                   const HotlistNamePrompt& prompt)
{
    if (!iniPath || !*iniPath) {
        warn(owner, "You must specify an INI file!");
        return MENUIMPORT_INCOMPLETE;
    }
    if (!hotlistPath || !*hotlistPath) {
        warn(owner, "You must specify an output hotlist file!");
        return MENUIMPORT_INCOMPLETE;
    }
    if (row < 0 || row >= rows) {
        warn(owner, "You must specify a menu to import!");
        return MENUIMPORT_INCOMPLETE;
    }
    // Rows count from 0 and menus from 1: of 3 rows, 0 and 1 are User Menu1 and User Menu2, and 2
    // is the quick list.
    BOOL written = row < rows - 1 ? MenuImport_writeUserMenu(iniPath, row + 1, hotlistPath, prompt)
                                  : MenuImport_writeQuickList(iniPath, hotlistPath, prompt);
    return written ? MENUIMPORT_WRITTEN : MENUIMPORT_NOT_WRITTEN;
}
