// Moving and deleting folders from the frame's commands and from folder
// drops in the tree.
#include "folderops.h"

#include "mailapp.h"
#include "maillist.h"
#include "mailres.h"
#include "storeimpl.h"

#include <cstring>
#include <string>

namespace {

const char* NodeFile(OLNODE* node)
{
    return node && node->data ? (const char*)node->data : "";
}

bool SameFile(const char* a, const char* b)
{
    return _strnicmp(a, b, 12) == 0;
}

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

bool IsWithin(OLNODE* node, OLNODE* ancestor)
{
    for (; node; node = OLGETPARENT(g_mail.tree, node))
        if (node == ancestor)
            return true;
    return false;
}

bool IsCurrent(OLNODE* node)
{
    return node && g_mail.current.node == node;
}

// Takes the folder's entry out of its parent's folder file, into `target`'s
// when one is given.
bool MoveEntry(const char* parentFile, const char* file, const char* targetFile)
{
    FolderEntry* entry = FolderFindEntry(parentFile, g_mail.directory, file);
    if (!entry)
        return false;
    bool ok = (!targetFile || FolderAppendEntry(entry, targetFile, g_mail.directory) == STORE_OK)
              && FolderMarkEntry(1, entry->number, parentFile, g_mail.directory) == STORE_OK;
    FolderFree(entry);
    return ok;
}

// A deleted node takes its sub-tree with it: the current folder must not
// point into it afterwards.
void ForgetCurrentWithin(OLNODE* node)
{
    if (g_mail.current.node && IsWithin(g_mail.current.node, node)) {
        MailFreeFolderData();
        g_mail.current.node = nullptr;
    }
}

} // namespace

int FolderCheckMove(HWND owner, OLNODE* moved, const char* targetFolder)
{
    (void)owner;
    const char* file = NodeFile(moved);
    const char* name = moved && moved->text ? moved->text : "";
    if (!targetFolder || SameFile(targetFolder, file))
        return 0;
    int refusal = 0;
    if (SameFile(targetFolder, kOutboxFolder)) {
        refusal = IDS_FOLDERTOOUTBOX;
    } else if (SameFile(targetFolder, kRootFolder)) {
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

int FolderMoveCommand(HINSTANCE, HWND owner, OLNODE* moved, OLNODE* target)
{
    HWND tree = g_mail.tree;
    if (!tree)
        return 0;
    if (!moved)
        moved = OLGETFOCUSNODE(tree);
    if (!moved || !MayChange(moved))
        return 0;
    // The chooser for the menu command is still to come; only drops move.
    if (!target)
        return 0;
    if (target != moved && IsWithin(target, moved)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERINTOITSELF), MB_ICONSTOP);
        return 0;
    }
    std::string targetFile = NodeFile(target), targetName = target->text ? target->text : "";
    if (!FolderCheckMove(owner, moved, targetFile.c_str()))
        return 0;
    if (SameFile(targetFile.c_str(), kWasteFolder)) {
        if (g_mail.frame)
            PostMessageA(g_mail.frame, WM_COMMAND, IDM_DELETEFOLDER, 0);
        return 0;
    }
    OLNODE* oldParent = OLGETPARENT(tree, moved);
    std::string file = NodeFile(moved), name = moved->text ? moved->text : "";
    if (!MoveEntry(NodeFile(oldParent), file.c_str(), targetFile.c_str()))
        return 0;

    if (OLNODE* to = FolderFindNode(tree, nullptr, targetName.c_str(), targetFile.c_str())) {
        bool current = IsCurrent(to);
        if (OLISNODEOPEN(tree, to)) {
            FolderInsertNode(tree, to, name.c_str(), file.c_str());
            MailSetNodeImage(to, current ? IDB_FOLDER_CURRENTOPEN : IDB_FOLDER_OPEN);
        } else {
            MailSetNodeImage(to, current ? IDB_FOLDER_CURRENTSUBS : IDB_FOLDER_SUBS);
        }
    }
    ForgetCurrentWithin(moved);
    OLDELETENODE(tree, moved);
    if (!OLGETFIRSTCHILD(tree, oldParent)) {
        if (IsCurrent(oldParent)) {
            FolderFree(g_mail.current.folder);
            g_mail.current.folder = FolderLoad(g_mail.current.folderFile, g_mail.directory);
            MailSetNodeImage(oldParent, IDB_FOLDER_CURRENT);
        } else {
            MailSetNodeImage(oldParent, IDB_FOLDER);
        }
    }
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
    std::string file = NodeFile(node), name = node->text ? node->text : "";
    std::string question = "'" + name + "' " + MailString(IDS_DELETEFOLDER);
    if (MailBox(MAIL_OWNER_ACTIVE, question.c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return 0;
    OLNODE* parent = OLGETPARENT(tree, node);
    if (!MoveEntry(NodeFile(parent), file.c_str(), nullptr))
        return 0;
    MailFreeFolderData();
    g_mail.current.node = nullptr;
    OLDELETENODE(tree, node);
    FolderDeleteFiles(file.c_str(), g_mail.directory);
    MailNotifyFolder(g_mail.mailbox, parent, 1);
    if (!OLGETPARENT(tree, parent))
        MailSelectFolder(g_mail.mailbox, parent, MailString(IDS_INBOX), 1);
    return 1;
}
