// Moving and deleting folders: the refusals, the store's folder files and
// the tree afterwards.
#include "storetest.h"

#include "folderops.h"
#include "mailres.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// Walks the sibling chain from the first child, so the names come out comma-joined in tree order
// and deeper levels are left out. A node without children gives an empty string.
std::string Children(HWND tree, OLNODE* parent)
{
    std::string s;
    for (OLNODE* c = OLGETFIRSTCHILD(tree, parent); c; c = OLGETNEXTSIBLING(tree, c))
        s += std::string(s.empty() ? "" : ",") + c->text;
    return s;
}

// The live sub-folders of a folder file, by display name.
std::string LiveEntries(const char* folderFile)
{
    std::string s;
    FolderEntry* loaded = FolderLoad(folderFile, g_mail.directory);
    // A load failure gets its own text so that it can't pass for a folder without sub-folders,
    // which gives an empty string.
    if (!loaded)
        return "<missing>";
    // Sub-folders start at the second entry and the list ends at number -1. The first entry is
    // tested before e is read, because when it is itself the end mark there is nothing valid
    // behind it.
    for (const FolderEntry* e = loaded + 1; loaded->number != -1 && e->number != -1; ++e)
        if (!(e->flags & FOLDER_DELETED))
            s += std::string(s.empty() ? "" : ",") + e->name;
    FolderFree(loaded);
    return s;
}

bool Exists(const std::string& name)
{
    // The name is appended directly, so g_mail.directory has to end with a path separator.
    return GetFileAttributesA((std::string(g_mail.directory) + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class FolderOps : public testing::Test {
protected:
    void SetUp() override
    {
        // Order matters: state is reset first, then the store is set up under the test's own name,
        // and only after that is g_mail.directory read.
        MailState_reset();
        FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        // Work (QMF00001) holds Sub (QMF00002) and a folder named like the inbox.
        const char* dir = g_mail.directory;
        ASSERT_EQ(FolderCreate(kRootFolder, dir, "QMF00001.FLD", "Work", dir), STORE_OK);
        ASSERT_EQ(FolderCreate("QMF00001.FLD", dir, "QMF00002.FLD", "Sub", dir), STORE_OK);
        ASSERT_EQ(FolderCreate("QMF00001.FLD", dir, "QMF00003.FLD", MailString(IDS_INBOX), dir), STORE_OK);
        // One message gives Sub contents to follow: the move test counts it afterwards, and the
        // delete test expects its MSG and HDR files to be gone.
        WriteFolder("QMF00002", {Plain(1)});

        root = MakeFolderTree(&parent, &tree);
        ASSERT_NE(root, nullptr);
        // The tree is filled one level at a time: Work can be found only once the root's children
        // are inserted, and Sub only once Work's are.
        Open(root, kRootFolder);
        work = Node(root, "Work");
        ASSERT_NE(work, nullptr);
        Open(work, "QMF00001.FLD");
        sub = Node(work, "Sub");
        ASSERT_NE(sub, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        MailState_reset();
    }
    void Open(OLNODE* node, const char* file)
    {
        FolderEntry* loaded = FolderLoad(file, g_mail.directory);
        // A failed assertion here leaves only Open, not SetUp; the null check on the node looked
        // up next is what stops the set-up.
        ASSERT_GE(FolderInsertChildren(tree, node, loaded), 0);
        FolderFree(loaded);
    }
    OLNODE* Node(OLNODE* under, const char* name) { return TreeFindChild(tree, under, name); }

    FakeUi ui;
    HWND parent = nullptr, tree = nullptr;
    OLNODE *root = nullptr, *work = nullptr, *sub = nullptr;
};

TEST_F(FolderOps, TheTargetOfAFolderMoveIsCheckedWithTheRightReason)
{
    OLNODE* inboxLike = Node(work, MailString(IDS_INBOX));
    ASSERT_NE(inboxLike, nullptr);
    const struct {
        OLNODE* moved;
        const char* target;
        int result;
        int box;  // 0: none
    } cases[] = {
        {work, "QMF00001.FLD", 0, 0},                 // onto itself: nothing, silently
        {sub, kOutboxFolder, 0, IDS_FOLDERTOOUTBOX},
        {inboxLike, kRootFolder, 0, IDS_FOLDERNAMERESERVED},
        {sub, "QMF00001.FLD", 0, IDS_FOLDERNAMETAKEN}, // its own parent already has it
        {sub, kRootFolder, 1, 0},
        {sub, kInboxFolder, 1, 0},
    };
    // Several rows reuse sub, which relies on the check leaving both tree and files unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moved->text) + " to " + c.target);
        ui.boxes.clear();
        EXPECT_EQ(FolderCheckMove(nullptr, c.moved, c.target), c.result);
        if (c.box) {
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_TRUE(ui.Saw(c.box));
            // Only boxes is cleared between rows, so boxTypes keeps growing and the newest type is
            // at the back. The mask compares the icon and ignores the buttons.
            EXPECT_EQ(ui.boxTypes.back() & MB_ICONMASK, (UINT)MB_ICONSTOP);
        } else {
            EXPECT_TRUE(ui.boxes.empty());
        }
    }
}

TEST_F(FolderOps, AFolderDroppedOnAnotherMovesItsEntryAndItsNode)
{
    // Into its own sub-tree, and the fixed folders: refused, nothing changes.
    EXPECT_EQ(FolderMoveCommand(nullptr, nullptr, work, sub), 0);
    EXPECT_TRUE(ui.Saw(IDS_FOLDERINTOITSELF));
    EXPECT_EQ(FolderMoveCommand(nullptr, nullptr, root, work), 0);
    EXPECT_TRUE(ui.Saw(IDS_ROOTISFIXED));
    EXPECT_EQ(FolderMoveCommand(nullptr, nullptr, Node(root, MailString(IDS_INBOX)), work), 0);
    EXPECT_TRUE(ui.Saw(IDS_FOLDERISFIXED));
    // Entries are listed in file order, so Sub, created first, precedes the inbox's namesake.
    EXPECT_EQ(LiveEntries("QMF00001.FLD"), std::string("Sub,") + MailString(IDS_INBOX));

    // Sub goes up to the root; its files stay as they are.
    ui.boxes.clear();
    ASSERT_EQ(FolderMoveCommand(nullptr, nullptr, sub, root), 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(LiveEntries("QMF00001.FLD"), MailString(IDS_INBOX));
    EXPECT_NE(LiveEntries(kRootFolder).find("Sub"), std::string::npos);
    EXPECT_EQ(Children(tree, work), MailString(IDS_INBOX));
    // The node is looked up afresh under its new parent instead of relying on the sub pointer from
    // before the move.
    OLNODE* moved = Node(root, "Sub");
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ((const char*)moved->data, "QMF00002.FLD");
    EXPECT_EQ(LiveMessages("QMF00002").size(), 1u);
}

TEST_F(FolderOps, DeletingAFolderAsksThenRemovesItsSubTreeAndFiles)
{
    // The delete command is passed no node; the outline's focus selects the folder.
    OLSETFOCUSNODE(tree, work);
    g_mail.current.node = sub;  // a current folder inside the deleted sub-tree

    ui.answer = IDCANCEL;
    EXPECT_EQ(FolderDeleteCommand(nullptr, nullptr), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The recorded box holds more after a '|', so only the part before it is compared with the
    // question.
    EXPECT_EQ(ui.boxes[0].substr(0, ui.boxes[0].find('|')), std::string("'Work' ") + Text(IDS_DELETEFOLDER));
    EXPECT_EQ(ui.boxTypes[0], (UINT)(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_NE(LiveEntries(kRootFolder).find("Work"), std::string::npos);

    ui.answer = IDOK;
    ASSERT_EQ(FolderDeleteCommand(nullptr, nullptr), 1);
    EXPECT_EQ(LiveEntries(kRootFolder).find("Work"), std::string::npos);
    EXPECT_EQ(Node(root, "Work"), nullptr);
    // Sub's node goes with Work's sub-tree, so a current folder still pointing at it would dangle.
    EXPECT_EQ(g_mail.current.node, nullptr);
    for (const char* f : {"QMF00001.FLD", "QMF00002.FLD", "QMF00002.MSG", "QMF00002.HDR", "QMF00003.FLD"})
        EXPECT_FALSE(Exists(f)) << f;

    // The fixed folders are refused before any question.
    ui.boxes.clear();
    OLSETFOCUSNODE(tree, Node(root, MailString(IDS_WASTEBASKET)));
    EXPECT_EQ(FolderDeleteCommand(nullptr, nullptr), 0);
    // Exactly one box means the refusal came alone, even though the prepared answer is still OK.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.Saw(IDS_FOLDERISFIXED));
}

} // namespace
