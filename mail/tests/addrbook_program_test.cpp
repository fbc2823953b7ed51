// The address book of the installed QORMAIL.EXE as its user meets it on the
// test display: opened from the File menu (which stays open), an entry added through its
// dialog with the keyboard, found by typing, and kept in the file on OK.
#include "mailprogram.h"
#include "qortest.h"
#include "scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mailprogram::SetIni;
using mailprogram::WaitFor;

// "#32770" is the system's window class for dialogs. A hidden dialog counts as none, so a wait on
// this ends when the user could see it.
HWND Dialog(const char* caption)
{
    HWND dialog = FindWindowA("#32770", caption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// In screen coordinates, which is what the mouse move in Click needs.
POINT Middle(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(HWND control)
{
    POINT p = Middle(control);
    qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

// The click gives the control the focus, then End, shift+Home and BackSpace clear its line, so the
// text replaces what was there. An empty text just clears it.
void TypeInto(HWND control, const std::string& text)
{
    Click(control);
    qortest::Xdotool("key End shift+Home BackSpace");
    if (!text.empty())
        qortest::Xdotool("type --delay 5 " + qortest::ShellQuote(text));
}

// The control belongs to another process, where GetWindowTextA does not fetch a control's text, so
// WM_GETTEXT is sent instead. A hung program gives an empty string.
std::string TextOf(HWND window)
{
    char text[256] = "";
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

// Runs the program on its own settings file and mail directory. The user's QORWIN.INI is read
// before it is emptied and written back at the end.
class AddressBookProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni_ = qortest::ReadFile("C:\\windows\\QORWIN.INI");
        dir_ = qortest::FreshDir("addrbookprogram");
        qortest::WriteFile("C:\\windows\\QORWIN.INI", "");
        // dir_ ends in a separator, which the joins below rely on; the setting gets the path
        // without it.
        SetIni("MAIL", "folder_path", dir_.substr(0, dir_.size() - 1).c_str());
        SetIni("MAIL", "user", "dora");
        SetIni("MAIL", "password", ScrambleText("explorer").c_str());
        SetIni("MAIL", "remember_password", "1");
        SetIni("MAIL", "check_minute", "0");
        SetIni("MAIL", "frame_window", "10, 10, 800, 600, 1");
        book_ = dir_ + "BOOK.TXT";
        SetIni("MAIL", "aliasfile", book_.c_str());
        log_ = dir_ + "funnel.log";
    }
    void TearDown() override
    {
        // The program has to end before the settings file is put back, or it could still write its
        // own values into it.
        if (running_)
            mailprogram::End(pi_);
        qortest::WriteFile("C:\\windows\\QORWIN.INI", savedIni_);
    }
    std::string savedIni_, dir_, book_, log_;
    PROCESS_INFORMATION pi_{};
    bool running_ = false;
};

TEST_F(AddressBookProgram, OpenedFromTheMenuAnEntryIsAddedFoundAndKept)
{
    qortest::WriteFile(book_, "Cy:c@z.org\r\nAnn:a@x.org\r\nBob:b@y.org\r\n");
    ASSERT_TRUE(mailprogram::Start("", log_, pi_));
    // Set only after a successful start, so TearDown ends the program also when a later ASSERT
    // leaves the test early.
    running_ = true;
    HWND login = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }, 30000));
    Click(GetDlgItem(login, 10204));  // work offline
    qortest::Xdotool("key Return");
    HWND frame = nullptr;
    // The frame alone is not enough: the logon dialog must be gone and the list child made before
    // the menu can be used.
    ASSERT_TRUE(WaitFor([&] {
        frame = FindWindowA("mail frame", nullptr);
        return frame && !Dialog("Log On to the Mail Server") && mailprogram::Child("list child");
    })) << qortest::ReadFile(log_);

    // File, then Address Book, as the user opens it: a click on the menu
    // bar (right above the client area, "File" first), then its letter.
    POINT client{0, 0};
    ClientToScreen(frame, &client);
    qortest::Xdotool("mousemove " + std::to_string(client.x + 12) + " " +
                     std::to_string(client.y - GetSystemMetrics(SM_CYMENU) / 2) + " click 1");
    // "#32768" is the system's class for popup menus. The letter is typed only once the menu is
    // open, since it would otherwise go to the frame.
    ASSERT_TRUE(WaitFor([] {
        HWND popup = FindWindowA("#32768", nullptr);
        return popup && IsWindowVisible(popup);
    }, 5000));
    qortest::Screenshot("addrbook_menu");
    qortest::Xdotool("key b");
    HWND book = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (book = Dialog("Address Book: BOOK.TXT")) != nullptr; })) << qortest::ReadFile(log_);
    HWND list = GetDlgItem(book, 10602);
    // Counts and selection states come back as plain numbers, so these list messages also work
    // from another process.
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_NE(GetDlgItem(book, 102), nullptr);  // the column header
    qortest::Screenshot("addrbook_open");

    Click(GetDlgItem(book, 10604));
    HWND entry = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (entry = Dialog("Address Book Entry")) != nullptr; }));
    TypeInto(GetDlgItem(entry, 11203), "Dee:Dee");
    TypeInto(GetDlgItem(entry, 11205), "dee@w.org");
    // A ':' in the name keeps OK disabled.
    EXPECT_TRUE(WaitFor([&] { return TextOf(GetDlgItem(entry, 11205)) == "dee@w.org"; }, 5000));
    // The wait for the address comes first. Without it OK could be disabled merely because the
    // typing had not arrived yet, and the ':' would go untested.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(entry, IDOK)));
    TypeInto(GetDlgItem(entry, 11203), "Dee Dee");
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(entry, IDOK)) != FALSE; }, 5000));
    qortest::Screenshot("addrbook_entry");
    qortest::Xdotool("key Return");
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 4; }));

    // Typing the start of a name selects its row.
    TypeInto(GetDlgItem(book, 10608), "bo");
    // The rows are sorted by now: Ann, Bob, Cy, Dee Dee. So "bo" must select row 1, and the count
    // of one shows that no other row is selected beside it.
    EXPECT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETSEL, 1, 0) > 0; }, 5000));
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
    qortest::Screenshot("addrbook_find");

    Click(GetDlgItem(book, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !Dialog("Address Book: BOOK.TXT"); }));
    // The file is read after the dialog has gone, when the save is over. It began as Cy, Ann, Bob
    // and is written in the order of the list.
    EXPECT_EQ(qortest::ReadFile(book_), "Ann:a@x.org\r\nBob:b@y.org\r\nCy:c@z.org\r\nDee Dee:dee@w.org\r\n");
}

} // namespace
