// The hotlist menus of the menu bar: one pop-up for each hotlist marked for
// it, before Help, with a sub-pop-up for each sublist. A slot is one pop-up;
// the entry at index i of the pop-up of slot k has the command
// 10001 + 100 * k + i.
#pragma once
#include <windows.h>

#include "hotlist.h"

#include <string>

#define HOTLIST_MENU_SLOTS     200
#define HOTLIST_COMMAND_FIRST  10000
#define HOTLIST_COMMAND_LAST   29999
// Entries from this index on would take the ids of the next slot.
#define HOTLIST_MENU_ENTRIES   99

// `title` with an '&' before its first character not yet used in `used`
// (256 marks, by lower-case character), which is then marked; unchanged
// when every character is used. An '&' of the title itself is doubled.
std::string HotlistMenu_markTitle(const std::string& title, bool used[256]);

// Inserts the pop-ups of the hotlists marked for the menu bar into `menuBar`
// (a fresh copy of the frame's menu: File, Edit, Options, Navigate, Help)
// before its last item, in registry order. The slots are filled anew.
void BuildHotlistPopups(HMENU menuBar);
// Forgets every slot; the pop-ups die with the menu bar that holds them.
void ClearHotlistSlots();
// The hotlist item whose entries the pop-up of slot k shows, or null.
HotlistItem* HotlistMenu_slot(int k);
// The document a hotlist command loads, or null when its slot or entry is
// gone or the entry is a sublist.
HotlistItem* HotlistMenu_entryForCommand(UINT id);
