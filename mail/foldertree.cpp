// Filling the folder tree from folder files.
#include "mailres.h"
#include "transfer.h"

#include <cstring>

namespace {

// Goes by the shown text, ignoring case, and not by the folder file.
bool IsServerNode(const OLNODE* node)
{
    return node && node->text && lstrcmpiA(node->text, MailString(IDS_SERVERMAILBOX)) == 0;
}

const char* Data(const OLNODE* node)
{
    return node && node->data ? (const char*)node->data : "";
}

// Depth first: a node's whole subtree is searched before its next sibling. Name (exact case) and
// file (first 12 characters) must both match, since folders under different parents may share a
// name. The depth limit of 64 bounds the recursion.
OLNODE* Find(HWND tree, OLNODE* node, const char* name, const char* file, int depth)
{
    for (; node && depth < 64; node = OLGETNEXTSIBLING(tree, node)) {
        if (node->text && std::strcmp(node->text, name) == 0 && std::strncmp(Data(node), file, 12) == 0)
            return node;
        if (OLNODE* found = Find(tree, OLGETFIRSTCHILD(tree, node), name, file, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

OLNODE* FolderInsertNode(HWND tree, OLNODE* parent, const char* displayName, const char* folderFile)
{
    if (!tree || !displayName || !folderFile)
        return nullptr;
    // Picture 9972 is for a folder that has sub-folders, 9971 for one that has none.
    int image = FolderHasSubfolders(folderFile, g_mail.directory) ? 9972 : 9971;
    OLNODEDEF def{};
    def.text = displayName;
    def.textLength = (UINT)std::strlen(displayName);
    def.data = (LPVOID)folderFile;
    // At most 12 characters count, plus one for the terminator, so a full 8.3 name gives 13.
    def.dataLength = (UINT)strnlen(folderFile, 12) + 1;
    if (MailUi().TreeImage) {
        def.normalImage = MailUi().TreeImage(image, 0);
        def.selectedImage = MailUi().TreeImage(image, 1);
    }
    // A null parent skips the ordering and inserts at the top level.
    OLNODE* first = parent ? OLGETFIRSTCHILD(tree, parent) : nullptr;
    int r;
    if (first) {
        // In order of the names, after the server mailbox, which stays first.
        OLNODE* before = nullptr;
        OLNODE* last = first;
        for (OLNODE* c = first; c; c = OLGETNEXTSIBLING(tree, c)) {
            last = c;
            // The first node that does not sort below the new name. With Alpha and Delta present,
            // Beta goes before Delta, while Zeta finds none and goes after the last node. The
            // comparison is by bytes, so capitals sort before small letters. The loop still runs
            // to the end, because "last" must be the final sibling.
            if (!before && !IsServerNode(c) && c->text && std::strcmp(c->text, displayName) >= 0)
                before = c;
        }
        r = before ? OLINSERTSIBLINGS(tree, before, TRUE, 1, &def) : OLINSERTSIBLINGS(tree, last, FALSE, 1, &def);
    } else {
        r = OLINSERTCHILDREN(tree, parent, 1, &def);
    }
    return r == 0 ? def.node : nullptr;
}

// Returns the number of nodes added, or -1 for a null block or a failed insertion. Nodes added
// before a failure stay in the tree; FillTree empties its tree in that case.
int FolderInsertChildren(HWND tree, OLNODE* node, const FolderEntry* loaded)
{
    if (!loaded)
        return -1;
    int count = 0;
    for (const FolderEntry* e = loaded; e->number != -1; ++e) {
        if (e == loaded)
            continue;  // entry 0: the folder itself or its back-link
        // After entry 0, a number of 0 or less ends the list just as -1 does.
        if (e->number <= 0)
            break;
        // Such an entry is passed over without being counted, and the rest are still read.
        if ((e->flags & FOLDER_DELETED) || !StorePlainName(e->folderFile))
            continue;
        if (!FolderInsertNode(tree, node, e->name, e->folderFile))
            return -1;
        ++count;
    }
    return count;
}

// Looks in the folder file, so sub-folders count even when their parent was never opened in a
// tree. A deleted entry frees its name, and case matters. A file that cannot be loaded gives 0, so
// no folder is created under it.
int FolderNameIsFree(HWND tree, const char* folderFile, const char* displayName)
{
    FolderEntry* loaded = FolderLoad(folderFile, g_mail.directory);
    if (!loaded)
        return 0;
    int free = 1;
    for (const FolderEntry* e = loaded; e->number != -1 && free; ++e)
        if (e != loaded && !(e->flags & FOLDER_DELETED) && std::strcmp(e->name, displayName ? displayName : "") == 0)
            free = 0;
    FolderFree(loaded);
    return free;
}

OLNODE* FolderFindNode(HWND tree, OLNODE* start, const char* displayName, const char* folderFile)
{
    if (!tree || !displayName || !folderFile)
        return nullptr;
    // Without a start the whole tree is searched from the root.
    if (!start)
        return Find(tree, OLGETROOT(tree), displayName, folderFile, 0);
    if (start->text && std::strcmp(start->text, displayName) == 0 && std::strncmp(Data(start), folderFile, 12) == 0)
        return start;
    // Starting at the first child leaves out the siblings of the start node.
    return Find(tree, OLGETFIRSTCHILD(tree, start), displayName, folderFile, 1);
}

// Looks at direct children only, ignoring case, and returns the first match. Null arguments give
// null, so callers can pass on a missing root untested.
OLNODE* TreeFindChild(HWND tree, OLNODE* parent, const char* displayName)
{
    if (!tree || !parent || !displayName)
        return nullptr;
    for (OLNODE* c = OLGETFIRSTCHILD(tree, parent); c; c = OLGETNEXTSIBLING(tree, c))
        if (c->text && lstrcmpiA(c->text, displayName) == 0)
            return c;
    return nullptr;
}

int ServerAddNode(HWND tree)
{
    OLNODE* root = tree ? OLGETROOT(tree) : nullptr;
    if (!root)
        return 0;
    const char* name = MailString(IDS_SERVERMAILBOX);
    OLNODEDEF def{};
    def.text = name;
    def.textLength = (UINT)std::strlen(name);
    def.data = (LPVOID)kServerFolder;
    def.dataLength = (UINT)std::strlen(kServerFolder) + 1;
    if (MailUi().TreeImage) {
        def.normalImage = MailUi().TreeImage(10201, 0);
        def.selectedImage = MailUi().TreeImage(10201, 1);
    }
    OLNODE* first = OLGETFIRSTCHILD(tree, root);
    // Goes before the first child; FolderInsertNode relies on this place when it sorts the others
    // in behind it.
    int r = first ? OLINSERTSIBLINGS(tree, first, TRUE, 1, &def) : OLINSERTCHILDREN(tree, root, 1, &def);
    return r == 0 ? 1 : 0;
}

int ServerRemoveNode(HWND tree)
{
    OLNODE* root = tree ? OLGETROOT(tree) : nullptr;
    OLNODE* node = TreeFindChild(tree, root, MailString(IDS_SERVERMAILBOX));
    if (!node)
        return 0;
    // The current folder must not keep a pointer to a node that is about to be deleted.
    if (g_mail.current.node == node)
        g_mail.current.node = nullptr;
    return OLDELETENODE(tree, node) ? 1 : 0;
}

// Removes the inbox node when no live record is left; records marked as deleted do not count.
// Returns 1 only if the node was removed.
int ServerHideEmptyInbox(HWND tree)
{
    OLNODE* root = tree ? OLGETROOT(tree) : nullptr;
    OLNODE* inbox = TreeFindChild(tree, root, MailString(IDS_INBOX));
    if (!inbox)
        return 0;
    if (IndexFileCount("QM_INBOX.HDR", g_mail.directory) > 0) {
        // If the records cannot be loaded, nobody can tell whether one is live, so the inbox
        // stays.
        LoadedIndex* index = IndexLoad("QM_INBOX.HDR", g_mail.directory);
        if (!index)
            return 0;
        bool live = false;
        IndexRecord r;
        // Records are numbered from 1, and the search stops at the first one with flags 0.
        for (int n = 1; n <= index->count && !live; ++n)
            live = IndexGetRecord(index, n, &r) && r.flags == 0;
        IndexFreeBlocks(index);
        if (live)
            return 0;
    }
    if (g_mail.current.node == inbox && MailUi().ShowRoot)
        MailUi().ShowRoot();
    // Tested again because ShowRoot may already have changed the current node.
    if (g_mail.current.node == inbox)
        g_mail.current.node = nullptr;
    return OLDELETENODE(tree, inbox) ? 1 : 0;
}

int ServerIsCurrent()
{
    return g_mail.current.node && g_mail.current.node->text
           && lstrcmpiA(g_mail.current.node->text, MailString(IDS_SERVERMAILBOX)) == 0;
}
