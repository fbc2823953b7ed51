// The common dialogs: file, colour, font, and the modeless find dialog.
#pragma once
#include "afxwin.h"

#include <commdlg.h>

// The modal common dialogs run through one procedure a test can replace:
// it gets the dialog's structure and returns what the system call would.
enum AfxCommonDialogKind { afxOpenFile, afxSaveFile, afxChooseColor, afxChooseFont, afxPrintDlg };
typedef BOOL (*AfxCommonDialogProc)(void* context, AfxCommonDialogKind kind, void* pStruct);
void AfxSetCommonDialogProc(AfxCommonDialogProc proc, void* context);   // null: the real dialogs
// One common dialog through that procedure, or the system's.
BOOL AfxRunCommonDialog(AfxCommonDialogKind kind, void* pStruct);

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd) : CDialog((UINT)0, pParentWnd) {}
    // The system dialog handles its own buttons.
    void OnOK() override { Default(); }
    void OnCancel() override { Default(); }
protected:
    HWND OwnerHwnd() { return PreModal(); }
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: "Text (*.txt)|*.txt|All Files (*.*)|*.*||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    int DoModal() override;
    CString GetPathName() const { return CString(m_szFileName); }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;

protected:
    CString m_strFilter;   // '|' turned into NULs
    CString m_strDefExt;
    char m_szFileName[_MAX_PATH];
    char m_szFileTitle[64];
};

class CColorDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    int DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
    static COLORREF clrSavedCustom[16];
    CHOOSECOLORA m_cc;
};

class CFontDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFontDialog)
public:
    // Printer fonts come from the given device context or the default
    // printer; without a printer only screen fonts are offered.
    explicit CFontDialog(LPLOGFONTA lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    int DoModal() override;
    void GetCurrentFont(LPLOGFONTA lplf) const { *lplf = m_lf; }
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; }
    COLORREF GetColor() const { return m_cf.rgbColors; }
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsItalic() const { return m_lf.lfItalic; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    CHOOSEFONTA m_cf;
    LOGFONTA m_lf;
};

// Modeless; notifies its owner with the registered message
// "commdlg_FindReplace" (lParam: the FINDREPLACE, see GetNotifier). The
// object deletes itself when its window goes.
class CFindReplaceDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFindReplaceDialog)
public:
    CFindReplaceDialog();
    // Without a parent the main window owns the dialog.
    BOOL Create(BOOL bFindDialogOnly, LPCSTR lpszFindWhat, LPCSTR lpszReplaceWith = nullptr,
                DWORD dwFlags = FR_DOWN, CWnd* pParentWnd = nullptr);
    static CFindReplaceDialog* GetNotifier(LPARAM lParam);

    CString GetFindString() const { return CString(m_szFindWhat); }
    CString GetReplaceString() const { return CString(m_szReplaceWith); }
    BOOL SearchDown() const { return (m_fr.Flags & FR_DOWN) != 0; }
    BOOL FindNext() const { return (m_fr.Flags & FR_FINDNEXT) != 0; }
    BOOL MatchCase() const { return (m_fr.Flags & FR_MATCHCASE) != 0; }
    BOOL MatchWholeWord() const { return (m_fr.Flags & FR_WHOLEWORD) != 0; }
    BOOL ReplaceCurrent() const { return (m_fr.Flags & FR_REPLACE) != 0; }
    BOOL ReplaceAll() const { return (m_fr.Flags & FR_REPLACEALL) != 0; }
    BOOL IsTerminating() const { return (m_fr.Flags & FR_DIALOGTERM) != 0; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

    FINDREPLACEA m_fr;

protected:
    char m_szFindWhat[128];
    char m_szReplaceWith[128];
};
