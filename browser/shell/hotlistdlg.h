// The small modal dialogs with which the Hotlists window asks for a new
// entry's kind, a document's title and address, a folder's title, or the
// changed title and address of an entry. The caller picks the template, so
// one class serves the Add and the Insert version; it presets the data, runs
// the dialog and reads the data after IDOK.
#pragma once
#include "afxwin.h"
#include "hotlistres.h"

#include <cstdint>

// Every hotlist dialog opens centred over its parent with the focus on its
// first field.
class HotlistDialog : public CDialog {
public:
    HotlistDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
    BOOL OnInitDialog() override;

protected:
    virtual UINT FirstField() const { return IDC_HOTLIST_TITLE; }
};

// "Add New..." (186) or "Insert New..." (224): a document or a folder.
class HotlistNewDialog : public HotlistDialog {
public:
    HotlistNewDialog(UINT templateId, CWnd* parent) : HotlistDialog(templateId, parent) {}
    BOOL OnInitDialog() override;
    void OnDocument();
    void OnFolder();
    uint16_t m_folder = FALSE;

protected:
    UINT FirstField() const override { return IDC_HOTLIST_DOCUMENT; }
    DECLARE_MESSAGE_MAP()
};

// "Add Document" (187) or "Insert Document" (225).
class HotlistDocumentDialog : public HotlistDialog {
public:
    HotlistDocumentDialog(UINT templateId, CWnd* parent) : HotlistDialog(templateId, parent) {}
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_title;
    CString m_url;
};

// "Add Folder" (188) or "Insert Folder" (226).
class HotlistFolderDialog : public HotlistDialog {
public:
    HotlistFolderDialog(UINT templateId, CWnd* parent) : HotlistDialog(templateId, parent) {}
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_title;
};

// "Edit Item" (131), or "Edit List Title" (185) with the address hidden.
class HotlistEditDialog : public HotlistDialog {
public:
    HotlistEditDialog(UINT templateId, CWnd* parent) : HotlistDialog(templateId, parent) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_title;
    CString m_url;
    BOOL m_showUrl = TRUE;
};
