// The mailbox window's folder tree: opening the store into it, the folder
// and server-mailbox images in the system colours, and showing a folder
// as if the tree had focused it.
#include "maillist.h"
#include "transfer.h"

#include <cstring>
#include <vector>

namespace {

// The position of an id here is also its row in g_treeImages, and loading, recolouring and lookup
// all rely on that. Inserting or reordering ids is fine, but the array length and the loops' bound
// of 6 must follow any change in number.
const int kTreeImageIds[6] = {IDB_FOLDER_CURRENT, IDB_FOLDER_CURRENTSUBS, IDB_FOLDER_CURRENTOPEN,
                              IDB_FOLDER,         IDB_FOLDER_SUBS,        IDB_FOLDER_OPEN};
const int kServerImageIds[2] = {IDB_SERVER, IDB_SERVER_CURRENT};

// [i][0] on COLOR_WINDOW, [i][1] on COLOR_HIGHLIGHT.
HBITMAP g_treeImages[6][2];
// Same layout as the tree images, with rows following kServerImageIds. The handles in both arrays
// are owned here; MailTreeImage only lends them, so its callers must not delete what they get.
HBITMAP g_serverImages[2][2];

// A 16-colour bitmap resource as a header with its full palette and its
// bits, in a copy the caller may change; false when it is not one.
struct Dib {
    std::vector<char> info;  // BITMAPINFOHEADER and 16 RGBQUADs
    std::vector<char> bits;
    BITMAPINFO* header() { return (BITMAPINFO*)info.data(); }
};

// Accepts only uncompressed 4-bit images with a 16-entry palette, at most 256 pixels each way.
// These limits keep the size sums below small and guarantee that bits holds at least one byte,
// which SetBackground reads without checking.
bool LoadDib(HINSTANCE module, int id, Dib* out)
{
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP) : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* data = loaded ? (const char*)LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof h || h.biBitCount != 4 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biWidth > 256
        || h.biHeight == 0 || h.biHeight > 256 || h.biHeight < -256)
        return false;
    // Zero in biClrUsed means the full palette for the bit depth, which is 16 entries at 4 bits.
    DWORD colours = h.biClrUsed ? h.biClrUsed : 16;
    if (colours != 16)
        return false;
    // Rows are padded to 32 bits. A width of 20 gives 80 bits, (80 + 31) / 32 = 3 words, so 12
    // bytes a row; 15 rows then take 180 bytes.
    DWORD stride = (DWORD)(((h.biWidth * 4 + 31) / 32) * 4);
    // A negative height marks a top-down bitmap, so the row count is its absolute value.
    DWORD rows = (DWORD)(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    DWORD bitsAt = h.biSize + 16 * sizeof(RGBQUAD);
    // Checked in 64 bits before anything is copied, so a truncated resource is refused rather than
    // read past its end.
    if ((uint64_t)bitsAt + (uint64_t)stride * rows > size)
        return false;
    // The header is cut to the plain 40-byte form whatever its length in the resource. The palette
    // is therefore copied from h.biSize in the source but placed straight after the short header.
    out->info.assign(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD), '\0');
    std::memcpy(out->info.data(), &h, sizeof h);
    ((BITMAPINFOHEADER*)out->info.data())->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(out->info.data() + sizeof(BITMAPINFOHEADER), data + h.biSize, 16 * sizeof(RGBQUAD));
    out->bits.assign(data + bitsAt, data + bitsAt + stride * rows);
    return true;
}

// The palette entry of the first pixel becomes the colour.
void SetBackground(Dib& dib, COLORREF colour)
{
    // Two pixels share a byte with the left one in the high half, so a first byte of 0x7F selects
    // entry 7. Every pixel using that entry changes too, while another entry of the same colour
    // stays as it is.
    int entry = ((unsigned char)dib.bits[0]) >> 4;
    RGBQUAD& q = dib.header()->bmiColors[entry];
    q.rgbRed = GetRValue(colour);
    q.rgbGreen = GetGValue(colour);
    q.rgbBlue = GetBValue(colour);
    q.rgbReserved = 0;
}

// Clearing each slot makes a second call harmless and lets the recolouring functions skip bitmaps
// that are gone.
void DeletePair(HBITMAP pair[2])
{
    for (int k = 0; k < 2; ++k) {
        if (pair[k])
            DeleteObject(pair[k]);
        pair[k] = nullptr;
    }
}

OLNODE* Root()
{
    return g_mail.tree ? OLGETROOT(g_mail.tree) : nullptr;
}

} // namespace

// The caller owns the returned bitmap. Null comes back when the resource is not a usable 16-colour
// bitmap or the bitmap cannot be created.
HBITMAP MailLoadImage(HINSTANCE module, COLORREF colour, int id)
{
    Dib dib;
    if (!LoadDib(module, id, &dib))
        return nullptr;
    SetBackground(dib, colour);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &dib.header()->bmiHeader, CBM_INIT, dib.bits.data(), dib.header(),
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The pixels change but the handle stays the same, so tree nodes already holding it need not be
// given a new image.
void MailRecolourImage(HINSTANCE module, COLORREF colour, HBITMAP bitmap, int id)
{
    // The resource's own bits are written back with the new background: read
    // from the screen bitmap they would have lost the colours the screen
    // cannot show, and every pixel sharing the old background's colour
    // would change with it.
    Dib dib;
    if (!bitmap || !LoadDib(module, id, &dib))
        return;
    SetBackground(dib, colour);
    HDC screen = GetDC(nullptr);
    SetDIBits(screen, bitmap, 0, (UINT)std::abs(dib.header()->bmiHeader.biHeight), dib.bits.data(), dib.header(),
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
}

void MailCreateTreeImages(HINSTANCE module)
{
    // Releases the previous set first, so a repeated call does not leak it. An image that fails to
    // load leaves a null slot, which the other functions tolerate.
    MailDeleteTreeImages();
    for (int i = 0; i < 6; ++i) {
        g_treeImages[i][0] = MailLoadImage(module, GetSysColor(COLOR_WINDOW), kTreeImageIds[i]);
        g_treeImages[i][1] = MailLoadImage(module, GetSysColor(COLOR_HIGHLIGHT), kTreeImageIds[i]);
    }
}

void MailDeleteTreeImages()
{
    for (HBITMAP* pair : g_treeImages)
        DeletePair(pair);
}

void MailRecolourTreeImages(HINSTANCE module, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (int i = 0; i < 6; ++i) {
        MailRecolourImage(module, GetSysColor(COLOR_WINDOW), g_treeImages[i][0], kTreeImageIds[i]);
        MailRecolourImage(module, GetSysColor(COLOR_HIGHLIGHT), g_treeImages[i][1], kTreeImageIds[i]);
    }
    // The message is passed on only after the bitmaps have their new colours, so a repaint it
    // causes already uses them.
    if (g_mail.tree)
        SendMessageA(g_mail.tree, message, wParam, lParam);
}

void MailCreateServerImages(HINSTANCE module)
{
    MailDeleteServerImages();
    for (int i = 0; i < 2; ++i) {
        g_serverImages[i][0] = MailLoadImage(module, GetSysColor(COLOR_WINDOW), kServerImageIds[i]);
        g_serverImages[i][1] = MailLoadImage(module, GetSysColor(COLOR_HIGHLIGHT), kServerImageIds[i]);
    }
}

void MailRecolourServerImages(HINSTANCE module)
{
    for (int i = 0; i < 2; ++i) {
        MailRecolourImage(module, GetSysColor(COLOR_WINDOW), g_serverImages[i][0], kServerImageIds[i]);
        MailRecolourImage(module, GetSysColor(COLOR_HIGHLIGHT), g_serverImages[i][1], kServerImageIds[i]);
    }
}

void MailDeleteServerImages()
{
    for (HBITMAP* pair : g_serverImages)
        DeletePair(pair);
}

// Any nonzero selected picks the highlight column: IDB_FOLDER_OPEN with 1 gives
// g_treeImages[5][1]. An id found in neither table gives null.
HBITMAP MailTreeImage(int id, int selected)
{
    int k = selected ? 1 : 0;
    for (int i = 0; i < 6; ++i)
        if (kTreeImageIds[i] == id)
            return g_treeImages[i][k];
    for (int i = 0; i < 2; ++i)
        if (kServerImageIds[i] == id)
            return g_serverImages[i][k];
    return nullptr;
}

void MailSetNodeImage(OLNODE* node, int id)
{
    if (g_mail.tree && node)
        OLSETNODEIMAGES(g_mail.tree, 0, node, MailTreeImage(id, 0), MailTreeImage(id, 1));
}

// Returns 1 with the root as current folder, or 0 on failure. The current folder is cleared at the
// start and filled only at the very end, so after a failure it never names a half-built tree.
int StoreOpenTree(HINSTANCE module, HWND mailbox, UINT id)
{
    MailFreeFolderData();
    g_mail.current.node = g_mail.current.root = nullptr;
    g_mail.current.folderFile[0] = g_mail.current.indexFile[0] = g_mail.current.messageFile[0] = '\0';
    const char* dir = g_mail.directory;
    // The inbox stands for the whole store: when it is absent a default store is created, and when
    // it is present only the sent-mail folder is ensured.
    if (GetFileAttributesA(StorePath(dir, kInboxFolder).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (StoreCreateDefault(dir) != STORE_OK) {
            MailBox(MAIL_OWNER_FRAME, MailString(IDS_CANTCREATESTORE), MB_ICONSTOP);
            return 0;
        }
    } else if (StoreEnsureSentMail(dir) != STORE_OK) {
        MailBox(MAIL_OWNER_FRAME, MailString(IDS_CANTCREATESENT), MB_ICONSTOP);
        return 0;
    }
    HWND tree = OLCREATETREE(g_mail.instance, mailbox, 0, 0, 0, 0,
                             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | OLS_LINES | OLS_BUTTONS,
                             nullptr, id);
    if (!tree)
        return 0;
    g_mail.tree = tree;
    OLSETIMAGESIZE(tree, 0, 20, 15, TRUE);
    // Must come before the root is inserted, since its definition takes its two images from
    // MailTreeImage.
    MailCreateTreeImages(module);

    FolderEntry* loaded = FolderLoad(kRootFolder, dir);
    // Entry 0 has to be number 0, because it describes the root itself and supplies its name.
    if (!loaded || loaded[0].number != 0) {
        FolderFree(loaded);
        return 0;
    }
    OLNODEDEF def{};
    const char* name = loaded[0].name[0] ? loaded[0].name : MailString(IDS_ROOTFOLDER);
    def.text = name;
    def.textLength = (UINT)std::strlen(name);
    def.data = (LPVOID)kRootFolder;
    // The node's data includes the terminating zero, unlike textLength above, which counts the
    // characters alone.
    def.dataLength = (UINT)std::strlen(kRootFolder) + 1;
    def.normalImage = MailTreeImage(IDB_FOLDER_OPEN, 0);
    def.selectedImage = MailTreeImage(IDB_FOLDER_OPEN, 1);
    if (OLINSERTCHILDREN(tree, nullptr, 1, &def) != 0 || !def.node) {
        FolderFree(loaded);
        return 0;
    }
    OLNODE* root = def.node;
    // Without a local store the root is left with no children from here. A negative result counts
    // as failure, while zero children is acceptable.
    if (g_mail.localStore && FolderInsertChildren(tree, root, loaded) < 0) {
        FolderFree(loaded);
        return 0;
    }
    g_mail.current.node = g_mail.current.root = root;
    // The loaded entries are now kept by the current folder; every earlier exit after loading has
    // to free them itself.
    g_mail.current.folder = loaded;
    StoreCopy(g_mail.current.folderFile, sizeof g_mail.current.folderFile, kRootFolder);
    StoreCopy(g_mail.current.indexFile, sizeof g_mail.current.indexFile, "MAILROOT.HDR");
    StoreCopy(g_mail.current.messageFile, sizeof g_mail.current.messageFile, "MAILROOT.MSG");
    return 1;
}

// Kind 1 focuses the folder and kind 2 reports it as opened or closed; other values do nothing.
void MailNotifyFolder(HWND mailbox, OLNODE* node, int kind)
{
    if (!mailbox || !node)
        return;
    if (kind == 1) {
        // Through the tree, so that its focus shows the folder: it sends
        // the notification itself.
        if (g_mail.tree && OLSETFOCUSNODE(g_mail.tree, node))
            return;
        // Reached when there is no tree or it refused the focus, so the mailbox still hears of the
        // change. The record can live on the stack because SendMessageA returns only after it has
        // been handled.
        OLNOTIFY record{OLN_FOCUSCHANGED, 0, 0, 0, node};
        SendMessageA(mailbox, OLN_FOCUSCHANGED, (WPARAM)g_mail.tree, (LPARAM)&record);
    } else if (kind == 2) {
        // Reports the state the node has now; nothing here opens or closes it.
        OLNOTIFY record{OLN_NODEOPENED, (BYTE)((node->flags & OLNF_OPEN) ? OLNOTIFY_OPEN : 0), 0, 0, node};
        SendMessageA(mailbox, OLN_NODEOPENED, (WPARAM)g_mail.tree, (LPARAM)&record);
    }
}

// The result tells only whether a child of that name was found, not what the notification led to.
int MailSelectFolder(HWND mailbox, OLNODE* parent, const char* name, int kind)
{
    OLNODE* node = TreeFindChild(g_mail.tree, parent, name);
    if (!node)
        return 0;
    MailNotifyFolder(mailbox, node, kind);
    return 1;
}

// ---- The store's hooks ------------------------------------------------------------------

void MailShowFolderHook(const char* displayName)
{
    HWND mailbox = g_mail.mailbox;
    OLNODE* root = Root();
    if (!mailbox || !root)
        return;
    // Root() returned a node, so the tree exists from here on. Drawing is held back while the
    // focus moves twice, which would otherwise flicker.
    SendMessageA(g_mail.tree, WM_SETREDRAW, FALSE, 0);
    MailNotifyFolder(mailbox, root, 1);
    // If no child has this name the call does nothing, and the root focused just before remains
    // shown.
    MailSelectFolder(mailbox, root, displayName, 1);
    SendMessageA(g_mail.tree, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not paint what was missed, so the whole tree is invalidated.
    InvalidateRect(g_mail.tree, nullptr, TRUE);
}

void MailShowRootHook()
{
    // A missing mailbox window is caught inside MailNotifyFolder.
    if (OLNODE* root = Root())
        MailNotifyFolder(g_mail.mailbox, root, 1);
}
