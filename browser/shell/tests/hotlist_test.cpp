// Hotlist files, the registry and its [Hotlists] keys, and the HTML export.
#include "hotlist.h"
#include "hotlist_testsupport.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using hotlisttest::Dump;
using hotlisttest::HotlistTest;

// Reads one key from the same settings file the registry uses. Keys() takes an empty result to
// mean that the key is not there.
std::string Setting(const std::string& key)
{
    return Shell_profileString("Hotlists", key.c_str(), Shell_settingsFile());
}

// Goes straight to the profile API, past the registry, so a test can plant keys as an earlier run
// would have left them. The value is never a null pointer, so this cannot delete a key.
void SetSetting(const std::string& key, const std::string& value)
{
    WritePrivateProfileStringA("Hotlists", key.c_str(), value.c_str(), Shell_settingsFile());
}

// Every key of [Hotlists], in order, as "key=value" lines.
std::string Keys()
{
    std::string out;
    // Only the numbers 0 to 9 are probed, so a test that registers more than ten hotlists would
    // not see the rest. A line reads number, colon, path, comma, flag; a path without a flag gives
    // "0:path,".
    for (int n = 0; n < 10; ++n) {
        std::string path = Setting("Hotlist " + std::to_string(n));
        std::string menu = Setting("Is Menu " + std::to_string(n));
        // Either key is enough for a line, so a flag left behind after its path was deleted shows
        // up as "1:,yes" instead of going unnoticed.
        if (!path.empty() || !menu.empty())
            out += std::to_string(n) + ":" + path + "," + menu + "\n";
    }
    return out;
}

// The body goes in as it stands and must bring its own indentation and CR LF. An empty body gives
// the four lines that saving an empty hotlist writes, which lets the tests compare saved files
// with this text.
std::string HotlistFile(const std::string& title, const std::string& body)
{
    return "Hotlist\r\n" + title + "\r\n{\r\n" + body + "}\r\n";
}

// The three-level tree the round trip builds with the folder operations.
const char kWritten[] =
    "Hotlist\r\n"
    "Reading\r\n"
    "{\r\n"
    "  Item\r\n"
    "    Front page\r\n"
    "    http://example.com/\r\n"
    "  Sublist\r\n"
    "  News\r\n"
    "  {\r\n"
    "    Item\r\n"
    "      Wire\r\n"
    "      http://news.example/wire?a=1&b=2\r\n"
    "    Sublist\r\n"
    "    Deep\r\n"
    "    {\r\n"
    "      Item\r\n"
    "        Bottom\r\n"
    "        gopher://deep.example/\r\n"
    "    }\r\n"
    "    Item\r\n"
    "      Sport\r\n"
    "      http://news.example/sport\r\n"
    "  }\r\n"
    "  Sublist\r\n"
    "  Empty\r\n"
    "  {\r\n"
    "  }\r\n"
    "}\r\n";

TEST_F(HotlistTest, SavedTreeReadsBackAndSavesToTheSameBytes)
{
    std::string path = dir + "reading.hot";
    HotlistItem* top = Hotlist_create("Reading", path.c_str());
    HotlistFolder* folder = top->folder.get();
    // Index -1 appends; an index from 0 up inserts before the child now at that place.
    HotlistItem* news = HotlistFolder_addSublist(-1, "News", top, folder);
    ASSERT_TRUE(news);
    ASSERT_TRUE(HotlistFolder_addSublist(-1, "Empty", top, folder));
    // Inserted before News, so first.
    ASSERT_TRUE(HotlistFolder_addDocument(0, "Front page", "http://example.com/", top, folder));
    ASSERT_TRUE(HotlistFolder_addDocument(-1, "Sport", "http://news.example/sport", news, news->folder.get()));
    // Wire goes in before Sport, and Deep then takes index 1 between the two, so the children of
    // News end up as Wire, Deep, Sport although they were added in another order.
    ASSERT_TRUE(HotlistFolder_addDocument(0, "Wire", "http://news.example/wire?a=1&b=2", news, news->folder.get()));
    HotlistItem* deep = HotlistFolder_addSublist(1, "Deep", news, news->folder.get());
    ASSERT_TRUE(deep);
    ASSERT_TRUE(HotlistFolder_addDocument(-1, "Bottom", "gopher://deep.example/", deep, deep->folder.get()));

    qortest::FunnelRecorder boxes;
    // Any item saves its whole hotlist.
    ASSERT_TRUE(Hotlist_save(HotlistFolder_childAt(deep->folder.get(), 0)));
    EXPECT_EQ(qortest::ReadFile(path), kWritten);
    // The dump has to be taken while the tree is still registered. The removal that follows is
    // needed as well, because a path that is already loaded is refused by Hotlist_load.
    std::string tree = Dump(*top);

    ASSERT_TRUE(HotlistRegistry_remove(top));
    HotlistItem* loaded = Hotlist_load(path.c_str(), 1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Dump(*loaded), tree);
    EXPECT_EQ(loaded->isMenu, 1);
    EXPECT_EQ(loaded->folder->path, path);
    // Front page is child 0 of the top list and News is child 1; Wire is child 0 of News.
    HotlistItem* wire = HotlistFolder_childAt(HotlistFolder_childAt(loaded->folder.get(), 1)->folder.get(), 0);
    EXPECT_EQ(wire->url, "http://news.example/wire?a=1&b=2");  // '&' stays in addresses
    // Emptying the file first makes sure the bytes compared below come from the second save and
    // are not left over from the first.
    qortest::WriteFile(path, "");
    ASSERT_TRUE(Hotlist_save(loaded));
    EXPECT_EQ(qortest::ReadFile(path), kWritten);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HotlistTest, LinesOfAnyLengthStayWhole)
{
    // Longer than any line buffer: a split line would turn the rest of the
    // title into the URL and the URL into a keyword that ends the list.
    std::string title(3000, 't'), url = "http://example.com/?q=" + std::string(70000, 'q');
    std::string path = dir + "long.hot";
    HotlistItem* top = Hotlist_create(std::string(600, 'T').c_str(), path.c_str());
    HotlistFolder_addDocument(-1, title.c_str(), url.c_str(), top, top->folder.get());
    // A short entry behind the long one shows that the reader is back in step: had it lost its
    // place in the long lines, this title and address would come out wrong or not at all.
    HotlistFolder_addDocument(-1, "after", "http://after/", top, top->folder.get());
    ASSERT_TRUE(Hotlist_save(top));
    std::string written = qortest::ReadFile(path);
    HotlistRegistry_remove(top);

    HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->folder->title, std::string(600, 'T'));
    ASSERT_EQ(loaded->folder->items.size(), 2u);
    // The address is 70022 characters long, more than 16 bits can count, so a length kept in a
    // 16-bit value would fail here too.
    EXPECT_EQ(loaded->folder->items[0]->title, title);
    EXPECT_EQ(loaded->folder->items[0]->url, url);
    EXPECT_EQ(loaded->folder->items[1]->title, "after");
    ASSERT_TRUE(Hotlist_save(loaded));
    EXPECT_EQ(qortest::ReadFile(path), written);
}

TEST_F(HotlistTest, ReadingFollowsTheKeywordsNotTheLayout)
{
    struct Case {
        const char* name;
        std::string body;  // after the title line
        const char* tree;
    };
    // Two cases need tracing. With the empty line, that line closes S, so B lands in the top list;
    // the "}" meant for S then closes the top list, and C is never read. With the unread line
    // after a sublist's title, the first "Item" stands where "{" is expected and is skipped, and
    // only the second one starts document A.
    const Case cases[] = {
        {"no indentation, tabs, LF only", "{\nItem\n\tA\n\t\thttp://a/\nSublist\nS\n{\n Item\nB\nhttp://b/\n}\n}\n",
         "A=http://a/;S[B=http://b/]"},
        {"ampersands leave titles, not addresses", "{\r\nItem\r\nTom & Jerry\r\nhttp://x/?a=1&b=2\r\n"
                                                   "Sublist\r\n&Tools\r\n{\r\n}\r\n}\r\n",
         "Tom  Jerry=http://x/?a=1&b=2;Tools[]"},
        {"an empty line ends the list it is in",
         "{\r\nSublist\r\nS\r\n{\r\nItem\r\nA\r\nhttp://a/\r\n\r\nItem\r\nB\r\nhttp://b/\r\n}\r\nItem\r\nC\r\n"
         "http://c/\r\n}\r\n",
         "S[A=http://a/];B=http://b/"},
        {"keywords are compared with case", "{\r\nItem\r\nA\r\nhttp://a/\r\nitem\r\nB\r\nhttp://b/\r\n}\r\n",
         "A=http://a/"},
        {"lines beginning with { are skipped", "{\r\n{ anything\r\nItem\r\nA\r\nhttp://a/\r\n{\r\n}\r\n", "A=http://a/"},
        {"the line after a sublist's title is not looked at", "{\r\nSublist\r\nS\r\nItem\r\nItem\r\nA\r\nhttp://a/\r\n}\r\n}\r\n",
         "S[A=http://a/]"},
        {"the file ends after the title", "", ""},
        {"a document without its URL line is dropped", "{\r\nItem\r\nA\r\nhttp://a/\r\nItem\r\nB", "A=http://a/"},
        {"the end of the file ends every open list", "{\r\nSublist\r\nS\r\n{\r\nSublist\r\nT\r\n{\r\nItem\r\nA\r\nhttp://a/",
         "S[T[A=http://a/]]"},
        {"Ctrl-Z ends the file as text mode reads it", "{\r\nItem\r\nA\r\nhttp://a/\r\n\x1AItem\r\nB\r\nhttp://b/\r\n}\r\n",
         "A=http://a/"},
        {"control characters become blanks", "{\r\nItem\r\nA\x01\tB\r\nhttp://a/\x7F\r\n}\r\n", "A  B=http://a/ "},
    };
    for (const Case& c : cases) {
        std::string path = dir + "read.hot";
        // Every case gets the same head, with blanks after the keyword and after the title. The
        // keyword must still be recognised, and the title must lose its last blank and its "&" but
        // keep both blanks around the "&", giving "Title  co".
        qortest::WriteFile(path, std::string("Hotlist  \t\r\nTitle & co \r\n") + c.body);
        HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(loaded->folder->title, "Title  co") << c.name;
        EXPECT_EQ(Dump(*loaded), c.tree) << c.name;
        // The next case writes to the same path, and its load would be refused as already loaded
        // if this hotlist stayed registered.
        HotlistRegistry_remove(loaded);
    }
}

TEST_F(HotlistTest, FilesThatDoNotLoadLeaveTheRegistryAlone)
{
    std::string good = dir + "Good.hot";
    qortest::WriteFile(good, HotlistFile("Mine", "  Item\r\n    A\r\n    http://a/\r\n"));
    // The first line is the keyword plus one letter, so a comparison of only the first seven
    // characters would wrongly accept it.
    qortest::WriteFile(dir + "other.txt", "Hotlists\r\nMine\r\n{\r\n}\r\n");
    // The keyword is right but no title line follows. This fails without a box, unlike a file
    // whose first line is wrong.
    qortest::WriteFile(dir + "short.hot", "Hotlist\r\n");
    qortest::WriteFile(dir + "empty.hot", "");
    qortest::FunnelRecorder boxes;
    ASSERT_TRUE(Hotlist_load(good.c_str(), 0));

    struct Case {
        std::string path;
        const char* text;  // the box, or null for none
        const char* caption;
        UINT type;
    };
    // The first two paths differ from Good.hot only in case and must count as the same file. Their
    // box quotes the title stored in the hotlist, "Mine", not the file name.
    const Case cases[] = {
        {dir + "GOOD.HOT", "Hotlist \"Mine\" is already loaded!", "Hotlist", MB_ICONSTOP},
        {dir + "good.hot", "Hotlist \"Mine\" is already loaded!", "Hotlist", MB_ICONSTOP},
        {dir + "other.txt", "Not a Hotlist file.", "QOR Vindel", MB_ICONEXCLAMATION},
        {dir + "empty.hot", "Not a Hotlist file.", "QOR Vindel", MB_ICONEXCLAMATION},
        {dir + "short.hot", nullptr, nullptr, 0},
        {dir + "missing.hot", nullptr, nullptr, 0},
        {dir + "no such dir\\x.hot", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the check for exactly one box, or none, covers this load
        // alone.
        boxes.boxes.clear();
        EXPECT_EQ(Hotlist_load(c.path.c_str(), 0), nullptr) << c.path;
        // The one hotlist is Good.hot, loaded before the loop; a refused load must neither add an
        // entry nor push this one out.
        EXPECT_EQ(HotlistRegistry_count(), 1) << c.path;
        if (!c.text) {
            EXPECT_TRUE(boxes.boxes.empty()) << c.path;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.boxes[0].type, MB_OK | c.type) << c.path;
    }
}

TEST_F(HotlistTest, WhatCannotBeWrittenIsReported)
{
    qortest::FunnelRecorder boxes;
    // Creating does not need the directory to exist: the tree can be used at once, and the bad
    // path only matters when the file is opened for saving.
    HotlistItem* top = Hotlist_create("Nowhere", (dir + "no such dir\\x.hot").c_str());
    HotlistFolder_addDocument(-1, "A", "http://a/", top, top->folder.get());
    EXPECT_FALSE(Hotlist_save(top));
    EXPECT_FALSE(Hotlist_exportHtml(top->folder->items[0].get(), (dir + "no such dir\\x.htm").c_str()));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Error opening hotlist file!");
    EXPECT_EQ(boxes.boxes[1].text, "Error opening file for HTML export!");
    // Saving and exporting share the caption "Menu Export" and the stop icon, so only the text
    // tells the two failures apart.
    for (const qortest::Box& box : boxes.boxes) {
        EXPECT_EQ(box.caption, "Menu Export");
        EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONSTOP));
    }
}

TEST_F(HotlistTest, TitlesFromPagesStayOnOneLine)
{
    // A page's <title> may hold line breaks; as lines they would add entries.
    std::string path = dir + "pages.hot";
    // CR and LF each turn into a blank of their own, so "\r\n" leaves two blanks and a lone "\n"
    // leaves one. The "}" stays, since it ends a list only at the start of a line.
    HotlistItem* top = Hotlist_create("Pages\r\n}", path.c_str());
    HotlistFolder_addDocument(-1, "Two\r\nItem\r\nfake\r\nhttp://evil/", "http://a/\nItem", top, top->folder.get());
    HotlistItem* sub = HotlistFolder_addSublist(-1, "Sub\n}", top, top->folder.get());
    // As the menus and the manager show them.
    EXPECT_EQ(top->folder->title, "Pages  }");
    EXPECT_EQ(top->folder->items[0]->title, "Two  Item  fake  http://evil/");
    EXPECT_EQ(top->folder->items[0]->url, "http://a/ Item");
    EXPECT_EQ(sub->folder->title, "Sub }");
    // An edit that bypasses the folder operations is still written as one line.
    sub->title = "Edited\r\nItem";
    // For a sublist the writer takes the title of the item, not that of its folder: the folder
    // still says "Sub }", but the reloaded tree shows "Edited  Item". The writer therefore has to
    // replace line breaks itself.
    ASSERT_TRUE(Hotlist_save(top));
    HotlistRegistry_remove(top);

    HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->folder->title, "Pages  }");
    EXPECT_EQ(Dump(*loaded), "Two  Item  fake  http://evil/=http://a/ Item;Edited  Item[]");
    // The literal is split because "\x1Fc" would be read as one hex escape. Bytes from 0x80 up are
    // negative where char is signed, so a plain test for less than a blank would wipe them out
    // too.
    EXPECT_EQ(Hotlist_text("a\tb\x1F" "c\x80\xFF"), "a b c\x80\xFF");  // code page 1252 letters stay
}

TEST_F(HotlistTest, DeepNestingLoadsSavesAndDies)
{
    // The depth comes from the file: reading, writing and deleting must not
    // recurse once per level, and a copy must not grow with the square of
    // the depth.
    const int depth = 50000;
    std::string body;
    // The lists are opened but never closed; the load relies on the end of the file ending all of
    // them.
    for (int i = 0; i < depth; ++i)
        body += "Sublist\nS\n{\n";
    body += "Item\nA\nhttp://a/\n";
    std::string path = dir + "deep.hot";
    qortest::WriteFile(path, "Hotlist\nDeep\n{\n" + body);
    HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
    ASSERT_TRUE(loaded);
    HotlistItem* item = loaded;
    int levels = 0;
    // Goes down while the first child is itself a list, so it stops at the innermost sublist,
    // whose first child is document A. The walk is a loop for the same reason the code under test
    // must not recurse.
    while (item->folder && !item->folder->items.empty() && item->folder->items[0]->folder) {
        item = item->folder->items[0].get();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Starts at the deepest document and has to climb through every parent to reach the top.
    EXPECT_EQ(Hotlist_top(item->folder->items[0].get()), loaded);
    ASSERT_TRUE(Hotlist_save(item));
    // Each sublist takes four lines, so this allows about 110 bytes a line, 22 million in all.
    // With two more blanks for every level, as in kWritten, the indentation alone would come to
    // some ten billion bytes, so it has to stop growing at some depth.
    EXPECT_LT(qortest::ReadFile(path).size(), (size_t)depth * 4 * 110);
    EXPECT_TRUE(Hotlist_exportHtml(item, (dir + "deep.htm").c_str()));
    // The same kind of limit for the page, counted as three lines per level: 16.5 million bytes.
    EXPECT_LT(qortest::ReadFile(dir + "deep.htm").size(), (size_t)depth * 3 * 110);
    EXPECT_TRUE(HotlistRegistry_remove(loaded));
}

TEST_F(HotlistTest, FolderOperationsPlaceAndRefuse)
{
    // A null title is allowed and becomes "Untitled".
    HotlistItem* top = Hotlist_create(nullptr, (dir + "x.hot").c_str());
    EXPECT_EQ(top->folder->title, "Untitled");
    HotlistFolder* folder = top->folder.get();
    EXPECT_TRUE(HotlistFolder_addDocument(-1, "b", "u", top, folder));
    EXPECT_TRUE(HotlistFolder_addDocument(0, "a", "u", top, folder));
    EXPECT_TRUE(HotlistFolder_addDocument(-1, "d", "u", top, folder));
    // The list is a, b, d at this point, so index 2 puts c before d.
    EXPECT_TRUE(HotlistFolder_addSublist(2, "c", top, folder));
    // With four children the valid places are 0 to 3 and -1. Index 4, just past the end, is
    // refused and does not append.
    for (int index : {4, 5, -2})
        EXPECT_FALSE(HotlistFolder_addDocument(index, "x", "u", top, folder)) << index;
    EXPECT_FALSE(HotlistFolder_addSublist(4, "x", top, folder));
    EXPECT_EQ(Dump(*top), "a=u;b=u;c[];d=u");

    HotlistItem* c = HotlistFolder_childAt(folder, 2);
    EXPECT_EQ(c->parent, top);
    EXPECT_EQ(c->folder->title, "c");
    EXPECT_EQ(HotlistFolder_childAt(folder, 4), nullptr);
    // Here -1 does not stand for the last child, as it stands for the end when adding.
    EXPECT_EQ(HotlistFolder_childAt(folder, -1), nullptr);
    EXPECT_EQ(HotlistFolder_indexOf(folder, c), 2);
    EXPECT_EQ(HotlistFolder_indexOf(c->folder.get(), c), -1);
    EXPECT_FALSE(HotlistFolder_isLast(folder, c));
    EXPECT_TRUE(HotlistFolder_isLast(folder, HotlistFolder_childAt(folder, 3)));
    // The folder of c is empty and c is not in it. The index of a child not found is -1, which
    // equals the size 0 minus 1, so comparing those two without a check would answer true.
    EXPECT_FALSE(HotlistFolder_isLast(c->folder.get(), c));
    // In the second call c points to an item already taken out of the list, so the search may only
    // compare addresses and must not read through the pointer.
    HotlistFolder_removeChild(folder, c);
    HotlistFolder_removeChild(folder, c);  // no longer there: nothing happens
    EXPECT_EQ(Dump(*top), "a=u;b=u;d=u");
}

TEST_F(HotlistTest, StartUpDropsTheKeysOfFilesThatDoNotLoad)
{
    // Is Menu is judged by its length: 3 or 4 characters are true.
    struct File {
        const char* name;
        // An empty string here means that the key is not written at all.
        const char* isMenu;
        bool loads;
        bool menu;
    };
    // By length, "yes" and "true" are true, while "no", "1", "false" with its five letters and an
    // absent key are false. A.HOT names the file already loaded as a.hot, so six of the eight
    // entries load.
    const File files[] = {
        {"missing.hot", "yes", false, false}, {"a.hot", "yes", true, true},  {"b.hot", "true", true, true},
        {"A.HOT", "no", false, false},        {"c.hot", "no", true, false},  {"d.hot", "1", true, false},
        {"e.hot", "false", true, false},      {"f.hot", "", true, false},
    };
    int n = 0;
    for (const File& f : files) {
        std::string path = dir + f.name;
        if (f.loads)
            qortest::WriteFile(path, HotlistFile(f.name, ""));
        SetSetting("Hotlist " + std::to_string(n), path);
        if (*f.isMenu)
            SetSetting("Is Menu " + std::to_string(n), f.isMenu);
        ++n;
    }
    qortest::FunnelRecorder boxes;
    EXPECT_EQ(HotlistRegistry_loadSettings(), 6);
    // The second call must not even try the files again: that would bring up more "already loaded"
    // boxes than the single one expected below.
    EXPECT_EQ(HotlistRegistry_loadSettings(), 0);  // once per run
    ASSERT_EQ(HotlistRegistry_count(), 6);
    int i = 0;
    std::string keys;
    for (const File& f : files) {
        if (!f.loads)
            continue;
        HotlistItem* hotlist = HotlistRegistry_get(i);
        EXPECT_EQ(hotlist->folder->title, f.name);
        EXPECT_EQ(hotlist->isMenu != 0, f.menu) << f.name << " " << f.isMenu;
        // The surviving keys move up to close the gaps, so a.hot goes from 1 to 0 and c.hot from 4
        // to 2. Each flag keeps the text it had, "1" or "false" for instance, and an absent flag
        // stays absent.
        keys += std::to_string(i) + ":" + dir + f.name + "," + f.isMenu + "\n";
        ++i;
    }
    EXPECT_EQ(Keys(), keys);
    // The second name of a.hot was already loaded.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Hotlist \"a.hot\" is already loaded!");
}

TEST_F(HotlistTest, RemovingTakesThatHotlistAndItsOwnKeys)
{
    // Two hotlists of the default title: removing the second must not touch the first.
    std::vector<HotlistItem*> hotlists;
    qortest::FunnelRecorder boxes;
    for (const char* name : {"one.hot", "two.hot", "three.hot"}) {
        std::string path = dir + name;
        // None of these files exists yet, so the callback is asked for a title. It accepts the
        // preset, and the new file is written and registered at once.
        HotlistItem* hotlist = Hotlist_openOrCreate(path.c_str(), 0, [](const std::string& preset, std::string& title) {
            title = preset;
            return true;
        });
        ASSERT_TRUE(hotlist);
        hotlists.push_back(hotlist);
    }
    EXPECT_EQ(qortest::ReadFile(dir + "two.hot"), HotlistFile("Untitled", ""));
    hotlists[2]->isMenu = 1;
    // The call takes no value; it writes what the item's isMenu holds, so the field must be set
    // first.
    HotlistRegistry_writeMenuFlag(hotlists[2]);
    EXPECT_EQ(Keys(), "0:" + dir + "one.hot,no\n1:" + dir + "two.hot,no\n2:" + dir + "three.hot,yes\n");

    EXPECT_TRUE(HotlistRegistry_remove(hotlists[1]));
    // The pointer is no longer registered, so the second removal must find nothing and change
    // nothing.
    EXPECT_FALSE(HotlistRegistry_remove(hotlists[1]));
    ASSERT_EQ(HotlistRegistry_count(), 2);
    EXPECT_EQ(HotlistRegistry_get(0), hotlists[0]);
    EXPECT_EQ(HotlistRegistry_get(1), hotlists[2]);
    // The keys of three.hot move from number 2 to 1 and take their "yes" along; no number 2 may be
    // left behind.
    EXPECT_EQ(Keys(), "0:" + dir + "one.hot,no\n1:" + dir + "three.hot,yes\n");

    // A hotlist opened later is registered after the others.
    std::string four = dir + "four.hot";
    qortest::WriteFile(four, HotlistFile("Four", ""));
    // The file exists, so no title is asked for and the callback may be null.
    HotlistItem* opened = Hotlist_openOrCreate(four.c_str(), 0, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->folder->title, "Four");
    EXPECT_EQ(Keys(), "0:" + dir + "one.hot,no\n1:" + dir + "three.hot,yes\n2:" + four + ",no\n");
    EXPECT_TRUE(HotlistRegistry_remove(hotlists[0]));
    EXPECT_EQ(Keys(), "0:" + dir + "three.hot,yes\n1:" + four + ",no\n");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HotlistTest, OpeningOrCreatingAsksOnlyForANewFile)
{
    qortest::FunnelRecorder boxes;
    // A key the registry does not know (the start-up load has not run) is not overwritten.
    std::string elsewhere = dir + "elsewhere.hot";
    SetSetting("Hotlist 0", elsewhere);
    std::string path = dir + "new.hot";
    std::vector<std::string> presets;
    // Records each question before refusing it, so the size of presets tells how often a title was
    // asked for.
    auto cancel = [&](const std::string& preset, std::string&) {
        presets.push_back(preset);
        return false;
    };
    EXPECT_EQ(Hotlist_openOrCreate(path.c_str(), 0, cancel), nullptr);
    EXPECT_EQ(presets, std::vector<std::string>{"Untitled"});
    // Cancelling must leave no trace: no file, no registry entry and no key.
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(HotlistRegistry_count(), 0);
    EXPECT_EQ(Keys(), "0:" + elsewhere + ",\n");

    HotlistItem* made = Hotlist_openOrCreate(path.c_str(), 1, [](const std::string&, std::string& title) {
        title = "Made\nhere";
        return true;
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(qortest::ReadFile(path), HotlistFile("Made here", ""));
    // The hotlist is the first in the registry, yet its keys get number 1, because number 0 is
    // taken by a path the registry has not loaded.
    EXPECT_EQ(Keys(), "0:" + elsewhere + ",\n1:" + path + ",yes\n");
    // Open again under another case: the box, nothing asked, nothing registered.
    std::string upper = dir + "NEW.HOT";
    EXPECT_EQ(Hotlist_openOrCreate(upper.c_str(), 0, cancel), nullptr);
    EXPECT_EQ(presets.size(), 1u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Hotlist \"Made here\" is already loaded!");
    EXPECT_EQ(Keys(), "0:" + elsewhere + ",\n1:" + path + ",yes\n");
}

// Python's html.parser reads the export: the nesting of the lists, each
// link's address and text, and the page's title.
const char kReadExport[] = R"(import html.parser, sys
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out, self.depth, self.href, self.text, self.where = [], 0, None, '', None
    def handle_starttag(self, tag, attrs):
        if tag == 'ul':
            self.depth += 1
        elif tag == 'a':
            self.href, self.text = dict(attrs)['href'], ''
        elif tag in ('title', 'h1'):
            self.where, self.text = tag, ''
        elif tag not in ('li', 'html', 'head', 'body'):
            self.out.append('unexpected tag ' + tag)
    def handle_endtag(self, tag):
        if tag == 'ul':
            self.depth -= 1
        elif tag == 'a':
            self.out.append('%d link %s -> %s' % (self.depth, self.text, self.href))
            self.href = None
        elif tag == self.where:
            self.out.append('%s %s' % (tag, self.text))
            self.where = None
    def handle_data(self, data):
        if self.href is not None or self.where:
            self.text += data
        elif data.strip():
            self.out.append('%d text %s' % (self.depth, data.strip()))
r = Reader()
r.feed(open(sys.argv[1], encoding='cp1252').read())
r.close()
print('\n'.join(r.out))
)";

TEST_F(HotlistTest, ExportIsAPageOfNestedLinksAndLeavesTheFileAlone)
{
    std::string path = dir + "export.hot";
    qortest::WriteFile(path, HotlistFile("Tom <b>&amp; \"Jerry\"",
                                         "  Item\r\n    A < B > C\r\n    http://a/?x=1&y=\"2\"><script>\r\n"
                                         "  Sublist\r\n  Two <i>docs\r\n  {\r\n"
                                         "    Item\r\n      One\r\n      http://one/\r\n"
                                         "    Item\r\n      Two\r\n      http://two/\r\n"
                                         "  }\r\n"));
    std::string before = qortest::ReadFile(path);
    HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
    ASSERT_TRUE(loaded);
    std::string page = dir + "export.htm";
    qortest::FunnelRecorder boxes;
    // The item passed is the sublist, but the page holds the whole hotlist: the expected output
    // also has the link that stands before it in the top list.
    ASSERT_TRUE(Hotlist_exportHtml(HotlistFolder_childAt(loaded->folder.get(), 1), page.c_str()));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(qortest::ReadFile(path), before);

    qortest::WriteFile(dir + "read.py", kReadExport);
    std::string output;
    // A real parser reads the page, so the expected text is what remains after entities are
    // decoded, and the number in front is the depth of open lists. A title written without
    // escaping would show: the "<i>" of the sublist would be reported as an unexpected tag.
    ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + qortest::ShellQuote(qortest::UnixPath(dir + "read.py")) + " " +
                                   qortest::ShellQuote(qortest::UnixPath(page)),
                               &output),
              0)
        << output;
    // The reader removed the title's '&'; the entity text it left stays text.
    EXPECT_EQ(output,
              "title Tom <b>amp; \"Jerry\"\n"
              "h1 Tom <b>amp; \"Jerry\"\n"
              "1 link A < B > C -> http://a/?x=1&y=\"2\"><script>\n"
              "1 text Two <i>docs\n"
              "2 link One -> http://one/\n"
              "2 link Two -> http://two/\n");
}

TEST(Strings, TrimmingTakesWhiteSpaceFromOneEnd)
{
    struct Case {
        const char* text;
        const char* trailing;
        const char* leading;
    };
    const Case cases[] = {
        {" \t\r\n\v\f http://a/ b \t\r\n\v\f", " \t\r\n\v\f http://a/ b", "http://a/ b \t\r\n\v\f"},
        {"", "", ""},
        {" \t\r\n", "", ""},
        {"x", "x", "x"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // a no-break blank is not white space
    };
    for (const Case& c : cases) {
        // Both functions trim in place, so they need a writable copy. The longest text has 24
        // characters; a new case must stay below 64.
        char text[64];
        std::strcpy(text, c.text);
        Str_trimTrailing(text);
        EXPECT_STREQ(text, c.trailing);
        // Copied afresh, because the first call has already shortened the buffer.
        std::strcpy(text, c.text);
        Str_trimLeading(text);
        EXPECT_STREQ(text, c.leading);
    }
}

} // namespace
