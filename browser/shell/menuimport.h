// Menu import: a user menu or the quick list kept in another browser's INI
// file, written as a hotlist file of ours. The import dialog lists the menus,
// asks for the files and hands its choice to MenuImport_run; what is written
// is then opened in the hotlist manager.
//
// The INI file: sections "User Menu1", "User Menu2" ... with "Menu_Name" and
// "Item1", "Item2" ... = "title,URL" or "MENU,section" (a submenu made of the
// items of that section, titled by its Menu_Name); section "HotList" with
// "URL0", "URL1" ... = one unused character, then "title,URL" (or one text
// that is both).
#pragma once
#include <windows.h>

#include "hotlist.h"

#include <string>
#include <vector>

// The Menu_Name of each user menu, numbered from 1 until one has none, then
// "QUICKLIST": the rows the dialog appends to its list.
std::vector<std::string> MenuImport_listMenus(LPCSTR iniPath);

// User menu `number` (from 1) as a hotlist file at `hotlistPath`, titled by
// `prompt` (preset with its Menu_Name). TRUE when the file was written;
// cancelled or not created (a box) writes nothing.
BOOL MenuImport_writeUserMenu(LPCSTR iniPath, int number, LPCSTR hotlistPath, const HotlistNamePrompt& prompt);
// The quick list the same way (the prompt's preset is empty).
BOOL MenuImport_writeQuickList(LPCSTR iniPath, LPCSTR hotlistPath, const HotlistNamePrompt& prompt);

enum MenuImportResult {
    MENUIMPORT_INCOMPLETE = -1,  // a file or the menu is missing: a box said which, the dialog stays
    MENUIMPORT_NOT_WRITTEN = 0,  // cancelled or failed: the dialog ends
    MENUIMPORT_WRITTEN = 1,      // the dialog ends and the manager opens `hotlistPath`
};
// The dialog's OK: `row` is the selected row of its list (-1 for none) of
// `rows` rows, the last of which is the quick list. Boxes owned by `owner`.
int MenuImport_run(HWND owner, LPCSTR iniPath, LPCSTR hotlistPath, int row, int rows,
                   const HotlistNamePrompt& prompt);
