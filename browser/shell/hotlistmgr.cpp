/*
 * Shows a set of trees in a flat owner-drawn list box: a row's item data is a borrowed HotlistItem
 * pointer, and m_open records which entries have their child rows inserted below them. The rows
 * and the hotlist data are changed side by side, so they must stay in step, and a row is deleted
 * before the entry it points to. Buttons, keys and the double click meet in the same few methods,
 * which change the data, save it and rebuild the menus if the hotlist is on the menu bar. Menus,
 * help, the text prompt and document loading are reached through hooks that may be unset and are
 * tested before use.
 */
#include "hotlistmgr.h"
#include "afxdlgs.h"
#include "funnel.h"
#include "hotlistdlg.h"
#include "hotlistres.h"
#include "services.h"
#include "support.h"
#include "dialogs.h"
#include "dialogres.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a reference, not a copy, so a slot filled in later is seen by the code below.
const HotlistManagerHooks& g_hooks = HotlistManager_hooks();

// Counts the parent links: a hotlist is level 0, its direct entries are level 1, an entry in one
// of its sublists is level 2.
int levelOf(const HotlistItem* entry)
{
    int level = 0;
    for (const HotlistItem* up = entry->parent; up; up = up->parent)
        ++level;
    return level;
}

// An entry without a parent is a hotlist, whose visible title is kept in its folder; its own title
// field can hold the marker that editEntry tests for. The reference is valid only as long as the
// entry keeps its title.
const std::string& titleOf(const HotlistItem* entry)
{
    return entry->parent ? entry->title : entry->folder->title;
}

void rebuildMenus()
{
    if (g_hooks.rebuildMenus)
        g_hooks.rebuildMenus();
}

void setHelpContext(DWORD context)
{
    if (g_hooks.setHelpContext)
        g_hooks.setHelpContext(context);
}

// Runs a file dialog with its help context; the chosen path, or empty.
std::string chooseFile(CFileDialog& dialog, LPCSTR title, DWORD helpContext)
{
    // The title is only borrowed by the dialog structure, so it must outlive DoModal. The help
    // context applies just while the dialog runs and is reset to 0 whatever the answer.
    dialog.m_ofn.lpstrTitle = title;
    setHelpContext(helpContext);
    int result = dialog.DoModal();
    setHelpContext(0);
    return result == IDOK ? std::string((LPCSTR)dialog.GetPathName()) : std::string();
}

} // namespace

BOOL HotlistManager_textEntry(HWND parent, LPCSTR caption, LPCSTR preset, DWORD helpContext, std::string* text)
{
    // The text is written only after OK, so on Cancel the caller's string keeps its old value.
    CTextEntryDlg dialog(CWnd::FromHandle(parent), caption, preset, IDD_TEXT_ENTRY_HELP, helpContext);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    *text = (LPCSTR)dialog.m_text;
    return TRUE;
}

HotlistNamePrompt HotlistManager_namePrompt(HWND parent)
{
    // The window handle is captured by value, so the prompt can be called after this function has
    // returned. With no askText slot it answers false, the same as a cancelled prompt.
    return [parent](const std::string& preset, std::string& title) {
        return g_hooks.askText &&
               g_hooks.askText(parent, "Name this hotlist...", preset.c_str(), HELP_CONTEXT_HOTLIST_NAME, &title);
    };
}

BEGIN_MESSAGE_MAP(HotlistManagerDialog, CDialog)
    ON_BN_CLICKED(IDC_HOTLIST_ADD, OnAdd)
    ON_BN_CLICKED(IDC_HOTLIST_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_HOTLIST_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_HOTLIST_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_HOTLIST_OPEN, OnOpenNew)
    ON_BN_CLICKED(IDC_HOTLIST_EXPORT, OnExport)
    ON_BN_CLICKED(IDC_HOTLIST_ON_MENU, OnMenuCheck)
    ON_BN_CLICKED(IDC_HOTLIST_CLOSE, OnClose)
    ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
    ON_LBN_DBLCLK(IDC_HOTLIST_LIST, OnListDoubleClick)
    ON_LBN_SELCHANGE(IDC_HOTLIST_LIST, OnSelectionChange)
    ON_WM_DESTROY()
    ON_WM_SETFONT()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_VKEYTOITEM()
END_MESSAGE_MAP()

HotlistManagerDialog::HotlistManagerDialog() : CDialog(IDD_HOTLIST_MANAGER, nullptr)
{
    // Done before any window exists, so the cell and row heights are already known when the list
    // asks for its item height during creation.
    LoadImages();
}

HotlistManagerDialog::~HotlistManagerDialog()
{
    // Destroying the window runs OnDestroy, which frees the bitmap and clears m_images. The delete
    // below therefore matters only for a dialog whose window was never made.
    if (m_hWnd)
        DestroyWindow();
    if (m_images)
        DeleteObject(m_images);
}

BOOL HotlistManagerDialog::Create(CWnd* parent)
{
    m_pParentWnd = parent;
    return CDialog::Create(IDD_HOTLIST_MANAGER, parent);
}

// Bitmap 179 with the palette entry of its first stored pixel turned into
// the window colour, so that colour shows as the list's background.
void HotlistManagerDialog::LoadImages()
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDB_HOTLIST_TREE), (LPCSTR)RT_BITMAP);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(module, found) : 0;
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return;
    // Copied out so that the fields are read from an aligned structure. A zero biClrUsed means the
    // full table, 16 colours at 4 bits per pixel.
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    DWORD colours = header.biClrUsed ? header.biClrUsed : 16;
    LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 32 bits: a width of 48 needs 192 bits, giving 6 * 4 = 24 bytes.
    DWORD stride = ((DWORD)header.biWidth * 4 + 31) / 32 * 4;
    DWORD bitsAt = header.biSize + colours * sizeof(RGBQUAD);
    // A picture that fails here leaves m_images null and the default cell size of 16, and rows are
    // then drawn without pictures. The minimum of 3 each way keeps the cells of the 3 x 3 grid at
    // least one pixel large.
    if (header.biSize < sizeof header || header.biBitCount != 4 || header.biCompression != BI_RGB ||
        colours > 16 || header.biWidth < 3 || height < 3 || header.biWidth > 4096 || height > 4096 ||
        bitsAt > size || stride * (DWORD)height > size - bitsAt)
        return;
    // The header and colour table are copied because the palette is changed below and resource
    // memory is read-only. The pixels are used where they lie.
    std::vector<BYTE> info(data, data + bitsAt);
    const BYTE* bits = data + bitsAt;
    // The first stored row is the bottom one unless the height is negative.
    BYTE first = header.biHeight > 0 ? bits[0] >> 4 : bits[stride * (DWORD)(height - 1)] >> 4;
    // A short colour table may not contain the index of the first pixel; the palette is then left
    // alone. RGBQUAD is ordered blue, green, red, unlike COLORREF.
    if (first < colours) {
        COLORREF window = GetSysColor(COLOR_WINDOW);
        RGBQUAD* palette = (RGBQUAD*)(info.data() + header.biSize);
        palette[first] = {GetBValue(window), GetGValue(window), GetRValue(window), 0};
    }
    HDC screen = ::GetDC(nullptr);
    m_images = CreateDIBitmap(screen, &header, CBM_INIT, bits, (BITMAPINFO*)info.data(), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    m_cellWidth = header.biWidth / 3;
    m_cellHeight = height / 3;
    m_rowHeight = std::max(m_cellHeight, m_textHeight);
}

BOOL HotlistManagerDialog::OnInitDialog()
{
    // The controls must be attached before the row height is set and rows are added, and the
    // settings must be loaded before the registry is counted. No row is selected yet, so
    // UpdateButtons starts with the selection's buttons disabled. FALSE tells the dialog manager
    // that the focus has been set here.
    CDialog::OnInitDialog();
    m_list.Attach(::GetDlgItem(m_hWnd, IDC_HOTLIST_LIST));
    m_menuCheck.Attach(::GetDlgItem(m_hWnd, IDC_HOTLIST_ON_MENU));
    m_list.SetItemHeight(0, (UINT)m_rowHeight);
    HotlistRegistry_loadSettings();
    for (int n = 0; n < HotlistRegistry_count(); ++n)
        AddRow(HotlistRegistry_get(n));
    m_list.SetFocus();
    DialogCenterOverParent(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    UpdateButtons();
    return FALSE;
}

void HotlistManagerDialog::OnDestroy()
{
    // Cleared as well as deleted, so that the destructor does not delete the same bitmap again.
    if (m_images) {
        DeleteObject(m_images);
        m_images = nullptr;
    }
    // The list and the check box are children that go away with this window. Detaching keeps the
    // two wrapper members from holding dead handles.
    if (m_list.m_hWnd)
        m_list.Detach();
    if (m_menuCheck.m_hWnd)
        m_menuCheck.Detach();
    Default();
}

void HotlistManagerDialog::OnSetFont(CFont* font, BOOL)
{
    Default();
    HDC dc = ::GetDC(m_hWnd);
    // A null font stands for the system font, so that is what gets measured. The old font must be
    // selected back before the DC is released.
    HGDIOBJ old = SelectObject(dc, font && font->m_hObject ? font->m_hObject : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics))
        m_textHeight = metrics.tmHeight;
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // A row must hold both the picture and the text: 16-pixel cells with a 20-pixel font give rows
    // of 20. The message may arrive before OnInitDialog has attached the list; then only
    // m_rowHeight changes, and OnInitDialog passes it on.
    m_rowHeight = std::max(m_cellHeight, m_textHeight);
    if (m_list.m_hWnd)
        m_list.SetItemHeight(0, (UINT)m_rowHeight);
}

void HotlistManagerDialog::OnMeasureItem(int, LPMEASUREITEMSTRUCT measure)
{
    measure->itemHeight = (UINT)m_rowHeight;
}

void HotlistManagerDialog::OnDrawItem(int, LPDRAWITEMSTRUCT draw)
{
    // An item number of -1 is how an empty list box asks for its focus rectangle; there is no
    // entry to read.
    if (draw->itemID == (UINT)-1) {
        if (draw->itemState & ODS_FOCUS)
            DrawFocusRect(draw->hDC, &draw->rcItem);
        return;
    }
    const HotlistItem* entry = (const HotlistItem*)draw->itemData;
    if (!entry)
        return;
    HDC dc = draw->hDC;
    const RECT& row = draw->rcItem;
    const int level = levelOf(entry), w = m_cellWidth, h = m_cellHeight;
    // Each level shifts the picture by one cell. With row.left 0 and 16-pixel cells, a level 2
    // entry has its picture at 34 and its text area from 50.
    const int imageLeft = row.left + 2 + level * w;
    RECT text = {imageLeft + w, row.top, row.right, row.bottom};
    // DrawFocusRect inverts pixels, so the same call both shows and removes the rectangle.
    // Repainting the text here would upset that pairing.
    if (draw->itemAction == ODA_FOCUS) {
        DrawFocusRect(dc, &text);
        return;
    }
    // Tree lines and pictures look the same whether or not the row is selected, so a mere
    // selection change skips them and repaints only the text area.
    if (draw->itemAction & ODA_DRAWENTIRE) {
        RECT left = {row.left, row.top, text.left, row.bottom};
        FillRect(dc, &left, GetSysColorBrush(COLOR_WINDOW));
        if (level > 0) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int middle = (row.top + row.bottom) / 2;
            // The ancestor at level k + 1 for each column k, the entry last.
            std::vector<const HotlistItem*> chain((size_t)level + 1);
            // Filled from the entry upwards, since entries know only their parent. For level 2
            // this gives hotlist, sublist, entry in slots 0, 1 and 2.
            chain[(size_t)level] = entry;
            for (int j = level; j > 0; --j)
                chain[(size_t)j - 1] = chain[(size_t)j]->parent;
            for (int k = 0; k < level; ++k) {
                const int x = row.left + 2 + w / 2 + k * w;
                const HotlistItem* a = chain[(size_t)k + 1];
                // A line through the full row means that the ancestor at this level has further
                // siblings below. For a last child the column stays empty, apart from the entry's
                // own elbow drawn next.
                if (!HotlistFolder_isLast(a->parent->folder.get(), a)) {
                    MoveToEx(dc, x, row.top, nullptr);
                    LineTo(dc, x, row.bottom);
                }
                // The entry's own column gets a line from the top to the middle and a stub towards
                // the picture. LineTo leaves out its end point, hence middle + 1.
                if (k == level - 1) {
                    MoveToEx(dc, x, row.top, nullptr);
                    LineTo(dc, x, middle + 1);
                    MoveToEx(dc, x, middle, nullptr);
                    LineTo(dc, x + w / 2, middle);
                }
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        if (m_images) {
            // Picks the cell: columns are closed, open and document; rows are nested entry,
            // hotlist off the menu and hotlist on the menu. An open hotlist on the menu is column
            // 1, row 2, taken from (16, 32) with 16-pixel cells.
            int column = entry->folder ? (IsOpen(entry) ? 1 : 0) : 2;
            int kind = level > 0 ? 0 : (entry->isMenu ? 2 : 1);
            HDC cells = CreateCompatibleDC(dc);
            HGDIOBJ oldBitmap = SelectObject(cells, m_images);
            BitBlt(dc, imageLeft, row.top + (m_rowHeight - h) / 2, w, h, cells, column * w, kind * h, SRCCOPY);
            // The bitmap must leave the memory DC before that DC is deleted, because m_images is
            // reused for the next row.
            SelectObject(cells, oldBitmap);
            DeleteDC(cells);
        }
    }
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const std::string& title = titleOf(entry);
    // ETO_OPAQUE fills the whole text area with the background colour, so the highlight reaches
    // the right edge and an earlier focus rectangle is wiped. That is why the rectangle is drawn
    // afresh afterwards.
    ExtTextOutA(dc, text.left + 2, text.top + (m_rowHeight - m_textHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &text,
                title.c_str(), (UINT)title.size(), nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    if (draw->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &text);
}

int HotlistManagerDialog::OnVKeyToItem(UINT key, CListBox*, UINT)
{
    // The codes are virtual keys, so upper and lower case are alike. Returning -2 tells the list
    // box the key is dealt with, and -1 asks for its default action. Keys bypass disabled buttons,
    // so the methods called here check the selection themselves.
    switch (key) {
    case 'A': HotlistManager_addEntry(FALSE, FALSE); return -2;
    case 'I': HotlistManager_addEntry(TRUE, FALSE); return -2;
    case 'E': HotlistManager_editEntry(); return -2;
    case 'R':
    case VK_DELETE: HotlistManager_removeEntry(); return -2;
    case 'H': OnExport(); return -2;
    case 'O': OnOpenNew(); return -2;
    default: return -1;
    }
}

HotlistItem* HotlistManagerDialog::RowEntry(int row) const
{
    // Accepts the -1 that GetCurSel gives for no selection, so callers can pass it straight in and
    // test for null.
    if (!m_list.m_hWnd || row < 0 || row >= m_list.GetCount())
        return nullptr;
    return (HotlistItem*)m_list.GetItemDataPtr(row);
}

int HotlistManagerDialog::RowOf(const HotlistItem* entry) const
{
    // Only inserted rows are searched: an entry inside a closed folder gives -1.
    for (int row = 0, rows = m_list.GetCount(); row < rows; ++row)
        if (RowEntry(row) == entry)
            return row;
    return -1;
}

BOOL HotlistManagerDialog::IsOpen(const HotlistItem* entry) const
{
    return std::find(m_open.begin(), m_open.end(), entry) != m_open.end();
}

void HotlistManagerDialog::AddRow(HotlistItem* hotlist)
{
    // The list stores the pointer itself as the row's data, not a text, and does not own the
    // hotlist.
    m_list.SendMessage(LB_ADDSTRING, 0, (LPARAM)hotlist);
}

void HotlistManagerDialog::Repaint()
{
    m_list.Invalidate();
}

void HotlistManagerDialog::SelectRow(int row)
{
    // SetCurSel sends no selection-change notification, so the buttons have to be updated by hand.
    m_list.SetCurSel(row);
    UpdateButtons();
}

void HotlistManagerDialog::RebuildMenusFor(HotlistItem* entry)
{
    // A nested entry shows in the menus through its hotlist, so the hotlist's flag decides, and
    // one that is off the menu bar costs no rebuild.
    HotlistItem* top = Hotlist_top(entry);
    if (top && top->isMenu)
        rebuildMenus();
}

void HotlistManagerDialog::UpdateButtons()
{
    // Add needs only some row, not a selection, because addEntry falls back to row 0. With nothing
    // selected the menu box is disabled and keeps its last mark.
    const int rows = m_list.GetCount();
    HotlistItem* selected = RowEntry(m_list.GetCurSel());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HOTLIST_ADD), rows > 0);
    // The box stands for the hotlist that holds the selected row, so it
    // works on nested rows too; Export takes a hotlist row.
    ::EnableWindow(m_menuCheck.m_hWnd, selected != nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_HOTLIST_EXPORT), selected && !selected->parent);
    for (int id : {IDC_HOTLIST_EDIT, IDC_HOTLIST_REMOVE, IDC_HOTLIST_INSERT})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), selected != nullptr);
    if (selected)
        m_menuCheck.SetCheck(Hotlist_top(selected)->isMenu ? BST_CHECKED : BST_UNCHECKED);
}

void HotlistManagerDialog::HotlistManager_toggleRow(int row, BOOL onlyClose)
{
    HotlistItem* entry = RowEntry(row);
    if (!entry)
        return;
    // An entry without a folder is a document. It is loaded only if there is an active view to
    // take it; otherwise the window stays up.
    if (!entry->folder) {
        if (g_hooks.hasActiveView && g_hooks.hasActiveView() && g_hooks.loadDocument) {
            ShowWindow(SW_HIDE);
            std::string url = entry->url;  // the load may change the hotlists
            g_hooks.loadDocument(url.c_str());
        }
        return;
    }
    if (IsOpen(entry)) {
        // Redrawing is off while rows go, so the list does not flicker through each deletion.
        // Turning it on again paints nothing by itself, hence the Repaint.
        m_list.SendMessage(WM_SETREDRAW, FALSE);
        CloseRow(row);
        m_list.SendMessage(WM_SETREDRAW, TRUE);
        Repaint();
        return;
    }
    if (onlyClose)
        return;
    // Reached only for a closed entry, so m_open never gets it twice. An empty folder is marked
    // open too, though no rows follow.
    m_open.push_back(entry);
    const auto& items = entry->folder->items;
    const int count = (int)items.size();
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    m_list.SendMessage(LB_INITSTORAGE, (WPARAM)(m_list.GetCount() + count), 0);
    // Child rows go directly below their parent in folder order, and CloseRow depends on that.
    // Sublists appear closed, since closing a folder also drops the open ones inside it.
    for (int i = 0; i < count; ++i)
        m_list.SendMessage(LB_INSERTSTRING, (WPARAM)(row + 1 + i), (LPARAM)items[(size_t)i].get());
    RECT client;
    m_list.GetClientRect(&client);
    // Both limits of 1 guard against a zero row height and a list lower than one row.
    const int visible = std::max(1, (int)(client.bottom + 1) / std::max(1, m_rowHeight));
    // Scrolls when the last child would fall below the view, without pushing the opened row off
    // the top. With 8 visible rows from 0, opening row 5 with 4 children gives min(2, 5) = 2,
    // showing rows 2 to 9; with 10 children it gives min(8, 5) = 5.
    if (row + count > m_list.GetTopIndex() + visible - 1)
        m_list.SetTopIndex(std::min(row + count - visible + 1, row));
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    Repaint();
}

// Takes the rows of an open entry's children away, closing open ones first.
void HotlistManagerDialog::CloseRow(int row)
{
    HotlistItem* entry = RowEntry(row);
    m_open.erase(std::remove(m_open.begin(), m_open.end(), entry), m_open.end());
    // Each deletion moves the rest up, so the next child is again at row + 1. An open child must
    // be closed first: its own children have another parent, and the loop would stop at them and
    // leave the remaining rows behind.
    while (HotlistItem* below = RowEntry(row + 1)) {
        if (below->parent != entry)
            break;
        if (IsOpen(below))
            CloseRow(row + 1);
        m_list.DeleteString((UINT)row + 1);
    }
}

void HotlistManagerDialog::HotlistManager_addEntry(BOOL insert, BOOL direct)
{
    // No selection counts as row 0, so the error below appears only for an empty list.
    int row = std::max(0, m_list.GetCurSel());
    HotlistItem* selected = RowEntry(row);
    if (!selected) {
        Funnel_MessageBox(Shell_mainWindow(), "No hotlist selected!", "QOR Vindel", MB_OK | MB_ICONSTOP);
        return;
    }
    bool folder = false;
    std::string title, url;
    if (!direct) {
        HotlistNewDialog kind(insert ? IDD_HOTLIST_INSERT_NEW : IDD_HOTLIST_ADD_NEW, this);
        if (kind.DoModal() != IDOK)
            return;
        folder = kind.m_folder != FALSE;
        if (folder) {
            HotlistFolderDialog ask(insert ? IDD_HOTLIST_INSERT_FOLDER : IDD_HOTLIST_ADD_FOLDER, this);
            if (ask.DoModal() != IDOK)
                return;
            title = (LPCSTR)ask.m_title;
        }
    }
    if (!folder) {
        // Without a current document the fields start blank. A document with no title is named by
        // its URL.
        if (!g_hooks.currentDocument || !g_hooks.currentDocument(&title, &url))
            title.clear(), url.clear();
        if (title.empty())
            title = url;
        if (!direct) {
            HotlistDocumentDialog ask(insert ? IDD_HOTLIST_INSERT_DOCUMENT : IDD_HOTLIST_ADD_DOCUMENT, this);
            ask.m_title = title.c_str();
            ask.m_url = url.c_str();
            if (ask.DoModal() != IDOK)
                return;
            title = (LPCSTR)ask.m_title;
            url = (LPCSTR)ask.m_url;
        }
    }
    // A document's folder, or the parent of an entry inserted before, gets
    // the entry; else the selected sublist or hotlist itself.
    HotlistItem* owner = selected;
    int ownerRow = row, index = -1;
    // Adding to a selected folder makes that folder the owner. A selected document, or an insert
    // before a nested sublist, uses the parent instead. A hotlist has no parent to insert into, so
    // an insert there goes inside it with index -1.
    if (!selected->folder || (insert && selected->parent)) {
        owner = selected->parent;
        // A parent's row lies above its children, so walking up finds it. With a hotlist in row 0,
        // a sublist in row 1 and its documents in rows 2 and 3, starting from row 3 stops at 1.
        while (ownerRow >= 0 && RowEntry(ownerRow) != owner)
            --ownerRow;
        if (ownerRow < 0)
            return;
        if (insert)
            index = HotlistFolder_indexOf(owner->folder.get(), selected);
    }
    // Closing the owner, changing its folder and opening it again rebuilds the child rows from the
    // data. An owner that was closed ends up open, so the new entry is in view; sublists that were
    // open inside it come back closed.
    HotlistManager_toggleRow(ownerRow, TRUE);
    bool added = folder ? HotlistFolder_addSublist(index, title.c_str(), owner, owner->folder.get()) != nullptr
                        : HotlistFolder_addDocument(index, title.c_str(), url.c_str(), owner, owner->folder.get()) != FALSE;
    HotlistManager_toggleRow(ownerRow, FALSE);
    // An insert before the selected entry moves it one row down, so its row is looked up again.
    int again = RowOf(selected);
    m_list.SetCurSel(again >= 0 ? again : ownerRow);
    if (added) {
        Hotlist_save(owner);
        RebuildMenusFor(owner);
    }
    UpdateButtons();
}

void HotlistManagerDialog::HotlistManager_editEntry()
{
    HotlistItem* entry = RowEntry(m_list.GetCurSel());
    if (!entry)
        return;
    if (entry->folder) {
        HotlistEditDialog ask(IDD_HOTLIST_EDIT_LIST, this);
        ask.m_showUrl = FALSE;
        // A hotlist's own title can be this marker, in which case the real title is only in the
        // folder. The marker must survive the edit, or the next edit would take the other branch.
        // Other folders keep the title in both places, and both are changed.
        const bool topLevel = entry->title == "TOP LEVEL";
        ask.m_title = (topLevel ? entry->folder->title : entry->title).c_str();
        if (ask.DoModal() == IDOK) {
            std::string title = Hotlist_text((LPCSTR)ask.m_title);
            entry->folder->title = title;
            if (!topLevel)
                entry->title = title;
            Repaint();
            Hotlist_save(entry);
        }
    } else {
        HotlistEditDialog ask(IDD_HOTLIST_EDIT_ITEM, this);
        ask.m_title = entry->title.c_str();
        ask.m_url = entry->url.c_str();
        if (ask.DoModal() == IDOK) {
            entry->title = Hotlist_text((LPCSTR)ask.m_title);
            entry->url = Hotlist_text((LPCSTR)ask.m_url);
            Repaint();
            Hotlist_save(entry);
        }
    }
    RebuildMenusFor(entry);
}

void HotlistManagerDialog::HotlistManager_removeEntry()
{
    const int row = m_list.GetCurSel();
    HotlistItem* entry = RowEntry(row);
    if (!entry)
        return;
    HotlistItem* top = Hotlist_top(entry);
    // Read now because the entry, which may be the hotlist itself, must not be used after its
    // removal.
    const bool onMenu = top->isMenu != 0;
    if (entry->parent) {
        if (entry->folder && Funnel_MessageBox(m_hWnd, "Are you sure you want to remove this list and its children?",
                                               "Remove Sublist", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        HotlistManager_toggleRow(row, TRUE);
        m_list.DeleteString((UINT)row);
        HotlistFolder_removeChild(entry->parent->folder.get(), entry);
        Hotlist_save(top);
    } else {
        // Yes removes the hotlist from the list only, No also deletes its file, and Cancel changes
        // nothing.
        std::string question = "Do you want to leave the file \"" + entry->folder->path + "\" on your drive?";
        int answer = Funnel_MessageBox(m_hWnd, question.c_str(), "Remove Hotlist", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDNO)
            DeleteFileA(entry->folder->path.c_str());
        // An open hotlist has to lose its child rows first, as deleting its row alone would leave
        // them in the list. The registry lets go of it last, when no row points to it.
        HotlistManager_toggleRow(row, TRUE);
        m_list.DeleteString((UINT)row);
        HotlistRegistry_remove(entry);
    }
    Repaint();
    if (onMenu)
        rebuildMenus();
    // The next row has moved into the freed number and gets selected. After removing row 4 of 5,
    // row 3 is selected; after the last one, -1 clears the selection.
    const int rows = m_list.GetCount();
    SelectRow(row < rows ? row : rows - 1);
}

HotlistItem* HotlistManagerDialog::HotlistManager_openOrCreate(LPCSTR path, uint16_t isMenu)
{
    // The list is filled from the registry only once, in OnInitDialog, so a hotlist loaded later
    // needs its row added here.
    HotlistItem* hotlist = Hotlist_openOrCreate(path, isMenu, HotlistManager_namePrompt(m_hWnd));
    if (hotlist) {
        AddRow(hotlist);
        UpdateButtons();
    }
    return hotlist;
}

void HotlistManagerDialog::OnOK()
{
    // Enter arrives as OK and acts like a double click on the selected row. The base method is not
    // called, since it would end the dialog.
    HotlistManager_toggleRow(m_list.GetCurSel(), FALSE);
}

void HotlistManagerDialog::OnCancel()
{
    // The base method would end the dialog; hiding keeps the rows and the open state for the next
    // showing.
    ShowWindow(SW_HIDE);
}

void HotlistManagerDialog::OnClose()
{
    ShowWindow(SW_HIDE);
}

void HotlistManagerDialog::OnAdd()
{
    HotlistManager_addEntry(FALSE, FALSE);
}

void HotlistManagerDialog::OnInsert()
{
    HotlistManager_addEntry(TRUE, FALSE);
}

void HotlistManagerDialog::OnEdit()
{
    HotlistManager_editEntry();
}

void HotlistManagerDialog::OnRemove()
{
    HotlistManager_removeEntry();
}

void HotlistManagerDialog::OnOpenNew()
{
    // The dialog does not insist on an existing file, so typing a new name is how a hotlist gets
    // created. It starts off the menu bar.
    CFileDialog dialog(TRUE, "HOT", nullptr, OFN_HIDEREADONLY, "Vindel Hotlists (*.hot)|*.hot|All files (*.*)|*.*||",
                       this);
    std::string path = chooseFile(dialog, "Open Hotlist/Create New Hotlist", HELP_CONTEXT_HOTLIST_OPEN);
    if (!path.empty())
        HotlistManager_openOrCreate(path.c_str(), FALSE);
}

void HotlistManagerDialog::OnExport()
{
    HotlistItem* entry = RowEntry(m_list.GetCurSel());
    if (!entry)
        return;
    CFileDialog dialog(FALSE, "HTM", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "HTML files (*.htm)|*.htm|All files (*.*)|*.*||", this);
    std::string path = chooseFile(dialog, "Export Hotlist to HTML File", HELP_CONTEXT_HOTLIST_EXPORT);
    if (!path.empty())
        Hotlist_exportHtml(entry, path.c_str());
}

void HotlistManagerDialog::OnMenuCheck()
{
    HotlistItem* entry = RowEntry(m_list.GetCurSel());
    if (!entry)
        return;
    HotlistItem* top = Hotlist_top(entry);
    // The flag is flipped in the data and the box then set from it, so the two agree whatever the
    // button did on the click. The repaint is needed because the hotlist's picture depends on the
    // flag.
    top->isMenu = top->isMenu ? 0 : 1;
    m_menuCheck.SetCheck(top->isMenu ? BST_CHECKED : BST_UNCHECKED);
    Repaint();
    HotlistRegistry_writeMenuFlag(top);
    rebuildMenus();
}

void HotlistManagerDialog::OnHelp()
{
    if (g_hooks.help)
        g_hooks.help(HELP_CONTEXT_HOTLISTS);
}

void HotlistManagerDialog::OnListDoubleClick()
{
    HotlistManager_toggleRow(m_list.GetCurSel(), FALSE);
}

void HotlistManagerDialog::OnSelectionChange()
{
    UpdateButtons();
}
