// The hotlists in the browser program started from its wiring: the menus
// on its menu bar and their commands, the Hotlists window it keeps, and
// the current page added to a hotlist.
#include "browsertest.h"
#include "hotlist.h"
#include "hotlistmgr.h"
#include "hotlistres.h"
#include "qorvdlres.h"
#include "services.h"

namespace {

class Hotlists : public BrowserTest {
protected:
    std::string MenuText(HMENU menu, UINT position)
    {
        char text[256] = "";
        GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }
    std::vector<std::string> Bar()
    {
        std::vector<std::string> out;
        HMENU bar = GetMenu(frame->m_hWnd);
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            out.push_back(MenuText(bar, (UINT)i));
        return out;
    }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
};

TEST_F(Hotlists, AHotlistOnTheMenuBarLoadsItsEntriesAndTakesTheCurrentPage)
{
    std::string first = ServePage("first.html", "<TITLE>First</TITLE><P>one");
    std::string second = ServePage("second.html", "<TITLE>Second page</TITLE><P>two");
    std::string favourites = dir + "favourites.hot";
    qortest::WriteFile(favourites, "Hotlist\r\nFavourites\r\n{\r\n  Item\r\n    First\r\n    " + first +
                                       "\r\n  Item\r\n    Second\r\n    " + second + "\r\n}\r\n");
    std::string hidden = dir + "hidden.hot";
    qortest::WriteFile(hidden, "Hotlist\r\nHidden\r\n{\r\n}\r\n");
    ASSERT_TRUE(Start("", Ini("Hotlists", "Hotlist 0", hidden) + "Is Menu 0=no\r\nHotlist 1=" + favourites +
                              "\r\nIs Menu 1=yes\r\n"));
    EXPECT_FALSE(frame->m_hotlistManager && frame->m_hotlistManager->IsWindowVisible());
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Navigate", "F&avourites", "&Help"}));
    HMENU popup = GetSubMenu(GetMenu(frame->m_hWnd), 4);
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(MenuText(popup, 1), "&Second");
    // Choosing the entry loads its address.
    Command(GetMenuItemID(popup, 1));
    EXPECT_EQ(Shown(), second);

    // Add Document to Hotlist puts the page into the selected hotlist (row 0:
    // Hidden, not on the menu bar); selected Favourites, the menu shows it too.
    Command(ID_ADD_TO_HOTLIST);
    EXPECT_EQ(qortest::ReadFile(hidden), "Hotlist\r\nHidden\r\n{\r\n  Item\r\n    Second page\r\n    " + second +
                                             "\r\n}\r\n");
    // Adding opened the Hidden row: Favourites is now below its entry.
    HotlistManagerDialog* manager = frame->m_hotlistManager;
    ASSERT_EQ(manager->RowOf(HotlistRegistry_get(1)), 2);
    manager->m_list.SetCurSel(2);
    Load(first);
    Command(ID_ADD_TO_HOTLIST);
    popup = GetSubMenu(GetMenu(frame->m_hWnd), 4);
    ASSERT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(MenuText(popup, 2), "F&irst");
    Command(GetMenuItemID(popup, 1));
    EXPECT_EQ(Shown(), second);

    // The Hotlists command shows the window; its menu-bar box takes the menu away.
    Command(ID_HOTLISTS);
    EXPECT_TRUE(frame->m_hotlistManager->IsWindowVisible());
    frame->m_hotlistManager->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HOTLIST_ON_MENU, BN_CLICKED),
                                         (LPARAM)frame->m_hotlistManager->m_menuCheck.m_hWnd);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Navigate", "&Help"}));
    EXPECT_EQ(Shell_profileString("Hotlists", "Is Menu 1", settings.c_str()), "no");
    // A command of a menu that is gone does nothing.
    Load(first);
    Command(10002);
    EXPECT_EQ(Shown(), first);
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(Hotlists, KioskModeTakesTheMenusAwayAndBringsThemBack)
{
    std::string favourites = dir + "favourites.hot";
    qortest::WriteFile(favourites, "Hotlist\r\nFavourites\r\n{\r\n}\r\n");
    ASSERT_TRUE(Start("", Ini("Hotlists", "Hotlist 0", favourites) + "Is Menu 0=yes\r\n"));
    EXPECT_EQ(Bar().size(), 6u);
    Command(ID_KIOSK_MODE);
    EXPECT_EQ(GetMenu(frame->m_hWnd), nullptr);
    Command(ID_KIOSK_MODE);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Navigate", "F&avourites", "&Help"}));
}

} // namespace
