// The folder tree on OUTLINER: nodes from folder files, their order, the
// server mailbox's node and the empty inbox.
#include "storetest.h"

#include "mailres.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// Joins the direct children of parent, in sibling order, as text=data pairs, so one string
// comparison checks order, captions and folder files together. Each node's data pointer is read as
// a C string; a parent without children gives "".
std::string Names(HWND tree, OLNODE* parent)
{
    std::string s;
    for (OLNODE* c = OLGETFIRSTCHILD(tree, parent); c; c = OLGETNEXTSIBLING(tree, c))
        s += std::string(s.empty() ? "" : ",") + c->text + "=" + (const char*)c->data;
    return s;
}

class Tree : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, because StoreCreateDefault works on g_mail.directory and the
        // directory must be in place by then.
        MailState_reset();
        FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        root = MakeFolderTree(&parent, &tree);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        MailState_reset();
    }
    // Records what the tested code asks of the user interface: the tests read images and shown
    // from it.
    FakeUi ui;
    HWND parent = nullptr, tree = nullptr;
    OLNODE* root = nullptr;
};

TEST_F(Tree, FolderFilesFillTheTreeInNameOrder)
{
    // Work is created inside the inbox before the root folder is loaded, which is why the first
    // image differs from the other three. The insertion still returns 4: just the root's direct
    // sub-folders become nodes.
    ASSERT_EQ(FolderCreate(kInboxFolder, g_mail.directory, "QMF00001.FLD", "Work", g_mail.directory), STORE_OK);
    FolderEntry* loaded = FolderLoad(kRootFolder, g_mail.directory);
    ASSERT_EQ(FolderInsertChildren(tree, root, loaded), 4);
    FolderFree(loaded);
    EXPECT_EQ(Names(tree, root),
              "Inbox=QM_INBOX.FLD,Outbox=QMOUTBOX.FLD,Sent Mail=SENTMAIL.FLD,Waste Basket=TRASHBKT.FLD");
    // The inbox has a sub-folder, the others none.
    EXPECT_EQ(ui.images, (std::vector<int>{9972, 9971, 9971, 9971}));

    ASSERT_EQ(ServerAddNode(tree), 1);
    // Archive sorts before Inbox and Zeta after Waste Basket, so the two insertions try both ends
    // of the name order. By name Archive would also precede Server Mailbox, yet it must land
    // behind it.
    ASSERT_NE(FolderInsertNode(tree, root, "Archive", "QMF00002.FLD"), nullptr);
    ASSERT_NE(FolderInsertNode(tree, root, "Zeta", "QMF00003.FLD"), nullptr);
    EXPECT_EQ(Names(tree, root), "Server Mailbox=------------,Archive=QMF00002.FLD,Inbox=QM_INBOX.FLD,"
                                 "Outbox=QMOUTBOX.FLD,Sent Mail=SENTMAIL.FLD,Waste Basket=TRASHBKT.FLD,"
                                 "Zeta=QMF00003.FLD")
        << "the server mailbox stays first";
    // This lookup ignores case, unlike FolderNameIsFree below.
    EXPECT_EQ(TreeFindChild(tree, root, "server MAILBOX"), OLGETFIRSTCHILD(tree, root));
    OLNODE* inbox = TreeFindChild(tree, root, "Inbox");
    ASSERT_NE(inbox, nullptr);
    // The Work node is added by hand, since filling the root gave the inbox no child nodes. The
    // searches then show that a null start node covers the tree, and that caption and folder file
    // must both match.
    OLNODE* work = FolderInsertNode(tree, inbox, "Work", "QMF00001.FLD");
    EXPECT_EQ(FolderFindNode(tree, nullptr, "Work", "QMF00001.FLD"), work);
    EXPECT_EQ(FolderFindNode(tree, inbox, "Work", "QMF00001.FLD"), work);
    EXPECT_EQ(FolderFindNode(tree, nullptr, "Work", "QMF00009.FLD"), nullptr);
    EXPECT_EQ(FolderNameIsFree(tree, kInboxFolder, "Work"), 0);
    EXPECT_EQ(FolderNameIsFree(tree, kInboxFolder, "work"), 1) << "case-sensitive";
    // A parent folder without a node in the tree also gives 0, so 0 doesn't always mean that the
    // name is taken.
    EXPECT_EQ(FolderNameIsFree(tree, "NOFOLDER.FLD", "Work"), 0);
    ASSERT_EQ(ServerRemoveNode(tree), 1);
    EXPECT_EQ(ServerRemoveNode(tree), 0);
    EXPECT_EQ(Names(tree, root).substr(0, 8), "Archive=");
}

TEST_F(Tree, TheSubFolderListEndsAtTheFirstEntryNumberedZeroOrLess)
{
    // The third entry lies between A and C, so the wanted string tells two outcomes apart: a
    // number of 0 or less ends the list and loses C too, while a deleted entry or an unsuitable
    // file name is skipped and C still appears.
    struct Case {
        const char* name;
        int16_t number;   // of the third entry
        const char* file; // of the third entry
        uint16_t flags;
        const char* want;
    } cases[] = {
        {"numbered 0", 0, "QMF00003.FLD", 0, "A=QMF00001.FLD"},
        {"numbered -5", -5, "QMF00003.FLD", 0, "A=QMF00001.FLD"},
        {"deleted", 2, "QMF00003.FLD", FOLDER_DELETED, "A=QMF00001.FLD,C=QMF00004.FLD"},
        {"not a plain name", 2, "..\\..\\X.FLD", 0, "A=QMF00001.FLD,C=QMF00004.FLD"},
        {"live", 2, "QMF00003.FLD", 0, "A=QMF00001.FLD,B=QMF00003.FLD,C=QMF00004.FLD"},
    };
    for (const Case& c : cases) {
        FolderEntry block[5] = {};
        // Entry 0 is the folder itself: its number 0 doesn't end the list, as the walk over
        // sub-folders starts behind it. The -1 in the last entry is the regular end.
        block[0].number = 0;
        StoreCopy(block[0].folderFile, 13, "MAILROOT.FLD");
        block[1].number = 1;
        StoreCopy(block[1].name, 33, "A");
        StoreCopy(block[1].folderFile, 13, "QMF00001.FLD");
        block[2].number = c.number;
        block[2].flags = c.flags;
        StoreCopy(block[2].name, 33, "B");
        StoreCopy(block[2].folderFile, 13, c.file);
        block[3].number = 3;
        StoreCopy(block[3].name, 33, "C");
        StoreCopy(block[3].folderFile, 13, "QMF00004.FLD");
        block[4].number = -1;
        OLCOLLAPSENODE(tree, root);
        // The first child is fetched afresh each time, because a deleted node can't be asked for
        // its sibling.
        while (OLNODE* child = OLGETFIRSTCHILD(tree, root))
            OLDELETENODE(tree, child);
        FolderInsertChildren(tree, root, block);
        EXPECT_EQ(Names(tree, root), c.want) << c.name;
    }
}

TEST_F(Tree, AnEmptyInboxLeavesTheTreeWhileTheServerMailboxIsShown)
{
    FolderEntry* loaded = FolderLoad(kRootFolder, g_mail.directory);
    FolderInsertChildren(tree, root, loaded);
    FolderFree(loaded);
    // A live message keeps the inbox.
    WriteFolder("QM_INBOX", {"a\r\n", "b\r\n"}, {true, false});
    EXPECT_EQ(ServerHideEmptyInbox(tree), 0);
    ASSERT_NE(TreeFindChild(tree, root, "Inbox"), nullptr);
    // Only deleted messages: the node goes, and the root is shown when it was current.
    WriteFolder("QM_INBOX", {"a\r\n", "b\r\n"}, {true, true});
    g_mail.current.node = TreeFindChild(tree, root, "Inbox");
    EXPECT_EQ(ServerHideEmptyInbox(tree), 1);
    EXPECT_EQ(TreeFindChild(tree, root, "Inbox"), nullptr);
    // One entry exactly: the earlier call, which kept the inbox, displayed nothing.
    EXPECT_EQ(ui.shown, std::vector<std::string>{"<root>"});
    EXPECT_EQ(ServerHideEmptyInbox(tree), 0) << "no inbox node any more";
    // With the inbox gone and no server mailbox added yet, the first child is an ordinary folder.
    // After ServerAddNode the same expression yields the server's node, and ServerIsCurrent turns
    // to 1.
    g_mail.current.node = OLGETFIRSTCHILD(tree, root);
    EXPECT_EQ(ServerIsCurrent(), 0);
    ServerAddNode(tree);
    g_mail.current.node = OLGETFIRSTCHILD(tree, root);
    EXPECT_EQ(ServerIsCurrent(), 1);
}

} // namespace
