// The External Viewer Configuration dialog: the document types handed to
// other programs ([Viewers] TYPE0, TYPE1, ..., each type's command line in
// [Viewers] and its extensions in [Suffixes]) and the three terminal
// programs; the conversion table is made again from them at Close.
#pragma once
#include "afxwin.h"

#include <string>
#include <vector>

// [Viewers] TYPE0, TYPE1, ... of `settingsFile` up to the first missing or empty one.
std::vector<std::string> Viewers_types(LPCSTR settingsFile);
// A viewer line as the Viewer field shows it: without the blank and the
// file's place when a '%' follows its first character.
std::string Viewers_shownCommand(const std::string& line);
// Whether a typed name can be a type of its own: not empty, not one the
// list holds already, and none of the section's own keys ("TYPEn" and the
// terminal programs), whose values it would take over.
bool Viewers_acceptableName(const std::string& name, const std::vector<std::string>& types);
// Deletes type `index` (its TYPE key, its viewer and its extensions) and
// moves the later numbers down until an empty one has been moved.
void Viewers_deleteType(LPCSTR settingsFile, int index);
// The format manager's conversions and extensions made again from the settings.
void Viewers_rebuildConversions();

class CViewersDlg : public CDialog {
public:
    explicit CViewersDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTypeChosen();
    void OnAddType();
    void OnDeleteType();
    void OnBrowseViewer();
    void OnBrowseTelnet();
    void OnBrowseRlogin();
    void OnBrowseTn3270();
    void OnHelp();

    int m_current = -1;
    CString m_telnet, m_rlogin, m_tn3270;

private:
    void FillTypes();
    void ShowType(int index);
    void SaveCurrent();
    void ReadPrograms();
    void ShowPrograms();
    void BrowseProgram(CString& program, LPCSTR title);
    std::string TypeName(int index) const;
    DECLARE_MESSAGE_MAP()
};
