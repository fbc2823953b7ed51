// OUTLINER.DLL through its exports, as the mail client, the news reader and
// the Gopher client call it.
#include "olhost.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace oltest;

namespace {

using Rows = std::vector<std::string>;

// Looks each function up twice and compares the addresses, so an ordinal that leads to a different
// function than its name is caught, not just a missing export.
TEST(Outliner, ExportsByOrdinalAndName)
{
    // GetModuleHandleA loads nothing. It finds the DLL because this program imports from it, so it
    // is already in the process.
    HMODULE dll = GetModuleHandleA("OUTLINER.DLL");
    ASSERT_TRUE(dll);
    struct {
        int ordinal;
        const char* name;
    } table[] = {
        {OL_ORD_COLLAPSENODE, "OLCOLLAPSENODE"},   {OL_ORD_GETNEXTSIBLING, "OLGETNEXTSIBLING"},
        {OL_ORD_HITTEST, "OLHITTEST"},             {OL_ORD_SETVALUE19, "OLSETVALUE19"},
        {OL_ORD_DELETENODE, "OLDELETENODE"},       {OL_ORD_INSERTITEMS, "OLINSERTITEMS"},
        {OL_ORD_GETFIRSTCHILD, "OLGETFIRSTCHILD"}, {OL_ORD_SETIMAGESIZE, "OLSETIMAGESIZE"},
        {OL_ORD_SETFONT, "OLSETFONT"},             {OL_ORD_GETFOCUSNODE, "OLGETFOCUSNODE"},
        {OL_ORD_SETFOCUSNODE, "OLSETFOCUSNODE"},   {OL_ORD_SETNODEIMAGES, "OLSETNODEIMAGES"},
        {OL_ORD_INSERTSIBLINGS, "OLINSERTSIBLINGS"}, {OL_ORD_INSERTCHILDREN, "OLINSERTCHILDREN"},
        {OL_ORD_CREATETREE, "OLCREATETREE"},       {OL_ORD_CREATELIST, "OLCREATELIST"},
        {OL_ORD_GETPARENT, "OLGETPARENT"},         {OL_ORD_DELETEALL, "OLDELETEALL"},
        {OL_ORD_SETNODEIMAGE, "OLSETNODEIMAGE"},   {OL_ORD_INITLOOK57, "OLINITLOOK57"},
        {OL_ORD_SETVALUE61, "OLSETVALUE61"},       {OL_ORD_GETFLAG63, "OLGETFLAG63"},
        {OL_ORD_GETNODECOUNT, "OLGETNODECOUNT"},   {OL_ORD_GETROWHEIGHT, "OLGETROWHEIGHT"},
        {OL_ORD_GETACTIVENODE, "OLGETACTIVENODE"}, {OL_ORD_GETFIRSTSEL, "OLGETFIRSTSEL"},
        {OL_ORD_GETNEXTSEL, "OLGETNEXTSEL"},       {OL_ORD_SELECTNODE, "OLSELECTNODE"},
        {OL_ORD_GETSELCOUNT, "OLGETSELCOUNT"},     {OL_ORD_GETNODELEVEL, "OLGETNODELEVEL"},
        {OL_ORD_ISNODEOPEN, "OLISNODEOPEN"},       {OL_ORD_GETROOT, "OLGETROOT"},
        {OL_ORD_GETNODEBYINDEX, "OLGETNODEBYINDEX"}, {OL_ORD_GETTOPINDEX, "OLGETTOPINDEX"},
    };
    for (auto& e : table) {
        // MAKEINTRESOURCEA puts the number where the name pointer would be, and GetProcAddress
        // reads such a small value as an ordinal.
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_TRUE(byOrdinal) << e.name;
        EXPECT_EQ(byOrdinal, GetProcAddress(dll, e.name)) << e.name;
    }
}

// The mail client's folder insertion: before the first child whose text is
// not less, never before the server mailbox, else after the last child.
OLNODE* insertFolder(HWND tree, OLNODE* parent, const char* name, const char* file)
{
    std::string label = name, data = file;  // freed after the insert, as the mail client does
    // The extra byte keeps the terminating NUL in the copied data, so that a node's data can be
    // read back as a C string.
    OLNODEDEF d = def(label.c_str(), data.c_str(), (UINT)data.size() + 1);
    // With a null parent this yields the first top-level node, so the same path serves the root,
    // which is inserted into an empty tree.
    OLNODE* first = OLGETFIRSTCHILD(tree, parent);
    if (!first)
        return OLINSERTCHILDREN(tree, parent, 1, &d) == 0 ? d.node : nullptr;
    OLNODE* last = nullptr;
    for (OLNODE* n = first; n; n = OLGETNEXTSIBLING(tree, n)) {
        last = n;
        // strcmp compares bytes and minds case, while the mailbox is recognised in any case. An
        // equal name goes in front of the existing one. Inserting Inbox where Outbox stands stops
        // at Outbox, as it is the greater.
        if (_stricmp(n->text, "Server Mailbox") != 0 && std::strcmp(n->text, name) >= 0)
            return OLINSERTSIBLINGS(tree, n, TRUE, 1, &d) == 0 ? d.node : nullptr;
    }
    // Reached when no child is a place to stop, for example when the server mailbox is the only
    // one. `last` is set, since the loop ran at least once.
    return OLINSERTSIBLINGS(tree, last, FALSE, 1, &d) == 0 ? d.node : nullptr;
}

// Builds a tree in the mail client's way and then checks the same shape through rows, walks,
// indexes and deletions, so that a fault in one view shows against the others.
TEST(Outliner, MailFolderTreeWalksInsertsAndDeletes)
{
    Host host(OLS_LINES | OLS_BUTTONS);
    HWND t = host.tree;
    ASSERT_TRUE(t);
    EXPECT_TRUE(OLSETIMAGESIZE(t, 0, 20, 15, TRUE));
    OLNODE* root = insertFolder(t, nullptr, "Mail", "MAILROOT.FLD");
    ASSERT_TRUE(root);
    // The order the folders come in is not the order they are shown in.
    struct {
        const char* parent;
        const char* name;
        const char* file;
    } folders[] = {
        {"Mail", "Outbox", "QMOUTBOX.FLD"},  {"Mail", "Inbox", "QM_INBOX.FLD"},
        {"Mail", "Waste", "TRASHBKT.FLD"},   {"Mail", "Sent", "SENTMAIL.FLD"},
        {"Inbox", "Work", "QMF00001.FLD"},   {"Inbox", "Home", "QMF00002.FLD"},
        {"Work", "2024", "QMF00003.FLD"},    {"Work", "Archive", "QMF00004.FLD"},
        {"Mail", "Zeta", "QMF00005.FLD"},
    };
    // Parents are looked up by label, so a folder must come after its parent in the table: Inbox
    // before Work, and Work before 2024.
    for (auto& f : folders)
        ASSERT_TRUE(insertFolder(t, find(t, f.parent), f.name, f.file)) << f.name;
    EXPECT_EQ(rows(t), (Rows{"Mail", "  Inbox", "    Home", "    Work", "      2024", "      Archive", "  Outbox",
                             "  Sent", "  Waste", "  Zeta"}));
    // The server mailbox goes first under the root and stays first.
    OLNODEDEF server = def("Server Mailbox", "------------", 13);
    ASSERT_EQ(OLINSERTSIBLINGS(t, OLGETFIRSTCHILD(t, root), TRUE, 1, &server), 0);
    ASSERT_TRUE(insertFolder(t, root, "Archive", "QMF00006.FLD"));
    EXPECT_EQ(rows(t)[1], "  Server Mailbox");
    // insertFolder steps over the mailbox and stops at Inbox, which is greater than Archive, so
    // the new folder lands directly under the mailbox.
    EXPECT_EQ(rows(t)[2], "  Archive");

    // The walk: root, first child, next sibling, parent; data and text are copies.
    EXPECT_EQ(OLGETROOT(t), root);
    EXPECT_EQ(OLGETPARENT(t, root), nullptr);
    std::vector<std::string> top;
    for (OLNODE* n = OLGETFIRSTCHILD(t, root); n; n = OLGETNEXTSIBLING(t, n)) {
        top.push_back(text(n));
        EXPECT_EQ(OLGETPARENT(t, n), root);
    }
    EXPECT_EQ(top, (Rows{"Server Mailbox", "Archive", "Inbox", "Outbox", "Sent", "Waste", "Zeta"}));
    OLNODE* work = find(t, "Work");
    EXPECT_STREQ((const char*)work->data, "QMF00001.FLD");
    // Twelve characters of file name and the NUL that insertFolder counts in.
    EXPECT_EQ(work->dataLength, 13u);
    EXPECT_STREQ((const char*)OLGETFIRSTCHILD(t, work)->data, "QMF00003.FLD");
    EXPECT_EQ(OLGETPARENT(t, OLGETFIRSTCHILD(t, work)), work);
    // Levels start at 0 for Mail, so Inbox is 1, Work 2 and 2024 is 3.
    EXPECT_EQ(OLGETNODELEVEL(t, OLGETFIRSTCHILD(t, work)), 3);
    EXPECT_TRUE(work->flags & OLNF_OPEN);

    // Each node's row index is its place in the rows.
    for (int i = 0; i < OLGETNODECOUNT(t); ++i)
        EXPECT_EQ(OLGETNODEBYINDEX(t, i)->index, i);

    // Deleting a folder takes its subtree; the last child's parent is no longer open.
    OLNODE* inbox = find(t, "Inbox");
    EXPECT_TRUE(OLDELETENODE(t, work));
    // There were twelve rows: the ten listed above, the server mailbox and the root's Archive.
    // Work takes 2024 and its own Archive with it, which leaves nine.
    EXPECT_EQ(OLGETNODECOUNT(t), 9);
    EXPECT_EQ(find(t, "2024"), nullptr);
    EXPECT_EQ(OLGETFIRSTCHILD(t, inbox), find(t, "Home"));
    EXPECT_TRUE(OLDELETENODE(t, find(t, "Home")));
    EXPECT_FALSE(OLISNODEOPEN(t, inbox));
    // The rows before it are now Mail, Server Mailbox, Archive and Inbox, so the indexes of later
    // rows must have closed up after both deletions.
    EXPECT_EQ(find(t, "Outbox")->index, 4);

    EXPECT_TRUE(OLDELETEALL(t));
    EXPECT_EQ(OLGETNODECOUNT(t), 0);
    EXPECT_EQ(OLGETROOT(t), nullptr);
    EXPECT_EQ(OLGETFOCUSNODE(t), nullptr);
    EXPECT_EQ(OLGETFIRSTSEL(t), nullptr);
}

TEST(Outliner, TextAndDataAreCopiedUnlessTheCallerKeepsThem)
{
    Host host(0);
    char label[] = "comp.lang.c";
    int entry = 42;
    // The array goes on after its first NUL, so a text length of 4 covers just the word in front
    // of it.
    char kept[] = "kept\0tail";
    OLNODEDEF d[4] = {def(label, &entry, sizeof entry), def(label), def(kept), def("")};
    d[1].data = &entry;                    // length 0: the pointer itself
    d[2].textLength = 4 | OLTEXT_BYREF;    // the news reader's names stay its own
    d[3].textLength = 0;
    ASSERT_EQ(OLINSERTITEMS(host.tree, 4, d), 0);
    // Changing the sources after the insert shows who holds a copy and who holds the pointer. Both
    // strings have 11 characters, so this fills the array exactly.
    std::strcpy(label, "overwritten");
    entry = 7;
    EXPECT_EQ(text(d[0].node), "comp.lang.c");
    EXPECT_EQ(*(int*)d[0].node->data, 42);
    EXPECT_NE(d[0].node->data, (void*)&entry);
    // The same variable was given as data twice: with its size the node received a copy, and with
    // length 0 it keeps the caller's address.
    EXPECT_EQ(d[1].node->data, (void*)&entry);
    EXPECT_EQ(d[1].node->dataLength, 0u);
    // OLTEXT_BYREF keeps the caller's pointer, so the array must outlive the node. The flag bit is
    // gone from the stored length, which reads as plain 4.
    EXPECT_EQ(d[2].node->text, kept);
    EXPECT_EQ(d[2].node->textLength, 4u);
    EXPECT_STREQ(d[3].node->text, "");
    // A length running past the text's NUL stops at the NUL.
    OLNODEDEF longer = def("abc");
    longer.textLength = 100;
    ASSERT_EQ(OLINSERTITEMS(host.tree, 1, &longer), 0);
    EXPECT_EQ(text(longer.node), "abc");
}

TEST(Outliner, FocusNotifiesAtOnceAndFollowsDeletions)
{
    Host host(OLS_BUTTONS);
    HWND t = host.tree;
    OLNODE* root = child(t, nullptr, "root");
    // The first node of an empty tree takes the focus and the selection, silently.
    EXPECT_EQ(OLGETFOCUSNODE(t), root);
    EXPECT_EQ(OLGETFIRSTSEL(t), root);
    EXPECT_TRUE(host.seen.empty());
    OLNODE* a = child(t, root, "a");
    OLNODE* a1 = child(t, a, "a1");
    OLNODE* b = child(t, root, "b");
    // Only the first node took the focus; later inserts, above or below it, leave the focus where
    // it was.
    EXPECT_EQ(OLGETFOCUSNODE(t), root);

    OLNODE* seenInside = nullptr;
    host.on = [&](UINT code, OLNOTIFY* n) {
        // Asking from inside the handler shows which state a parent meets if it calls back into
        // the control while being notified.
        seenInside = OLGETFOCUSNODE(t);
        return (LRESULT)1;
    };
    EXPECT_TRUE(OLSETFOCUSNODE(t, a));
    auto focus = host.take(OLN_FOCUSCHANGED);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].node, a);
    EXPECT_EQ(focus[0].flags, OLNOTIFY_OPEN);  // a has a child
    EXPECT_EQ(seenInside, a);                  // the focus moved before the notification
    EXPECT_EQ(OLGETACTIVENODE(t), a);
    EXPECT_TRUE(OLGETFLAG63(t));
    // The selection follows the focus without OLS_MULTISEL.
    EXPECT_EQ(OLGETFIRSTSEL(t), a);
    EXPECT_EQ(OLGETSELCOUNT(t), 1);
    // Setting the focus on the focused node notifies again (a click on the shown menu fetches it again).
    EXPECT_TRUE(OLSETFOCUSNODE(t, a));
    EXPECT_EQ(host.take(OLN_FOCUSCHANGED).size(), 1u);

    // Focus inside a collapsed branch goes to the collapsed node.
    EXPECT_TRUE(OLSETFOCUSNODE(t, a1));
    // Drops the record made by focusing a1, so that the empty list checked below speaks for the
    // collapse alone.
    host.seen.clear();
    EXPECT_TRUE(OLCOLLAPSENODE(t, a));
    EXPECT_EQ(OLGETFOCUSNODE(t), a);
    // The active node was a1, which the collapse deleted. The focus moved to a without a
    // notification, and the active node did not follow it.
    EXPECT_EQ(OLGETACTIVENODE(t), nullptr);  // its node is gone
    EXPECT_FALSE(OLGETFLAG63(t));
    EXPECT_TRUE(host.seen.empty());
    // A deleted focus goes to the parent; a deleted top-level focus to its next sibling.
    EXPECT_TRUE(OLSETFOCUSNODE(t, b));
    EXPECT_TRUE(OLDELETENODE(t, b));
    // The parent is preferred even though the sibling a still exists under the same root.
    EXPECT_EQ(OLGETFOCUSNODE(t), root);
    OLNODE* second = child(t, nullptr, "second");
    // Deletes a as well, since it lies under root. Here there is no parent node to fall back on,
    // so the next sibling takes both focus and selection.
    EXPECT_TRUE(OLDELETENODE(t, root));
    EXPECT_EQ(OLGETFOCUSNODE(t), second);
    EXPECT_EQ(OLGETFIRSTSEL(t), second);
    // NULL clears the focus without a notification.
    host.seen.clear();
    EXPECT_TRUE(OLSETFOCUSNODE(t, nullptr));
    EXPECT_EQ(OLGETFOCUSNODE(t), nullptr);
    EXPECT_TRUE(host.seen.empty());
}

TEST(Outliner, MultipleSelectionInRowOrder)
{
    Host host(OLS_MULTISEL);
    HWND t = host.tree;
    std::vector<OLNODE*> n;
    for (const char* s : {"alt", "comp", "misc", "news", "rec"})
        n.push_back(child(t, nullptr, s));
    OLNODE* c1 = child(t, n[1], "comp.lang");
    // Deselect all, then select rows as the news reader does.
    for (OLNODE* s = OLGETFIRSTSEL(t); s; s = OLGETFIRSTSEL(t))
        OLSELECTNODE(t, s, FALSE);
    // The first node entered an empty tree and was therefore selected. Without the loop above, the
    // counts that follow would start from one.
    EXPECT_EQ(OLGETSELCOUNT(t), 0);
    OLSELECTNODE(t, n[4], TRUE);
    OLSELECTNODE(t, c1, TRUE);
    OLSELECTNODE(t, n[0], TRUE);
    OLSELECTNODE(t, n[0], TRUE);  // twice counts once
    EXPECT_EQ(OLGETSELCOUNT(t), 3);
    std::vector<OLNODE*> order;
    for (OLNODE* s = OLGETFIRSTSEL(t); s; s = OLGETNEXTSEL(t, s))
        order.push_back(s);
    // The nodes were selected from the bottom up, as rec, comp.lang and alt, but the walk yields
    // them from the top down, with the child in its place between its parent and the next
    // top-level row.
    EXPECT_EQ(order, (std::vector<OLNODE*>{n[0], c1, n[4]}));
    EXPECT_TRUE(c1->flags & OLNF_SELECTED);
    // The focus moves on its own in a multiple-selection tree.
    EXPECT_TRUE(OLSETFOCUSNODE(t, n[2]));
    // With OLS_MULTISEL the focus neither adds misc to the selection nor clears the three selected
    // rows; without that style the selection would have moved along.
    EXPECT_EQ(OLGETSELCOUNT(t), 3);
    // Collapsing drops the selected child from the selection.
    EXPECT_TRUE(OLCOLLAPSENODE(t, n[1]));
    // The collapse deletes comp.lang itself, so alt and rec remain.
    EXPECT_EQ(OLGETSELCOUNT(t), 2);
}

TEST(Outliner, HitTestAndRowIndexFollowScrolling)
{
    Host host(OLS_BUTTONS | OLS_LINES);
    HWND t = host.tree;
    OLSETIMAGESIZE(t, 0, 20, 15, TRUE);
    std::vector<OLNODEDEF> defs;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("row " + std::to_string(i));
    // A second loop, because def() stores the strings' own addresses: growing `names` after that
    // could move the strings and leave the definitions pointing at freed memory.
    for (auto& s : names)
        defs.push_back(def(s.c_str()));
    ASSERT_EQ(OLINSERTCHILDREN(t, nullptr, (int)defs.size(), defs.data()), 0);
    // Brings the tree to 41 nodes and shifts the names against the indexes: "row 0" is index 0,
    // "child" is 1 and "row 1" is 2.
    child(t, defs[0].node, "child");
    int h = OLGETROWHEIGHT(t);
    ASSERT_GE(h, 15);
    RECT client;
    GetClientRect(t, &client);
    // Counts the rows that fit completely. More than two are needed so that the test points below
    // lie inside the window.
    int visible = client.bottom / h;
    ASSERT_GT(visible, 2);

    struct {
        int y;
        const char* label;
    } points[] = {{0, "row 0"}, {h - 1, "row 0"}, {h, "child"}, {2 * h + h / 2, "row 1"}};
    for (auto& p : points) {
        // The y values include the last pixel of one row and the first of the next, so an error of
        // one pixel at the boundary gives the wrong label.
        OLNOTIFY* hit = OLHITTEST(t, 60, p.y);
        ASSERT_TRUE(hit);
        EXPECT_EQ(text(hit->node), p.label) << p.y;
    }
    // The expand box of an open node sits in front of its image.
    EXPECT_EQ(OLHITTEST(t, 12, h / 2)->area, OLHT_BUTTON);
    EXPECT_EQ(OLHITTEST(t, 30, h / 2)->area, OLHT_IMAGE);
    EXPECT_EQ(OLHITTEST(t, 12, h + h / 2)->area, OLHT_INDENT);  // a child has no box of its own

    // A page down moves the top row; rows and hits keep pre-order indexes.
    SendMessageA(t, WM_VSCROLL, SB_PAGEDOWN, 0);
    int top = OLGETTOPINDEX(t);
    // A page moves one row less than fits, so the old bottom row stays in view at the top. With 11
    // whole rows the top goes from 0 to 10.
    EXPECT_EQ(top, visible - 1);
    OLNOTIFY* hit = OLHITTEST(t, 60, h / 2);
    EXPECT_EQ(hit->node, OLGETNODEBYINDEX(t, top));
    EXPECT_EQ(hit->node->index, top);
    SendMessageA(t, WM_VSCROLL, SB_BOTTOM, 0);
    // The last of the 41 rows sits in the lowest whole place, not higher. With 11 whole rows, the
    // window shows indexes 30 to 40.
    EXPECT_EQ(OLGETTOPINDEX(t), 41 - visible);
    EXPECT_EQ(OLHITTEST(t, 60, (visible - 1) * h)->node, OLGETNODEBYINDEX(t, 40));
    // Below the last row nothing is hit.
    SendMessageA(t, WM_VSCROLL, SB_TOP, 0);
    OLDELETEALL(t);
    child(t, nullptr, "only");
    hit = OLHITTEST(t, 60, 3 * h);
    EXPECT_EQ(hit->node, nullptr);
    EXPECT_EQ(hit->area, OLHT_NOWHERE);
}

TEST(Outliner, CollapseDeletesTheChildrenSoThatOpeningInsertsThemOnce)
{
    Host host(OLS_BUTTONS);
    HWND t = host.tree;
    OLNODE* group = child(t, nullptr, "comp");
    child(t, nullptr, "misc");
    // Inserts without looking for existing children, as a parent does when a node is opened. If a
    // collapse merely hid them, the second call would leave six.
    auto open = [&] {
        for (const char* s : {"lang", "os", "sys"})
            child(t, group, s);
    };
    open();
    EXPECT_TRUE(OLISNODEOPEN(t, group));
    EXPECT_TRUE(OLCOLLAPSENODE(t, group));
    EXPECT_FALSE(OLISNODEOPEN(t, group));
    EXPECT_FALSE(group->flags & OLNF_OPEN);
    EXPECT_EQ(OLGETFIRSTCHILD(t, group), nullptr);
    EXPECT_EQ(rows(t), (Rows{"comp", "misc"}));
    open();
    EXPECT_EQ(rows(t), (Rows{"comp", "  lang", "  os", "  sys", "misc"}));
    // Collapsing a node without children only clears its open bit.
    EXPECT_TRUE(OLCOLLAPSENODE(t, find(t, "misc")));
    // The two collapses must not be confused: misc is a leaf, so its collapse returns success yet
    // leaves comp's three children alone.
    EXPECT_EQ(OLGETNODECOUNT(t), 5);
}

// Uses nodes of a second tree, a deleted node and windows that are not trees. A call must
// recognise these without changing either tree, and gives its own failure value: an error code,
// null, FALSE or -1.
TEST(Outliner, BadInputGivesTheFailureValue)
{
    Host host(OLS_BUTTONS);
    Host other(0);
    HWND t = host.tree;
    OLNODE* a = child(t, nullptr, "a");
    OLNODE* foreign = child(other.tree, nullptr, "foreign");
    OLNODE* gone = child(t, a, "gone");
    ASSERT_TRUE(OLDELETENODE(t, gone));

    OLNODEDEF ok = def("x");
    OLNODEDEF nullData = def("x");
    // A length without a pointer, for the data here and for the text below: the control has to
    // turn it down before it tries to copy from null.
    nullData.dataLength = 8;
    OLNODEDEF nullText{};
    nullText.textLength = 5;
    // A list control made by the other creating function. It is a child of the host's window and
    // goes when that is destroyed.
    HWND list = OLCREATELIST(nullptr, host.parent, 0, 0, 10, 10, WS_CHILD, nullptr, 7);
    OLNODE* item = child(list, nullptr, "item");
    struct {
        const char* what;
        int result;
    } cases[] = {
        {"zero nodes", OLINSERTCHILDREN(t, a, 0, nullptr)},
        {"negative count", OLINSERTCHILDREN(t, a, -1, &ok)},
        {"no definitions", OLINSERTCHILDREN(t, a, 2, nullptr)},
        {"under another tree's node", OLINSERTCHILDREN(t, foreign, 1, &ok)},
        {"before another tree's node", OLINSERTSIBLINGS(t, foreign, TRUE, 1, &ok)},
        {"under a deleted node", OLINSERTCHILDREN(t, gone, 1, &ok)},
        {"after a deleted node", OLINSERTSIBLINGS(t, gone, FALSE, 1, &ok)},
        {"null data with a length", OLINSERTCHILDREN(t, a, 1, &nullData)},
        {"null text with a length", OLINSERTCHILDREN(t, a, 1, &nullText)},
        {"not a tree", OLINSERTCHILDREN(host.parent, nullptr, 1, &ok)},
        {"no window", OLINSERTITEMS(nullptr, 1, &ok)},
        {"a child in a list", OLINSERTCHILDREN(list, item, 1, &ok)},
    };
    // Asking for zero nodes counts as success even with a null array, so the first result is 0.
    // The twelve calls have already run, in order, while the table was being filled.
    int expected[] = {0, OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT,
                      OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT, OLERR_ARGUMENT,
                      OLERR_ARGUMENT};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    EXPECT_EQ(rows(t), (Rows{"a"}));  // a failed batch inserts nothing
    // The good definition comes first, so a control that inserted as it went along would leave
    // "first" behind when it reached the bad one.
    OLNODEDEF mixed[2] = {def("first"), nullData};
    EXPECT_EQ(OLINSERTCHILDREN(t, a, 2, mixed), OLERR_ARGUMENT);
    EXPECT_EQ(OLGETNODECOUNT(t), 1);

    // Calls on nodes that are not this tree's, rows past the end.
    EXPECT_EQ(OLGETNODEBYINDEX(t, 1), nullptr);
    EXPECT_EQ(OLGETNODEBYINDEX(t, -1), nullptr);
    // The largest int would overflow if the control added to the index before comparing it with
    // the node count.
    EXPECT_EQ(OLGETNODEBYINDEX(t, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(OLGETFIRSTCHILD(t, foreign), nullptr);
    EXPECT_EQ(OLGETPARENT(t, gone), nullptr);
    EXPECT_FALSE(OLDELETENODE(t, foreign));
    EXPECT_FALSE(OLDELETENODE(t, gone));
    EXPECT_FALSE(OLSETFOCUSNODE(t, foreign));
    EXPECT_FALSE(OLSELECTNODE(t, gone, TRUE));
    EXPECT_FALSE(OLSETNODEIMAGES(t, 0, foreign, nullptr, nullptr));
    EXPECT_FALSE(OLCOLLAPSENODE(t, gone));
    // The level's failure value is -1, because 0 is a valid answer for a top-level node.
    EXPECT_EQ(OLGETNODELEVEL(t, foreign), -1);
    EXPECT_EQ(OLHITTEST(host.parent, 0, 0), nullptr);
    EXPECT_FALSE(OLSETIMAGESIZE(t, 0, -1, 15, TRUE));
    EXPECT_EQ(OLGETNODECOUNT(other.tree), 1);  // the other tree is untouched

    // Big and empty texts paint, clipped to the row.
    std::string big(65536, 'w');
    OLNODEDEF texts[2] = {def(big.c_str()), def("")};
    ASSERT_EQ(OLINSERTCHILDREN(t, a, 2, texts), 0);
    EXPECT_EQ(texts[0].node->textLength, 65536u);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 240, 200);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // WM_PRINTCLIENT makes the control draw into a bitmap of the test's own, which works although
    // the parent window is hidden. The result is not examined; the point is that the painting gets
    // through both texts.
    SendMessageA(t, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    // A hundred thousand nodes in one call, walked by index.
    std::vector<OLNODEDEF> many(100000, def("n"));
    ASSERT_EQ(OLINSERTCHILDREN(t, texts[1].node, (int)many.size(), many.data()), 0);
    // The hundred thousand join "a" and the two texts. They hang under the last row, so the last
    // of them has index 100002.
    EXPECT_EQ(OLGETNODECOUNT(t), 100003);
    EXPECT_EQ(OLGETNODEBYINDEX(t, 100002), many.back().node);
    EXPECT_EQ(many.back().node->index, 100002);
    EXPECT_TRUE(OLCOLLAPSENODE(t, texts[1].node));
    EXPECT_EQ(OLGETNODECOUNT(t), 3);
}

// Parents that delete, empty or destroy the tree inside their handlers.
TEST(Outliner, HandlersMayDeleteTheNotifiedNodeOrTheTree)
{
    // Multiple selection keeps the selection out of the focus changes. The handlers below change
    // the tree while the control is still inside the call that notified them, so the control must
    // not go on using a node it held before.
    Host host(OLS_BUTTONS | OLS_MULTISEL);
    HWND t = host.tree;
    OLNODE* a = child(t, nullptr, "a");
    child(t, a, "a1");
    OLNODE* b = child(t, nullptr, "b");
    int h = OLGETROWHEIGHT(t);

    // 1184 from OLSETFOCUSNODE: the handler deletes that node.
    host.on = [&](UINT code, OLNOTIFY* n) {
        // Host::proc has already stored its record, label included, so the deletion does not
        // disturb what the test reads later.
        OLDELETENODE(t, n->node);
        return (LRESULT)1;
    };
    EXPECT_TRUE(OLSETFOCUSNODE(t, a));
    EXPECT_EQ(rows(t), (Rows{"b"}));
    // The deleted node had no parent node, so the focus went to its next sibling without a further
    // notification, while the active node was deleted and became null.
    EXPECT_EQ(OLGETFOCUSNODE(t), b);
    EXPECT_EQ(OLGETACTIVENODE(t), nullptr);

    // A click whose 1184 handler deletes the pressed node: the drag that
    // follows has no node and sends nothing; the release is harmless.
    child(t, nullptr, "c");
    host.seen.clear();
    // The press lands on row 0, which is b. The handler deletes b and c moves up under the
    // pointer, so the moves that follow must not start a drag for c in its place.
    SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, h / 2));
    SendMessageA(t, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, h / 2 + 20));
    SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(60, h / 2 + 20));
    EXPECT_EQ(host.take(OLN_FOCUSCHANGED).size(), 1u);
    EXPECT_TRUE(host.take(OLN_BEGINDRAG).empty());
    EXPECT_EQ(rows(t), (Rows{"c"}));

    // Enter whose 1194 handler empties the tree; a nested focus change inside a handler.
    host.on = [&](UINT code, OLNOTIFY* n) {
        // The check of the code also ends the nesting: the focus change below enters this handler
        // again with OLN_FOCUSCHANGED and passes straight through, where acting on it too would
        // recurse without end.
        if (code == OLN_NODEOPENED) {
            OLNODE* d = child(t, nullptr, "d");
            OLSETFOCUSNODE(t, d);  // notifies again, inside this handler
            OLDELETEALL(t);
        }
        return (LRESULT)1;
    };
    host.seen.clear();
    SendMessageA(t, WM_KEYDOWN, VK_RETURN, 0);
    // Both notifications were recorded, the inner focus change included, although the outer
    // handler emptied the tree before it returned. Taking them leaves `seen` empty for the next
    // check.
    EXPECT_EQ(host.take(OLN_NODEOPENED).size(), 1u);
    EXPECT_EQ(host.take(OLN_FOCUSCHANGED).size(), 1u);
    EXPECT_EQ(OLGETNODECOUNT(t), 0);
    // With no nodes left, there is no row to move to and none to open, so neither key may notify.
    SendMessageA(t, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(t, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(host.seen.empty());

    // The handler destroys the control itself.
    OLNODE* e = child(t, nullptr, "e");
    host.on = [&](UINT, OLNOTIFY*) {
        // OLSETFOCUSNODE is still running for this window, so it must notice on return that its
        // control is gone; it nevertheless reports success.
        DestroyWindow(t);
        return (LRESULT)1;
    };
    EXPECT_TRUE(OLSETFOCUSNODE(t, e));
    EXPECT_FALSE(IsWindow(t));
    // Queries on the destroyed window answer as an empty tree would. The host's destructor later
    // destroys just the parent, which no longer has this child.
    EXPECT_EQ(OLGETNODECOUNT(t), 0);
    EXPECT_EQ(OLGETROOT(t), nullptr);
}

// Random operations against a plain model tree.
struct ModelNode {
    // Only the data the control can be compared on. The parent pointer is null for a top-level
    // node, and the children are kept in display order.
    std::string text;
    ModelNode* parent = nullptr;
    std::vector<ModelNode*> children;
};

// Owns its nodes and maps each control node to its counterpart. It does not edit sibling lists
// when it frees a node, so the caller must unlink the node there as well.
class ModelTree {
public:
    ~ModelTree() { clear(); }
    std::vector<ModelNode*> top;
    std::map<OLNODE*, ModelNode*> of;

    // Returns the list itself and not a copy, so that the test can insert and erase in place. It
    // reads the node's parent, so it must be called before the node is freed.
    std::vector<ModelNode*>& siblings(ModelNode* m) { return m->parent ? m->parent->children : top; }
    void preorder(std::vector<ModelNode*>& out, const std::vector<ModelNode*>& level)
    {
        // A node comes before its children and these before its next sibling, which is the row
        // order of the control.
        for (ModelNode* m : level) {
            out.push_back(m);
            preorder(out, m->children);
        }
    }
    // Frees a whole branch from the leaves up. The node's own entry in the parent's list is left
    // dangling until the caller removes it.
    void forget(ModelNode* m)
    {
        for (ModelNode* c : m->children)
            forget(c);
        // Searched by value, because the map is keyed by control node. That node is already
        // deleted here, so its address is compared but not followed. A stale entry would let the
        // focus check accept a deleted node.
        for (auto it = of.begin(); it != of.end(); ++it)
            if (it->second == m) {
                of.erase(it);
                break;
            }
        delete m;
    }
    void clear()
    {
        for (ModelNode* m : top)
            forget(m);
        // forget() has freed these nodes but left the pointers in the list, so it must be emptied
        // before the model is used again.
        top.clear();
    }
};

// Applies each random step to the control and to the model and compares them completely
// afterwards, so a failure names the first step at which they part.
TEST(Outliner, RandomOperationsAgreeWithAModelTree)
{
    Host host(OLS_BUTTONS | OLS_MULTISEL);
    HWND t = host.tree;
    ModelTree model;
    // The fixed seed repeats the same sequence on a new run, so a reported step can be reached
    // again in a debugger.
    std::mt19937 random(20260101);
    auto pick = [&]() -> OLNODE* {
        int n = OLGETNODECOUNT(t);
        return n ? OLGETNODEBYINDEX(t, (int)(random() % n)) : nullptr;
    };
    int serial = 0;
    for (int step = 0; step < 3000; ++step) {
        // Sets the shares out of 100: 40 insert children, 20 insert a sibling, 15 delete, 10
        // collapse, 10 change focus and selection, 1 empties the tree and 4 send a key.
        int op = random() % 100;
        OLNODE* target = pick();
        ModelNode* m = target ? model.of[target] : nullptr;
        // An empty tree offers no target, so whatever was drawn becomes an insert; the later
        // branches can rely on a target and its model node.
        if (op < 40 || !target) {
            int count = 1 + random() % 3;
            std::vector<std::string> names;
            for (int i = 0; i < count; ++i)
                names.push_back("n" + std::to_string(++serial));
            std::vector<OLNODEDEF> defs;
            for (auto& s : names)
                defs.push_back(def(s.c_str()));
            // One time in four the new nodes go to the top level even though there is a target, so
            // that the tree grows in width as well as in depth.
            bool top = !target || random() % 4 == 0;
            ASSERT_EQ(OLINSERTCHILDREN(t, top ? nullptr : target, count, defs.data()), 0);
            // A reference to the list in use, as the new nodes have to land in the model itself.
            // `m` may be null, but then `top` is true and it is not followed.
            auto& into = top ? model.top : m->children;
            for (auto& d : defs) {
                auto* mn = new ModelNode{text(d.node), top ? nullptr : m, {}};
                // The control puts new children after the existing ones, in the order of the
                // definitions, so the model simply appends.
                into.push_back(mn);
                model.of[d.node] = mn;
            }
        } else if (op < 60) {
            bool before = random() % 2;
            std::string name = "s" + std::to_string(++serial);
            OLNODEDEF d = def(name.c_str());
            ASSERT_EQ(OLINSERTSIBLINGS(t, target, before, 1, &d), 0);
            auto& list = model.siblings(m);
            // Points at the target to insert in front of it, or one past it to insert behind it.
            // For the last sibling that is end(), which is still a valid place to insert.
            auto at = std::find(list.begin(), list.end(), m) + (before ? 0 : 1);
            auto* mn = new ModelNode{name, m->parent, {}};
            list.insert(at, mn);
            model.of[d.node] = mn;
        } else if (op < 75) {
            ASSERT_TRUE(OLDELETENODE(t, target));
            auto& list = model.siblings(m);
            // Unlinks the node first and frees it afterwards. The other way round, the list would
            // be searched for a pointer that has already been freed.
            list.erase(std::find(list.begin(), list.end(), m));
            model.forget(m);
        } else if (op < 85) {
            ASSERT_TRUE(OLCOLLAPSENODE(t, target));
            for (ModelNode* c : m->children)
                model.forget(c);
            // The collapsed node itself stays, so its list must not keep the freed children.
            m->children.clear();
        } else if (op < 95) {
            ASSERT_TRUE(OLSETFOCUSNODE(t, target));
            // Draws a second node, so the selection often changes somewhere other than at the
            // focus. It may be the same node, or one that already has the wanted state.
            OLSELECTNODE(t, pick(), random() % 2);
        } else if (op < 96) {
            ASSERT_TRUE(OLDELETEALL(t));
            model.clear();
        } else {
            // The keys move the focus and leave the nodes alone, so the model needs no change.
            SendMessageA(t, WM_KEYDOWN, random() % 2 ? VK_DOWN : VK_END, 0);
        }

        std::vector<ModelNode*> order;
        model.preorder(order, model.top);
        ASSERT_EQ(OLGETNODECOUNT(t), (int)order.size()) << "step " << step;
        // Counted from the nodes' own flags during the walk and compared afterwards with the
        // number the control reports, which shows whether deletions keep the two in step.
        int selected = 0;
        for (int i = 0; i < (int)order.size(); ++i) {
            OLNODE* n = OLGETNODEBYINDEX(t, i);
            ModelNode* e = order[i];
            // A control node the model does not know maps to null here and fails, since the
            // expected node is not null.
            ASSERT_EQ(model.of[n], e) << "step " << step << " row " << i;
            ASSERT_EQ(n->index, i);
            ASSERT_EQ(text(n), e->text);
            // A node is open exactly when it has children, whether it lost them by a collapse or
            // by deletions one at a time.
            ASSERT_EQ(bool(n->flags & OLNF_OPEN), !e->children.empty());
            OLNODE* parent = OLGETPARENT(t, n);
            ASSERT_EQ(parent ? model.of[parent] : nullptr, e->parent);
            ASSERT_EQ(n->level, e->parent ? OLGETNODELEVEL(t, parent) + 1 : 0);
            OLNODE* first = OLGETFIRSTCHILD(t, n);
            ASSERT_EQ(first ? model.of[first] : nullptr, e->children.empty() ? nullptr : e->children[0]);
            selected += (n->flags & OLNF_SELECTED) != 0;
        }
        ASSERT_EQ(OLGETSELCOUNT(t), selected);
        OLNODE* focus = OLGETFOCUSNODE(t);
        // There may be no focus, but if there is one it must be a node that still exists, which
        // the map can tell because forget() removes the deleted ones.
        ASSERT_TRUE(!focus || model.of.count(focus));
        ASSERT_EQ(!OLGETROOT(t), order.empty());
    }
}

// What the control paints, looked at through WM_PRINTCLIENT.
class Picture {
public:
    // Paints the control once, so the picture does not follow later changes; a test takes a new
    // one after changing the tree.
    Picture(HWND window, int cx, int cy)
    {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        // Made to match the screen's DC. A new memory DC holds a monochrome bitmap, and one made
        // to match that would lose the colours.
        bitmap_ = CreateCompatibleBitmap(screen, cx, cy);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        SendMessageA(window, WM_PRINTCLIENT, (WPARAM)dc_, PRF_CLIENT);
    }
    ~Picture()
    {
        // Puts the old bitmap back first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Redraw off holds the scroll bar back; fonts set the row height; a colour
// change shows images recoloured in place by their owner.
TEST(Outliner, RedrawFontAndSystemColoursReachThePaint)
{
    Host host(OLS_BUTTONS);
    HWND t = host.tree;
    OLSETIMAGESIZE(t, 0, 20, 15, TRUE);
    SendMessageA(t, WM_SETREDRAW, FALSE, 0);
    std::vector<std::string> names(60, "row");
    std::vector<OLNODEDEF> defs;
    for (auto& s : names)
        defs.push_back(def(s.c_str()));
    ASSERT_EQ(OLINSERTITEMS(t, (int)defs.size(), defs.data()), 0);
    SCROLLINFO si{sizeof si, SIF_RANGE};
    // Sixty rows make 59 the highest scroll position. While redraw is off there may be no scroll
    // information or an older range, but not yet this one.
    EXPECT_FALSE(GetScrollInfo(t, SB_VERT, &si) && si.nMax == 59);
    SendMessageA(t, WM_SETREDRAW, TRUE, 0);
    si = {sizeof si, SIF_RANGE};
    ASSERT_TRUE(GetScrollInfo(t, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 59);

    int small = OLGETROWHEIGHT(t);
    HFONT big = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    EXPECT_TRUE(OLSETFONT(t, big));
    EXPECT_GT(OLGETROWHEIGHT(t), small);
    EXPECT_EQ((HFONT)SendMessageA(t, WM_GETFONT, 0, 0), big);
    // Takes the font away from the control before deleting it, since the control had been using
    // the caller's handle, as WM_GETFONT showed.
    OLSETFONT(t, nullptr);
    DeleteObject(big);

    HBITMAP image = solid(20, 15, RGB(255, 0, 0));
    OLSETNODEIMAGES(t, 0, defs[1].node, image, nullptr);
    int h = OLGETROWHEIGHT(t);
    auto shown = [&] {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP paper = CreateCompatibleBitmap(screen, 240, 200);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, paper);
        SendMessageA(t, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        // x is the margin of 2, the box column of 20 and half the image, so 32. The image was set
        // on the second node, hence the extra row height in y.
        COLORREF c = GetPixel(dc, 2 + 20 + 10, h + h / 2);  // the image, after the box column
        SelectObject(dc, old);
        DeleteObject(paper);
        DeleteDC(dc);
        return c;
    };
    ASSERT_EQ(shown(), RGB(255, 0, 0));
    {  // the owner recolours its bitmap, then passes the colour change on
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, image);
        RECT r{0, 0, 20, 15};
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &r, green);
        DeleteObject(green);
        // The bitmap must leave this DC before the control can draw it again. Its handle stays the
        // same, so nothing but the message below tells the control that the pixels are different.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    SendMessageA(t, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(shown(), RGB(0, 255, 0));
    DeleteObject(image);
}

TEST(Outliner, PaintsImagesSelectionAndExpandBoxes)
{
    Host host(OLS_BUTTONS | OLS_LINES);
    HWND t = host.tree;
    OLSETIMAGESIZE(t, 0, 20, 15, TRUE);
    HBITMAP red = solid(20, 15, RGB(255, 0, 0)), blue = solid(20, 15, RGB(0, 0, 255));
    OLNODEDEF d = def("Inbox");
    d.normalImage = red;
    d.selectedImage = blue;
    // Inbox is the first node in an empty tree, so it takes the selection and should be painted
    // with its selected image.
    ASSERT_EQ(OLINSERTCHILDREN(t, nullptr, 1, &d), 0);
    OLNODE* inbox = d.node;
    OLNODE* other = child(t, nullptr, "Outbox");
    OLSETNODEIMAGES(t, 0, other, red, nullptr);
    // Work becomes row 1 and pushes Outbox to row 2, which is why the points for Outbox lie 2 * h
    // down.
    ASSERT_TRUE(child(t, inbox, "Work"));
    int h = OLGETROWHEIGHT(t);
    // Layout with box and lines: a 20-pixel box column, then the image.
    int imageX = 2 + 20 + 10, imageY = h / 2;
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    {
        Picture p(t, 240, 200);
        EXPECT_EQ(p.at(imageX, imageY), RGB(0, 0, 255));            // selected: its selected image
        EXPECT_EQ(p.at(imageX, 2 * h + imageY), RGB(255, 0, 0));    // Outbox, not selected
        // The label starts at 2 + 20 + 20 + 4 = 46, so this point is two pixels inside it.
        EXPECT_EQ(p.at(2 + 20 + 20 + 4 + 2, h / 2 - 5), highlight); // the label's highlight
        // The box is centred at x = 12 in its column, and its left edge is four pixels from there,
        // at 8.
        EXPECT_EQ(p.at(2 + 10 - 4, h / 2), GetSysColor(COLOR_BTNSHADOW));  // the box's left edge
        EXPECT_EQ(p.at(2 + 10 - 4, 2 * h + h / 2), window);         // Outbox never had children: no box
    }
    OLSETFOCUSNODE(t, other);
    // Removes Work, so Outbox moves up to row 1 and its points below use h where they used 2 * h
    // before.
    OLCOLLAPSENODE(t, inbox);
    {
        Picture p(t, 240, 200);
        EXPECT_EQ(p.at(imageX, imageY), RGB(255, 0, 0));
        // Outbox was given null as its selected image, so its normal one stands in when it is
        // selected.
        EXPECT_EQ(p.at(imageX, h + imageY), RGB(255, 0, 0));        // selected without a selected image
        EXPECT_EQ(p.at(2 + 20 + 20 + 4 + 2, h + h / 2 - 5), highlight);
        EXPECT_EQ(p.at(2 + 10 - 4, h / 2), GetSysColor(COLOR_BTNSHADOW));  // collapsed keeps a box
        // Two pixels above the centre is on the plus's upright stroke, where a minus would show
        // the background.
        EXPECT_EQ(p.at(2 + 10, h / 2 - 2), GetSysColor(COLOR_WINDOWTEXT)); // and shows a plus
    }
    DeleteObject(red);
    DeleteObject(blue);
}

// A dialog template can name the class; a subclass sees the keys first.
TEST(Outliner, DialogTemplatesNameTheClassAndSubclassesSeeItsKeys)
{
    // Lays out in memory what the dialog manager reads in sequence. The header of 18 bytes and
    // three words of 2 make 24, so the item begins on the 4-byte boundary that it requires.
    struct alignas(4) Template {
        DLGTEMPLATE dialog;
        WORD menu, klass, title;
        DLGITEMTEMPLATE item;
        WCHAR itemClass[9];
        WORD itemTitle, extra;
    } t{};
    // The fields left at zero have a meaning too: no menu, the standard dialog class, no title,
    // and for the item an empty title and no creation data.
    t.dialog.style = WS_POPUP;
    t.dialog.cdit = 1;
    t.dialog.cx = 100;
    t.dialog.cy = 80;
    t.item.style = WS_CHILD | WS_VISIBLE | OLS_BUTTONS;
    t.item.cx = 90;
    t.item.cy = 70;
    t.item.id = 8912;
    // Eight letters and the terminating NUL fill the nine characters exactly, so the item's title
    // word follows directly after the name.
    std::memcpy(t.itemClass, L"OUTLINER", sizeof t.itemClass);
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &t.dialog, nullptr,
                                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_TRUE(dialog);
    HWND tree = GetDlgItem(dialog, 8912);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(child(tree, nullptr, "Mail"));
    EXPECT_GT(OLGETROWHEIGHT(tree), 0);

    // Static, because a lambda used as a window procedure cannot capture, yet it needs both the
    // old procedure and a place to store what it sees.
    static WNDPROC previous;
    static std::string typed;
    previous = (WNDPROC)SetWindowLongPtrA(tree, GWLP_WNDPROC, (LONG_PTR)(WNDPROC)[](HWND w, UINT m, WPARAM wp,
                                                                                      LPARAM lp) -> LRESULT {
        if (m == WM_CHAR)
            typed += (char)wp;
        // Characters are passed on as well as recorded, so the control behaves as if it had not
        // been subclassed.
        return CallWindowProcA(previous, w, m, wp, lp);
    });
    SendMessageA(tree, WM_CHAR, 'c', 0);
    EXPECT_EQ(typed, "c");
    // The window procedure is now the subclass's, so the calls cannot recognise a tree by its
    // procedure's address.
    EXPECT_TRUE(child(tree, OLGETROOT(tree), "Inbox"));  // still a tree to the calls
    DestroyWindow(dialog);
}

} // namespace
