/*
 * Turns the hotlists marked for the menu bar into pop-ups, and a chosen command id back into the
 * entry to load. Building walks each folder depth first and notes in a shared slot table which
 * item each pop-up shows; a command's slot and index lead back through that table. The table holds
 * plain pointers and the index is looked up when the command arrives, so the menus must be built
 * again after entries are moved or deleted.
 */
#include "hotlistmenu.h"

#include <cstring>

namespace {

HotlistItem* g_slots[HOTLIST_MENU_SLOTS];

struct Builder {
    int nextSlot = 0;

    // The pop-up of `item`'s folder in the next free slot, or null when no
    // slot is left.
    HMENU popup(HotlistItem* item)
    {
        if (nextSlot >= HOTLIST_MENU_SLOTS)
            return nullptr;
        // Taken before the entries are walked, since the recursion below advances nextSlot; a
        // parent thus has a lower slot than its sublists.
        int k = nextSlot++;
        g_slots[k] = item;
        HMENU menu = CreatePopupMenu();
        if (!menu)
            return nullptr;
        bool used[256] = {};
        const auto& items = item->folder->items;
        for (size_t i = 0; i < items.size(); ++i) {
            HotlistItem* entry = items[i].get();
            if (entry->folder) {
                std::string title = HotlistMenu_markTitle(entry->folder->title, used);
                if (HMENU sub = popup(entry))
                    AppendMenuA(menu, MF_POPUP | MF_STRING, (UINT_PTR)sub, title.c_str());
            } else if (i < HOTLIST_MENU_ENTRIES) {
                std::string title = HotlistMenu_markTitle(entry->title, used);
                // Index 5 in slot 2 gets 10000 + 1 + 200 + 5 = 10206. Sublists count in i too, so
                // it stays the entry's place in the folder.
                AppendMenuA(menu, MF_STRING, HOTLIST_COMMAND_FIRST + 1 + 100 * k + i, title.c_str());
            }
        }
        return menu;
    }
};

} // namespace

std::string HotlistMenu_markTitle(const std::string& title, bool used[256])
{
    std::string out;
    out.reserve(title.size() + 2);
    bool marked = false;
    for (char c : title) {
        // With e, f, h, n and o already taken, "News" becomes "Ne&ws" and w is taken as well.
        if (!marked && c != '&') {
            char lower[2] = {c, 0};
            CharLowerBuffA(lower, 1);
            unsigned char key = (unsigned char)lower[0];
            if (!used[key]) {
                used[key] = true;
                out += '&';
                marked = true;
            }
        }
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

void BuildHotlistPopups(HMENU menuBar)
{
    ClearHotlistSlots();
    bool used[256] = {};
    for (char c : "efhno")
        used[(unsigned char)c] = true;
    Builder builder;
    int position = GetMenuItemCount(menuBar) - 1;
    if (position < 0)
        position = 0;
    for (int n = 0; n < HotlistRegistry_count(); ++n) {
        HotlistItem* hotlist = HotlistRegistry_get(n);
        if (!hotlist->isMenu || !hotlist->folder)
            continue;
        std::string title = HotlistMenu_markTitle(hotlist->folder->title, used);
        HMENU popup = builder.popup(hotlist);
        if (!popup)
            break;
        InsertMenuA(menuBar, (UINT)position++, MF_BYPOSITION | MF_POPUP | MF_STRING, (UINT_PTR)popup, title.c_str());
    }
}

void ClearHotlistSlots()
{
    std::memset(g_slots, 0, sizeof g_slots);
}

HotlistItem* HotlistMenu_slot(int k)
{
    return k >= 0 && k < HOTLIST_MENU_SLOTS ? g_slots[k] : nullptr;
}

HotlistItem* HotlistMenu_entryForCommand(UINT id)
{
    if (id < HOTLIST_COMMAND_FIRST || id > HOTLIST_COMMAND_LAST)
        return nullptr;
    // For 10206 the offset is 206: slot 2, and p is 6, one more than the index 5.
    HotlistItem* item = HotlistMenu_slot((int)(id - HOTLIST_COMMAND_FIRST) / 100);
    int p = (int)(id - HOTLIST_COMMAND_FIRST) % 100;
    if (!item || !item->folder)
        return nullptr;
    HotlistItem* entry = HotlistFolder_childAt(item->folder.get(), p - 1);
    return entry && !entry->folder ? entry : nullptr;
}
