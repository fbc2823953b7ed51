// Moving and deleting folders from the frame's commands and from folder
// drops in the tree.
#include "folderops.h"

#include "mailapp.h"
#include "maillist.h"
#include "mailres.h"
#include "storeimpl.h"
#include "trellis.h"
#include "viewer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The frame's folder commands and drops in the tree end here, as do moves and copies of the
// selected messages. A folder command first checks the request, then changes the folder files, and
// only after that brings the tree, the node images and g_mail.current into line, so a failed file
// step leaves the display as it was. Nodes carry the folder file name as their data, and that name
// links the tree to the store. Message transfers go to MessagesTransfer or, for the server
// mailbox, to ServerRetrieveTo, and a successful move then removes the rows from the list.
const char* NodeFile(OLNODE* node)
{
    return node && node->data ? (const char*)node->data : "";
}

// Compares the 12 characters of an 8.3 name without case. Neither argument may be null, which is
// why nodes go through NodeFile, where a missing name becomes an empty string.
bool SameFile(const char* a, const char* b)
{
    return _strnicmp(a, b, 12) == 0;
}

// The root folder is not in this list; MayChange tests for it separately because it has its own
// message.
bool IsDefaultOrServer(const char* file)
{
    for (const char* fixed : {kInboxFolder, kOutboxFolder, kWasteFolder, kSentFolder, kServerFolder})
        if (SameFile(file, fixed))
            return true;
    return false;
}

// The root and the default folders stay where they are.
bool MayChange(OLNODE* node)
{
    // A node without a parent counts as the root whatever its file is called. The refusal is shown
    // here, so callers just return.
    if (!OLGETPARENT(g_mail.tree, node) || SameFile(NodeFile(node), kRootFolder)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_ROOTISFIXED), MB_ICONSTOP);
        return false;
    }
    if (IsDefaultOrServer(NodeFile(node))) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERISFIXED), MB_ICONSTOP);
        return false;
    }
    return true;
}

// Walks up the parents, so a node also counts as within itself; a caller that needs a true
// descendant has to exclude that case.
bool IsWithin(OLNODE* node, OLNODE* ancestor)
{
    for (; node; node = OLGETPARENT(g_mail.tree, node))
        if (node == ancestor)
            return true;
    return false;
}

bool IsCurrent(OLNODE* node)
{
    // Without the test for null, a missing node would match when no folder is current.
    return node && g_mail.current.node == node;
}

// Takes the folder's entry out of its parent's folder file, into `target`'s
// when one is given.
bool MoveEntry(const char* parentFile, const char* file, const char* targetFile)
{
    FolderEntry* entry = FolderFindEntry(parentFile, g_mail.directory, file);
    if (!entry)
        return false;
    // The entry is added to the target before it is marked in the parent: if the second step
    // fails, the folder is listed twice rather than nowhere. Without a target, as when deleting,
    // only the mark is made.
    bool ok = (!targetFile || FolderAppendEntry(entry, targetFile, g_mail.directory) == STORE_OK)
              && FolderMarkEntry(1, entry->number, parentFile, g_mail.directory) == STORE_OK;
    FolderFree(entry);
    return ok;
}

// A deleted node takes its sub-tree with it: the current folder must not
// point into it afterwards.
void ForgetCurrentWithin(OLNODE* node)
{
    // The walk up the parents needs both nodes still in the tree, so this has to run before the
    // node is deleted.
    if (g_mail.current.node && IsWithin(g_mail.current.node, node)) {
        MailFreeFolderData();
        g_mail.current.node = nullptr;
    }
}

// The current folder's loaded folder file after its entries changed: the
// images of its node follow it.
void ReloadCurrentFolder()
{
    if (!g_mail.current.folderFile[0])
        return;
    FolderFree(g_mail.current.folder);
    g_mail.current.folder = FolderLoad(g_mail.current.folderFile, g_mail.directory);
}

} // namespace

int FolderCheckMove(HWND owner, OLNODE* moved, const char* targetFolder)
{
    (void)owner;
    const char* file = NodeFile(moved);
    const char* name = moved && moved->text ? moved->text : "";
    // A folder dropped on itself ends here without a message.
    if (!targetFolder || SameFile(targetFolder, file))
        return 0;
    int refusal = 0;
    if (SameFile(targetFolder, kOutboxFolder)) {
        refusal = IDS_FOLDERTOOUTBOX;
    } else if (SameFile(targetFolder, kRootFolder)) {
        // Directly under the root, a folder may not take the name of a default folder, in any
        // case. The loop relies on these string ids being consecutive: a string given an id inside
        // the range becomes a reserved name too.
        for (int id = IDS_ROOTFOLDER + 1; id <= IDS_SERVERMAILBOX && !refusal; ++id)
            if (_stricmp(name, MailString(id)) == 0)
                refusal = IDS_FOLDERNAMERESERVED;
    }
    if (!refusal && !FolderNameIsFree(g_mail.tree, targetFolder, name))
        refusal = IDS_FOLDERNAMETAKEN;
    if (!refusal)
        return 1;
    MailBox(MAIL_OWNER_ACTIVE, MailString(refusal), MB_ICONSTOP);
    return 0;
}

int FolderMoveCommand(HINSTANCE instance, HWND owner, OLNODE* moved, OLNODE* target)
{
    HWND tree = g_mail.tree;
    if (!tree)
        return 0;
    if (!moved)
        moved = OLGETFOCUSNODE(tree);
    if (!moved || !MayChange(moved))
        return 0;
    std::string targetFile, targetName;
    if (target) {
        // Putting a folder below itself would cut the branch off from the root. The folder itself
        // as target is let through here and refused quietly by FolderCheckMove.
        if (target != moved && IsWithin(target, moved)) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERINTOITSELF), MB_ICONSTOP);
            return 0;
        }
        targetFile = NodeFile(target);
        targetName = target->text ? target->text : "";
    } else {
        // The chooser refuses a place below the moved folder itself.
        std::string movedFile = NodeFile(moved);
        // The dialog gets a pointer into movedFile, so that string has to live until the call
        // returns.
        HGLOBAL block = (HGLOBAL)TLDIALOGBOXPARAM(g_app.module, IDD_CHOOSEFOLDER, owner, MoveFolderDlgProc,
                                                  (LPARAM)movedFile.c_str());
        // Zero means no choice was made and -1 that the dialog could not be shown; neither is a
        // block that FolderSplitResult could read.
        if (!block || (INT_PTR)block == -1)
            return 0;
        std::string parts[2];
        FolderSplitResult(block, parts, 2);
        if (parts[0].empty() || parts[1].empty())
            return 0;
        targetFile = parts[0];
        targetName = parts[1];
    }
    (void)instance;
    if (!FolderCheckMove(owner, moved, targetFile.c_str()))
        return 0;
    // A move to the waste basket becomes the delete command, which asks the user first. It is
    // posted and so runs after this call, which returns 0 because nothing has moved yet.
    if (SameFile(targetFile.c_str(), kWasteFolder)) {
        if (g_mail.frame)
            PostMessageA(g_mail.frame, WM_COMMAND, IDM_DELETEFOLDER, 0);
        return 0;
    }
    // Fetched while the node still exists, since the old parent's image and selection are updated
    // after the node is gone.
    OLNODE* oldParent = OLGETPARENT(tree, moved);
    std::string file = NodeFile(moved), name = moved->text ? moved->text : "";
    if (!MoveEntry(NodeFile(oldParent), file.c_str(), targetFile.c_str())) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERMOVEFAILED), MB_ICONEXCLAMATION);
        return 0;
    }

    if (OLNODE* to = FolderFindNode(tree, nullptr, targetName.c_str(), targetFile.c_str())) {
        bool current = IsCurrent(to);
        // An open target shows its children, so the moved folder gets a node there. A closed one
        // only changes its image to show that it has sub-folders.
        if (OLISNODEOPEN(tree, to)) {
            FolderInsertNode(tree, to, name.c_str(), file.c_str());
            MailSetNodeImage(to, current ? IDB_FOLDER_CURRENTOPEN : IDB_FOLDER_OPEN);
        } else {
            MailSetNodeImage(to, current ? IDB_FOLDER_CURRENTSUBS : IDB_FOLDER_SUBS);
        }
        if (current)
            ReloadCurrentFolder();
    }
    ForgetCurrentWithin(moved);
    OLDELETENODE(tree, moved);
    // A parent that has lost its last child goes back to the plain folder image. If children
    // remain, its image still fits, and just its loaded entries may need refreshing.
    if (!OLGETFIRSTCHILD(tree, oldParent)) {
        if (IsCurrent(oldParent)) {
            ReloadCurrentFolder();
            MailSetNodeImage(oldParent, IDB_FOLDER_CURRENT);
        } else {
            MailSetNodeImage(oldParent, IDB_FOLDER);
        }
    } else if (IsCurrent(oldParent)) {
        ReloadCurrentFolder();
    }
    // No folder is current when the moved branch held the current one. The old parent takes its
    // place, or the inbox when that parent is the root.
    if (!g_mail.current.node) {
        if (!OLGETPARENT(tree, oldParent))
            MailSelectFolder(g_mail.mailbox, oldParent, MailString(IDS_INBOX), 1);
        else
            MailNotifyFolder(g_mail.mailbox, oldParent, 1);
    }
    return 1;
}

int FolderDeleteCommand(HINSTANCE, HWND)
{
    HWND tree = g_mail.tree;
    OLNODE* node = tree ? OLGETFOCUSNODE(tree) : nullptr;
    if (!node || !MayChange(node))
        return 0;
    // Copied because the file name is still needed after the node that holds it has been deleted.
    std::string file = NodeFile(node), name = node->text ? node->text : "";
    std::string question = "'" + name + "' " + MailString(IDS_DELETEFOLDER);
    if (MailBox(MAIL_OWNER_ACTIVE, question.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;
    OLNODE* parent = OLGETPARENT(tree, node);
    // The entry is marked before any file is removed, so a failure here leaves the folder and its
    // messages untouched.
    if (!MoveEntry(NodeFile(parent), file.c_str(), nullptr)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERDELETEFAILED), MB_ICONEXCLAMATION);
        return 0;
    }
    // Unlike a move, deleting always drops the current folder, wherever it lies in the tree, and
    // the parent is announced instead.
    MailFreeFolderData();
    g_mail.current.node = nullptr;
    OLDELETENODE(tree, node);
    FolderDeleteFiles(file.c_str(), g_mail.directory);
    MailNotifyFolder(g_mail.mailbox, parent, 1);
    if (!OLGETPARENT(tree, parent))
        MailSelectFolder(g_mail.mailbox, parent, MailString(IDS_INBOX), 1);
    return 1;
}

int FolderCreateCommand(HINSTANCE, HWND owner)
{
    HGLOBAL block = (HGLOBAL)TLDIALOGBOX(g_app.module, IDD_CREATEFOLDER, owner, CreateFolderDlgProc);
    if (!block || (INT_PTR)block == -1)
        return 1;
    std::string parts[4];  // parent name, parent file, new name, new file
    FolderSplitResult(block, parts, 4);
    // FolderSplitResult may find fewer than four parts; those not found stay empty and are refused
    // here, before anything is created.
    for (const std::string& p : parts)
        if (p.empty()) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERPARTMISSING), MB_ICONSTOP);
            return 1;
        }
    const std::string &parentName = parts[0], &parentFile = parts[1], &name = parts[2], &file = parts[3];
    // These folders take no sub-folders. The server mailbox is recognised by its display name, the
    // other two by their files.
    if (_strnicmp(parentFile.c_str(), kWasteFolder, 32) == 0 || _strnicmp(parentFile.c_str(), kOutboxFolder, 32) == 0
        || parentName == MailString(IDS_SERVERMAILBOX)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERISFIXED), MB_ICONSTOP);
        return 1;
    }
    if (FolderCreate(parentFile.c_str(), g_mail.directory, file.c_str(), name.c_str(), g_mail.directory)
        != STORE_OK) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERCREATEFAILED), MB_ICONSTOP);
        return 1;
    }
    HWND tree = g_mail.tree;
    OLNODE* parent = tree ? FolderFindNode(tree, nullptr, parentName.c_str(), parentFile.c_str()) : nullptr;
    // The folder already exists in the store at this point; without a tree or a node for its
    // parent, there is just nothing to update on screen.
    if (!parent)
        return 1;
    bool current = IsCurrent(parent);
    // An open parent already has nodes for its other children, so only the new one is added;
    // inserting the whole loaded list would show them twice.
    if (OLISNODEOPEN(tree, parent)) {
        FolderInsertNode(tree, parent, name.c_str(), file.c_str());
    } else {
        // A closed folder opens with all its sub-folders, the new one among them.
        FolderEntry* loaded = FolderLoad(parentFile.c_str(), g_mail.directory);
        FolderInsertChildren(tree, parent, loaded);
        FolderFree(loaded);
    }
    MailSetNodeImage(parent, current ? IDB_FOLDER_CURRENTOPEN : IDB_FOLDER_OPEN);
    if (current)
        ReloadCurrentFolder();
    return 1;
}

int FolderChooseTarget(int move, char* folderFile, char* displayName)
{
    HWND owner = GetActiveWindow();
    HGLOBAL block = (HGLOBAL)TLDIALOGBOXPARAM(g_app.module, IDD_CHOOSEFOLDER, owner ? owner : g_mail.frame,
                                              ChooseFolderDlgProc, move ? 2 : 3);
    if (!block || (INT_PTR)block == -1)
        return 0;
    std::string parts[2];
    FolderSplitResult(block, parts, 2);
    // The sizes include the terminating zero: 12 characters for the file and 32 for the name. A
    // missing part gives an empty string and still returns 1; MessagesTransfer then reports that
    // there is no target.
    StoreCopy(folderFile, 13, parts[0].c_str());
    StoreCopy(displayName, 33, parts[1].c_str());
    return 1;
}

int MailMoveCopyMessages(HWND owner, const char* targetFolder, const char* targetName, int move)
{
    HWND active = g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
    HWND list = MailListWindow();
    // Rows and numbers refer to the mailbox window's list, so nothing happens while another child
    // window is active.
    if (!active || active != g_mail.mailbox || !list)
        return 0;
    int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (selected <= 0)
        return 0;
    std::vector<int> rows((size_t)selected);
    int n = MailListSelection(list, rows.data(), selected);
    rows.resize((size_t)n);
    std::vector<int> numbers;
    // The transfer needs message numbers, not row positions; rows without an item are passed over.
    for (int row : rows)
        if (MailListItem* item = MailListGetItem(list, row))
            numbers.push_back(item->number);
    if (numbers.empty())
        return 0;
    // MessagesTransfer stops at the first number that is not positive, so messages 4 and 7 are
    // passed as 4, 7, -1.
    numbers.push_back(-1);
    bool server = ServerIsCurrent() != 0;
    std::string source = g_mail.current.folderFile;
    int ok;
    if (server) {
        ok = ServerRetrieveTo(numbers.data(), targetFolder, move);
    } else {
        MailSetStatusString(move ? IDS_MOVING : IDS_COPYING);
        MailBusyScope busy(100);
        ok = MessagesTransfer(g_mail.instance, owner, numbers.data(), move ? TRANSFER_MOVE : TRANSFER_COPY,
                              source.c_str(), targetFolder, targetName);
    }
    if (ok) {
        MailSetStatusString(IDS_MOVECOPYDONE);
        if (move) {
            SendMessageA(list, WM_SETREDRAW, FALSE, 0);
            // Rows are removed from the last to the first so that the remaining positions stay
            // valid. With rows 2 and 5, removing 2 first would turn row 5 into row 4.
            for (int i = (int)rows.size() - 1; i >= 0; --i) {
                MailListItem* item = MailListGetItem(list, rows[(size_t)i]);
                // Read before the row is removed, because the listing and the view window are both
                // looked up by this number.
                int number = item ? item->number : 0;
                if (server && g_mail.listing && number >= 1)
                    if (char* line = StrListGet(g_mail.listing, number - 1))
                        line[0] = 'd';
                MailListRemoveRow(list, rows[(size_t)i]);
                // An open view of a moved message is closed, as its number no longer stands for a
                // message in this folder's list.
                if (HWND view = number > 0 ? MailFindViewWindow(source.c_str(), number, server) : nullptr)
                    SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)view, 0);
            }
            SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(list, nullptr, TRUE);
            MailSetStatusString(IDS_MOVED);
            // The menus follow the selection that went with the rows.
            if (g_mail.mailbox)
                PostMessageA(g_mail.mailbox, WM_COMMAND, MAKEWPARAM(IDC_MAILBOX_LIST, LBN_SELCHANGE), (LPARAM)list);
        }
    } else {
        // Clears the progress text set before the transfer.
        MailSetStatusText("");
    }
    MailShowRowCount(list);
    return ok ? 1 : 0;
}

bool MailFolderCommand(HWND frame, UINT command)
{
    switch (command) {
    case IDM_MOVE:
    case IDM_COPY:
        // With no target given, MessagesTransfer asks the user for one. Without a local store the
        // command does nothing but still counts as handled, like the others here.
        if (g_mail.localStore)
            MailMoveCopyMessages(frame, nullptr, nullptr, command == IDM_MOVE);
        return true;
    case IDM_NEWFOLDER:
        if (g_mail.localStore)
            FolderCreateCommand(g_mail.instance, frame);
        return true;
    case IDM_DELETEFOLDER:
        if (g_mail.localStore)
            FolderDeleteCommand(g_mail.instance, frame);
        return true;
    case IDM_MOVEFOLDER:
        if (g_mail.localStore)
            FolderMoveCommand(g_mail.instance, frame, nullptr, nullptr);
        return true;
    }
    return false;
}
