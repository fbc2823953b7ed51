// The three folder dialogs: the new folder's place and name, the folder
// that selected messages go to, and the folder that a folder moves under.
// Each shows the store's folders in a tree of its own.
#include "folderops.h"

#include "maillist.h"
#include "storeimpl.h"
#include "trellis.h"

#include <cstring>
#include <string>

namespace {

// The folder file name in a node's data, or an empty string for a null node or null data, so
// callers need no null test. The pointer is the node's own, not a copy: Block copies the text
// before End empties the tree.
const char* NodeFile(const OLNODE* node)
{
    return node && node->data ? (const char*)node->data : "";
}

// Ignores case and looks at no more than 12 characters, the length of a full 8.3 name (8 + 1 + 3).
// Names that differ only after the twelfth character count as the same.
bool SameFile(const char* a, const char* b)
{
    return _strnicmp(a, b, 12) == 0;
}

void SetImage(HWND tree, OLNODE* node, int id)
{
    if (MailUi().TreeImage)
        OLSETNODEIMAGES(tree, 0, node, MailUi().TreeImage(id, 0), MailUi().TreeImage(id, 1));
}

// The root with its sub-folders; false (and an empty tree) when the store
// cannot be read.
bool FillTree(HWND tree)
{
    OLSETIMAGESIZE(tree, 0, 20, 15, TRUE);
    FolderEntry* loaded = FolderLoad(kRootFolder, g_mail.directory);
    // Entry 0 must carry number 0. Any other number is treated like a failed load.
    bool ok = loaded && loaded[0].number == 0;
    if (ok) {
        const char* name = loaded[0].name[0] ? loaded[0].name : MailString(IDS_ROOTFOLDER);
        OLNODEDEF def{};
        def.text = name;
        def.textLength = (UINT)std::strlen(name);
        def.data = (LPVOID)kRootFolder;
        // The length takes in the terminating zero, because NodeFile reads the data back as a C
        // string.
        def.dataLength = (UINT)std::strlen(kRootFolder) + 1;
        if (MailUi().TreeImage) {
            def.normalImage = MailUi().TreeImage(IDB_FOLDER_OPEN, 0);
            def.selectedImage = MailUi().TreeImage(IDB_FOLDER_OPEN, 1);
        }
        // The new node is needed as the parent of the sub-folders, so a return of 0 without a node
        // is a failure too.
        ok = OLINSERTCHILDREN(tree, nullptr, 1, &def) == 0 && def.node;
        if (ok) {
            OLSETFOCUSNODE(tree, def.node);
            // A root without sub-folders gives 0 and is still a success; only -1 means failure.
            ok = FolderInsertChildren(tree, def.node, loaded) >= 0;
        }
    }
    // The name in def may point into this block, so it is freed only after the insertions.
    FolderFree(loaded);
    if (!ok) {
        OLDELETEALL(tree);
        return false;
    }
    // This looks for the inbox among the root's children, so it has to follow the filling.
    if (g_mail.inboxMode == 1)
        ServerHideEmptyInbox(tree);
    return true;
}

// A double click or Enter on a folder of the dialog's tree.
void OpenNode(HWND tree, OLNODE* node)
{
    if (!node)
        return;
    // An open node is only closed here. The next opening reads its folder file again.
    if (OLISNODEOPEN(tree, node)) {
        OLCOLLAPSENODE(tree, node);
        SetImage(tree, node, IDB_FOLDER_SUBS);
        return;
    }
    // A name that StorePlainName refuses never reaches FolderLoad. It leaves a null block and so
    // -1, which ends in the same message as an unreadable file.
    FolderEntry* loaded = StorePlainName(NodeFile(node)) ? FolderLoad(NodeFile(node), g_mail.directory) : nullptr;
    int inserted = loaded ? FolderInsertChildren(tree, node, loaded) : -1;
    FolderFree(loaded);
    if (inserted < 0) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERTREEFAILED), MB_ICONSTOP);
        return;
    }
    // With no sub-folders the node keeps its picture and no message appears.
    if (inserted > 0)
        SetImage(tree, node, IDB_FOLDER_OPEN);
}

// A selected node goes before the focus node. FillTree puts the focus on the root, so OK normally
// has an answer even when nothing was clicked; callers still test for null.
OLNODE* Chosen(HWND tree)
{
    OLNODE* node = OLGETFIRSTSEL(tree);
    return node ? node : OLGETFOCUSNODE(tree);
}

// A movable block of the texts joined by tabs, owned by the caller.
HGLOBAL Block(std::initializer_list<std::string> parts)
{
    std::string text;
    // Comparing addresses finds the first part, which gets no tab: "A" and "B" become "A", tab,
    // "B". An empty part still gets its tab, so the later parts keep their positions for
    // FolderSplitResult.
    for (const std::string& p : parts)
        text += (&p == parts.begin() ? "" : "\t") + p;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (char* p = block ? (char*)GlobalLock(block) : nullptr) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        return block;
    }
    // Reached when the allocation or the lock failed; a block that exists but could not be locked
    // is released here.
    if (block)
        GlobalFree(block);
    MailOutOfMemory();
    return nullptr;
}

// Closes the dialog with the block as its result, so ownership passes to whoever ran the dialog.
// Null stands for Cancel or a failed start. The tree is emptied first, while its window still
// exists.
void End(HWND dialog, HWND tree, HGLOBAL result)
{
    if (tree)
        OLDELETEALL(tree);
    EndDialog(dialog, (INT_PTR)result);
}

// What the three dialogs share: the tree filled at the start, opening nodes,
// Cancel. True when the message was handled.
bool TreeDialogMessage(HWND dialog, UINT message, LPARAM lParam, int treeId)
{
    HWND tree = GetDlgItem(dialog, treeId);
    switch (message) {
    case OLN_NODEOPENED:
        if (lParam)
            OpenNode(tree, ((const OLNOTIFY*)lParam)->node);
        return true;
    case OLN_FOCUSCHANGED:
        return true;
    }
    return false;
}

// For WM_INITDIALOG. On failure the dialog has already been ended with a null result, so the
// caller must do no more set-up after false.
bool StartTree(HWND dialog, int treeId)
{
    HWND tree = GetDlgItem(dialog, treeId);
    if (!tree || !FillTree(tree)) {
        End(dialog, tree, nullptr);
        return false;
    }
    MailCentreWindow(dialog, GetParent(dialog));
    return true;
}

// Moves the focus node to the root's first sub-folder; without one it stays on the root. The
// keyboard focus goes to the tree in both cases, which is why the callers return FALSE from
// WM_INITDIALOG.
void FocusFirstFolder(HWND dialog, int treeId)
{
    HWND tree = GetDlgItem(dialog, treeId);
    OLNODE* root = OLGETROOT(tree);
    OLNODE* first = root ? OLGETFIRSTCHILD(tree, root) : nullptr;
    if (first)
        OLSETFOCUSNODE(tree, first);
    SetFocus(tree);
}

// The creation text of OK, or null after the reason was shown.
HGLOBAL CreateResult(HWND dialog)
{
    HWND tree = GetDlgItem(dialog, IDC_CRFLDR_TREE);
    OLNODE* parent = Chosen(tree);
    // With no node in the dialog's tree, the focus node of the main tree serves as the parent.
    if (!parent && g_mail.tree)
        parent = OLGETFOCUSNODE(g_mail.tree);
    if (!parent) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOFOLDERCHOSEN), MB_ICONSTOP);
        return nullptr;
    }
    const char* file = NodeFile(parent);
    std::string parentName = parent->text ? parent->text : "";
    // These folders take no sub-folders. The server mailbox is recognised by its file or by its
    // shown name.
    if (SameFile(file, kOutboxFolder) || SameFile(file, kWasteFolder) || SameFile(file, kServerFolder)
        || parentName == MailString(IDS_SERVERMAILBOX)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERISFIXED), MB_ICONSTOP);
        return nullptr;
    }
    // The edit's limit does not hold for text set from outside.
    char name[33] = "";
    // The buffer holds 32 characters and the terminator; longer text is cut.
    GetDlgItemTextA(dialog, IDC_CRFLDR_NAME, name, sizeof name);
    if (!name[0]) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOFOLDERNAME), MB_OK);
        return nullptr;
    }
    // CharUpperA converts a single character when the upper part of its argument is zero. The cast
    // through unsigned char ensures that: 0xE4 is passed as 0xE4 and is not sign-extended into
    // something read as a pointer. This comes before the name tests so that they see the final
    // spelling.
    name[0] = (char)(UINT_PTR)CharUpperA((LPSTR)(UINT_PTR)(unsigned char)name[0]);
    bool underRoot = SameFile(file, kRootFolder);
    // The string ids from IDS_INBOX to IDS_SERVERMAILBOX must stay consecutive. Under the root
    // each of these names is refused, ignoring case; elsewhere only the server mailbox's name is,
    // since that node is recognised by its text.
    for (int id = IDS_INBOX; id <= IDS_SERVERMAILBOX; ++id)
        if ((underRoot || id == IDS_SERVERMAILBOX) && lstrcmpiA(name, MailString(id)) == 0) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERNAMERESERVED), MB_ICONSTOP);
            return nullptr;
        }
    if (!FolderNameIsFree(g_mail.tree, file, name)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERNAMETAKEN), MB_ICONEXCLAMATION);
        return nullptr;
    }
    char newFile[13];
    if (!StoreMakeUniqueName(g_mail.directory, "QMF", ".FLD", newFile)) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOFOLDERFILE), MB_ICONSTOP);
        return nullptr;
    }
    // The order is parent name, parent file, new name, new file. The reader of the block depends
    // on it.
    return Block({parentName.substr(0, 32), std::string(file).substr(0, 12), name, newFile});
}

// The chosen target as "file<TAB>name", or null after the reason was shown.
// `moved`: the folder being moved, which may not go below itself.
HGLOBAL TargetResult(HWND dialog, const char* moved)
{
    HWND tree = GetDlgItem(dialog, IDC_MVMSG_TREE);
    OLNODE* node = Chosen(tree);
    if (!node) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOFOLDERCHOSEN), MB_ICONSTOP);
        return nullptr;
    }
    // Climbs from the chosen node towards the root. If A moves and C in A\B\C is chosen, the climb
    // passes B, meets A and refuses. A null name skips the test.
    if (moved)
        for (OLNODE* up = OLGETPARENT(tree, node); up; up = OLGETPARENT(tree, up))
            if (SameFile(NodeFile(up), moved)) {
                MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_FOLDERINTOITSELF), MB_ICONSTOP);
                return nullptr;
            }
    return Block({std::string(NodeFile(node)).substr(0, 12), node->text ? node->text : ""});
}

INT_PTR TargetDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const char* moved)
{
    if (TreeDialogMessage(dialog, message, lParam, IDC_MVMSG_TREE))
        return TRUE;
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A null result leaves the dialog open, so the user can choose again after the
            // message.
            if (HGLOBAL result = TargetResult(dialog, moved))
                End(dialog, GetDlgItem(dialog, IDC_MVMSG_TREE), result);
            return TRUE;
        case IDCANCEL:
            End(dialog, GetDlgItem(dialog, IDC_MVMSG_TREE), nullptr);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK CreateFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (TreeDialogMessage(dialog, message, lParam, IDC_CRFLDR_TREE))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        if (!StartTree(dialog, IDC_CRFLDR_TREE))
            return TRUE;
        HWND edit = GetDlgItem(dialog, IDC_CRFLDR_NAME);
        // The same 32 characters that CreateResult has room for.
        SendMessageA(edit, EM_LIMITTEXT, 32, 0);
        SetFocus(edit);
        // FALSE keeps the focus on the edit; TRUE would let the dialog manager set it to its
        // default control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (HGLOBAL result = CreateResult(dialog))
                End(dialog, GetDlgItem(dialog, IDC_CRFLDR_TREE), result);
            return TRUE;
        case IDCANCEL:
            End(dialog, GetDlgItem(dialog, IDC_CRFLDR_TREE), nullptr);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK ChooseFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The lParam picks the title: 2 moves messages, 3 copies them, any other value gives the
        // folder title.
        int title = lParam == 2 ? IDS_MOVEMESSAGESTITLE : lParam == 3 ? IDS_COPYMESSAGESTITLE : IDS_MOVEFOLDERTITLE;
        SetWindowTextA(dialog, MailString(title));
        if (StartTree(dialog, IDC_MVMSG_TREE))
            FocusFirstFolder(dialog, IDC_MVMSG_TREE);
        return FALSE;
    }
    return TargetDialog(dialog, message, wParam, lParam, nullptr);
}

INT_PTR CALLBACK MoveFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        char* moved = new (std::nothrow) char[13];
        if (moved)
            StoreCopy(moved, 13, lParam ? (const char*)lParam : "");
        // Stored before StartTree, which may end the dialog at once; WM_DESTROY then finds the
        // copy and frees it.
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)moved);
        SetWindowTextA(dialog, MailString(IDS_MOVEFOLDERTITLE));
        if (StartTree(dialog, IDC_MVMSG_TREE))
            FocusFirstFolder(dialog, IDC_MVMSG_TREE);
        return FALSE;
    }
    if (message == WM_DESTROY) {
        delete[] (char*)GetWindowLongPtrA(dialog, DWLP_USER);
        // Cleared so that a later message finds null and not the freed copy.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        return FALSE;
    }
    const char* moved = (const char*)GetWindowLongPtrA(dialog, DWLP_USER);
    return TargetDialog(dialog, message, wParam, lParam, moved ? moved : "");
}

// Splits a dialog's block at its tabs into at most `count` parts and frees it.
int FolderSplitResult(HGLOBAL block, std::string* parts, int count)
{
    // A cancelled dialog gives 0 and leaves the parts as they were.
    if (!block)
        return 0;
    const char* text = (const char*)GlobalLock(block);
    std::string all = text ? text : "";
    if (text)
        GlobalUnlock(block);
    GlobalFree(block);
    int n = 0;
    size_t at = 0;
    for (; n < count; ++n) {
        // The last part takes the whole rest, tabs included: "a", tab, "b", tab, "c" with a count
        // of 2 gives "a" and "b", tab, "c".
        size_t tab = n + 1 < count ? all.find('\t', at) : std::string::npos;
        parts[n] = all.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
        if (tab == std::string::npos) {
            ++n;
            break;
        }
        at = tab + 1;
    }
    // Parts without text are emptied: "a" alone with a count of 3 returns 1 and clears the other
    // two.
    for (int k = n; k < count; ++k)
        parts[k].clear();
    return n;
}
