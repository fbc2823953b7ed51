// The Hotlists window: every loaded hotlist as an expandable tree in one
// owner-drawn list, with which the user opens and creates hotlist files,
// adds, inserts, edits and removes entries, exports a hotlist as a page,
// puts hotlists on the menu bar and opens a document by a double click.
// The frame makes one, modeless and hidden, and keeps it for the run;
// Close and Cancel only hide it. Making it loads the registry.
#pragma once
#include "afxwin.h"
#include "hotlist.h"

#include <string>
#include <vector>


// The program's text entry dialog (template 221), for the askText slot.
BOOL HotlistManager_textEntry(HWND parent, LPCSTR caption, LPCSTR preset, DWORD helpContext, std::string* text);
// "Name this hotlist..." in the text entry dialog.
HotlistNamePrompt HotlistManager_namePrompt(HWND parent);

class HotlistManagerDialog : public CDialog {
public:
    HotlistManagerDialog();
    ~HotlistManagerDialog() override;

    // Makes the window, hidden, owned by `parent`.
    BOOL Create(CWnd* parent);

    // The entry of list row `row`, or null.
    HotlistItem* RowEntry(int row) const;
    int RowOf(const HotlistItem* entry) const;
    BOOL IsOpen(const HotlistItem* entry) const;

    // Opens a closed sublist or hotlist row (unless `onlyClose`), closes an
    // open one with its open children, loads a document.
    void HotlistManager_toggleRow(int row, BOOL onlyClose);
    // Adds (or inserts before the selected entry) a document or a folder;
    // `direct`: the current document, without any dialog.
    void HotlistManager_addEntry(BOOL insert, BOOL direct);
    void HotlistManager_editEntry();
    void HotlistManager_removeEntry();
    // Loads `path`, or creates a hotlist there when it cannot be read; the
    // new hotlist is registered and gets a row. Null when nothing came of it.
    HotlistItem* HotlistManager_openOrCreate(LPCSTR path, uint16_t isMenu);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAdd();
    void OnInsert();
    void OnEdit();
    void OnRemove();
    void OnOpenNew();
    void OnExport();
    void OnMenuCheck();
    void OnClose();
    void OnHelp();
    void OnListDoubleClick();
    void OnSelectionChange();
    void OnDestroy();
    void OnSetFont(CFont* font, BOOL redraw);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    int OnVKeyToItem(UINT key, CListBox* list, UINT index);

    void UpdateButtons();

    CListBox m_list;
    CButton m_menuCheck;
    std::vector<HotlistItem*> m_open;  // entries whose rows are open
    // The tree pictures: 3 x 3 cells of m_cellWidth x m_cellHeight.
    HBITMAP m_images = nullptr;
    int m_cellWidth = 16;
    int m_cellHeight = 16;
    int m_textHeight = 0;
    int m_rowHeight = 16;

private:
    void LoadImages();
    void CloseRow(int row);
    void AddRow(HotlistItem* hotlist);
    void RebuildMenusFor(HotlistItem* entry);
    void Repaint();
    void SelectRow(int row);
    DECLARE_MESSAGE_MAP()
};
