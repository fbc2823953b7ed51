// The hotlist item dialogs, the Hotlists window, the hotlist menus and the
// menu import dialog, driven through their templates with the dialog
// answerer and the funnel.
#include "hotlistdlg.h"
#include "hotlistmenu.h"
#include "hotlistmgr.h"
#include "menuimportdlg.h"
#include "dialogs.h"
#include "dialogres.h"
#include "afxdlgs.h"
#include "hotlist_testsupport.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using hotlisttest::Dump;
using hotlisttest::HotlistTest;

// The buffer starts empty, so a window without text, or a failed call, gives "". Text beyond 511
// characters is cut off, which is ample for the captions and fields read here.
std::string Text(HWND window)
{
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A control that is absent reads "(none)", which keeps it apart from one that exists but is empty.
// The folder dialogs have no address edit and give "(none)"; Edit List Title has one, hidden and
// empty, and gives "".
std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? Text(item) : "(none)";
}

// Shown once its dialog is: the answerer sees dialogs before they appear.
bool Shown(HWND window)
{
    // Reads the window's own style bit. IsWindowVisible would also ask the parents, and so would
    // answer no for each control of a dialog that has not appeared yet.
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Sent, not posted: the button has changed state and the dialog has handled its BN_CLICKED by the
// time this returns, so a caller may read the result on the next line.
void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Posted, so the answerer's callback returns first and the dialog's own message loop then handles
// the button. The edits made in the callback before or after this call are therefore in place when
// the dialog closes.
void End(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

// A hidden top-level window the dialogs are centred over.
struct Parent : CWnd {
    Parent()
    {
        // Without WS_VISIBLE the window stays hidden but still has a rectangle. It spans 100 to
        // 700 across and 80 to 480 down, so its centre is (400, 280), the point the dialogs are
        // measured against.
        CreateEx(0, "STATIC", "parent", WS_POPUP, 100, 80, 600, 400, nullptr, nullptr);
    }
};

// Compares the midpoints of both rectangles in screen coordinates. One pixel of difference is
// allowed because an odd size cannot be halved evenly: a 301 pixel wide dialog at 249 has its
// midpoint at (249 + 550) / 2 = 399, against 400 for the parent.
bool CentredOver(HWND dialog, HWND parent)
{
    RECT d, p;
    GetWindowRect(dialog, &d);
    GetWindowRect(parent, &p);
    return std::abs((d.left + d.right) / 2 - (p.left + p.right) / 2) <= 1 &&
           std::abs((d.top + d.bottom) / 2 - (p.top + p.bottom) / 2) <= 1;
}

TEST(HotlistItemDialogs, OpenCentredOnTheirFirstFieldAndTakeDataOnlyOnOk)
{
    Parent parent;
    for (UINT id : {IDD_HOTLIST_ADD_NEW, IDD_HOTLIST_INSERT_NEW}) {
        // Folder chosen, then Cancel: the flag the caller reads stays.
        std::vector<std::string> seen;
        // One answerer serves both dialogs of this round. The string is taken before anything is
        // clicked, so it shows the state the dialog opens in: Document checked and focused.
        qortest::DialogAnswerer answer([&](HWND dialog) {
            seen.push_back(Text(dialog) + (IsDlgButtonChecked(dialog, IDC_HOTLIST_DOCUMENT) ? " document" : "") +
                           (IsDlgButtonChecked(dialog, IDC_HOTLIST_FOLDER) ? " folder" : "") +
                           (GetFocus() == GetDlgItem(dialog, IDC_HOTLIST_DOCUMENT) ? " focused" : "") +
                           (CentredOver(dialog, parent.m_hWnd) ? " centred" : ""));
            Click(dialog, IDC_HOTLIST_FOLDER);
            // The entry for this dialog is already in the list, so a size of 1 means the first
            // dialog, which is cancelled; the second is accepted.
            End(dialog, seen.size() == 1 ? IDCANCEL : IDOK);
        });
        HotlistNewDialog cancelled(id, &parent);
        EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
        // A click changes the object's flag at once; the caller ignores it after Cancel.
        HotlistNewDialog chosen(id, &parent);
        EXPECT_EQ(chosen.DoModal(), IDOK);
        // Only the accepted dialog's flag is checked, since that is the one a caller acts on.
        EXPECT_EQ(chosen.m_folder, TRUE);
        std::string caption = id == IDD_HOTLIST_ADD_NEW ? "Add New..." : "Insert New...";
        // The second dialog opens on Document again although Folder was clicked in the first, so
        // the choice does not carry over from one object to the next.
        EXPECT_EQ(seen, (std::vector<std::string>{caption + " document focused centred",
                                                  caption + " document focused centred"}));
    }

    // The Add and Insert templates share a class and differ in caption, so one table drives all
    // four; hasUrl picks the class and tells whether an address edit is expected.
    struct Case {
        UINT id;
        const char* caption;
        bool hasUrl;
    };
    const Case documents[] = {
        {IDD_HOTLIST_ADD_DOCUMENT, "Add Document", true},
        {IDD_HOTLIST_INSERT_DOCUMENT, "Insert Document", true},
        {IDD_HOTLIST_ADD_FOLDER, "Add Folder", false},
        {IDD_HOTLIST_INSERT_FOLDER, "Insert Folder", false},
    };
    for (const Case& c : documents) {
        for (int button : {IDCANCEL, IDOK}) {
            std::string shown;
            qortest::DialogAnswerer answer([&](HWND dialog) {
                // Recorded before the fields are overwritten, so this holds the presets passed in
                // through the members and not the typed text.
                shown = Text(dialog) + "|" + ItemText(dialog, IDC_HOTLIST_TITLE) + "|" + ItemText(dialog, IDC_HOTLIST_URL) +
                        (GetFocus() == GetDlgItem(dialog, IDC_HOTLIST_TITLE) ? "|focused" : "") +
                        (CentredOver(dialog, parent.m_hWnd) ? "|centred" : "");
                // Typed on the Cancel round as well, so that both rounds do the same up to the
                // closing button.
                SetDlgItemTextA(dialog, IDC_HOTLIST_TITLE, "Typed title");
                if (c.hasUrl)
                    SetDlgItemTextA(dialog, IDC_HOTLIST_URL, "http://typed/");
                End(dialog, button);
            });
            CString title = "Preset", url = "http://preset/";
            if (c.hasUrl) {
                HotlistDocumentDialog dialog(c.id, &parent);
                dialog.m_title = title;
                dialog.m_url = url;
                EXPECT_EQ(dialog.DoModal(), button);
                if (button == IDOK)
                    title = dialog.m_title, url = dialog.m_url;
            } else {
                HotlistFolderDialog dialog(c.id, &parent);
                dialog.m_title = title;
                EXPECT_EQ(dialog.DoModal(), button);
                if (button == IDOK)
                    title = dialog.m_title;
            }
            EXPECT_EQ(shown, std::string(c.caption) + "|Preset|" + (c.hasUrl ? "http://preset/" : "(none)") + "|focused|centred");
            EXPECT_STREQ(title, button == IDOK ? "Typed title" : "Preset") << c.caption;
            EXPECT_STREQ(url, button == IDOK && c.hasUrl ? "http://typed/" : "http://preset/") << c.caption;
        }
    }

    // Edit List Title has no address to show: the edit hidden, its label disabled.
    for (BOOL showUrl : {TRUE, FALSE}) {
        std::string shown;
        qortest::DialogAnswerer answer([&](HWND dialog) {
            // The callback runs before the dialog itself is visible, so the edit is judged by its
            // own style bit through Shown.
            shown = Text(dialog) + (Shown(GetDlgItem(dialog, IDC_HOTLIST_URL)) ? " url shown" : " url hidden") +
                    (IsWindowEnabled(GetDlgItem(dialog, IDC_HOTLIST_URL_LABEL)) ? " label enabled" : " label disabled");
            End(dialog, IDOK);
        });
        HotlistEditDialog dialog(showUrl ? IDD_HOTLIST_EDIT_ITEM : IDD_HOTLIST_EDIT_LIST, &parent);
        // The template alone does not decide this: the flag has to be set along with it, and
        // before DoModal, because the controls are already checked when the callback runs.
        dialog.m_showUrl = showUrl;
        dialog.m_title = "T";
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, showUrl ? "Edit Item url shown label enabled" : "Edit List Title url hidden label disabled");
        EXPECT_STREQ(dialog.m_title, "T");
    }
}

// What the Hotlists window asked of the program.
struct Program {
    // The hooks are plain function pointers made from lambdas without captures, so they can reach
    // the recorder only through this static. Just one Program may exist at a time; a second would
    // take over the pointer and then clear it.
    static Program* current;
    std::vector<std::string> loads;
    int rebuilds = 0;
    // helpContexts lists what was set around the file dialogs, with 0 for the reset; help lists
    // the contexts for which help was actually asked.
    std::vector<DWORD> helpContexts, help;
    std::vector<std::string> asked;  // caption|preset|context
    bool hasView = true;
    std::string title = "Current page", url = "http://current/";
    bool cancelName = false;
    std::string name = "Named";

    Program()
    {
        current = this;
        // Value-initialised, so a hook that is added to the struct and not assigned below is null
        // and not a stray pointer.
        HotlistManagerHooks hooks{};
        hooks.hasActiveView = [] { return (BOOL)current->hasView; };
        hooks.loadDocument = [](LPCSTR url) { current->loads.push_back(url); };
        // Without a view it returns FALSE and leaves both strings untouched, so the result has to
        // be tested before they are used.
        hooks.currentDocument = [](std::string* title, std::string* url) {
            if (!current->hasView)
                return FALSE;
            *title = current->title;
            *url = current->url;
            return TRUE;
        };
        hooks.rebuildMenus = [] { ++current->rebuilds; };
        hooks.help = [](DWORD context) { current->help.push_back(context); };
        hooks.setHelpContext = [](DWORD context) { current->helpContexts.push_back(context); };
        // The text is written even when the answer is a cancel. The return value alone says
        // whether it counts, which catches a caller that looks only at the string.
        hooks.askText = [](HWND, LPCSTR caption, LPCSTR preset, DWORD context, std::string* text) {
            current->asked.push_back(std::string(caption) + "|" + preset + "|" + std::to_string(context));
            *text = current->name;
            return (BOOL)!current->cancelName;
        };
        HotlistManager_setHooks(&hooks);
    }
    // The hooks are taken out before the pointer is cleared, so none of them can run with current
    // null.
    ~Program()
    {
        HotlistManager_setHooks(nullptr);
        current = nullptr;
    }
};
Program* Program::current;

// The file dialogs answer with a path, or cancel when it is empty.
struct FileDialogs {
    std::vector<std::string> titles;
    std::string path;
    // Installed for the lifetime of the object, with the object itself as context. Changing path
    // between commands changes what the next file dialog answers.
    FileDialogs() { AfxSetCommonDialogProc(answer, this); }
    ~FileDialogs() { AfxSetCommonDialogProc(nullptr, nullptr); }
    // The data is read as an OPENFILENAMEA whatever the kind, so this suits only the open and save
    // dialogs. The title is recorded before the cancel check, so cancelled dialogs are listed too.
    static BOOL answer(void* context, AfxCommonDialogKind, void* data)
    {
        auto* self = (FileDialogs*)context;
        auto* ofn = (OPENFILENAMEA*)data;
        self->titles.push_back(ofn->lpstrTitle ? ofn->lpstrTitle : "");
        if (self->path.empty())
            return FALSE;
        // Bounded by the caller's buffer size; a longer path would be cut off and still end in a
        // null.
        lstrcpynA(ofn->lpstrFile, self->path.c_str(), (int)ofn->nMaxFile);
        return TRUE;
    }
};

class HotlistManagerTest : public HotlistTest {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the directory, points the settings at it and empties the
        // registry, and the lines below build on all three.
        HotlistTest::SetUp();
        reading = dir + "reading.hot";
        // Three levels with documents before, between and after the sublists. Sport after Deep and
        // Last after News show whether rows and entries that follow a nested list keep their
        // place.
        qortest::WriteFile(reading, "Hotlist\r\nReading\r\n{\r\n"
                                    "  Item\r\n    Front\r\n    http://front/\r\n"
                                    "  Sublist\r\n  News\r\n  {\r\n"
                                    "    Item\r\n      Wire\r\n      http://wire/\r\n"
                                    "    Sublist\r\n    Deep\r\n    {\r\n"
                                    "      Item\r\n        Bottom\r\n        http://bottom/\r\n"
                                    "    }\r\n"
                                    "    Item\r\n      Sport\r\n      http://sport/\r\n"
                                    "  }\r\n"
                                    "  Item\r\n    Last\r\n    http://last/\r\n"
                                    "}\r\n");
        other = dir + "other.hot";
        qortest::WriteFile(other, "Hotlist\r\nOther\r\n{\r\n}\r\n");
        // The settings are written before the manager is made, because the fixture does not load
        // the two files itself. Reading starts off the menu bar and Other on it, and the rebuild
        // counts in the tests depend on that difference.
        WritePrivateProfileStringA("Hotlists", "Hotlist 0", reading.c_str(), Shell_settingsFile());
        WritePrivateProfileStringA("Hotlists", "Is Menu 0", "no", Shell_settingsFile());
        WritePrivateProfileStringA("Hotlists", "Hotlist 1", other.c_str(), Shell_settingsFile());
        WritePrivateProfileStringA("Hotlists", "Is Menu 1", "yes", Shell_settingsFile());
        manager = std::make_unique<HotlistManagerDialog>();
        ASSERT_TRUE(manager->Create(&parent));
    }
    void TearDown() override
    {
        // The rows refer to registry entries, as RowEntry shows, so the window goes before the
        // base deletes those entries.
        manager.reset();
        HotlistTest::TearDown();
    }

    // The rows as "level:title", with "+" for an open row.
    std::string Rows()
    {
        std::string out;
        for (int row = 0; row < manager->m_list.GetCount(); ++row) {
            HotlistItem* entry = manager->RowEntry(row);
            // The level is the number of parents. Bottom has Deep, News and Reading above it and
            // so is 3; a hotlist has no parent and is 0.
            int level = 0;
            for (HotlistItem* up = entry->parent; up; up = up->parent)
                ++level;
            // A hotlist shows its folder's title and not the title of the entry, since the two may
            // differ; nested entries show their own.
            out += (out.empty() ? "" : " ") + std::to_string(level) + ":" +
                   (entry->parent ? entry->title : entry->folder->title) + (manager->IsOpen(entry) ? "+" : "");
        }
        return out;
    }
    // SetCurSel sends no notification, so LBN_SELCHANGE is sent by hand to let the manager update
    // its buttons and check box. The first row with the title wins, and only rows under open
    // parents can be found.
    void Select(const std::string& title)
    {
        for (int row = 0; row < manager->m_list.GetCount(); ++row) {
            HotlistItem* entry = manager->RowEntry(row);
            if ((entry->parent ? entry->title : entry->folder->title) == title) {
                manager->m_list.SetCurSel(row);
                Command(IDC_HOTLIST_LIST, LBN_SELCHANGE);
                return;
            }
        }
        ADD_FAILURE() << "no row " << title;
    }
    // Sent, so everything the command starts, modal dialogs included, is over when this returns.
    // Answerers and recorders must therefore exist before the call.
    void Command(int id, int code = BN_CLICKED)
    {
        manager->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(manager->m_hWnd, id));
    }
    // A double click toggles, so calling this for a row that is already open closes it. The row
    // stays selected either way.
    void Open(const std::string& title)
    {
        Select(title);
        Command(IDC_HOTLIST_LIST, LBN_DBLCLK);
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(manager->m_hWnd, id)) != FALSE; }
    std::string Key(int n) { return Shell_profileString("Hotlists", ("Hotlist " + std::to_string(n)).c_str(), Shell_settingsFile()); }

    // Members are destroyed in reverse order, so the manager would go before the hooks and the
    // parent window it uses, even if TearDown had not reset it.
    Parent parent;
    Program program;
    std::string reading, other;
    std::unique_ptr<HotlistManagerDialog> manager;
};

TEST_F(HotlistManagerTest, RowsOpenOneLevelInAndCloseWithTheirOpenChildren)
{
    EXPECT_FALSE(manager->IsWindowVisible());
    EXPECT_EQ(Rows(), "0:Reading 0:Other");
    // Nothing selected: Add only.
    EXPECT_TRUE(Enabled(IDC_HOTLIST_ADD));
    // Each of these acts on a selected row. Add needs only that some hotlist exists.
    for (int id : {IDC_HOTLIST_EDIT, IDC_HOTLIST_REMOVE, IDC_HOTLIST_INSERT, IDC_HOTLIST_EXPORT, IDC_HOTLIST_ON_MENU})
        EXPECT_FALSE(Enabled(id)) << id;

    Open("Reading");
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News 1:Last 0:Other");
    // Export is offered for a hotlist's own row; on the nested row Sport below it is disabled
    // again.
    EXPECT_TRUE(Enabled(IDC_HOTLIST_EXPORT));
    Open("News");
    Open("Deep");
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News+ 2:Wire 2:Deep+ 3:Bottom 2:Sport 1:Last 0:Other");
    Select("Sport");
    EXPECT_FALSE(Enabled(IDC_HOTLIST_EXPORT));
    EXPECT_TRUE(Enabled(IDC_HOTLIST_INSERT));
    // Enter toggles like a double click.
    Select("News");
    Command(IDOK);
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News 1:Last 0:Other");
    // Closing News also forgot that Deep was open: Deep comes back without its "+", and Bottom is
    // not listed.
    Open("News");
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News+ 2:Wire 2:Deep 2:Sport 1:Last 0:Other");
    Open("Reading");
    EXPECT_EQ(Rows(), "0:Reading 0:Other");
    // Checked apart from the rows: an entry left in the open set would not show while its parent
    // is closed.
    EXPECT_TRUE(manager->m_open.empty());

    // A document loads in the view and the window hides; without a view nothing happens.
    manager->ShowWindow(SW_SHOWNA);
    Open("Reading");
    program.hasView = false;
    Open("Front");
    // Without a view nothing is loaded and the window stays up, so the user keeps the selection.
    EXPECT_TRUE(program.loads.empty());
    EXPECT_TRUE(manager->IsWindowVisible());
    program.hasView = true;
    Open("Last");
    EXPECT_EQ(program.loads, std::vector<std::string>{"http://last/"});
    EXPECT_FALSE(manager->IsWindowVisible());
    // Escape hides too.
    manager->ShowWindow(SW_SHOWNA);
    Command(IDCANCEL);
    EXPECT_FALSE(manager->IsWindowVisible());
    // The window is only hidden. The same handle stays valid and can be shown again.
    EXPECT_TRUE(manager->m_hWnd && IsWindow(manager->m_hWnd));
}

TEST_F(HotlistManagerTest, OpeningALongSublistScrollsItsRowsIntoView)
{
    HotlistItem* top = HotlistRegistry_get(1);
    // Position -1 appends. Other was empty, so Many becomes its only entry and its row comes right
    // below it.
    HotlistItem* many = HotlistFolder_addSublist(-1, "Many", top, top->folder.get());
    for (int i = 0; i < 300; ++i)
        HotlistFolder_addDocument(-1, ("D" + std::to_string(i)).c_str(), "http://d/", many, many->folder.get());
    Open("Other");
    Open("Many");
    RECT client;
    manager->m_list.GetClientRect(&client);
    // The number of rows that fit. It must exceed 2 for the check to mean anything, and it has to
    // stay well below the 300 new rows so that scrolling is needed.
    int visible = (client.bottom + 1) / manager->m_rowHeight;
    ASSERT_GT(visible, 2);
    // Two hotlists, the row Many and its 300 documents. Many is row 2, after Reading and Other, so
    // a top index of 2 puts the opened row at the upper edge with as many of its documents below
    // as fit.
    EXPECT_EQ(manager->m_list.GetCount(), 2 + 1 + 300);
    // The rows reach beyond the view: the top row is at most the opened row itself.
    EXPECT_EQ(manager->m_list.GetTopIndex(), 2);
}

// Answers the dialogs of one Add or Insert in turn: each step sees the
// dialog and says what to do with it.
struct Steps {
    // Each step returns the button to press. A dialog beyond the last step is cancelled, so an
    // empty list records the first dialog and cancels it.
    std::vector<std::function<int(HWND)>> steps;
    std::vector<std::string> captions;
    // Captures this and uses the two vectors above, so it must stay the last member: it is then
    // built after them and removed before them. For the same reason the struct must not be copied
    // or moved.
    qortest::DialogAnswerer answerer{[this](HWND dialog) {
        captions.push_back(Text(dialog));
        size_t at = captions.size() - 1;
        End(dialog, at < steps.size() ? steps[at](dialog) : IDCANCEL);
    }};
};

int ChooseFolder(HWND dialog)
{
    Click(dialog, IDC_HOTLIST_FOLDER);
    return IDOK;
}

int Ok(HWND)
{
    return IDOK;
}

TEST_F(HotlistManagerTest, InsertGoesBeforeASelectedDocumentAndAddToTheEndOfItsFolder)
{
    // Reading starts off the menu bar. With the flag set, each change to it asks for a menu
    // rebuild, which the count at the end relies on.
    HotlistRegistry_get(0)->isMenu = 1;
    Open("Reading");
    Open("News");
    std::string preset;
    {
        Steps steps;
        // Reads the presets first, which come from the current page, and then replaces only the
        // title. The entry is thus saved as Inserted with the page's own address.
        steps.steps = {Ok, [&](HWND dialog) {
                           preset = ItemText(dialog, IDC_HOTLIST_TITLE) + "|" + ItemText(dialog, IDC_HOTLIST_URL);
                           SetDlgItemTextA(dialog, IDC_HOTLIST_TITLE, "Inserted");
                           return IDOK;
                       }};
        // Sport is the last entry of News, so an insert in front of it can be told from an append.
        Select("Sport");
        Command(IDC_HOTLIST_INSERT);
        EXPECT_EQ(steps.captions, (std::vector<std::string>{"Insert New...", "Insert Document"}));
    }
    EXPECT_EQ(preset, "Current page|http://current/");
    {
        Steps steps;
        steps.steps = {Ok, Ok};
        // Wire is the first entry of News, yet Add puts the new one behind Sport, at the end of
        // the same folder.
        Select("Wire");
        program.title.clear();  // an untitled page is added under its address
        Command(IDC_HOTLIST_ADD);
        EXPECT_EQ(steps.captions, (std::vector<std::string>{"Add New...", "Add Document"}));
    }
    {
        // A hotlist selected: Insert appends to it, as a folder here.
        Steps steps;
        steps.steps = {ChooseFolder, [](HWND dialog) {
                           SetDlgItemTextA(dialog, IDC_HOTLIST_TITLE, "New folder");
                           return IDOK;
                       }};
        Select("Reading");
        Command(IDC_HOTLIST_INSERT);
        EXPECT_EQ(steps.captions, (std::vector<std::string>{"Insert New...", "Insert Folder"}));
    }
    {
        // Cancel at any step adds nothing.
        Select("Front");
        // Round 0 has no steps, so the first dialog is cancelled. Round 1 picks Folder and the
        // second dialog is cancelled. The number of captions shows how far each round got.
        for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
            Steps steps;
            if (cancelAt == 1)
                steps.steps = {ChooseFolder};
            Command(IDC_HOTLIST_ADD);
            EXPECT_EQ(steps.captions.size(), (size_t)cancelAt + 1);
        }
        // The same cancel in the second dialog, this time on the document path.
        Steps steps;
        steps.steps = {Ok};
        Command(IDC_HOTLIST_ADD);
        EXPECT_EQ(steps.captions, (std::vector<std::string>{"Add New...", "Add Document"}));
    }
    const char tree[] = "Front=http://front/;News[Wire=http://wire/;Deep[Bottom=http://bottom/];"
                        "Inserted=http://current/;Sport=http://sport/;http://current/=http://current/];"
                        "Last=http://last/;New folder[]";
    EXPECT_EQ(Dump(*HotlistRegistry_get(0)), tree);
    // The parent rows were opened again to show the new entries.
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News 1:Last 1:New folder 0:Other");
    // One rebuild for each of the three finished changes; the cancelled rounds ask for none.
    EXPECT_EQ(program.rebuilds, 3);
    // Each change was saved at once.
    HotlistItem* saved = HotlistRegistry_get(0);
    // The manager goes first because its rows refer to the entry removed next. The tree is then
    // read back from the file, so the comparison covers what was written and not what was still in
    // memory.
    manager.reset();
    HotlistRegistry_remove(saved);
    HotlistItem* loaded = Hotlist_load(reading.c_str(), 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Dump(*loaded), tree);
}

TEST_F(HotlistTest, AddingWithoutAnyHotlistSaysSo)
{
    Parent parent;
    Program program;
    qortest::FunnelRecorder boxes;
    HotlistManagerDialog empty;
    ASSERT_TRUE(empty.Create(&parent));
    // Called directly, since the fixture without hotlists has no row to select and the Add button
    // is disabled in that state.
    empty.HotlistManager_addEntry(FALSE, TRUE);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No hotlist selected!");
    EXPECT_EQ(boxes.boxes[0].caption, "QOR Vindel");
    EXPECT_EQ(boxes.boxes[0].type, (UINT)(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(HotlistRegistry_count(), 0);
}

TEST_F(HotlistManagerTest, DirectAddUsesRowZeroWithoutAnyDialog)
{
    // With no steps given, any dialog that did appear would be recorded and cancelled, so the
    // empty caption list proves there was none.
    Steps none;
    manager->HotlistManager_addEntry(FALSE, TRUE);
    EXPECT_TRUE(none.captions.empty());
    // Takes the text after the last ';', which is the last entry at the top level. With nothing
    // selected, the page goes to the end of Reading, the hotlist in row 0.
    EXPECT_EQ(Dump(*HotlistRegistry_get(0)).substr(Dump(*HotlistRegistry_get(0)).rfind(';') + 1),
              "Current page=http://current/");
}

TEST_F(HotlistManagerTest, RemovingAsksAndSelectsTheRowNowInItsPlace)
{
    Open("Reading");
    Open("News");
    {
        // A sublist: No keeps it, Yes removes it with its children.
        qortest::FunnelRecorder no(IDNO);
        Select("Deep");
        Command(IDC_HOTLIST_REMOVE);
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, "Are you sure you want to remove this list and its children?");
        EXPECT_EQ(no.boxes[0].caption, "Remove Sublist");
        EXPECT_EQ(no.boxes[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
        EXPECT_NE(Rows().find("2:Deep"), std::string::npos);
    }
    {
        qortest::FunnelRecorder yes(IDYES);
        // Deep is opened first so that its child has a row too: removing the sublist must take
        // Bottom's row along. Opening also selects it for the Remove that follows.
        Open("Deep");
        Command(IDC_HOTLIST_REMOVE);
        EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News+ 2:Wire 2:Sport 1:Last 0:Other");
        EXPECT_EQ(manager->RowEntry(manager->m_list.GetCurSel())->title, "Sport");
        // A document goes without a question; the key R does the same.
        Select("Wire");
        // The answer -2 tells the list box that the key was dealt with and that it should do
        // nothing more. A key without a command gets -1, which leaves the list box its default
        // action, as with X below.
        EXPECT_EQ(manager->SendMessage(WM_VKEYTOITEM, MAKEWPARAM('R', 0), (LPARAM)manager->m_list.m_hWnd), -2);
        // Still the one box from removing Deep, so the document went without a question.
        EXPECT_EQ(yes.boxes.size(), 1u);
    }
    EXPECT_EQ(Dump(*HotlistRegistry_get(0)), "Front=http://front/;News[Sport=http://sport/];Last=http://last/");
    EXPECT_EQ(manager->SendMessage(WM_VKEYTOITEM, MAKEWPARAM('X', 0), (LPARAM)manager->m_list.m_hWnd), -1);

    // A hotlist: Cancel keeps it; No deletes its file; Yes keeps the file;
    // both take it out of the list and the settings. The last row removed
    // selects the new last row.
    {
        qortest::FunnelRecorder cancel(IDCANCEL);
        Select("Other");
        Command(IDC_HOTLIST_REMOVE);
        ASSERT_EQ(cancel.boxes.size(), 1u);
        EXPECT_EQ(cancel.boxes[0].text, "Do you want to leave the file \"" + other + "\" on your drive?");
        EXPECT_EQ(cancel.boxes[0].caption, "Remove Hotlist");
        EXPECT_EQ(cancel.boxes[0].type, (UINT)(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(HotlistRegistry_count(), 2);
    }
    // Only the difference matters below, so the count so far is kept instead of assumed.
    int rebuilds = program.rebuilds;
    {
        qortest::FunnelRecorder no(IDNO);
        // Other is still selected from the cancelled attempt, so no new Select is needed.
        Command(IDC_HOTLIST_REMOVE);
    }
    EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(program.rebuilds, rebuilds + 1);  // it was on the menu bar
    EXPECT_EQ(Rows(), "0:Reading+ 1:Front 1:News+ 2:Sport 1:Last");
    EXPECT_EQ(manager->RowEntry(manager->m_list.GetCurSel())->title, "Last");
    // Reading keeps number 0 and the key of the removed hotlist is gone, so it will not be listed
    // again from the settings.
    EXPECT_EQ(Key(0), reading);
    EXPECT_EQ(Key(1), "");
    {
        qortest::FunnelRecorder yes(IDYES);
        Select("Reading");
        Command(IDC_HOTLIST_REMOVE);
    }
    EXPECT_NE(GetFileAttributesA(reading.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(HotlistRegistry_count(), 0);
    EXPECT_EQ(Key(0), "");
    // With no hotlist left there is nothing to add to, unlike the earlier state where hotlists
    // existed but none was selected.
    EXPECT_FALSE(Enabled(IDC_HOTLIST_ADD));
}

TEST_F(HotlistManagerTest, EditingKeepsATopLevelTitleAndRebuildsTheMenus)
{
    HotlistItem* top = HotlistRegistry_get(1);
    // Makes the entry's title differ from its folder's title, so the test can tell which of the
    // two the dialog shows and changes.
    top->title = "TOP LEVEL";
    std::vector<std::string> seen;
    // Answers all three edits alike. For a list the address edit exists but is hidden; text put
    // there must not reach the entry, which Dump checks by expecting an empty url for each
    // sublist.
    qortest::DialogAnswerer answer([&](HWND dialog) {
        seen.push_back(Text(dialog) + "|" + ItemText(dialog, IDC_HOTLIST_TITLE) + "|" + ItemText(dialog, IDC_HOTLIST_URL));
        SetDlgItemTextA(dialog, IDC_HOTLIST_TITLE, "Renamed");
        SetDlgItemTextA(dialog, IDC_HOTLIST_URL, "http://renamed/");
        End(dialog, IDOK);
    });
    Select("Other");
    Command(IDC_HOTLIST_EDIT);
    EXPECT_EQ(top->title, "TOP LEVEL");
    EXPECT_EQ(top->folder->title, "Renamed");
    EXPECT_EQ(program.rebuilds, 1);
    // The file already holds the new title right after the edit, with no separate save.
    EXPECT_EQ(qortest::ReadFile(other), "Hotlist\r\nRenamed\r\n{\r\n}\r\n");
    Open("Reading");
    Select("Front");
    EXPECT_EQ(manager->SendMessage(WM_VKEYTOITEM, MAKEWPARAM('E', 0), (LPARAM)manager->m_list.m_hWnd), -2);
    Select("News");
    Command(IDC_HOTLIST_EDIT);
    EXPECT_EQ(seen, (std::vector<std::string>{"Edit List Title|Other|", "Edit Item|Front|http://front/",
                                              "Edit List Title|News|"}));
    HotlistItem* reading = HotlistRegistry_get(0);
    EXPECT_EQ(Dump(*reading), "Renamed=http://renamed/;Renamed[Wire=http://wire/;Deep[Bottom=http://bottom/];"
                              "Sport=http://sport/];Last=http://last/");
    // For a nested sublist the entry's title and the folder's title change together; Dump has
    // shown the first, this shows the second. Only a hotlist's own entry keeps its title.
    EXPECT_EQ(HotlistFolder_childAt(reading->folder.get(), 1)->folder->title, "Renamed");
    EXPECT_EQ(program.rebuilds, 1);  // Reading is not on the menu bar
}

TEST_F(HotlistManagerTest, TheMenuBarBoxOnANestedRowTogglesItsHotlist)
{
    Open("Reading");
    // News has no menu flag of its own in this test: the box shows and changes the flag of
    // Reading, the hotlist at the root of the row.
    Select("News");
    EXPECT_EQ(manager->m_menuCheck.GetCheck(), BST_UNCHECKED);
    Click(manager->m_hWnd, IDC_HOTLIST_ON_MENU);
    EXPECT_EQ(HotlistRegistry_get(0)->isMenu, 1);
    EXPECT_EQ(manager->m_menuCheck.GetCheck(), BST_CHECKED);
    EXPECT_EQ(Shell_profileString("Hotlists", "Is Menu 0", Shell_settingsFile()), "yes");
    EXPECT_EQ(program.rebuilds, 1);
    Select("Other");
    // Other was set to "yes" in the settings, so selecting it moves the box to that hotlist's
    // state before the click turns it off.
    EXPECT_EQ(manager->m_menuCheck.GetCheck(), BST_CHECKED);
    Click(manager->m_hWnd, IDC_HOTLIST_ON_MENU);
    EXPECT_EQ(Shell_profileString("Hotlists", "Is Menu 1", Shell_settingsFile()), "no");
    EXPECT_EQ(program.rebuilds, 2);
}

TEST_F(HotlistManagerTest, OpenNewCreatesAskedForFilesAndExportWritesThePage)
{
    FileDialogs files;
    // Cancelled file dialog: nothing.
    Command(IDC_HOTLIST_OPEN);
    EXPECT_EQ(Rows(), "0:Reading 0:Other");
    // A new file: named in the text entry (Cancel there makes nothing).
    files.path = dir + "fresh.hot";
    // The first round cancels the name and must leave no file behind; the second accepts it. Both
    // are offered the preset Untitled, hence the two equal entries in asked.
    program.cancelName = true;
    Command(IDC_HOTLIST_OPEN);
    EXPECT_EQ(GetFileAttributesA(files.path.c_str()), INVALID_FILE_ATTRIBUTES);
    program.cancelName = false;
    Command(IDC_HOTLIST_OPEN);
    EXPECT_EQ(program.asked, (std::vector<std::string>{"Name this hotlist...|Untitled|49153",
                                                       "Name this hotlist...|Untitled|49153"}));
    EXPECT_EQ(qortest::ReadFile(files.path), "Hotlist\r\nNamed\r\n{\r\n}\r\n");
    EXPECT_EQ(Rows(), "0:Reading 0:Other 0:Named");
    // The new hotlist takes the next number after 0 and 1 and is stored at once.
    EXPECT_EQ(Key(2), files.path);
    // An existing file, by the key O.
    std::string third = dir + "third.hot";
    qortest::WriteFile(third, "Hotlist\r\nThird\r\n{\r\n}\r\n");
    files.path = third;
    manager->SendMessage(WM_VKEYTOITEM, MAKEWPARAM('O', 0), (LPARAM)manager->m_list.m_hWnd);
    EXPECT_EQ(Rows(), "0:Reading 0:Other 0:Named 0:Third");
    // Still two: a file that exists brings its own title, so no name is asked.
    EXPECT_EQ(program.asked.size(), 2u);

    files.path = dir + "reading.htm";
    Select("Reading");
    Command(IDC_HOTLIST_EXPORT);
    // Bottom sits three levels down, so finding it shows that the export descends into nested
    // sublists.
    EXPECT_NE(qortest::ReadFile(files.path).find("<li><a href=\"http://bottom/\">Bottom</a>"), std::string::npos);
    EXPECT_EQ(files.titles, (std::vector<std::string>{"Open Hotlist/Create New Hotlist", "Open Hotlist/Create New Hotlist",
                                                      "Open Hotlist/Create New Hotlist", "Open Hotlist/Create New Hotlist",
                                                      "Export Hotlist to HTML File"}));
    // Each file dialog sets its help context and puts 0 back afterwards, also when cancelled. Four
    // opens and one export give ten entries.
    EXPECT_EQ(program.helpContexts, (std::vector<DWORD>{49167, 0, 49167, 0, 49167, 0, 49167, 0, 49215, 0}));
    Command(IDC_HELP_BUTTON);
    EXPECT_EQ(program.help, std::vector<DWORD>{49164});
}

// The row's pixels: the tree pictures on the window colour, the tree lines
// of a nested row in the text colour.
TEST_F(HotlistManagerTest, RowsAreDrawnWithTheirPictureAndTreeLines)
{
    Open("Reading");
    const int w = manager->m_cellWidth, h = manager->m_rowHeight;
    // The pixel positions below follow from this width: the tree line is at x = 2 + 8 = 10, and
    // the picture's cell starts at 2 + 16 = 18.
    ASSERT_EQ(w, 16);
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, 200 pixels wide and exactly one row high, so
    // y = 0 is the top edge of the row.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -h, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto pixel = [&](int x, int y) { return GetPixel(dc, x, y); };
    auto draw = [&](const std::string& title, UINT state) {
        RECT all = {0, 0, 200, h};
        // A colour the row should not use. Any pixel the drawing leaves untouched stays red and
        // fails the comparison.
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        int row = -1;
        for (int r = 0; r < manager->m_list.GetCount(); ++r)
            if (manager->RowEntry(r)->title == title)
                row = r;
        // Built by hand and passed straight to the handler, so the row is drawn into the bitmap.
        // The real list box is hidden and would not be asked to paint.
        DRAWITEMSTRUCT d = {ODT_LISTBOX, IDC_HOTLIST_LIST, (UINT)row, ODA_DRAWENTIRE, state,
                            manager->m_list.m_hWnd, dc, all, (ULONG_PTR)manager->RowEntry(row)};
        manager->OnDrawItem(IDC_HOTLIST_LIST, &d);
    };
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    const int line = 2 + w / 2, middle = h / 2;
    // "Front" has siblings after it: its column's line runs the whole row.
    draw("Front", 0);
    EXPECT_EQ(pixel(line, 0), text);
    EXPECT_EQ(pixel(line, h - 1), text);
    // The branch to the picture: it runs along the middle from x = 10 and is still there at 17,
    // the last pixel before the picture's cell at 18.
    EXPECT_EQ(pixel(line + w / 2 - 1, middle), text);
    EXPECT_EQ(pixel(line + w / 2 + 1, middle), window);  // the picture's own background
    EXPECT_EQ(pixel(2 + w, 0), window);
    // "Last" ends its folder: the line stops at the middle.
    draw("Last", 0);
    EXPECT_EQ(pixel(line, 0), text);
    EXPECT_EQ(pixel(line, h - 1), window);
    // The text area is opaque in the selection colour when selected.
    draw("Last", ODS_SELECTED);
    EXPECT_EQ(pixel(199, middle), GetSysColor(COLOR_HIGHLIGHT));
    // Drawn again without the selected state, so the right edge must return to the window colour.
    draw("Last", 0);
    EXPECT_EQ(pixel(199, middle), window);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(HotlistManagerTest, MenuImportOpensWhatItWroteInTheManager)
{
    std::string ini = dir + "other.ini";
    // Sub lists itself as its second item. The expected tree has Sub once, with only B in it, so
    // the loop is cut off instead of being followed. The [HotList] section is what appears as
    // QUICKLIST in the list.
    qortest::WriteFile(ini, "[User Menu1]\r\nMenu_Name=Daily\r\nItem1=A,http://a/\r\nItem2=MENU,Sub\r\n"
                            "[Sub]\r\nMenu_Name=Sub\r\nItem1=B,http://b/\r\nItem2=MENU,Sub\r\n"
                            "[HotList]\r\nURL0=xQ,http://q/\r\n");
    std::string out = dir + "daily.hot";
    qortest::FunnelRecorder boxes;
    std::vector<std::string> seen;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_IMPORT_MENUS);
        seen.push_back(std::string("open ") + (IsWindowEnabled(GetDlgItem(dialog, IDC_IMPORT_LIST)) ? "on" : "off"));
        // Setting the text notifies the dialog, which enables the button; before that there is no
        // file to read menus from.
        SetDlgItemTextA(dialog, IDC_IMPORT_INI, ini.c_str());
        seen.push_back(std::string("open ") + (IsWindowEnabled(GetDlgItem(dialog, IDC_IMPORT_LIST)) ? "on" : "off"));
        Click(dialog, IDC_IMPORT_LIST);
        // The second click adds the same menus again and does not replace the first set, so the
        // rows read Daily, QUICKLIST, Daily, QUICKLIST.
        Click(dialog, IDC_IMPORT_LIST);
        for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char row[64];
            SendMessageA(list, LB_GETTEXT, i, (LPARAM)row);
            seen.push_back(row);
        }
        // OK before the output file and the row are given: the dialog stays.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        // Now only the row is missing, so the next OK gives the other message. The output file is
        // checked before the menu.
        SetDlgItemTextA(dialog, IDC_IMPORT_HOTLIST, out.c_str());
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        End(dialog, IDOK);
    });
    MenuImportDialog dialog(manager.get(), &parent);
    // The menu's own name, Daily, is offered as the preset, but the answer given here becomes the
    // title of the hotlist.
    program.name = "My Daily";
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"open off", "open on", "Daily", "QUICKLIST", "Daily", "QUICKLIST"}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "You must specify an output hotlist file!");
    EXPECT_EQ(boxes.boxes[1].text, "You must specify a menu to import!");
    EXPECT_EQ(program.asked, std::vector<std::string>{"Name this hotlist...|Daily|49153"});
    EXPECT_EQ(Rows(), "0:Reading 0:Other 0:My Daily");
    EXPECT_EQ(Dump(*HotlistRegistry_get(2)), "A=http://a/;Sub[B=http://b/]");
    EXPECT_EQ(Key(2), out);
}

// A fresh copy of the frame's menu bar.
HMENU MenuBar()
{
    // Help is the last of five titles, at position 4. Each title has its own empty popup, and
    // destroying the bar destroys these and the popups added later.
    HMENU bar = CreateMenu();
    for (const char* title : {"&File", "&Edit", "&Options", "&Navigate", "&Help"})
        AppendMenuA(bar, MF_POPUP | MF_STRING, (UINT_PTR)CreatePopupMenu(), title);
    return bar;
}

std::string MenuText(HMENU menu, UINT position)
{
    // Asked by position, because an entry that opens a popup has no command id to look it up by.
    char text[256] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST(HotlistMenuMarks, FirstFreeLetterGetsTheMark)
{
    struct Case {
        const char* title;
        const char* marked;
    };
    const Case cases[] = {
        {"Favourites", "F&avourites"},  // f is taken, a is free
        {"Fun", "F&un"},                // so is u now
        {"Enough", "Enou&gh"},          // e, n, o and u taken
        {"feh", "feh"},                 // every letter taken
        {"R&D", "&R&&D"},               // the title's own '&' is doubled
        {"", ""},
    };
    // Shared by all the cases: each mark given uses up its letter for the next title, so the order
    // of the table matters.
    bool used[256] = {};
    // The first letters of the five titles on the frame's menu bar, in lower case. Upper case
    // letters count as the same, which is why the F of Favourites is already taken.
    for (char c : std::string("efhno"))
        used[(unsigned char)c] = true;
    for (const Case& c : cases)
        EXPECT_EQ(HotlistMenu_markTitle(c.title, used), c.marked) << c.title;
}

TEST_F(HotlistTest, MenusGoBeforeHelpAndTheirCommandsFindTheirEntries)
{
    HotlistItem* off = Hotlist_create("Not shown", (dir + "off.hot").c_str());
    HotlistItem* fav = Hotlist_create("Favourites", (dir + "fav.hot").c_str());
    fav->isMenu = 1;
    HotlistItem* big = Hotlist_create("Big", (dir + "big.hot").c_str());
    big->isMenu = 1;
    HotlistFolder_addDocument(-1, "Front", "http://front/", fav, fav->folder.get());
    HotlistItem* sub = HotlistFolder_addSublist(-1, "Sub", fav, fav->folder.get());
    HotlistFolder_addDocument(-1, "Inner", "http://inner/", sub, sub->folder.get());
    HotlistFolder_addDocument(-1, "After", "http://after/", fav, fav->folder.get());
    // More than 99 entries: those from index 99 on would take the next slot's ids.
    for (int i = 0; i < 120; ++i)
        HotlistFolder_addDocument(-1, ("E" + std::to_string(i)).c_str(), ("http://e/" + std::to_string(i)).c_str(),
                                  big, big->folder.get());
    (void)off;
    HMENU bar = MenuBar();
    BuildHotlistPopups(bar);
    // Five fixed titles and two hotlists. The one without the menu flag gets no popup.
    ASSERT_EQ(GetMenuItemCount(bar), 7);
    EXPECT_EQ(MenuText(bar, 4), "F&avourites");
    EXPECT_EQ(MenuText(bar, 5), "&Big");
    EXPECT_EQ(MenuText(bar, 6), "&Help");
    HMENU favourites = GetSubMenu(bar, 4);
    ASSERT_EQ(GetMenuItemCount(favourites), 3);
    EXPECT_EQ(MenuText(favourites, 0), "&Front");
    // An id is 10001 + 100 * slot + index. Favourites has slot 0, so Front is 10001; Sub at index
    // 1 uses up 10002, and After at index 2 is 10003.
    EXPECT_EQ(GetMenuItemID(favourites, 0), 10001u);
    EXPECT_EQ(MenuText(favourites, 1), "&Sub");
    EXPECT_EQ(GetMenuItemID(favourites, 2), 10003u);
    HMENU inner = GetSubMenu(favourites, 1);
    ASSERT_TRUE(inner);
    EXPECT_EQ(GetMenuItemID(inner, 0), 10101u);  // slot 1
    HMENU bigMenu = GetSubMenu(bar, 5);
    EXPECT_EQ(GetMenuItemCount(bigMenu), 99);
    // Sub took slot 1 before Big got slot 2, so Big starts at 10201 and its last shown entry,
    // index 98, has 10299. With 99 entries to a slot the ids never reach 10301, where the next
    // slot begins.
    EXPECT_EQ(GetMenuItemID(bigMenu, 98), 10201u + 98);

    struct Command {
        UINT id;
        const char* url;  // null: nothing to load
    };
    // The null cases are a sublist, ids outside the entries of a slot, such as 10004 when
    // Favourites ends at 10003, and 30000, one above the highest id the last slot can give: 10001
    // + 100 * 199 + 98 = 29999.
    const Command commands[] = {
        {10001, "http://front/"}, {10003, "http://after/"}, {10002, nullptr},  // a sublist
        {10101, "http://inner/"}, {10299, "http://e/98"},   {10300, nullptr},  // slot 3 is unused
        {10000, nullptr},         {10004, nullptr},         {30000, nullptr},
    };
    for (const Command& c : commands) {
        HotlistItem* entry = HotlistMenu_entryForCommand(c.id);
        EXPECT_EQ(entry ? entry->url : "(none)", c.url ? c.url : "(none)") << c.id;
    }
    DestroyMenu(bar);
    // The slots hold pointers to registry entries, so they are emptied before the fixture deletes
    // those. After that the same id finds nothing.
    ClearHotlistSlots();
    EXPECT_EQ(HotlistMenu_entryForCommand(10001), nullptr);
}

TEST_F(HotlistTest, SlotsEndAtTwoHundred)
{
    HotlistItem* top = Hotlist_create("Deep", (dir + "deep.hot").c_str());
    top->isMenu = 1;
    // Entry k of the chain is the sublist k levels down, with the hotlist itself as 0, so it can
    // be compared with slot k directly.
    std::vector<HotlistItem*> chain{top};
    for (int i = 0; i < 300; ++i)
        chain.push_back(HotlistFolder_addSublist(-1, "S", chain.back(), chain.back()->folder.get()));
    HotlistFolder_addDocument(-1, "Bottom", "http://bottom/", chain.back(), chain.back()->folder.get());
    // Added after the first sublist, so it has index 1 and the id 10002, even though the chain
    // beside it uses up all the slots.
    HotlistFolder_addDocument(-1, "Top", "http://top/", top, top->folder.get());
    HMENU bar = MenuBar();
    BuildHotlistPopups(bar);
    // Slot k shows the sublist k levels down; the levels below slot 199 are left out.
    for (int k : {0, 1, 150, 199})
        EXPECT_EQ(HotlistMenu_slot(k), chain[(size_t)k]) << k;
    EXPECT_EQ(HotlistMenu_slot(200), nullptr);
    EXPECT_EQ(HotlistMenu_entryForCommand(10002)->url, "http://top/");
    // This id is 29901, the first entry of slot 199. That entry is the sublist at level 200, which
    // has no slot and no address, so there is nothing to load.
    EXPECT_EQ(HotlistMenu_entryForCommand(10001 + 100 * 199), nullptr);
    DestroyMenu(bar);
    ClearHotlistSlots();
}

} // namespace

namespace {

TEST(HotlistNamePrompt, AsksInTheTextEntryDialog)
{
    Parent parent;
    // Only askText is set, and to the real text entry function, so this test goes through the
    // actual dialog where the others take a prepared answer.
    HotlistManagerHooks hooks{};
    hooks.askText = HotlistManager_textEntry;
    HotlistManager_setHooks(&hooks);
    std::vector<std::string> seen;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, IDC_TEXT_ENTRY);
        seen.push_back(Text(dialog) + "|" + Text(edit) + (GetFocus() == edit ? "|focused" : "") +
                       (GetDlgItem(dialog, 157) ? "|help" : "") + (CentredOver(dialog, parent.m_hWnd) ? "|centred" : ""));
        // The same text is typed in both dialogs. The first takes it over on OK; the second is
        // cancelled and must leave the caller's string as it was.
        SetWindowTextA(edit, "Typed name");
        End(dialog, seen.size() == 1 ? IDOK : IDCANCEL);
    });
    // The result is called like a function: it takes the preset and a string to fill, and returns
    // whether the name was accepted.
    HotlistNamePrompt prompt = HotlistManager_namePrompt(parent.m_hWnd);
    std::string title = "unchanged";
    EXPECT_TRUE(prompt("Daily", title));
    EXPECT_EQ(title, "Typed name");
    title = "unchanged";
    EXPECT_FALSE(prompt("", title));
    EXPECT_EQ(title, "unchanged");
    EXPECT_EQ(seen, (std::vector<std::string>{"Name this hotlist...|Daily|focused|help|centred",
                                              "Name this hotlist...||focused|help|centred"}));
    // Removed while the local struct still exists, so no later test runs with this dialog hook in
    // place.
    HotlistManager_setHooks(nullptr);
}

} // namespace
