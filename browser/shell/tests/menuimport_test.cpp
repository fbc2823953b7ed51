// The menu import: another browser's user menus and quick list as hotlist files.
#include "menuimport.h"
#include "hotlist_testsupport.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hotlisttest::Dump;
using hotlisttest::HotlistTest;

// Turns the menus of an INI file into hotlist files and checks the result either byte for byte
// against kDaily or as a one-line tree read back by Imported. SetUp writes this text anew for each
// test, and Answer plays the title prompt while noting in presets what it was offered. The text
// holds the edge cases: nested menus, menus that lead back to themselves, an entry without a
// comma, and gaps in the numbering of both the menus and the quick list.
const char kIni[] =
    "[User Menu1]\r\n"
    "Menu_Name=Daily\r\n"
    "Item1=Front page,http://example.com/\r\n"
    "Item2=MENU,Tools Menu\r\n"
    "Item3=Last,http://last/\r\n"
    "[Tools Menu]\r\n"
    "Menu_Name=Tools\r\n"
    "Item1=Search,http://search/?q=a,b\r\n"
    "Item2=MENU,Deeper\r\n"
    "[Deeper]\r\n"
    "Menu_Name=Deeper\r\n"
    "Item1=Bottom,gopher://bottom/\r\n"
    "[User Menu2]\r\n"
    "Menu_Name=Loops\r\n"
    "Item1=MENU,User Menu2\r\n"
    "Item2=MENU,Ring A\r\n"
    "Item3=After,http://after/\r\n"
    "[Ring A]\r\n"
    "Menu_Name=Ring A\r\n"
    "Item1=A,http://a/\r\n"
    "Item2=MENU,ring b\r\n"
    "[Ring B]\r\n"
    "Menu_Name=Ring B\r\n"
    "Item1=B,http://b/\r\n"
    "Item2=MENU,RING A\r\n"
    "Item3=MENU,Deeper\r\n"
    "Item4=MENU,Deeper\r\n"
    "[User Menu3]\r\n"
    "Menu_Name=Stops\r\n"
    "Item1=One,http://one/\r\n"
    "Item2=no comma here\r\n"
    "Item3=Lost,http://lost/\r\n"
    "[User Menu5]\r\n"
    "Menu_Name=After a gap\r\n"
    "[HotList]\r\n"
    "URL0=xQuick,http://quick/\r\n"
    "URL1=*http://bare/\r\n"
    "URL2=-First, comma,http://x/\r\n"
    "URL4=-after a gap,http://gap/\r\n";

// What User Menu1 must become. The outer title is the prompt's answer, while the inner ones come
// from Menu_Name. The search address keeps its own comma because an item is split at the first one
// only.
const char kDaily[] =
    "Hotlist\r\n"
    "My Daily\r\n"
    "{\r\n"
    "  Item\r\n"
    "    Front page\r\n"
    "    http://example.com/\r\n"
    "  Sublist\r\n"
    "  Tools\r\n"
    "  {\r\n"
    "    Item\r\n"
    "      Search\r\n"
    "      http://search/?q=a,b\r\n"
    "    Sublist\r\n"
    "    Deeper\r\n"
    "    {\r\n"
    "      Item\r\n"
    "        Bottom\r\n"
    "        gopher://bottom/\r\n"
    "    }\r\n"
    "  }\r\n"
    "  Item\r\n"
    "    Last\r\n"
    "    http://last/\r\n"
    "}\r\n";

class MenuImportTest : public HotlistTest {
protected:
    void SetUp() override
    {
        HotlistTest::SetUp();
        ini = dir + "other.ini";
        out = dir + "imported.hot";
        qortest::WriteFile(ini, kIni);
    }

    // A prompt that records its preset and answers `title`, or cancels when it is null.
    HotlistNamePrompt Answer(const char* title)
    {
        // The pointer itself is captured, so the title must outlive the prompt; the tests pass
        // literals. The preset is noted before the cancel check, so a cancelled prompt is recorded
        // too.
        return [this, title](const std::string& preset, std::string& answer) {
            presets.push_back(preset);
            if (!title)
                return false;
            answer = title;
            return true;
        };
    }

    // The tree of the written file, through the hotlist reader.
    std::string Imported()
    {
        HotlistItem* loaded = Hotlist_load(out.c_str(), 0);
        EXPECT_TRUE(loaded);
        if (!loaded)
            return "";
        // The text is put together first, because the loaded hotlist is not used once it has left
        // the registry.
        std::string tree = loaded->folder->title + ": " + Dump(*loaded);
        HotlistRegistry_remove(loaded);
        return tree;
    }

    std::string ini, out;
    std::vector<std::string> presets;
};

TEST_F(MenuImportTest, ListingNamesTheUserMenusUntilAGapThenTheQuickList)
{
    // There is no User Menu4, so the listing stops after the third and never reaches User Menu5.
    // The quick list is added at the end in every case, even for a file that does not exist.
    EXPECT_EQ(MenuImport_listMenus(ini.c_str()), (std::vector<std::string>{"Daily", "Loops", "Stops", "QUICKLIST"}));
    std::string plain = dir + "plain.ini";
    qortest::WriteFile(plain, "[HotList]\r\nURL0=xA,http://a/\r\n[User Menu2]\r\nMenu_Name=Second\r\n");
    // The numbering starts at 1, so a file whose first menu is number 2 has its gap at once and
    // lists no menu.
    EXPECT_EQ(MenuImport_listMenus(plain.c_str()), std::vector<std::string>{"QUICKLIST"});
    EXPECT_EQ(MenuImport_listMenus((dir + "missing.ini").c_str()), std::vector<std::string>{"QUICKLIST"});
}

TEST_F(MenuImportTest, UserMenuWithSubmenusBecomesANestedHotlist)
{
    qortest::FunnelRecorder boxes;
    EXPECT_TRUE(MenuImport_writeUserMenu(ini.c_str(), 1, out.c_str(), Answer("My Daily")));
    // The prompt is offered the menu's own name, and the different answer is what ends up in the
    // file.
    EXPECT_EQ(presets, std::vector<std::string>{"Daily"});
    EXPECT_EQ(qortest::ReadFile(out), kDaily);

    // An item without a comma ends the menu.
    EXPECT_TRUE(MenuImport_writeUserMenu(ini.c_str(), 3, out.c_str(), Answer("Stops")));
    EXPECT_EQ(Imported(), "Stops: One=http://one/");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MenuImportTest, AMenuThatNamesItselfOrAnAncestorEnds)
{
    // Loops names itself, Ring B names Ring A above it (in another case);
    // Deeper is not on the way down, so both of its mentions are kept.
    EXPECT_TRUE(MenuImport_writeUserMenu(ini.c_str(), 2, out.c_str(), Answer("Loops")));
    // Only the looping mention is dropped, and the entries after it are still read: After follows
    // in Loops, and both Deeper entries follow Ring B's mention of RING A.
    EXPECT_EQ(Imported(), "Loops: Ring A[A=http://a/;Ring B[B=http://b/;Deeper[Bottom=gopher://bottom/];"
                          "Deeper[Bottom=gopher://bottom/]]];After=http://after/");
}

TEST_F(MenuImportTest, QuickListSkipsTheFirstCharacterAndSplitsAtTheFirstComma)
{
    EXPECT_TRUE(MenuImport_writeQuickList(ini.c_str(), out.c_str(), Answer("Quick & easy")));
    EXPECT_EQ(presets, std::vector<std::string>{""});
    EXPECT_EQ(Imported(), "Quick  easy: Quick=http://quick/;http://bare/=http://bare/;First=comma,http://x/");
}

TEST_F(MenuImportTest, OkChecksItsInputAndWritesTheChosenRow)
{
    qortest::FunnelRecorder boxes;
    // Not a real window, just a value that must turn up again as the owner of each recorded box.
    HWND owner = (HWND)(LONG_PTR)0x1234;
    struct Case {
        std::string ini, out;
        int row;
        const char* text;
    };
    // Each case lacks exactly one input, so the box names the one that is missing.
    const Case incomplete[] = {
        {"", out, 0, "You must specify an INI file!"},
        {ini, "", 0, "You must specify an output hotlist file!"},
        {ini, out, -1, "You must specify a menu to import!"},
    };
    for (const Case& c : incomplete) {
        boxes.boxes.clear();
        // The 4 is the number of rows listed for this file: Daily, Loops, Stops and QUICKLIST.
        EXPECT_EQ(MenuImport_run(owner, c.ini.c_str(), c.out.c_str(), c.row, 4, Answer("x")), MENUIMPORT_INCOMPLETE);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, "Importer");
        EXPECT_EQ(boxes.boxes[0].type, (UINT)(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes.boxes[0].owner, owner);
    }
    // The input is checked before the title is asked for, so no prompt has appeared yet.
    EXPECT_TRUE(presets.empty());

    // The last row is the quick list, any other the user menu of its number.
    boxes.boxes.clear();
    // Row 3 of 4 is the last and so the quick list; row 0 below is User Menu1, since rows count
    // from 0 and menus from 1.
    EXPECT_EQ(MenuImport_run(owner, ini.c_str(), out.c_str(), 3, 4, Answer("Q")), MENUIMPORT_WRITTEN);
    EXPECT_EQ(Imported(), "Q: Quick=http://quick/;http://bare/=http://bare/;First=comma,http://x/");
    EXPECT_EQ(MenuImport_run(owner, ini.c_str(), out.c_str(), 0, 4, Answer("My Daily")), MENUIMPORT_WRITTEN);
    EXPECT_EQ(qortest::ReadFile(out), kDaily);
    EXPECT_EQ(presets, (std::vector<std::string>{"", "Daily"}));

    // Cancelling the title leaves the file as it was.
    EXPECT_EQ(MenuImport_run(owner, ini.c_str(), out.c_str(), 1, 4, Answer(nullptr)), MENUIMPORT_NOT_WRITTEN);
    EXPECT_EQ(MenuImport_run(owner, ini.c_str(), out.c_str(), 3, 4, Answer(nullptr)), MENUIMPORT_NOT_WRITTEN);
    // The file still holds the Daily import from above, so a cancelled run must not open it for
    // writing before the title is given.
    EXPECT_EQ(qortest::ReadFile(out), kDaily);
    EXPECT_TRUE(boxes.boxes.empty());

    // The folder does not exist, so the file cannot be created even though the title is answered.
    std::string nowhere = dir + "no such dir\\x.hot";
    EXPECT_EQ(MenuImport_run(owner, ini.c_str(), nowhere.c_str(), 0, 4, Answer("x")), MENUIMPORT_NOT_WRITTEN);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error opening new hotlist file!");
    EXPECT_EQ(boxes.boxes[0].caption, "Menu Export");
    EXPECT_EQ(boxes.boxes[0].type, (UINT)(MB_OK | MB_ICONSTOP));
}

} // namespace
