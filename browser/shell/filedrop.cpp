/*
 * Saves the target of a dropped link as a file and delivers it to the window it was dropped on.
 * FileDrop_link runs the whole job: for a File Manager window it finds the directory under the
 * point and saves there, and for other windows it saves to the temporary directory and hands the
 * file over, by OLE first and by a WM_DROPFILES message second. The directory is found by sending
 * mouse messages to File Manager's lists and reading the drive window's caption, which changes
 * with the directory. The lists are then clicked back to where they were, so the order of those
 * messages matters.
 */
#include "filedrop.h"
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

std::string className(HWND window)
{
    // Holds 63 characters and the final null; a longer class name is cut. A null window gives an
    // empty name, which matches none of the classes compared here.
    char name[64] = "";
    if (window)
        GetClassNameA(window, name, sizeof name);
    return name;
}

// The first child window of `parent` of class `cls`, in enumeration order.
HWND childOfClass(HWND parent, const char* cls)
{
    struct Search {
        const char* cls;
        HWND found;
    } search = {cls, nullptr};
    // EnumChildWindows visits deeper descendants as well as direct children, and returns only when
    // the last callback is done, so passing a pointer to the local search is valid.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = (Search*)data;
            if (className(child) == s->cls) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

// The drive window's caption up to the directory's pattern: cut at the
// first blank, tab or '-' after the last '\', so a directory whose name
// holds one of them stays whole.
std::string caption(HWND drive)
{
    char text[260] = "";
    GetWindowTextA(drive, text, sizeof text);
    std::string s = text;
    size_t last = s.rfind('\\');
    // For "C:\MY DIR\*.* - [X]" the search starts at the second backslash, passes over the blank
    // in "MY DIR" and cuts to "C:\MY DIR\*.*". A caption without a backslash is searched from its
    // start.
    size_t cut = s.find_first_of(" \t-", last == std::string::npos ? 0 : last);
    return cut == std::string::npos ? s : s.substr(0, cut);
}

// The drive keeps its colon. The directory has no trailing backslash, except for the root, which
// is a single backslash.
struct Path {
    std::string drive, directory;
};

// Splits "C:\WIN\SYSTEM\*.*" into "C:" and "\WIN\SYSTEM", dropping the pattern after the last
// backslash. Without a colon the drive is empty, and without a backslash the directory is.
Path pathOf(const std::string& text)
{
    Path path;
    size_t colon = text.find(':');
    path.drive = colon == std::string::npos ? "" : text.substr(0, colon + 1);
    std::string rest = colon == std::string::npos ? text : text.substr(colon + 1);
    size_t slash = rest.rfind('\\');
    path.directory = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
    // For "C:\*.*" the directory is just "\" and must stay, or the root would turn into an empty
    // path.
    if (path.directory.size() > 1)
        path.directory.pop_back();
    return path;
}

// FALSE means that the path does not fit, counting its final null: "C:\WIN" needs 7 bytes. A
// search that finds nothing passes an empty path and so returns TRUE with an empty buffer.
BOOL result(const std::string& path, LPSTR buffer, int size)
{
    if ((int)path.size() + 1 > size) {
        if (size > 0)
            buffer[0] = '\0';
        return FALSE;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return TRUE;
}

void click(HWND list, int x, int y)
{
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Clicks along row y until the caption differs from `from`; the caption then.
std::string clickRow(HWND list, HWND drive, int y, int width, const std::string& from)
{
    std::string now = from;
    // The x position that the row reacts to is not known, so several are tried: a width of 60
    // gives clicks at 8, 24, 40 and 56. If no click changes the caption, as on the row already
    // current, the result equals from.
    for (int x = 8; x < width; x += 16) {
        click(list, x, y);
        now = caption(drive);
        if (now != from)
            break;
    }
    return now;
}

// The caption once it differs from `from`, read between short yields for
// at most 2 s; empty when it did not change.
std::string captionAfter(HWND drive, const std::string& from)
{
    DWORD start = GetTickCount();
    for (;;) {
        std::string now = caption(drive);
        if (now != from)
            return now;
        // The unsigned subtraction stays right when the tick counter wraps round to zero.
        if (GetTickCount() - start > 2000)
            return std::string();
        Sleep(10);
    }
}

HWND topLevel(HWND window)
{
    HWND top = window;
    while (HWND up = GetParent(top))
        top = up;
    return top;
}

// Finds the directory of a tree row by selecting it, reading the caption, and selecting the former
// row again. Top index and selection are read first because the clicks change them.
BOOL fromTree(HWND drive, HWND tree, POINT point, LPSTR buffer, int size)
{
    HWND dirPane = childOfClass(drive, "WFS_Dir");
    HWND entries = dirPane ? GetWindow(dirPane, GW_CHILD) : nullptr;
    int top = (int)SendMessageA(tree, LB_GETTOPINDEX, 0, 0);
    int current = (int)SendMessageA(tree, LB_GETCURSEL, 0, 0);
    int count = (int)SendMessageA(tree, LB_GETCOUNT, 0, 0);
    RECT item = {};
    // The top visible row starts at 0, so the bottom of its rectangle is also the row height. An
    // empty list has no such row and ends the search here.
    if (SendMessageA(tree, LB_GETITEMRECT, top, (LPARAM)&item) == LB_ERR || item.bottom <= 0)
        return result("", buffer, size);
    int h = item.bottom, w = item.right;
    // With rows 16 high, top index 5 and y = 40, the row is 5 + 40 / 16 = 7. The blank area below
    // the last row belongs to no directory.
    if (point.y < 0 || top + point.y / h >= count)
        return result("", buffer, size);
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    if (entries)
        SendMessageA(entries, WM_SETREDRAW, FALSE, 0);
    std::string old = caption(drive);
    std::string shown = clickRow(tree, drive, point.y, w, old);
    SendMessageA(tree, LB_SETTOPINDEX, top, 0);
    // Waits for the caption to differ from shown, not old, since it now has to change back. The y
    // value lies one pixel inside the former row: index 7 with top 5 and height 16 gives 33.
    if (current >= 0)
        clickRow(tree, drive, (current - top) * h + 1, w, shown);
    SendMessageA(tree, LB_SETTOPINDEX, top, 0);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    if (entries)
        SendMessageA(entries, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    // Uses the caption read after the first click; by now the window shows the former directory
    // again.
    Path path = pathOf(shown);
    return result(path.drive + path.directory, buffer, size);
}

BOOL fromDirectory(HWND drive, HWND entries, POINT point, LPSTR buffer, int size)
{
    HWND treePane = childOfClass(drive, "DirTree");
    HWND tree = treePane ? GetWindow(treePane, GW_CHILD) : nullptr;
    // Reads the entry's icon from the screen, so it has to come before redrawing is switched off.
    // 0 is a directory, 1 the parent entry, and 2 anything else, which stands for the directory
    // shown.
    int kind = FileDrop_entryKind(entries, point);
    std::string shown = caption(drive);
    HWND owner = topLevel(entries);
    int entriesTop = 0, treeTop = 0;
    if (kind == 0) {
        entriesTop = (int)SendMessageA(entries, LB_GETTOPINDEX, 0, 0);
        treeTop = tree ? (int)SendMessageA(tree, LB_GETTOPINDEX, 0, 0) : 0;
        SendMessageA(owner, WM_SETREDRAW, FALSE, 0);
        LPARAM at = MAKELPARAM(point.x, point.y);
        HWND pane = GetParent(entries);
        // Queued before the press is sent. SendMessageA returns only when the press has been
        // handled, so posting these afterwards would be too late for a handler that waits for more
        // mouse input.
        PostMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, at);
        PostMessageA(pane, WM_LBUTTONUP, 0, at);
        SendMessageA(entries, WM_LBUTTONDOWN, 0, at);
        SendMessageA(entries, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(entries, WM_LBUTTONUP, MK_LBUTTON, at);
        std::string opened = captionAfter(drive, shown);
        if (opened.empty()) {
            // The directory did not open: nothing to take back.
            SendMessageA(owner, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(owner, nullptr, TRUE);
            return result("", buffer, size);
        }
        shown = opened;
    }
    Path path = pathOf(shown);
    if (kind == 1) {
        size_t slash = path.directory.rfind('\\');
        // "\WIN\SYSTEM" becomes "\WIN". "\WIN" becomes empty and is then set to the root.
        path.directory = slash == std::string::npos ? "" : path.directory.substr(0, slash);
        if (path.directory.empty())
            path.directory = "\\";
    }
    // The answer is kept until the end, because an opened directory must be closed again even when
    // the path does not fit the buffer.
    BOOL fits = result(path.drive + path.directory, buffer, size);
    if (kind == 0) {
        // Back up to the directory that was shown: its first entry is the parent.
        SendMessageA(entries, LB_SETTOPINDEX, 0, 0);
        HWND pane = GetParent(entries);
        PostMessageA(pane, WM_MOUSEMOVE, MK_LBUTTON, 0);
        PostMessageA(pane, WM_LBUTTONUP, 0, 0);
        SendMessageA(entries, WM_LBUTTONDOWN, 0, 0);
        SendMessageA(entries, WM_LBUTTONUP, 0, 0);
        SendMessageA(entries, WM_LBUTTONDBLCLK, 0, 0);
        SendMessageA(entries, WM_LBUTTONUP, 0, 0);
        // The result is not needed, but the wait is: the scroll positions below belong to the
        // lists of the former directory and can be set only once it is back.
        captionAfter(drive, shown);
        SendMessageA(entries, LB_SETTOPINDEX, entriesTop, 0);
        if (tree)
            SendMessageA(tree, LB_SETTOPINDEX, treeTop, 0);
        SendMessageA(owner, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(owner, nullptr, TRUE);
        if (tree)
            InvalidateRect(tree, nullptr, TRUE);
    }
    return fits;
}

// The drop block of one file as DragQueryFile and DragQueryPoint read it:
// the point in the target's client coordinates, flagged when it lies
// outside the client area.
std::string dropBytes(POINT screenPoint, HWND target, LPCSTR file)
{
    DROPFILES head = {};
    head.pFiles = sizeof(DROPFILES);
    head.pt = screenPoint;
    ScreenToClient(target, &head.pt);
    DWORD_PTR hit = HTCLIENT;
    // The hit test takes screen coordinates, unlike head.pt. The time limit keeps a target that
    // does not respond from holding up the drop indefinitely.
    SendMessageTimeoutA(target, WM_NCHITTEST, 0, MAKELPARAM(screenPoint.x, screenPoint.y), SMTO_ABORTIFHUNG, 2000,
                        &hit);
    head.fNC = hit != HTCLIENT;
    head.fWide = FALSE;
    std::string bytes((const char*)&head, sizeof head);
    bytes += file;
    // One null ends the file name and the second ends the list of names.
    bytes.append(2, '\0');
    return bytes;
}

// The caller owns the returned block until it passes it on. On failure nothing stays allocated and
// the result is null.
HGLOBAL dropBlock(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes.size());
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// The reference count and interface query of an object that offers one
// interface and lives on the heap.
template <class Interface>
class HeapObject : public Interface {
public:
    explicit HeapObject(const IID& iid) : iid_(iid) {}
    // Must be virtual, because Release deletes through this base class and DropData has a string
    // to destroy.
    virtual ~HeapObject() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == iid_) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ no longer exists after the delete.
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return (ULONG)left;
    }

private:
    const IID& iid_;
    // The creator holds the first reference and gives it up with Release.
    LONG refs_ = 1;
};

// The saved file offered to a drop target: CF_HDROP only, a fresh block
// for every asker.
class DropData : public HeapObject<IDataObject> {
public:
    explicit DropData(std::string bytes) : HeapObject(IID_IDataObject), bytes_(std::move(bytes)) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium)
            return E_INVALIDARG;
        HRESULT offered = QueryGetData(format);
        if (offered != S_OK)
            return offered;
        HGLOBAL block = dropBlock(bytes_);
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // Null tells the receiver to free the block itself, which is why each GetData call makes a
        // new one.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format)
            return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP)
            return DV_E_FORMATETC;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        if (format->dwAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::string bytes_;
};

// The button is already up: the drop happens at once, where the pointer
// is, unless the pointer has left the program dropped on meanwhile (the
// save took its time).
class DropAtOnce : public HeapObject<IDropSource> {
public:
    explicit DropAtOnce(HWND target) : HeapObject(IID_IDropSource), target_(target) {}
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        POINT cursor;
        // The comparison is with the root window under the pointer, so target_ has to be a
        // top-level window for the drop to go ahead.
        if (!GetCursorPos(&cursor) || GetAncestor(WindowFromPoint(cursor), GA_ROOT) != target_)
            return DRAGDROP_S_CANCEL;
        return DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    HWND target_;
};

// An OLE drag and drop of the file, which reaches a drop target in any
// process; TRUE when one took it.
bool dropThroughOle(POINT screenPoint, HWND target, LPCSTR file)
{
    // Once per thread, for the program's life: a target may still hold
    // the data after the drop.
    static thread_local HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole))
        return false;
    auto* data = new (std::nothrow) DropData(dropBytes(screenPoint, target, file));
    auto* source = new (std::nothrow) DropAtOnce(target);
    DWORD effect = DROPEFFECT_NONE;
    // DoDragDrop runs only if both objects were allocated. Each is released separately below, so
    // one failed allocation does not leak the other.
    HRESULT dropped = data && source ? DoDragDrop(data, source, DROPEFFECT_COPY, &effect) : E_OUTOFMEMORY;
    if (source)
        source->Release();
    if (data)
        data->Release();
    // The drop can be carried out without the target accepting anything, so the effect is checked
    // as well.
    return dropped == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string joined(std::string directory, const std::string& name)
{
    if (directory.empty() || directory.back() != '\\')
        directory += '\\';
    return directory + name;
}

// Names are tried while taken, up to this many.
const int kNameTries = 100;

} // namespace

BOOL FileDrop_post(POINT screenPoint, HWND target, LPCSTR file)
{
    if (!target || !file)
        return FALSE;
    HGLOBAL block = dropBlock(dropBytes(screenPoint, target, file));
    if (!block)
        return FALSE;
    // Once posted, the block belongs to the receiver, which frees it with DragFinish. TRUE means
    // only that the message was queued.
    if (!PostMessageA(target, WM_DROPFILES, (WPARAM)block, 0)) {
        GlobalFree(block);
        return FALSE;
    }
    return TRUE;
}

BOOL FileDrop_handOver(POINT screenPoint, HWND target, LPCSTR file)
{
    if (!target || !file)
        return FALSE;
    if (dropThroughOle(screenPoint, target, file))
        return TRUE;
    // A window that takes no dropped files would leave the block unfreed.
    DWORD owner = 0;
    GetWindowThreadProcessId(target, &owner);
    if (owner != GetCurrentProcessId() || !(GetWindowLongPtrA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        return FALSE;
    return FileDrop_post(screenPoint, target, file);
}

int FileDrop_entryKind(HWND list, POINT point)
{
    int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    RECT item = {};
    if (SendMessageA(list, LB_GETITEMRECT, top, (LPARAM)&item) == LB_ERR || item.bottom <= 0 || point.y < 0)
        return 2;
    int h = item.bottom;
    int index = point.y / h + top;
    if (index >= (int)SendMessageA(list, LB_GETCOUNT, 0, 0))
        return 2;
    // The middle of the row, where the icon's pixels are compared: index 7 with top 5 and height
    // 16 gives y = 40.
    int y = h / 2 + (index - top) * h;
    // Wine reads no pixels of another process's window through its own DC:
    // the screen's pixels at the same place are the ones shown.
    HDC dc = GetDC(list);
    POINT origin = {0, 0};
    HWND from = list;
    if (GetPixel(dc, 0, y) == CLR_INVALID) {
        ReleaseDC(list, dc);
        from = nullptr;
        dc = GetDC(nullptr);
        ClientToScreen(list, &origin);
    }
    int kind = 2;
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), yellow = RGB(255, 255, 0),
                   cyan = RGB(0, 255, 255);
    // Looks for the icon's left edge in the first 32 columns: black followed by white and yellow
    // in either order is a directory, black followed by cyan is the parent entry.
    for (int i = 0; i < 32 && kind == 2; ++i) {
        int x = origin.x + i, row = origin.y + y;
        COLORREF p0 = GetPixel(dc, x, row), p1 = GetPixel(dc, x + 1, row), p2 = GetPixel(dc, x + 2, row);
        if (p0 == black && ((p1 == white && p2 == yellow) || (p1 == yellow && p2 == white)))
            kind = 0;
        else if (p0 == black && p1 == cyan)
            kind = 1;
    }
    ReleaseDC(from, dc);
    return kind;
}

// Expects a list whose parent is a pane and whose grandparent is the drive window. Other windows
// give TRUE with an empty buffer, so callers must check the text as well as the result.
BOOL FileDrop_fromFileManager(HWND window, POINT point, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return FALSE;
    buffer[0] = '\0';
    HWND pane = window ? GetParent(window) : nullptr;
    HWND drive = pane ? GetParent(pane) : nullptr;
    if (!drive || className(drive) != "WFS_Tree")
        return TRUE;
    if (className(pane) == "DirTree")
        return fromTree(drive, GetWindow(pane, GW_CHILD), point, buffer, size);
    return fromDirectory(drive, window, point, buffer, size);
}

// Returns the path of the saved file, or an empty string when nothing was delivered.
std::string FileDrop_link(LPCSTR url, HWND target, POINT screenPoint, const FileDropSaver& saver)
{
    if (!url || !target || !saver.localFile || !saver.save)
        return std::string();
    std::string directory;
    bool fileManager = className(target) == FILEMANAGER_FRAME_CLASS;
    if (fileManager) {
        HWND under = WindowFromPoint(screenPoint);
        POINT client = screenPoint;
        ScreenToClient(under, &client);
        char found[MAX_PATH];
        // No directory under the point: nowhere to save.
        if (!FileDrop_fromFileManager(under, client, found, sizeof found) || !found[0])
            return std::string();
        directory = found;
    } else {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp)
            return std::string();
        directory = temp;
    }
    for (int n = 0; n < kNameTries; ++n) {
        // The try number lets the saver offer a different name each time one is taken, so existing
        // files are not overwritten. An empty name ends the attempts.
        std::string name = saver.localFile(url, n);
        if (name.empty())
            return std::string();
        std::string path = joined(directory, name);
        if (exists(path))
            continue;
        if (!saver.save(url, path.c_str())) {
            // A failed save may have left part of the file behind.
            DeleteFileA(path.c_str());
            return std::string();
        }
        if (fileManager) {
            InvalidateRect(target, nullptr, TRUE);
            HWND under = WindowFromPoint(screenPoint);
            InvalidateRect(under, nullptr, TRUE);
            UpdateWindow(under);
            UpdateWindow(target);
        } else {
            POINT cursor = screenPoint;
            // Saving may have taken a while, so the pointer's present position is used. If it
            // cannot be read, the original drop point remains.
            GetCursorPos(&cursor);
            // A file nobody took would only litter the temporary directory.
            if (!FileDrop_handOver(cursor, target, path.c_str())) {
                DeleteFileA(path.c_str());
                return std::string();
            }
        }
        // The file stays on disk even in the temporary directory, since the program that took it
        // may read it later.
        return path;
    }
    return std::string();
}
