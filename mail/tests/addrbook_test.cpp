// The address book dialogs as the program wires them: dialog 10601 over a
// real file (loading, sorting, finding, picking, saving and the questions)
// and dialog 112 (its OK rule and paste), driven from inside each dialog.
#include "addrbook.h"
#include "colhead.h"
#include "commands.h"
#include "compose.h"
#include "mailapp.h"
#include "mailboxhost.h"
#include "mailres.h"
#include "qortest.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The resources are loaded once for the suite, while the frame, the message recorder and the book
// directory are made anew for each test. Tests call Run with callbacks that act while the modal
// dialog is open, then check the file, the settings and the recorded message boxes.
class AddressBook : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed load is only noted in `loaded`; SetUp asserts it, so the failure shows in the
        // tests themselves.
        host = new MailboxHost;
        loaded = host->Load(qortest::ProgramDir() + "english\\QORMAILR.NLS");
    }
    static void TearDownTestSuite()
    {
        host->Unload();
        delete host;
        host = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(loaded);
        // Message boxes are recorded and answered No unless a test changes `answer`, so a question
        // cannot hold up the run.
        funnel = std::make_unique<qortest::FunnelRecorder>(IDNO);
        MailState_reset();
        host->CreateFrame(false);
        // Saved in the order of kKeys, because TearDown puts the values back by index. This must
        // come before the writes below.
        for (const char* key : kKeys)
            saved.push_back(MailSetting("MAIL", key, MAX_PATH));
        dir = qortest::FreshDir("addrbookdlg");
        book = dir + "BOOK.TXT";
        MailWriteSetting("MAIL", "aliasfile", book.c_str());
        // A null value clears the key, so a test starts without a stored column width or window
        // place.
        MailWriteSetting("MAIL", "aliasname_width", nullptr);
        MailWriteSetting("MAIL", "address_book", nullptr);
        fileHooks = MailDialogs();
    }
    void TearDown() override
    {
        MailDialogs_set(&fileHooks);
        host->DestroyFrame();
        // Counts over `saved`, not kKeys: when SetUp stops at its first assertion nothing has been
        // saved and nothing may be written. A setting that was empty is cleared again.
        for (size_t i = 0; i < saved.size(); ++i)
            MailWriteSetting("MAIL", kKeys[i], saved[i].empty() ? nullptr : saved[i].c_str());
        MailState_reset();
        funnel.reset();
    }

    // Runs the address book; `inBook` acts inside dialog 10601 and must end
    // it, `inEntry` inside each dialog 112.
    int Run(const std::function<void(HWND)>& inBook, const std::function<void(HWND)>& inEntry = nullptr,
            STRLIST* picked = nullptr)
    {
        // Tells the dialogs apart by a control that each contains. A dialog that is neither, or an
        // entry dialog for which the test has no callback, is cancelled, since a modal dialog left
        // open would keep AddressBookRun from returning.
        qortest::DialogAnswerer answer([&](HWND d) {
            if (GetDlgItem(d, IDC_ADDRBOOK_LIST))
                inBook(d);
            else if (GetDlgItem(d, IDC_ADDRENTRY_NAME) && inEntry)
                inEntry(d);
            else
                PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        return AddressBookRun(g_mail.frame, picked);
    }
    // The same without a message hook, for books so large that a hook on
    // every message of the list would cost seconds: `inBook` runs from the
    // first timer message of the dialog's loop.
    int RunUnhooked(const std::function<void(HWND)>& inBook, STRLIST* picked = nullptr)
    {
        // The timer procedure is a plain function pointer, so its lambda can capture nothing and
        // finds the callback through this static. It points to the caller's function object, which
        // lives until AddressBookRun has returned.
        static const std::function<void(HWND)>* s_inBook;
        s_inBook = &inBook;
        SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
            // The timer repeats until it is killed. This comes first because the callback may run
            // a message loop of its own, in which the timer would fire again.
            KillTimer(nullptr, timer);
            (*s_inBook)(GetActiveWindow());
        });
        return AddressBookRun(g_mail.frame, picked);
    }
    // The command is sent straight to the dialog procedure, so it arrives even when the button is
    // disabled; tests use that to show that a command is refused. The call returns after the
    // handler is done, including an entry dialog it opened.
    static void Press(HWND d, int id)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(d, id));
    }
    static HWND List(HWND d) { return GetDlgItem(d, IDC_ADDRBOOK_LIST); }
    static std::vector<std::string> Rows(HWND d)
    {
        std::vector<std::string> rows;
        // A row is read through its item data, a pointer to text of the form "name\taddress". The
        // pointer is good in this process only, and the text is copied because the dialog frees
        // its rows in its own time.
        for (int i = 0, n = (int)SendMessageA(List(d), LB_GETCOUNT, 0, 0); i < n; ++i)
            rows.emplace_back((const char*)SendMessageA(List(d), LB_GETITEMDATA, i, 0));
        return rows;
    }
    static std::vector<int> Selected(HWND d)
    {
        std::vector<int> rows;
        // LB_GETSEL gives LB_ERR, a negative number, on failure, hence the test for more than
        // zero.
        for (int i = 0, n = (int)SendMessageA(List(d), LB_GETCOUNT, 0, 0); i < n; ++i)
            if (SendMessageA(List(d), LB_GETSEL, i, 0) > 0)
                rows.push_back(i);
        return rows;
    }
    // With id 0 it reads the caption of the dialog itself.
    static std::string Text(HWND d, int id = 0)
    {
        char text[256] = "";
        GetWindowTextA(id ? GetDlgItem(d, id) : d, text, sizeof text);
        return text;
    }
    static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
    // Setting the text of a single-line edit sends EN_CHANGE to the dialog, so its checks and its
    // search run as they do for typing.
    static void Type(HWND d, int id, const char* text) { SetDlgItemTextA(d, id, text); }
    static FILETIME Written(const std::string& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    }
    static bool Same(FILETIME a, FILETIME b) { return CompareFileTime(&a, &b) == 0; }

    static inline MailboxHost* host;
    static inline bool loaded;
    std::unique_ptr<qortest::FunnelRecorder> funnel;
    // `saved` holds the earlier values at the same indexes. A test that changes a further setting
    // must add it here to have it restored.
    static constexpr const char* kKeys[] = {"aliasfile", "aliasname_width", "savedir", "address_book"};
    std::vector<std::string> saved;
    std::string dir, book;
    MailDialogHooks fileHooks;
};

// A book in the saved form, sorted: rows that compare equal (one the start
// of another, or equal but for case) and a line longer than an entry.
const std::string kSorted = "  Ann  Lee:  ann@x.org\r\n"
                            "Ann:a@x.org\r\n"
                            "ann:A@X.ORG\r\n"
                            "Ann:a@x.org.uk\r\n"
                            "Bob:bob@y.org\r\n"
                            "Cy:" + std::string(250, 'c') + "@z.org\r\n"
                            "Web: http://x.org:80/\r\n";

// First OK without a change, which must not touch the file, then an add and a delete that cancel
// out, which must write it. The file time tells the two apart, since the bytes are the same in
// both.
TEST_F(AddressBook, SortedBookLoadsAndSavesByteIdenticalAndOkWithoutChangeLeavesItAlone)
{
    qortest::WriteFile(book, kSorted);
    FILETIME before = Written(book);
    Sleep(20);  // a rewrite would show in the time
    std::vector<std::string> rows;
    std::string title;
    bool add = false, edit = false, all = false;
    EXPECT_EQ(Run([&](HWND d) {
                  rows = Rows(d);
                  title = Text(d);
                  add = Enabled(d, IDC_ADDRBOOK_ADD);
                  edit = Enabled(d, IDC_ADDRBOOK_EDIT);
                  all = Enabled(d, IDC_ADDRBOOK_ALL);
                  Press(d, IDOK);
              }),
              0);
    // The list must show the rows exactly as the parser gives them. kSorted holds rows that
    // compare equal, so this also shows that loading keeps their order.
    EXPECT_EQ(rows, AddressBookParse(kSorted.data(), kSorted.size()));
    EXPECT_EQ(title, "Address Book: BOOK.TXT");
    EXPECT_TRUE(add && edit && all);
    EXPECT_EQ(qortest::ReadFile(book), kSorted);
    EXPECT_TRUE(Same(Written(book), before));
    EXPECT_TRUE(funnel->boxes.empty());

    // A change undone is still a change: the book is written, in list order,
    // byte for byte as it was read.
    EXPECT_EQ(Run(
                  [&](HWND d) {
                      Press(d, IDC_ADDRBOOK_ADD);
                      EXPECT_EQ(Rows(d).size(), rows.size() + 1);
                      // Index -1 addresses the whole list. Clearing it leaves Dee as the single
                      // selected row, so Delete cannot take another one with it.
                      SendMessageA(List(d), LB_SETSEL, FALSE, -1);
                      std::vector<std::string> now = Rows(d);
                      // The entry was typed as "Dee  "; the row carries the name without its
                      // trailing blanks, then a tab and the address.
                      int at = (int)(std::find(now.begin(), now.end(), "Dee\td@w.org") - now.begin());
                      SendMessageA(List(d), LB_SETSEL, TRUE, at);
                      Press(d, IDC_ADDRBOOK_DELETE);
                      Press(d, IDOK);
                  },
                  [](HWND e) {
                      Type(e, IDC_ADDRENTRY_NAME, "Dee  ");
                      Type(e, IDC_ADDRENTRY_ADDRESS, "d@w.org");
                      Press(e, IDOK);
                  }),
              0);
    EXPECT_EQ(qortest::ReadFile(book), kSorted);
    EXPECT_FALSE(Same(Written(book), before));
    // The save goes through a temporary file beside the book, which must be gone afterwards.
    EXPECT_EQ(GetFileAttributesA((book + ".$$$").c_str()), INVALID_FILE_ATTRIBUTES);
}

// One pass through the buttons: add ann, change Bob's address, delete everything, add Zed and
// save. `entries` counts the entry dialogs, so the second callback knows which of the three it is
// in.
TEST_F(AddressBook, AddEditDeleteSortAndSave)
{
    qortest::WriteFile(book, "Bob:bob@y.org\r\n");
    std::vector<std::string> afterAdd, afterEdit;
    int entries = 0;
    EXPECT_EQ(Run(
                  [&](HWND d) {
                      Press(d, IDC_ADDRBOOK_ADD);
                      afterAdd = Rows(d);
                      // Edit asks for exactly one row.
                      Press(d, IDC_ADDRBOOK_EDIT);
                      // No row is selected after the add, so Edit shows its message and opens no
                      // entry dialog. That keeps `entries` at 1, and the next Edit, with Bob
                      // selected, is number 2.
                      ASSERT_EQ(funnel->boxes.size(), 1u);
                      EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_ADDRBOOKEDITONE));
                      EXPECT_EQ(funnel->boxes[0].type & MB_ICONMASK, (UINT)MB_ICONINFORMATION);
                      SendMessageA(List(d), LB_SETSEL, TRUE, 1);
                      Press(d, IDC_ADDRBOOK_EDIT);
                      afterEdit = Rows(d);
                      Press(d, IDC_ADDRBOOK_ALL);
                      Press(d, IDC_ADDRBOOK_DELETE);
                      // With the list empty there is nothing to edit, delete or select, so just
                      // Add stays enabled among these.
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_EDIT));
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_DELETE));
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_ALL));
                      EXPECT_TRUE(Enabled(d, IDC_ADDRBOOK_ADD));
                      Press(d, IDC_ADDRBOOK_ADD);
                      Press(d, IDOK);
                  },
                  [&](HWND e) {
                      ++entries;
                      if (entries == 2) {
                          // Edit fills the dialog with the row, name cut of its blanks.
                          EXPECT_EQ(Text(e, IDC_ADDRENTRY_NAME), "Bob");
                          EXPECT_EQ(Text(e, IDC_ADDRENTRY_ADDRESS), "bob@y.org");
                          Type(e, IDC_ADDRENTRY_ADDRESS, "robert@y.org");
                      } else {
                          EXPECT_EQ(Text(e, IDC_ADDRENTRY_NAME), "");
                          Type(e, IDC_ADDRENTRY_NAME, entries == 1 ? "ann " : "Zed");
                          Type(e, IDC_ADDRENTRY_ADDRESS, entries == 1 ? "a@x.org" : " z@q.org");
                      }
                      Press(e, IDOK);
                  }),
              0);
    // The order ignores case: "ann" stands before "Bob", although a lower-case 'a' has the higher
    // character code.
    EXPECT_EQ(afterAdd, (std::vector<std::string>{"ann\ta@x.org", "Bob\tbob@y.org"}));
    EXPECT_EQ(afterEdit, (std::vector<std::string>{"ann\ta@x.org", "Bob\trobert@y.org"}));
    // The blank typed before the address is kept, while the one typed after "ann" was cut from the
    // name.
    EXPECT_EQ(qortest::ReadFile(book), "Zed: z@q.org\r\n");
    EXPECT_EQ(MailSettingInt("MAIL", "aliasname_width", 0) > 0, true);
}

TEST_F(AddressBook, OkHandsOverTheSelectedAddressesInListOrder)
{
    qortest::WriteFile(book, "Cy:c@z.org\r\nAnn:a@x.org\r\nBob:b@y.org\r\n");
    STRLIST picked{};
    ASSERT_TRUE(StrListInit(&picked, 1024));
    // Nothing selected: 0 and nothing handed over.
    EXPECT_EQ(Run([](HWND d) { Press(d, IDOK); }, nullptr, &picked), 0);
    EXPECT_EQ(StrListCount(&picked), 0);

    EXPECT_EQ(Run(
                  [](HWND d) {
                      SendMessageA(List(d), LB_SETSEL, TRUE, 2);
                      SendMessageA(List(d), LB_SETSEL, TRUE, 0);
                      Press(d, IDOK);
                  },
                  nullptr, &picked),
              1);
    ASSERT_EQ(StrListCount(&picked), 2);
    EXPECT_STREQ(StrListGet(&picked, 0), "a@x.org");
    EXPECT_STREQ(StrListGet(&picked, 1), "c@z.org");

    // A double click picks the caret row and ends as OK does.
    EXPECT_EQ(Run(
                  [](HWND d) {
                      // The double click is sent as a notification without a mouse, so nothing
                      // sets the caret on the way. The test puts it on Bob, row 1, itself.
                      SendMessageA(List(d), LB_SETCARETINDEX, 1, FALSE);
                      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_ADDRBOOK_LIST, LBN_DBLCLK), (LPARAM)List(d));
                  },
                  nullptr, &picked),
              1);
    // `picked` was not emptied between the runs: the two addresses from before stay and the new
    // one is added behind them.
    ASSERT_EQ(StrListCount(&picked), 3);
    EXPECT_STREQ(StrListGet(&picked, 2), "b@y.org");
    StrListFree(&picked);
}

// Three runs: the first moves the window, widens the column and cancels, the second widens it
// again and ends with OK, the third reads the width back.
TEST_F(AddressBook, TheBookOpensWhereItWasLeftWithItsNameColumnWidth)
{
    qortest::WriteFile(book, "Bob:b@y.org\r\n");
    EXPECT_EQ(Run([](HWND d) {
                  SetWindowPos(d, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                  SendDlgItemMessageA(d, IDC_ADDRBOOK_HEADER, CHM_SETWIDTH, 0, 150);
                  Press(d, IDCANCEL);
              }),
              0);
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix.
    // The place is kept even though the dialog was cancelled; the size that follows is left open.
    EXPECT_EQ(MailSetting("MAIL", "address_book", 64).rfind("37, 41, ", 0), 0u) << MailSetting("MAIL", "address_book", 64);
    // Cancel without a change keeps the old width.
    EXPECT_EQ(MailSetting("MAIL", "aliasname_width", 16), "");
    RECT place{};
    int width = 0;
    EXPECT_EQ(Run([&](HWND d) {
                  GetWindowRect(d, &place);
                  // Set anew, because the cancelled run did not keep the 150. This time OK stores
                  // it.
                  SendDlgItemMessageA(d, IDC_ADDRBOOK_HEADER, CHM_SETWIDTH, 0, 150);
                  Press(d, IDOK);
              }),
              0);
    EXPECT_EQ(place.left, 37);
    EXPECT_EQ(place.top, 41);
    EXPECT_EQ(MailSettingInt("MAIL", "aliasname_width", 0), 150);
    EXPECT_EQ(Run([&](HWND d) {
                  width = (int)SendDlgItemMessageA(d, IDC_ADDRBOOK_HEADER, CHM_GETWIDTH, 0, 0);
                  Press(d, IDOK);
              }),
              0);
    EXPECT_EQ(width, 150);
}

TEST_F(AddressBook, FindAsYouTypeSelectsWithoutClearingAndGivesBackWhatItTook)
{
    qortest::WriteFile(book, "Ann:a@x.org\r\nbarbara:ba@x.org\r\nBob:b@y.org\r\nCy:c@z.org\r\n");
    EXPECT_EQ(Run([](HWND d) {
                  SendMessageA(List(d), LB_SETSEL, TRUE, 0);
                  SendMessageA(List(d), LB_SETSEL, TRUE, 2);
                  // The search selects one matching row and drops it again at the next change, but
                  // a row that was selected beforehand is left alone. Ann and Bob, rows 0 and 2,
                  // are selected at the start and so appear in each expected set. Typing "b" adds
                  // barbara, row 1; "BO" drops her and finds Bob, who is selected already.
                  const struct {
                      const char* typed;
                      std::vector<int> selected;
                  } steps[] = {
                      {"b", {0, 1, 2}},    // barbara, first of the b's, case-blind
                      {"BO", {0, 2}},      // Bob was selected before: it stays, barbara is given back
                      {"c", {0, 2, 3}},    // Bob keeps the selection it had
                      {"cx", {0, 2}},      // no row: Cy is given back
                      {"", {0, 2}},
                  };
                  for (const auto& s : steps) {
                      Type(d, IDC_ADDRBOOK_FIND, s.typed);
                      EXPECT_EQ(Selected(d), s.selected) << s.typed;
                  }
                  // Ann and Bob are still selected, so OK gives 1, even with no list to take the
                  // addresses.
                  Press(d, IDOK);
              }),
              1);
}

TEST_F(AddressBook, CancelAsksOnlyAfterAChangeAndNoKeepsTheFile)
{
    const std::string text = "Bob:b@y.org\r\n";
    qortest::WriteFile(book, text);
    EXPECT_EQ(Run([](HWND d) { Press(d, IDCANCEL); }), 0);
    EXPECT_TRUE(funnel->boxes.empty());

    // No has to come first: it leaves the file as it was, so the second round starts from the same
    // book. Yes then empties it.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // The recorder lives through both rounds, so the box of the first must go before the count
        // below can be one.
        funnel->boxes.clear();
        funnel->answer = answer;
        EXPECT_EQ(Run([](HWND d) {
                      Press(d, IDC_ADDRBOOK_ALL);
                      Press(d, IDC_ADDRBOOK_DELETE);
                      Press(d, IDCANCEL);
                  }),
                  0);
        ASSERT_EQ(funnel->boxes.size(), 1u);
        EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_ADDRBOOKSAVE));
        EXPECT_EQ(funnel->boxes[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
        // An empty list writes an empty file.
        EXPECT_EQ(qortest::ReadFile(book), answer == IDNO ? text : "");
    }
}

// The same dialog sees OK twice: first with the temporary name blocked, then with the way free.
// The old book must survive the first, and the change must still be there to be written by the
// second.
TEST_F(AddressBook, AFailedSaveKeepsTheDialogAndTheOldBook)
{
    const std::string text = "Bob:b@y.org\r\n";
    qortest::WriteFile(book, text);
    // The temporary file cannot be made where a directory stands.
    ASSERT_TRUE(CreateDirectoryA((book + ".$$$").c_str(), nullptr));
    int oks = 0;
    EXPECT_EQ(Run([&](HWND d) {
                  Press(d, IDC_ADDRBOOK_ALL);
                  Press(d, IDC_ADDRBOOK_DELETE);
                  Press(d, IDOK);
                  ++oks;
                  // The failed save must leave the dialog open, or the deletion made in it would
                  // be lost.
                  EXPECT_TRUE(IsWindow(d));
                  ASSERT_EQ(funnel->boxes.size(), 1u);
                  EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_CANTOPEN));
                  EXPECT_EQ(funnel->boxes[0].caption, book);
                  EXPECT_EQ(funnel->boxes[0].type & MB_ICONMASK, (UINT)MB_ICONEXCLAMATION);
                  EXPECT_EQ(qortest::ReadFile(book), text);
                  // With the directory gone the temporary file can be made, so the next OK saves
                  // and ends the dialog.
                  RemoveDirectoryA((book + ".$$$").c_str());
                  Press(d, IDOK);
              }),
              0);
    // One means that the callback got past the failed OK and was not started a second time.
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(qortest::ReadFile(book), "");
}

// Selecting and handing over addresses must work on a book that cannot be written, while the
// commands that change it stay disabled and have no effect.
TEST_F(AddressBook, AReadOnlyBookIsBrowsedAndPickedButNotChanged)
{
    qortest::WriteFile(book, "Bob:b@y.org\r\n");
    ASSERT_TRUE(SetFileAttributesA(book.c_str(), FILE_ATTRIBUTE_READONLY));
    STRLIST picked{};
    ASSERT_TRUE(StrListInit(&picked, 1024));
    std::string title;
    EXPECT_EQ(Run(
                  [&](HWND d) {
                      title = Text(d);
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_ADD));
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_EDIT));
                      EXPECT_FALSE(Enabled(d, IDC_ADDRBOOK_DELETE));
                      EXPECT_TRUE(Enabled(d, IDC_ADDRBOOK_ALL));
                      Press(d, IDC_ADDRBOOK_ALL);
                      Press(d, IDC_ADDRBOOK_DELETE);  // refused even when sent
                      EXPECT_EQ(Rows(d).size(), 1u);
                      Press(d, IDOK);
                  },
                  nullptr, &picked),
              1);
    // The attribute is taken off again so that the file can be replaced or deleted later.
    SetFileAttributesA(book.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(title, "Address Book: BOOK.TXT (read-only)");
    ASSERT_EQ(StrListCount(&picked), 1);
    EXPECT_STREQ(StrListGet(&picked, 0), "b@y.org");
    EXPECT_EQ(qortest::ReadFile(book), "Bob:b@y.org\r\n");
    StrListFree(&picked);
}

// The file dialog the address book runs, answered by the test.
std::vector<std::string> g_offered;
// The path that the file dialog "returns"; empty stands for a user who cancels it.
std::string g_choice;
// Notes title, default extension and the `open` flag as one string, such as "Address Book|txt|1",
// so a test can compare the whole request at once. lstrcpynA cuts the path to the caller's buffer
// and ends it with a NUL.
BOOL ChooseBook(OPENFILENAMEA* ofn, int open)
{
    g_offered.push_back(std::string(ofn->lpstrTitle ? ofn->lpstrTitle : "") + "|" +
                        (ofn->lpstrDefExt ? ofn->lpstrDefExt : "") + "|" + std::to_string(open));
    if (g_choice.empty())
        return FALSE;
    lstrcpynA(ofn->lpstrFile, g_choice.c_str(), (int)ofn->nMaxFile);
    return TRUE;
}

TEST_F(AddressBook, ABookThatCannotBeMadeAsksForAnotherAndOpenSwitchesFiles)
{
    // Starts from the hooks in use and replaces just the file dialog. TearDown puts the saved set
    // back.
    MailDialogHooks hooks = MailDialogs();
    hooks.FileDialog = ChooseBook;
    MailDialogs_set(&hooks);
    g_offered.clear();
    g_choice.clear();
    // The directory NONE does not exist, so the book can be neither opened nor made, and the file
    // dialog has to ask for another.
    MailWriteSetting("MAIL", "aliasfile", (dir + "NONE\\BOOK.TXT").c_str());
    bool shown = false;
    EXPECT_EQ(Run([&](HWND) { shown = true; }), 0);
    // Asked once and cancelled: the run gives 0 and the setting keeps the old path.
    EXPECT_EQ(g_offered, std::vector<std::string>{"Address Book|txt|1"});
    EXPECT_EQ(MailSetting("MAIL", "aliasfile", MAX_PATH), dir + "NONE\\BOOK.TXT");

    // A choice is kept and loaded; Open saves the changed book first.
    std::string other = dir + "OTHER.TXT";
    qortest::WriteFile(other, "Ola:o@n.no\r\n");
    qortest::WriteFile(book, "Bob:b@y.org\r\n");
    // The setting still names the book in NONE, so the next run asks again and now gets BOOK.TXT.
    g_choice = book;
    std::vector<std::string> first, second;
    EXPECT_EQ(Run([&](HWND d) {
                  first = Rows(d);
                  Press(d, IDC_ADDRBOOK_ALL);
                  Press(d, IDC_ADDRBOOK_DELETE);
                  // Changed before Open is pressed, so the same hook now hands over OTHER.TXT.
                  g_choice = other;
                  Press(d, IDC_ADDRBOOK_OPEN);
                  second = Rows(d);
                  EXPECT_EQ(Text(d), "Address Book: OTHER.TXT");
                  Press(d, IDCANCEL);  // nothing changed since: no question
              }),
              0);
    EXPECT_EQ(first, std::vector<std::string>{"Bob\tb@y.org"});
    EXPECT_EQ(second, std::vector<std::string>{"Ola\to@n.no"});
    // The deletion was saved on the way to the other book, without a question. OTHER.TXT is loaded
    // but not written.
    EXPECT_EQ(qortest::ReadFile(book), "");
    EXPECT_EQ(qortest::ReadFile(other), "Ola:o@n.no\r\n");
    EXPECT_EQ(MailSetting("MAIL", "aliasfile", MAX_PATH), other);
    EXPECT_TRUE(funnel->boxes.empty());
}

TEST_F(AddressBook, EntryOkNeedsBothFieldsAndNoColonInTheName)
{
    const struct {
        const char* name;
        const char* address;
        bool ok;
    } cases[] = {
        {"Ann", "a@x.org", true},   {"", "a@x.org", false},          {"Ann", "", false},
        {"Ann:Lee", "a@x.org", false}, {"Ann", "http://x.org:80/", true}, {":", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressBookEntryAllowed(c.name, c.address), c.ok) << c.name << " / " << c.address;

    // In the dialog: the button follows the rule as the user types.
    qortest::WriteFile(book, "");
    std::vector<bool> states;
    Run(
        [](HWND d) {
            Press(d, IDC_ADDRBOOK_ADD);
            Press(d, IDCANCEL);
        },
        [&](HWND e) {
            // Three states are recorded: both fields empty, "a:b" with "c", and "ab" with "c". The
            // last alone enables OK, which shows that the button follows the name after it has
            // been refused.
            states.push_back(Enabled(e, IDOK));
            Type(e, IDC_ADDRENTRY_NAME, "a:b");
            Type(e, IDC_ADDRENTRY_ADDRESS, "c");
            states.push_back(Enabled(e, IDOK));
            Press(e, IDOK);  // refused while disabled
            EXPECT_TRUE(IsWindow(e));
            Type(e, IDC_ADDRENTRY_NAME, "ab");
            states.push_back(Enabled(e, IDOK));
            // Cancelling the entry leaves the book unchanged, so the outer cancel asks nothing and
            // the file stays empty.
            Press(e, IDCANCEL);
        });
    EXPECT_EQ(states, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(qortest::ReadFile(book), "");
}

TEST_F(AddressBook, PasteGoesIntoTheEditChangedLastAndATabCannotSplitTheEntry)
{
    qortest::WriteFile(book, "");
    // Puts text on the clipboard. The block includes the final NUL, by which readers of CF_TEXT
    // find the end.
    auto clip = [](const char* text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        memcpy(GlobalLock(block), text, strlen(text) + 1);
        GlobalUnlock(block);
        // Once this succeeds the system owns the block, so it must not be freed here.
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    };
    clip("x.org\tq");
    Run(
        [](HWND d) {
            Press(d, IDC_ADDRBOOK_ADD);
            Press(d, IDOK);
        },
        [](HWND e) {
            EXPECT_TRUE(Enabled(e, IDC_ADDRENTRY_PASTE));
            Type(e, IDC_ADDRENTRY_NAME, "Ann");
            // The address is set after the name, which makes it the edit changed last and so the
            // target of Paste.
            Type(e, IDC_ADDRENTRY_ADDRESS, "ann@");
            // Puts the caret behind the four characters of "ann@", where the pasted text has to go
            // in.
            SendDlgItemMessageA(e, IDC_ADDRENTRY_ADDRESS, EM_SETSEL, 4, 4);
            Press(e, IDC_ADDRENTRY_PASTE);
            EXPECT_EQ(Text(e, IDC_ADDRENTRY_NAME), "Ann");
            Press(e, IDOK);
        });
    // The tab of "x.org\tq" has become a blank. Kept as a tab, it would look like the divider
    // between name and address within a row.
    EXPECT_EQ(qortest::ReadFile(book), "Ann:ann@x.org q\r\n");
    // Empties the clipboard so that the text does not reach later tests.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// A large book of blanks, tabs and ':' everywhere, and a thousand picks
// handed to a recipient field.
TEST_F(AddressBook, HundredThousandOddLinesAndAThousandPicks)
{
    std::string text;
    const char* shapes[] = {" \t:a:b: \t", "n\t\t:\t: x", "::", "\t", "  n  m  :  a  b  ", "x:y\t:z", ":", "name"};
    for (int i = 0; i < 100000; ++i)
        text += std::string(shapes[i % 8]) + std::to_string(i % 977) + (i % 3 ? "\r\n" : "\n");
    qortest::WriteFile(book, text);
    // The parser decides how many rows these lines make, and the list has to hold the same number.
    size_t expected = AddressBookParse(text.data(), text.size()).size();
    size_t rows = 0;
    EXPECT_EQ(RunUnhooked([&](HWND d) {
                  rows = (size_t)SendMessageA(List(d), LB_GETCOUNT, 0, 0);
                  Press(d, IDOK);
              }),
              0);
    EXPECT_EQ(rows, expected);
    // The lines are unsorted and their endings mixed, so the bytes can be equal only because OK
    // without a change writes nothing.
    EXPECT_EQ(qortest::ReadFile(book), text);

    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += "P" + std::to_string(i) + ":p" + std::to_string(i) + "@example.org\r\n";
    qortest::WriteFile(book, thousand);
    STRLIST picked{};
    ASSERT_TRUE(StrListInit(&picked, 1024));
    EXPECT_EQ(Run(
                  [](HWND d) {
                      Press(d, IDC_ADDRBOOK_ALL);
                      Press(d, IDOK);
                  },
                  nullptr, &picked),
              1);
    ASSERT_EQ(StrListCount(&picked), 1000);
    std::string insert;
    EXPECT_EQ(MailJoinAddresses("", &picked, &insert), 0);
    // A thousand addresses need 999 commas between them, and none of the addresses contains one
    // itself.
    EXPECT_EQ(std::count(insert.begin(), insert.end(), ','), 999);
    // Into a field nearly full: what fits goes in, and string 1248 says so.
    EXPECT_EQ(MailJoinAddresses(std::string(COMPOSE_FIELD_MAX - 100, 'x'), &picked, &insert), 1248);
    EXPECT_LT(insert.size(), 100u);
    // A field that is already full has no room for even one address, which gives 1244 instead of
    // 1248.
    EXPECT_EQ(MailJoinAddresses(std::string(COMPOSE_FIELD_MAX, 'x'), &picked, &insert), 1244);
    StrListFree(&picked);
}

// Opens the book through the frame's menu command instead of Run, so it needs an answerer of its
// own. Row 1 is selected and row 0 is not, and the two background colours are compared with the
// system's.
TEST_F(AddressBook, TheFrameCommandRunsTheBookAndTheListIsDrawnAsSelected)
{
    qortest::WriteFile(book, "Ann:a@x.org\r\nBob:b@y.org\r\n");
    bool ran = false;
    COLORREF selected = 0, plain = 0;
    int headerBottom = 0, listTop = 0;
    qortest::DialogAnswerer answer([&](HWND d) {
        ran = GetDlgItem(d, IDC_ADDRBOOK_LIST) != nullptr;
        HWND list = List(d), header = GetDlgItem(d, IDC_ADDRBOOK_HEADER);
        ASSERT_NE(header, nullptr);
        RECT h, l;
        GetWindowRect(header, &h);
        GetWindowRect(list, &l);
        headerBottom = h.bottom;
        listTop = l.top;
        SendMessageA(list, LB_SETSEL, TRUE, 1);
        RECT r;
        GetClientRect(list, &r);
        HDC screen = GetDC(list);
        // The list is drawn into a bitmap of its own, so the colours do not depend on whether
        // another window covers it on the screen.
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageA(list, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
        RECT row0, row1;
        SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&row0);
        SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&row1);
        // Taken three pixels in from the right edge at half the row's height, where these short
        // rows have background and no text.
        plain = GetPixel(dc, r.right - 3, (row0.top + row0.bottom) / 2);
        selected = GetPixel(dc, r.right - 3, (row1.top + row1.bottom) / 2);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(list, screen);
        Press(d, IDCANCEL);
    });
    // The command runs the modal dialog and returns after it has closed, so the values collected
    // by the callback are complete here.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_ADDRESSBOOK));
    EXPECT_TRUE(ran);
    EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(plain, GetSysColor(COLOR_WINDOW));
    // The header sits on the list, one pixel over its top.
    EXPECT_EQ(headerBottom, listTop + 1);
}

} // namespace
