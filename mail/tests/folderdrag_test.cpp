// The folder commands and drag and drop in the mailbox window of this
// process, as the program wires it: new folders through their dialog, a
// folder moved through the chooser or by dragging it in the tree, and
// selected messages moved or copied by the menu or dragged onto a folder,
// with what the store holds afterwards.
#include "dragdrop.h"
#include "folderops.h"
#include "mailboxhost.h"
#include "storetest.h"
#include "viewer.h"

#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace {

using namespace storetest;

// The live sub-folders of a folder file, by display name.
std::string LiveEntries(const char* folderFile)
{
    std::string s;
    FolderEntry* loaded = FolderLoad(folderFile, g_mail.directory);
    if (!loaded)
        return "<missing>";
    for (const FolderEntry* e = loaded + 1; loaded->number != -1 && e->number != -1; ++e)
        if (!(e->flags & FOLDER_DELETED))
            s += std::string(s.empty() ? "" : ",") + e->name;
    FolderFree(loaded);
    return s;
}

std::string Children(HWND tree, OLNODE* parent)
{
    std::string s;
    for (OLNODE* c = OLGETFIRSTCHILD(tree, parent); c; c = OLGETNEXTSIBLING(tree, c))
        s += std::string(s.empty() ? "" : ",") + c->text;
    return s;
}

// The subjects of a folder's live messages, sorted.
std::vector<std::string> Subjects(const std::string& base)
{
    std::vector<std::string> out;
    for (const std::string& m : LiveMessages(base)) {
        size_t at = m.find("Subject: ");
        out.push_back(at == std::string::npos ? "?" : m.substr(at + 9, m.find_first_of("\r\n", at) - at - 9));
    }
    std::sort(out.begin(), out.end());
    return out;
}

class FolderCommands : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loaded_ = host_.Load(qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\english\\QORMAILR.NLS");
    }
    static void TearDownTestSuite() { host_.Unload(); }
    // What the windows keep in the settings when they end.
    static void ForgetSettings()
    {
        for (const char* key : {"sort_by", "split_pos", "list_window", "view_window", "ListSender", "ListDate",
                                "ListSize", "ListSubject"})
            WritePrivateProfileStringA("MAIL", key, nullptr, "QORWIN.INI");
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded_);
        ForgetSettings();
        MailState_reset();
        FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        const char* dir = g_mail.directory;
        ASSERT_EQ(StoreCreateDefault(dir), STORE_OK);
        // Projects (closed, with Old below it) and Notes; five messages in the inbox.
        ASSERT_EQ(FolderCreate(kRootFolder, dir, "QMF00001.FLD", "Projects", dir), STORE_OK);
        ASSERT_EQ(FolderCreate("QMF00001.FLD", dir, "QMF00002.FLD", "Old", dir), STORE_OK);
        ASSERT_EQ(FolderCreate(kRootFolder, dir, "QMF00003.FLD", "Notes", dir), STORE_OK);
        WriteFolder("QM_INBOX", {Plain(1), Plain(2), Plain(3), Plain(4), Plain(5)});
        WriteFolder("QMF00003", {Plain(9)});
        g_mail.inboxMode = 0;
        host_.CreateFrame(true);
        mailbox_ = host_.Open();
        ASSERT_NE(mailbox_, nullptr);
        // Drops find their target under the point: other test programs'
        // windows on the same desktop must not cover this one.
        SetWindowPos(host_.frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        UpdateWindow(host_.frame);
        ASSERT_EQ(Rows(), 5);
    }
    void TearDown() override
    {
        host_.DestroyFrame();
        MailState_reset();
        ForgetSettings();
    }
    HWND Tree() { return GetDlgItem(mailbox_, IDC_MAILBOX_TREE); }
    HWND List() { return GetDlgItem(mailbox_, IDC_MAILBOX_LIST); }
    int Rows() { return (int)SendMessageA(List(), LB_GETCOUNT, 0, 0); }
    OLNODE* Root() { return OLGETROOT(Tree()); }
    OLNODE* Node(const char* name, OLNODE* under = nullptr)
    {
        return TreeFindChild(Tree(), under ? under : Root(), name);
    }
    // The middle of a node's row, in the tree's coordinates.
    POINT RowPoint(HWND tree, OLNODE* node)
    {
        int h = OLGETROWHEIGHT(tree);
        return POINT{40, (node->index - OLGETTOPINDEX(tree)) * h + h / 2};
    }
    POINT Screen(HWND window, POINT p)
    {
        ClientToScreen(window, &p);
        return p;
    }
    LPARAM In(HWND window, POINT screen)
    {
        ScreenToClient(window, &screen);
        return MAKELPARAM(screen.x, screen.y);
    }
    void SelectRows(std::initializer_list<int> rows)
    {
        SendMessageA(List(), LB_SETSEL, FALSE, -1);
        for (int r : rows)
            SendMessageA(List(), LB_SETSEL, TRUE, r);
    }
    std::vector<std::string> SelectedSubjects()
    {
        std::vector<int> rows(64);
        rows.resize((size_t)MailListSelection(List(), rows.data(), 64));
        std::vector<std::string> out;
        for (int r : rows)
            out.push_back(MailSplitRow(MailListGetItem(List(), r)->text).field[3]);
        std::sort(out.begin(), out.end());
        return out;
    }
    POINT ListRow(int row)
    {
        int h = (int)SendMessageA(List(), LB_GETITEMHEIGHT, 0, 0);
        return POINT{60, row * h + h / 2};
    }
    // A press on row 1 of the list, a move by `dx` (more than 8 starts a
    // drag) and on to `target` (screen), where the button is let go.
    void DragRows(POINT target, WPARAM keys, HCURSOR* over = nullptr, int dx = 9)
    {
        HWND list = List();
        POINT p = ListRow(1);
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(p.x + dx, p.y));
        SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON | keys, In(list, target));
        if (over)
            *over = MailDragCursor();
        SendMessageA(list, WM_LBUTTONUP, keys, In(list, target));
    }
    // A folder pressed in the tree, dragged beyond the system's distance and
    // let go over `target` (screen), as the tree and the mailbox window see it.
    void DragFolder(OLNODE* folder, POINT target, HCURSOR* over = nullptr)
    {
        HWND tree = Tree();
        POINT p = RowPoint(tree, folder);
        SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 20, p.y + 20));
        ASSERT_EQ(GetCapture(), mailbox_) << "the folder drag did not start";
        SendMessageA(mailbox_, WM_MOUSEMOVE, MK_LBUTTON, In(mailbox_, target));
        if (over)
            *over = MailDragCursor();
        SendMessageA(mailbox_, WM_LBUTTONUP, 0, In(mailbox_, target));
    }
    // Runs `command` while the next dialog gets `answer`.
    void WithDialog(const std::function<void(HWND)>& answer, const std::function<void()>& command)
    {
        qortest::DialogAnswerer answerer(answer);
        command();
        EXPECT_EQ(answerer.seen, 1);
    }
    // The dialog's tree: the node of that name at the top level or below
    // the root, focused.
    static OLNODE* PickInDialog(HWND dialog, int treeId, const char* name)
    {
        HWND tree = GetDlgItem(dialog, treeId);
        OLNODE* root = OLGETROOT(tree);
        OLNODE* node = !name ? nullptr : std::strcmp(name, root->text) == 0 ? root : TreeFindChild(tree, root, name);
        if (node)
            OLSETFOCUSNODE(tree, node);
        return node;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const qortest::Box& b : boxes_.boxes)
            out.push_back(b.text);
        boxes_.boxes.clear();
        return out;
    }
    static std::vector<std::string> Only(int id) { return {MailString(id)}; }

    static MailboxHost host_;
    static bool loaded_;
    qortest::FunnelRecorder boxes_{IDOK};
    HWND mailbox_ = nullptr;
};
MailboxHost FolderCommands::host_;
bool FolderCommands::loaded_;

TEST_F(FolderCommands, ANewFolderIsMadeWhereChosenUnlessItsNameIsRefused)
{
    const std::string long33(33, 'x');
    const struct {
        const char* parent;  // in the dialog's tree; null: the first folder the dialog focuses
        std::string name;
        int refusal;         // 0: made
        const char* made;    // the display name it gets
    } cases[] = {
        {"Mail Folders", "inbox", IDS_FOLDERNAMERESERVED, nullptr},  // the inbox's name under the root
        {"Mail Folders", "Waste Basket", IDS_FOLDERNAMERESERVED, nullptr},
        {"Notes", MailString(IDS_SERVERMAILBOX), IDS_FOLDERNAMERESERVED, nullptr},  // reserved everywhere
        {"Notes", "Inbox", 0, "Inbox"},                              // elsewhere it is free
        {"Mail Folders", "projects", IDS_FOLDERNAMETAKEN, nullptr},   // "Projects" once its first letter goes up
        {"Mail Folders", "Projects", IDS_FOLDERNAMETAKEN, nullptr},
        {"Mail Folders", "", IDS_NOFOLDERNAME, nullptr},
        {"Outbox", "Drafts", IDS_FOLDERISFIXED, nullptr},
        {"Waste Basket", "Drafts", IDS_FOLDERISFIXED, nullptr},
        {"Mail Folders", "drafts", 0, "Drafts"},                     // the first letter goes up
        {"Mail Folders", long33, 0, nullptr},                        // cut to 32
        {"Projects", "Reports", 0, "Reports"},                       // a closed folder opens with all of them
    };
    auto fileOf = [](const char* name) {
        return std::strcmp(name, "Notes") == 0 ? "QMF00003.FLD" : std::strcmp(name, "Projects") == 0 ? "QMF00001.FLD"
                                                                                                    : kRootFolder;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " / " + c.name);
        boxes_.boxes.clear();
        std::string before = LiveEntries(kRootFolder) + "|" + LiveEntries("QMF00003.FLD");
        WithDialog(
            [&](HWND d) {
                EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_CRFLDR_NAME));
                ASSERT_NE(PickInDialog(d, IDC_CRFLDR_TREE, c.parent), nullptr);
                SetDlgItemTextA(d, IDC_CRFLDR_NAME, c.name.c_str());
                PostMessageA(d, WM_COMMAND, IDOK, 0);
                PostMessageA(d, WM_COMMAND, IDCANCEL, 0);  // a refusal leaves the dialog open
            },
            [&] { EXPECT_TRUE(MailOnCommand(host_.frame, IDM_NEWFOLDER)); });
        if (c.refusal) {
            EXPECT_EQ(Boxes(), Only(c.refusal));
            EXPECT_EQ(LiveEntries(kRootFolder) + "|" + LiveEntries("QMF00003.FLD"), before);
            continue;
        }
        EXPECT_TRUE(Boxes().empty());
        std::string made = c.made ? c.made : std::string(32, 'x');
        made[0] = (char)toupper((unsigned char)made[0]);
        std::string entries = LiveEntries(fileOf(c.parent));
        EXPECT_NE(("," + entries + ",").find("," + made + ","), std::string::npos) << entries;
        // The parent shows it in the main tree, opened when it was closed.
        OLNODE* parent = std::strcmp(fileOf(c.parent), kRootFolder) == 0 ? Root() : Node(c.parent);
        OLNODE* node = Node(made.c_str(), parent);
        ASSERT_NE(node, nullptr) << Children(Tree(), parent);
        EXPECT_EQ(std::string(node->text), made);
        EXPECT_TRUE(StorePlainName((const char*)node->data));
    }
    EXPECT_EQ(Children(Tree(), Node("Projects")), "Old,Reports");
}

TEST_F(FolderCommands, AFolderMovesWhereTheChooserSaysButNotBelowItself)
{
    OLNODE* projects = Node("Projects");
    MailNotifyFolder(mailbox_, projects, 2);  // open: Old shows
    ASSERT_NE(Node("Old", projects), nullptr);

    // Projects into its own Old: refused in the chooser, which stays open.
    OLSETFOCUSNODE(Tree(), projects);
    WithDialog(
        [&](HWND d) {
            HWND tree = GetDlgItem(d, IDC_MVMSG_TREE);
            OLNODE* inDialog = PickInDialog(d, IDC_MVMSG_TREE, "Projects");
            ASSERT_NE(inDialog, nullptr);
            POINT p = RowPoint(tree, inDialog);
            SendMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));  // opens it
            OLNODE* old = TreeFindChild(tree, inDialog, "Old");
            ASSERT_NE(old, nullptr);
            OLSETFOCUSNODE(tree, old);
            PostMessageA(d, WM_COMMAND, IDOK, 0);
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        },
        [&] { MailOnCommand(host_.frame, IDM_MOVEFOLDER); });
    EXPECT_EQ(Boxes(), Only(IDS_FOLDERINTOITSELF));
    EXPECT_EQ(LiveEntries("QMF00001.FLD"), "Old");

    // Old up to Notes: its entry and node move, its files stay.
    OLSETFOCUSNODE(Tree(), Node("Old", projects));
    WithDialog(
        [&](HWND d) {
            char title[64];
            GetWindowTextA(d, title, sizeof title);
            EXPECT_STREQ(title, MailString(IDS_MOVEFOLDERTITLE));
            PickInDialog(d, IDC_MVMSG_TREE, "Notes");
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        },
        [&] { MailOnCommand(host_.frame, IDM_MOVEFOLDER); });
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(LiveEntries("QMF00001.FLD"), "");
    EXPECT_EQ(LiveEntries("QMF00003.FLD"), "Old");
    EXPECT_EQ(Node("Old", Node("Projects")), nullptr);

    // Cancel changes nothing.
    OLSETFOCUSNODE(Tree(), Node("Notes"));
    WithDialog([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); },
               [&] { MailOnCommand(host_.frame, IDM_MOVEFOLDER); });
    EXPECT_NE(LiveEntries(kRootFolder).find("Notes"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FolderCommands, SelectedMessagesMoveOrCopyToTheChosenFolder)
{
    // A view of one of the moved messages closes with the move.
    SelectRows({1});
    MailOpenMessages(nullptr, -1);
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)mailbox_, 0);
    auto views = [] {
        int n = 0;
        for (HWND c = GetWindow(g_app.mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            n += IsViewWindow(c) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(views(), 1);

    SelectRows({0, 1, 3});
    std::vector<std::string> moved = SelectedSubjects();
    auto choose = [](const char* name, int title) {
        return [=](HWND d) {
            char text[64];
            GetWindowTextA(d, text, sizeof text);
            EXPECT_STREQ(text, MailString(title));
            PickInDialog(d, IDC_MVMSG_TREE, name);
            PostMessageA(d, WM_COMMAND, IDOK, 0);
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        };
    };
    WithDialog(choose("Notes", IDS_MOVEMESSAGESTITLE), [&] { MailOnCommand(host_.frame, IDM_MOVE); });
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(views(), 0);
    std::vector<std::string> notes = moved;
    notes.push_back("Message 9");
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(Subjects("QMF00003"), notes);
    EXPECT_EQ(Subjects("QM_INBOX").size(), 2u);

    // A copy keeps the rows; the outbox and the current folder are refused.
    SelectRows({0});
    std::vector<std::string> copied = SelectedSubjects();
    WithDialog(choose("Projects", IDS_COPYMESSAGESTITLE), [&] { MailOnCommand(host_.frame, IDM_COPY); });
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Subjects("QMF00001"), copied);
    EXPECT_EQ(Subjects("QM_INBOX").size(), 2u);
    for (auto [name, refusal] : {std::pair{"Outbox", IDS_TARGETISOUTBOX}, std::pair{"Inbox", IDS_TARGETISSOURCE}}) {
        SCOPED_TRACE(name);
        WithDialog(choose(name, IDS_MOVEMESSAGESTITLE), [&] { MailOnCommand(host_.frame, IDM_MOVE); });
        EXPECT_EQ(Boxes(), Only(refusal));
        EXPECT_EQ(Rows(), 2);
        EXPECT_EQ(Subjects("QM_INBOX").size(), 2u);
    }
    // Cancelled: nothing.
    WithDialog([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); },
               [&] { MailOnCommand(host_.frame, IDM_MOVE); });
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FolderCommands, DraggedMessagesMoveOrCopyOnlyPastEightPixelsAndOnlyOntoFolders)
{
    HWND tree = Tree();
    ServerAddNode(tree);  // the server mailbox's node, as while logged on
    // A folder of the user's named like the outbox takes drops like any other.
    ASSERT_EQ(FolderCreate("QMF00003.FLD", g_mail.directory, "QMF00004.FLD", "Outbox", g_mail.directory), STORE_OK);
    MailNotifyFolder(mailbox_, Node("Notes"), 2);  // Notes is open, with that Outbox showing
    auto at = [&](const char* name) { return Screen(tree, RowPoint(tree, std::strcmp(name, "Mail Folders") == 0 ? Root() : Node(name))); };

    // Eight pixels are a click: the press selected row 1 alone.
    SelectRows({0, 1, 2});
    DragRows(Screen(List(), POINT{ListRow(1).x + 8, ListRow(1).y}), 0, nullptr, 8);
    EXPECT_EQ(SendMessageA(List(), LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(SendMessageA(List(), LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(Rows(), 5);

    // Refused targets show NODROP and leave the store alone.
    const struct {
        const char* target;
        int box;  // the refusal shown on the drop, 0: none
    } refused[] = {
        {"Mail Folders", 0},
        {"Outbox", 0},
        {MailString(IDS_SERVERMAILBOX), 0},
        {"Inbox", IDS_TARGETISSOURCE},  // accepted over the tree, refused by the move
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.target);
        SelectRows({1, 2, 3});
        HCURSOR over = nullptr;
        DragRows(at(c.target), 0, &over);
        if (!c.box) {
            EXPECT_EQ(over, MailNamedDragCursor("NODROP"));
        }
        EXPECT_EQ(Boxes(), c.box ? Only(c.box) : std::vector<std::string>{});
        EXPECT_EQ(Rows(), 5);
        EXPECT_EQ(Subjects("QM_INBOX").size(), 5u);
    }

    // While a server call runs (the busy counter up) a drop does nothing.
    g_mail.busy = 1;
    SelectRows({1});
    DragRows(at("Projects"), 0);
    g_mail.busy = 0;
    EXPECT_EQ(Rows(), 5);
    EXPECT_TRUE(Subjects("QMF00001").empty());

    // Three rows onto the closed Projects move there; Ctrl copies one onto
    // the open Notes; two onto the waste basket move there.
    SelectRows({0, 1, 2});
    std::vector<std::string> three = SelectedSubjects();
    HCURSOR over = nullptr;
    DragRows(at("Projects"), 0, &over);
    EXPECT_EQ(over, MailNamedDragCursor("DRAGGINGM"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Subjects("QMF00001"), three);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Subjects("QM_INBOX").size(), 2u);

    SelectRows({1});
    std::vector<std::string> one = SelectedSubjects();
    DragRows(at("Notes"), MK_CONTROL, &over);
    EXPECT_EQ(over, MailNamedDragCursor("DRAGGINGSP"));
    one.push_back("Message 9");
    std::sort(one.begin(), one.end());
    EXPECT_EQ(Subjects("QMF00003"), one);
    EXPECT_EQ(Rows(), 2);

    SelectRows({1});
    std::vector<std::string> toOutbox = SelectedSubjects();
    DragRows(Screen(tree, RowPoint(tree, Node("Outbox", Node("Notes")))), 0, &over);
    EXPECT_EQ(over, MailNamedDragCursor("DRAGGINGS"));
    EXPECT_EQ(Subjects("QMF00004"), toOutbox);
    EXPECT_EQ(Rows(), 1);

    // The last row, dragged from just below it (the press keeps the selection).
    SelectRows({0});
    DragRows(at("Waste Basket"), 0, &over);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Subjects("TRASHBKT").size(), 1u);
    EXPECT_TRUE(Subjects("QM_INBOX").empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FolderCommands, AFolderDraggedInTheTreeMovesUnderTheNodeItIsDroppedOn)
{
    HWND tree = Tree();
    ServerAddNode(tree);
    MailNotifyFolder(mailbox_, Node("Projects"), 2);  // open, with Old showing
    auto at = [&](OLNODE* node) { return Screen(tree, RowPoint(tree, node)); };
    auto root = [&] { return Root(); };

    const struct {
        const char* dragged;
        const char* target;  // below the root, "Old" below Projects; "Mail Folders" the root
        bool nodrop;
        int box;
    } refused[] = {
        {"Notes", "Outbox", true, 0},
        {"Notes", nullptr, true, 0},  // the server mailbox
        {"Notes", "Notes", false, 0},  // onto itself: nothing, silently
        {"Projects", "Old", false, IDS_FOLDERINTOITSELF},
        {"Projects", "Mail Folders", false, IDS_FOLDERNAMETAKEN},  // already there
        {"Inbox", "Notes", false, IDS_FOLDERISFIXED},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + (c.target ? c.target : "server"));
        OLNODE* target = !c.target ? Node(MailString(IDS_SERVERMAILBOX))
                         : std::strcmp(c.target, "Mail Folders") == 0 ? root()
                         : std::strcmp(c.target, "Old") == 0   ? Node("Old", Node("Projects"))
                                                               : Node(c.target);
        ASSERT_NE(target, nullptr);
        std::string before = LiveEntries(kRootFolder) + "|" + LiveEntries("QMF00001.FLD");
        HCURSOR over = nullptr;
        DragFolder(Node(c.dragged), at(target), &over);
        EXPECT_EQ(over, MailNamedDragCursor(c.nodrop ? "NODROP" : "DRAGGINGF"));
        EXPECT_EQ(Boxes(), c.box ? Only(c.box) : std::vector<std::string>{});
        EXPECT_EQ(LiveEntries(kRootFolder) + "|" + LiveEntries("QMF00001.FLD"), before);
    }

    // Old up to the root, then Notes into the inbox; the waste basket asks
    // to delete instead.
    DragFolder(Node("Old", Node("Projects")), at(root()));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(LiveEntries("QMF00001.FLD"), "");
    EXPECT_NE(LiveEntries(kRootFolder).find("Old"), std::string::npos);
    ASSERT_NE(Node("Old"), nullptr);
    DragFolder(Node("Notes"), at(Node("Inbox")));
    EXPECT_EQ(LiveEntries(kInboxFolder), "Notes");
    EXPECT_EQ(Node("Notes"), nullptr);
    MSG msg;
    while (PeekMessageA(&msg, host_.frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {}
    DragFolder(Node("Old"), at(Node("Waste Basket")));
    EXPECT_TRUE(PeekMessageA(&msg, host_.frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), IDM_DELETEFOLDER);
    EXPECT_NE(LiveEntries(kRootFolder).find("Old"), std::string::npos);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
