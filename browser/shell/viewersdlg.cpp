/*
 * Edits document types, their viewer commands and suffixes, and three terminal programs, all kept
 * in the settings file. The keys TYPE0, TYPE1 and so on in the Viewers section hold type names;
 * each name is in turn a key for its command there and for its extensions in Suffixes. The combo
 * box is filled in that order, and its index is used as the type's number. A type's fields are
 * saved when the user moves on, adds a type or presses OK, but the programs only on OK. Closing by
 * OK or Cancel rebuilds the conversions.
 */
#include "viewersdlg.h"
#include "configdlg.h"
#include "dialogres.h"
#include "dialogs.h"
#include "file.h"
#include "format.h"
#include "funnel.h"
#include "qorvdlres.h"
#include "services.h"
#include "settingsres.h"
#include "startup.h"
#include "afxdlgs.h"
#include "profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

const char kFilter[] = "Executable files (*.EXE,*.COM,*.BAT)|*.EXE;*.COM;*.BAT||";

std::string typeKey(int index)
{
    char key[32];
    std::snprintf(key, sizeof key, "TYPE%d", index);
    return key;
}

std::string read(LPCSTR section, const std::string& key, LPCSTR file)
{
    return Settings_read(section, key.c_str(), "", file);
}

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && (a.empty() || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(),
                                                                (int)a.size(), b.data(), (int)b.size()) == CSTR_EQUAL);
}

std::string lower(std::string text)
{
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
    // accept.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

std::string windowText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    const int n = control ? ::GetWindowTextLengthA(control) : 0;
    // One byte more than the length leaves room for the terminator; resize then cuts the text to
    // the count really copied. A missing control or an empty one gives an empty string.
    std::string text((size_t)n + 1, '\0');
    if (n > 0)
        text.resize((size_t)::GetWindowTextA(control, text.data(), n + 1));
    else
        text.clear();
    return text;
}

// One section of the settings file read at once: a profile call per key
// reads the whole file again, and a list can hold a thousand types.
struct Section {
    struct Line {
        std::string key, value;  // the key without blanks after it; the value as stored
    };
    // Lines stay in file order, repeated keys included. The map holds positions in this vector, so
    // whatever moves lines must call Index again.
    std::vector<Line> lines;
    std::unordered_map<std::string, size_t> first;  // lower-case key: its first line

    // As the profile functions give it: without a pair of quotes around it.
    std::string Value(const std::string& key) const
    {
        auto found = first.find(lower(key));
        if (found == first.end())
            return {};
        const std::string& value = lines[found->second].value;
        // A value stored as "a b" in quotes comes back as a b. The two ends must be the same quote
        // mark, and a value that is one lone quote stays as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            return value.substr(1, value.size() - 2);
        return value;
    }
    // Changes the first line with this key, or appends one. Appending moves no other line, so the
    // map needs only the new entry.
    void Set(const std::string& key, const std::string& value)
    {
        auto found = first.find(lower(key));
        if (found != first.end()) {
            lines[found->second].value = value;
            return;
        }
        first.emplace(lower(key), lines.size());
        lines.push_back({key, value});
    }
    // Drops all lines whose key matches in any case, so a repeated key cannot come back into view
    // once its first line is gone.
    void Remove(const std::string& key)
    {
        const std::string wanted = lower(key);
        std::vector<Line> kept;
        for (Line& line : lines)
            if (lower(line.key) != wanted)
                kept.push_back(std::move(line));
        lines = std::move(kept);
        Index();
    }
    void Index()
    {
        first.clear();
        // emplace leaves an existing entry alone, so the first of several lines with the same key
        // wins.
        for (size_t i = 0; i < lines.size(); ++i)
            first.emplace(lower(lines[i].key), i);
    }
};

Section readSection(LPCSTR name, LPCSTR file)
{
    Section section;
    std::string text;
    // A count within two of the buffer size is taken as a section cut short, and the next try is
    // four times as large: 64 KB, 256 KB, 1 MB and so on up to 64 MB.
    for (DWORD size = 1u << 16; size <= (1u << 26); size *= 4) {
        text.assign(size, '\0');
        DWORD n = Profile_getSection(name, text.data(), size, file);
        if (n + 2 < size) {
            text.resize(n);
            break;
        }
        text.clear();
    }
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only the first equals sign splits the line: "TYPE0 =a=b" gives the key "TYPE0" and the
        // value "a=b".
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        section.lines.push_back({key, line.substr(equals + 1)});
    }
    section.Index();
    return section;
}

void writeSection(LPCSTR name, const Section& section, LPCSTR file)
{
    // Builds the block a profile section is written from: each key=value ends in a zero byte, and
    // one more zero ends the list. The zeros are appended as characters, since a string literal
    // would stop at them.
    std::string text;
    for (const Section::Line& line : section.lines) {
        text += line.key + "=" + line.value;
        text += '\0';
    }
    text += '\0';
    Profile_writeSection(name, text.data(), file);
}

} // namespace

// The first missing or empty TYPE key ends the list, so the numbers must run without gaps. A
// type's place in the result is its number.
std::vector<std::string> Viewers_types(LPCSTR settingsFile)
{
    const Section viewers = readSection("Viewers", settingsFile);
    std::vector<std::string> types;
    for (int n = 0;; ++n) {
        std::string type = viewers.Value(typeKey(n));
        if (type.empty())
            break;
        types.push_back(type);
    }
    return types;
}

// Undoes what SaveCurrent appends: "c:\view.exe %s" is shown as "c:\view.exe". The cut falls one
// character before the percent sign, to take the blank as well.
std::string Viewers_shownCommand(const std::string& line)
{
    size_t percent = line.find('%');
    if (percent == std::string::npos || percent == 0)
        return line;
    return line.substr(0, percent - 1);
}

bool Viewers_acceptableName(const std::string& name, const std::vector<std::string>& types)
{
    // The name becomes a key in two sections: an equals sign would end the key early, brackets
    // could read as a section heading, and a line break would split the entry.
    if (name.empty() || name.find_first_of("=[]\r\n") != std::string::npos)
        return false;
    for (LPCSTR own : {"rlogin", "telnet", "tn3270"})
        if (sameText(name, own))
            return false;
    // Refuses what looks like a numbered key, in any case: "type7" and "TYPE12" are refused, while
    // "type" and "typeface" pass.
    if (name.size() > 4 && sameText(name.substr(0, 4), "TYPE") &&
        name.find_first_not_of("0123456789", 4) == std::string::npos)
        return false;
    for (const std::string& type : types)
        if (sameText(name, type))
            return false;
    return true;
}

void Viewers_deleteType(LPCSTR file, int index)
{
    // The whole section is written at once: a thousand moves are one write.
    Section viewers = readSection("Viewers", file);
    const std::string type = viewers.Value(typeKey(index));
    if (!type.empty()) {
        // The command goes from the copy in memory, the suffixes straight from the file by writing
        // a null value. Suffixes is another section, so the copy of Viewers stays current.
        viewers.Remove(type);
        Profile_writeString("Suffixes", type.c_str(), nullptr, file);
    }
    // Moves each later name down one number. With A, B, C and index 1, TYPE1 becomes C, then TYPE2
    // becomes empty and the loop stops; that empty value is what ends the list for Viewers_types.
    for (int n = index;; ++n) {
        std::string next = viewers.Value(typeKey(n + 1));
        viewers.Set(typeKey(n), next);
        if (next.empty())
            break;
    }
    writeSection("Viewers", viewers, file);
}

void Viewers_rebuildConversions()
{
    Format_freeConversions(0);
    Format_registerDefaults();
    // Extensions of a deleted or changed type must not outlive it.
    FileAccess_freeSuffixes();
    Format_registerSuffixes();
}

BEGIN_MESSAGE_MAP(CViewersDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_VIEWERS_TYPE, OnTypeChosen)
    ON_BN_CLICKED(IDC_VIEWERS_ADD, OnAddType)
    ON_BN_CLICKED(IDC_VIEWERS_DELETE, OnDeleteType)
    ON_BN_CLICKED(IDC_VIEWERS_BROWSE, OnBrowseViewer)
    ON_BN_CLICKED(IDC_VIEWERS_TELNET_BROWSE, OnBrowseTelnet)
    ON_BN_CLICKED(IDC_VIEWERS_RLOGIN_BROWSE, OnBrowseRlogin)
    ON_BN_CLICKED(IDC_VIEWERS_TN3270_BROWSE, OnBrowseTn3270)
    ON_BN_CLICKED(IDC_VIEWERS_HELP, OnHelp)
END_MESSAGE_MAP()

CViewersDlg::CViewersDlg(CWnd* parent) : CDialog(IDD_VIEWERS, parent)
{
    // The three members are the working copy of the programs; nothing typed or browsed for them
    // reaches the file before OnOK.
    LPCSTR file = Shell_settingsFile();
    m_rlogin = Settings_read("Viewers", "rlogin", "", file).c_str();
    m_telnet = Settings_read("Viewers", "telnet", "", file).c_str();
    m_tn3270 = Settings_read("Viewers", "tn3270", "", file).c_str();
}

BOOL CViewersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowPrograms();
    FillTypes();
    if (::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_GETCOUNT, 0, 0) > 0) {
        ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_SETCURSEL, 0, 0);
        ShowType(0);
    }
    return TRUE;
}

// A negative index, such as CB_ERR from a combo with no selection, gives an empty name, which
// callers treat as no type.
std::string CViewersDlg::TypeName(int index) const
{
    return index < 0 ? std::string() : read("Viewers", typeKey(index), Shell_settingsFile());
}

// Resetting the combo also clears its selection, so callers select an entry afterwards.
void CViewersDlg::FillTypes()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_VIEWERS_TYPE);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& type : Viewers_types(Shell_settingsFile()))
        ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)type.c_str());
}

void CViewersDlg::ShowType(int index)
{
    // Records whose fields are on screen; SaveCurrent writes them under this number's name, so the
    // two must change together.
    m_current = index;
    const std::string type = TypeName(index);
    if (type.empty()) {
        SetDlgItemText(IDC_VIEWERS_VIEWER, "");
        SetDlgItemText(IDC_VIEWERS_SUFFIXES, "");
        return;
    }
    LPCSTR file = Shell_settingsFile();
    SetDlgItemText(IDC_VIEWERS_VIEWER, Viewers_shownCommand(read("Viewers", type, file)).c_str());
    SetDlgItemText(IDC_VIEWERS_SUFFIXES, read("Suffixes", type, file).c_str());
}

void CViewersDlg::SaveCurrent()
{
    const std::string type = TypeName(m_current);
    if (m_current < 0 || type.empty())
        return;
    LPCSTR file = Shell_settingsFile();
    // The " %s" marks where the file name goes in the command. ShowType takes it off again, so it
    // does not pile up with repeated saves.
    const std::string viewer = windowText(m_hWnd, IDC_VIEWERS_VIEWER) + " %s";
    Profile_writeString("Viewers", type.c_str(), viewer.c_str(), file);
    Profile_writeString("Suffixes", type.c_str(), windowText(m_hWnd, IDC_VIEWERS_SUFFIXES).c_str(), file);
}

void CViewersDlg::OnTypeChosen()
{
    LRESULT index = ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_GETCURSEL, 0, 0);
    // Choosing the same type again must not reload the fields, or unsaved typing would be lost.
    if (index < 0 || (int)index == m_current)
        return;
    // Saving comes first, because ShowType overwrites both the fields and m_current.
    SaveCurrent();
    ShowType((int)index);
}

void CViewersDlg::OnAddType()
{
    SaveCurrent();
    CTextEntryDlg entry(this, Shell_loadString(IDS_NEW_DOCUMENT_TYPE, "New Document Type").c_str(), "",
                        IDD_TEXT_ENTRY, HELP_CONTEXT_DEFAULT);
    if (entry.DoModal() != IDOK)
        return;
    CString typed = entry.m_text;
    typed.TrimLeft();
    typed.TrimRight();
    const std::string name = (LPCSTR)typed;
    // A name whose keys are the list's own or another type's would
    // overwrite them.
    const std::vector<std::string> types = Viewers_types(Shell_settingsFile());
    // An empty name ends quietly, as if cancelled; other refused names get a message.
    if (!Viewers_acceptableName(name, types)) {
        if (!name.empty()) {
            const std::string text = "\"" + name + "\" cannot be used as the name of a new document type.";
            Funnel_MessageBox(m_hWnd, text.c_str(),
                              Shell_loadString(IDS_DOCUMENT_TYPE_CAPTION, "Document Type Configuration").c_str(),
                              MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    // The combo is refilled before the new name is written, so it holds just the old types and the
    // name is added once, below.
    FillTypes();
    // Numbers start at 0, so the count is the next free one: after TYPE0 to TYPE2 the new type is
    // TYPE3.
    const int number = (int)types.size();
    Profile_writeString("Viewers", typeKey(number).c_str(), name.c_str(), Shell_settingsFile());
    LRESULT at = ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_ADDSTRING, 0, (LPARAM)name.c_str());
    ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_SETCURSEL, (WPARAM)at, 0);
    ShowType(number);
}

void CViewersDlg::OnDeleteType()
{
    LRESULT index = ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_GETCURSEL, 0, 0);
    const std::string type = TypeName((int)index);
    if (index < 0 || type.empty())
        return;
    const std::string text =
        Shell_loadString(IDS_DELETE_TYPE_QUESTION, "Are you sure you want to delete type \"") + type + "\"?";
    if (Funnel_MessageBox(m_hWnd, text.c_str(),
                          Shell_loadString(IDS_DOCUMENT_TYPE_CAPTION, "Document Type Configuration").c_str(),
                          MB_ICONSTOP | MB_OKCANCEL) != IDOK)
        return;
    Viewers_deleteType(Shell_settingsFile(), (int)index);
    // The type shown is gone: its fields are not saved under another's name.
    m_current = -1;
    FillTypes();
    if (::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_GETCOUNT, 0, 0) > 0) {
        ::SendDlgItemMessageA(m_hWnd, IDC_VIEWERS_TYPE, CB_SETCURSEL, 0, 0);
        ShowType(0);
    } else {
        SetDlgItemText(IDC_VIEWERS_VIEWER, "");
        SetDlgItemText(IDC_VIEWERS_SUFFIXES, "");
    }
}

void CViewersDlg::OnBrowseViewer()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
    dialog.m_ofn.lpstrTitle = "Browse for Viewer";
    // The help context is set only while the file dialog is open, and cleared whichever way it
    // closes.
    Settings_setHelpContext(HELP_CONTEXT_BROWSE_VIEWER);
    const int result = dialog.DoModal();
    Settings_setHelpContext(0);
    if (result == IDOK)
        SetDlgItemText(IDC_VIEWERS_VIEWER, dialog.GetPathName());
}

void CViewersDlg::ReadPrograms()
{
    m_telnet = windowText(m_hWnd, IDC_VIEWERS_TELNET).c_str();
    m_rlogin = windowText(m_hWnd, IDC_VIEWERS_RLOGIN).c_str();
    m_tn3270 = windowText(m_hWnd, IDC_VIEWERS_TN3270).c_str();
}

void CViewersDlg::ShowPrograms()
{
    SetDlgItemText(IDC_VIEWERS_TELNET, m_telnet);
    SetDlgItemText(IDC_VIEWERS_RLOGIN, m_rlogin);
    SetDlgItemText(IDC_VIEWERS_TN3270, m_tn3270);
}

// The program argument refers to one of the three members. ReadPrograms therefore refreshes it
// too, and the file dialog opens with the name as last typed.
void CViewersDlg::BrowseProgram(CString& program, LPCSTR title)
{
    // What was typed into the other fields stays when they are filled again.
    ReadPrograms();
    CFileDialog dialog(TRUE, nullptr, program, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
    dialog.m_ofn.lpstrTitle = title;
    Settings_setHelpContext(HELP_CONTEXT_VIEWERS);
    const int result = dialog.DoModal();
    Settings_setHelpContext(0);
    if (result != IDOK)
        return;
    // Only the chosen program changes, stored in lower case; ShowPrograms then writes all three
    // fields back.
    program = lower((LPCSTR)dialog.GetPathName()).c_str();
    ShowPrograms();
}

void CViewersDlg::OnBrowseTelnet()
{
    BrowseProgram(m_telnet, "Browse for Telnet Program");
}

void CViewersDlg::OnBrowseRlogin()
{
    BrowseProgram(m_rlogin, "Browse for RLogin Program");
}

void CViewersDlg::OnBrowseTn3270()
{
    BrowseProgram(m_tn3270, "Browse for TN3270 Program");
}

void CViewersDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(HELP_CONTEXT_VIEWERS, HELP_CONTEXT);
}

void CViewersDlg::OnOK()
{
    // The shown type is saved before the rebuild, so its last edits are in the settings by then.
    SaveCurrent();
    ReadPrograms();
    Viewers_rebuildConversions();
    LPCSTR file = Shell_settingsFile();
    Profile_writeString("Viewers", "rlogin", m_rlogin, file);
    Profile_writeString("Viewers", "telnet", m_telnet, file);
    Profile_writeString("Viewers", "tn3270", m_tn3270, file);
    EndDialog(IDOK);
}

// Drops changes to the three programs and whatever was typed for the shown type since it was last
// saved.
void CViewersDlg::OnCancel()
{
    // Types added or deleted are in the settings already: the table follows them.
    Viewers_rebuildConversions();
    CDialog::OnCancel();
}
