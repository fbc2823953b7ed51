// The mailbox window of the installed QORMAIL.EXE under Wine on the test
// display, as its user meets it: a store of three folders and 250
// messages, new mail fetched from a dovecot of its own when the window
// opens, the rows read from the program's memory, sorting by clicks on the
// column titles, a dragged splitter and column kept after a restart, and
// the date column hidden by the setting.
#include "mailprogram.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kIni[] = "QORWIN.INI";

std::string Ini(const char* section, const char* key)
{
    char text[512];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, kIni);
    return text;
}

using mailprogram::SetIni;
using mailprogram::WaitFor;

std::string Field(const std::string& text, int i)
{
    size_t at = 0;
    for (int k = 0; k < i; ++k) {
        at = text.find('\t', at);
        if (at == std::string::npos)
            return "";
        ++at;
    }
    return i == 3 ? text.substr(at) : text.substr(at, text.find('\t', at) - at);
}

class MailboxProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni_ = qortest::ReadFile("C:\\windows\\QORWIN.INI");
        dir_ = qortest::FreshDir("mailbox");
        host_ = qortest::ServerAddress("mailbox_dovecot").host;
        qortest::WriteFile("C:\\windows\\QORWIN.INI", "");
        std::string bare = dir_.substr(0, dir_.size() - 1);
        SetIni("MAIL", "folder_path", bare.c_str());
        SetIni("MAIL", "user", "carol");
        SetIni("MAIL", "inbox", "0");
        SetIni("MAIL", "check_minute", "0");
        SetIni("MAIL", "frame_window", "20, 20, 900, 620, 1");
        SetIni("MAIL", "list_window", "0, 0, 860, 500, 3");
        std::string tool = Source() + "/mail/tests/mailboxstore.py";
        ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + qortest::ShellQuote(tool) + " make "
                                   + qortest::ShellQuote(qortest::UnixPath(bare)) + " 198 40 10"),
                  0);
        log_ = dir_ + "funnel.log";
    }
    void TearDown() override
    {
        End();
        qortest::WriteFile("C:\\windows\\QORWIN.INI", savedIni_);
    }
    static std::string Source() { return qortest::UnixPath(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR"))); }

    // The POP3 tests' twenty messages: no From, a tab in a Subject, encoded
    // words, a folded Subject, a broken Date, attached files.
    void DeliverFixture()
    {
        std::string maildir = qortest::UnixPath(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")))
                              + "/mailbox_dovecot/mail/carol/Maildir";
        ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + qortest::ShellQuote(Source() + "/tools/servers/mailmessages.py")
                                   + " seed-fixture " + qortest::ShellQuote(maildir)),
                  0);
    }
    void Start()
    {
        ASSERT_TRUE(mailprogram::Start("-H" + host_ + " -Ucarol -Pcarolpw", log_, pi_));
        running_ = true;
        ASSERT_TRUE(WaitFor([&] { return (mailbox_ = Mailbox()) != nullptr && Rows() > 0; }, 30000))
            << qortest::ReadFile(log_);
    }
    // Closes the program as its user does and waits for it to end.
    void Close()
    {
        if (!running_)
            return;
        PostMessageA(FindWindowA("mail frame", nullptr), WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(pi_.hProcess, 15000), WAIT_OBJECT_0);
        End();
    }
    void End()
    {
        if (!running_)
            return;
        mailprogram::End(pi_);
        running_ = false;
        mailbox_ = nullptr;
    }

    HWND Mailbox() { return mailprogram::Child("list child"); }
    HWND Control(int id) { return GetDlgItem(mailbox_, id); }
    int Rows() { return (int)SendMessageA(Control(101), LB_GETCOUNT, 0, 0); }
    // The text of every row, read from the program's memory.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        int rows = Rows();
        for (int row = 0; row < rows; ++row) {
            std::string text;
            if (!mailprogram::RowText(pi_.hProcess, Control(101), row, text))
                return {};
            texts.push_back(text);
        }
        return texts;
    }
    std::vector<std::string> Column(int i)
    {
        std::vector<std::string> values;
        for (const std::string& t : Texts())
            values.push_back(Field(t, i));
        return values;
    }
    // A point of a window in screen coordinates.
    POINT At(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    void ClickTitle(int column, bool ctrl)
    {
        HWND header = Control(102);
        int x = 0;
        for (int i = 0; i < column; ++i)
            if (SendMessageA(header, 1138, i, 0) > 0)
                x += (int)SendMessageA(header, 1129, i, 0);
        RECT r;
        GetClientRect(header, &r);
        POINT p = At(header, x + (int)SendMessageA(header, 1129, column, 0) / 2, r.bottom / 2);
        std::string move = "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y);
        qortest::Xdotool(ctrl ? move + " keydown ctrl click 1 keyup ctrl" : move + " click 1");
    }
    void Drag(POINT from, int dx)
    {
        qortest::Xdotool("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1 mousemove "
                         + std::to_string(from.x + dx / 2) + " " + std::to_string(from.y) + " mousemove "
                         + std::to_string(from.x + dx) + " " + std::to_string(from.y) + " mouseup 1");
    }
    std::string savedIni_, dir_, host_, log_;
    PROCESS_INFORMATION pi_{};
    bool running_ = false;
    HWND mailbox_ = nullptr;
};

// The day number of a listing date with the two-digit years of the list.
long Day(const std::string& date)
{
    int m = 0, d = 0, y = 0;
    char yearText[8] = "";
    if (std::sscanf(date.c_str(), "%d/%d/%7[0-9]", &m, &d, yearText) != 3)
        return 0;
    y = std::atoi(yearText);
    if (std::strlen(yearText) <= 2)
        y += y < 70 ? 2000 : 1900;
    return y * 400L + m * 31L + d;
}

// A shown top-level dialog of the program with that caption.
HWND ShownDialog(const char* caption)
{
    HWND d = FindWindowA("#32770", caption);
    return d && IsWindowVisible(d) ? d : nullptr;
}

std::string TextOf(HWND w)
{
    char text[256] = "";
    if (w)
        SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

void ClickOn(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    qortest::Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2)
                     + " click 1");
}

// Clicks a field and types over its text, once it has the focus.
void TypeOver(HWND field, const std::string& text)
{
    ClickOn(field);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    WaitFor([&] { return GetGUIThreadInfo(0, &info) && info.hwndFocus == field; }, 5000);
    qortest::Xdotool("key End shift+Home BackSpace");
    if (!text.empty())
        qortest::Xdotool("type --delay 2 " + qortest::ShellQuote(text));
}

TEST_F(MailboxProgram, TheOptionsDialogsWriteTheirKeysAndTheToolbarTakesItsNewStyle)
{
    SetIni("MAIL", "maillist_detail", "11");
    SetIni("MAIL", "send_column", "80");
    SetIni("MAIL", "toolbar", "1");
    Start();
    HWND frame = FindWindowA("mail frame", nullptr);
    RECT fr;
    GetWindowRect(frame, &fr);
    // Runs a menu command. (Wine's menu loop does not open on this display,
    // neither by a click on the bar nor by Alt and a letter, so the command
    // the item sends is posted; the dialogs are then used with xdotool.)
    auto command = [&](UINT id) { PostMessageA(frame, WM_COMMAND, id, 0); };
    auto open = [&](UINT id, const char* caption) {
        HWND d = nullptr;
        command(id);
        EXPECT_TRUE(WaitFor([&] { return (d = ShownDialog(caption)) != nullptr; }, 10000)) << caption;
        return d;
    };

    // Preferences: the check interval cleaned when it loses the focus, a
    // wrap column of 31 refused, then the keys written on OK.
    HWND prefs = open(1402, "Preferences");
    ASSERT_NE(prefs, nullptr);
    TypeOver(GetDlgItem(prefs, 14008), "5x");
    TypeOver(GetDlgItem(prefs, 14012), "31");
    EXPECT_TRUE(WaitFor([&] { return TextOf(GetDlgItem(prefs, 14008)) == "5"; }, 5000))
        << TextOf(GetDlgItem(prefs, 14008));
    qortest::Xdotool("key Return");
    EXPECT_TRUE(WaitFor([&] { return qortest::ReadFile(log_).find("from 32 to 1000") != std::string::npos; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return TextOf(GetDlgItem(prefs, 14012)) == "80"; }, 5000));
    EXPECT_NE(ShownDialog("Preferences"), nullptr);
    // The inbox chooser writes its choice at once.
    ClickOn(GetDlgItem(prefs, 14005));
    HWND inbox = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (inbox = ShownDialog("Inbox")) != nullptr; }, 10000));
    ClickOn(GetDlgItem(inbox, 14102));
    EXPECT_TRUE(WaitFor([&] { return SendDlgItemMessageA(inbox, 14102, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
    qortest::Screenshot("mail_inbox_choice");
    ClickOn(GetDlgItem(inbox, IDOK));
    EXPECT_TRUE(WaitFor([&] { return ShownDialog("Inbox") == nullptr; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return Ini("MAIL", "inbox") == "1"; }, 5000)) << Ini("MAIL", "inbox");
    TypeOver(GetDlgItem(prefs, 14012), "72");
    qortest::Screenshot("mail_preferences");
    qortest::Xdotool("key Return");
    EXPECT_TRUE(WaitFor([&] { return ShownDialog("Preferences") == nullptr; }, 5000));
    EXPECT_EQ(Ini("MAIL", "send_column"), "72");
    EXPECT_EQ(Ini("MAIL", "check_minute"), "5");

    // Custom columns: the date unchecked hides its column at once.
    HWND columns = open(1301, "Custom Columns");
    ASSERT_NE(columns, nullptr);
    ClickOn(GetDlgItem(columns, 11501));
    qortest::Xdotool("key Return");
    EXPECT_TRUE(WaitFor([&] { return Ini("MAIL", "maillist_detail") == "01"; }, 5000));
    EXPECT_EQ(SendMessageA(Control(102), 1138, 1, 0), 0);
    command(1300);  // Standard Columns has no dialog
    EXPECT_TRUE(WaitFor([&] { return Ini("MAIL", "maillist_detail") == "11"; }, 5000));
    EXPECT_EQ(SendMessageA(Control(102), 1138, 1, 0), 1);

    // Header lines: only the first name of the list.
    HWND headers = open(1403, "Header Lines");
    ASSERT_NE(headers, nullptr);
    ClickOn(GetDlgItem(headers, 14203));
    RECT list;
    GetWindowRect(GetDlgItem(headers, 14204), &list);
    qortest::Xdotool("mousemove " + std::to_string(list.left + 20) + " " + std::to_string(list.top + 8) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(headers, IDOK)) != 0; }, 5000));
    qortest::Screenshot("mail_header_lines");
    ClickOn(GetDlgItem(headers, IDOK));
    EXPECT_TRUE(WaitFor([&] { return Ini("MAIL", "view_header_option") == "Selection"; }, 5000));
    EXPECT_EQ(Ini("MAIL", "view_header"), "From,");

    // Toolbar style: text only makes a new toolbar.
    HWND toolbar = GetDlgItem(frame, 100);
    HWND style = open(1408, "Toolbar Style");
    ASSERT_NE(style, nullptr);
    ClickOn(GetDlgItem(style, 112));
    qortest::Xdotool("key Return");
    EXPECT_TRUE(WaitFor([&] { return Ini("MAIL", "toolbar") == "3"; }, 5000));
    EXPECT_TRUE(WaitFor([&] { HWND t = GetDlgItem(frame, 100); return t && t != toolbar && IsWindowVisible(t); }, 5000));

    // The About box with its picture.
    HWND about = open(1502, "About QOR Mail");
    ASSERT_NE(about, nullptr);
    EXPECT_NE(SendDlgItemMessageA(about, 120, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    qortest::Screenshot("mail_about");
    qortest::Xdotool("key Escape");
    EXPECT_TRUE(WaitFor([&] { return ShownDialog("About QOR Mail") == nullptr; }, 5000));
    qortest::Screenshot("mail_text_toolbar");
    Close();
}

TEST_F(MailboxProgram, TheListShowsFetchesSortsAndKeepsItsLayout)
{
    DeliverFixture();
    Start();
    // The inbox: its 198 messages and the twenty fetched when the window opened.
    ASSERT_TRUE(WaitFor([&] { return Rows() == 218; })) << Rows();
    HWND tree = Control(100), header = Control(102), split = Control(103), list = Control(101);
    for (HWND w : {tree, header, split, list})
        EXPECT_TRUE(IsWindowVisible(w));
    qortest::Screenshot("mailbox_inbox");

    // By date, ascending: the new century after the old one.
    std::vector<std::string> dates = Column(1);
    ASSERT_EQ(dates.size(), 218u);
    for (size_t i = 1; i < dates.size(); ++i)
        ASSERT_LE(Day(dates[i - 1]), Day(dates[i])) << dates[i - 1] << " before " << dates[i];
    auto position = [&](const char* date) { return std::find(dates.begin(), dates.end(), date) - dates.begin(); };
    EXPECT_LT(position("12/31/99 23:59:59"), position("01/01/00 00:00:01"));
    EXPECT_LT(position("01/01/00 00:00:01"), position("01/01/24 12:00:00"));
    EXPECT_LT(position("01/01/24 12:00:00"), (long)dates.size());

    // A click on "Subject" sorts by it; Ctrl+click reverses.
    ClickTitle(3, false);
    ASSERT_TRUE(WaitFor([&] {
        std::vector<std::string> s = Column(3);
        return !s.empty() && std::is_sorted(s.begin(), s.end(), [](const std::string& a, const std::string& b) {
            return lstrcmpiA(a.c_str(), b.c_str()) < 0;
        });
    }, 5000));
    std::vector<std::string> ascending = Column(3);
    ClickTitle(3, true);
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    EXPECT_TRUE(WaitFor([&] {
        std::vector<std::string> s = Column(3);
        return s.size() == ascending.size() && s.front() == descending.front() && s.back() == descending.back();
    }, 5000));
    qortest::Screenshot("mailbox_sorted_subject_descending");

    // Another folder: a click on its label in the tree.
    int row = 18;
    {
        LRESULT h = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        row = std::max<int>(15, (int)h + 2);
    }
    POINT projects = At(tree, 60, row * 3 + row / 2);  // Mail Folders, Inbox, Outbox, Projects
    qortest::Xdotool("mousemove " + std::to_string(projects.x) + " " + std::to_string(projects.y) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return Rows() == 40; }, 5000)) << Rows();
    ClickTitle(1, false);  // back to dates
    ASSERT_TRUE(WaitFor([&] {
        dates = Column(1);
        return dates.size() == 40
               && std::is_sorted(dates.begin(), dates.end(),
                                 [](const std::string& a, const std::string& b) { return Day(a) < Day(b); });
    }, 5000));
    EXPECT_LT(position("12/31/99 23:59:59"), position("01/01/00 00:00:01"));
    EXPECT_LT(position("01/01/00 00:00:01"), position("01/01/24 12:00:00"));

    // The splitter and the first column dragged wider.
    LRESULT split0 = SendMessageA(split, 1124, 0, 0);
    RECT bar;
    GetClientRect(split, &bar);
    Drag(At(split, bar.right / 2, 200), 80);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(split, 1124, 0, 0) > split0 + 40; }, 5000));
    LRESULT split1 = SendMessageA(split, 1124, 0, 0);
    RECT listRect;
    EXPECT_TRUE(WaitFor([&] {
        GetWindowRect(list, &listRect);
        POINT p{listRect.left, 0};
        ScreenToClient(mailbox_, &p);
        return p.x > split1 && p.x < split1 + 12;
    }, 5000));
    LRESULT width0 = SendMessageA(header, 1129, 0, 0);
    RECT head;
    GetClientRect(header, &head);
    Drag(At(header, (int)width0, head.bottom / 2), 50);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(header, 1129, 0, 0) > width0 + 20; }, 5000));
    LRESULT width1 = SendMessageA(header, 1129, 0, 0);
    qortest::Screenshot("mailbox_dragged");
    Close();
    EXPECT_EQ(Ini("MAIL", "split_pos"), std::to_string(split1));
    EXPECT_EQ(Ini("MAIL", "ListSender"), std::to_string(width1));
    EXPECT_EQ(Ini("MAIL", "sort_by"), "2");

    // After a restart: both kept; "01" hides the date column.
    SetIni("MAIL", "maillist_detail", "01");
    Start();
    header = Control(102);
    EXPECT_EQ(SendMessageA(Control(103), 1124, 0, 0), split1);
    EXPECT_EQ(SendMessageA(header, 1129, 0, 0), width1);
    EXPECT_EQ(SendMessageA(header, 1138, 1, 0), 0);  // date hidden
    EXPECT_GT(SendMessageA(header, 1138, 2, 0), 0);  // size shown
    qortest::Screenshot("mailbox_without_dates");
    Close();
}

// The live entries of a folder file of the store, by display name.
std::vector<std::string> LiveFolders(const std::string& path)
{
    std::string bytes = qortest::ReadFile(path);
    std::vector<std::string> names;
    for (size_t at = 64; at + 64 <= bytes.size(); at += 64)
        if (!(bytes[at] & 1))
            names.push_back(std::string(bytes.c_str() + at + 4, strnlen(bytes.c_str() + at + 4, 33)));
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(MailboxProgram, MessagesAndFoldersAreDraggedAndFoldersMadeAndDeletedFromTheMenu)
{
    Start();
    ASSERT_EQ(Rows(), 198);
    HWND tree = Control(100), list = Control(101);
    int itemHeight = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    int row = std::max(15, itemHeight + 2);
    // Mail Folders, Inbox, Outbox, Projects, Sent Mail, Waste Basket.
    auto folder = [&](int index) { return At(tree, 60, row * index + row / 2); };
    auto listRow = [&](int r) { return At(list, 80, r * itemHeight + itemHeight / 2); };
    auto xy = [](POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    // Rows 0 to 2 selected, pressed on row 1 and moved in steps to `to`.
    auto dragRows = [&](POINT to, bool ctrl, const char* shot) {
        qortest::Xdotool("mousemove " + xy(listRow(0)) + " click 1 mousemove " + xy(listRow(2))
                         + " keydown shift click 1 keyup shift");
        EXPECT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 3; }, 5000));
        POINT from = listRow(1);
        std::string steps = "mousemove " + xy(from) + " mousedown 1 mousemove " + xy(POINT{from.x + 4, from.y});
        if (ctrl)
            steps += " keydown ctrl";
        for (int k = 1; k <= 4; ++k)
            steps += " mousemove " + xy(POINT{from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4});
        qortest::Xdotool(steps);
        if (shot)
            qortest::Screenshot(shot);
        qortest::Xdotool(std::string("mouseup 1") + (ctrl ? " keyup ctrl" : ""));
    };
    std::vector<std::string> before = Texts();
    ASSERT_EQ(before.size(), 198u);

    // Onto the outbox: NODROP, nothing moves.
    dragRows(folder(2), false, "drag_messages_onto_outbox");
    EXPECT_FALSE(WaitFor([&] { return Rows() != 198; }, 1500));
    // Onto Projects: three rows go there.
    dragRows(folder(3), false, "drag_messages_onto_projects");
    ASSERT_TRUE(WaitFor([&] { return Rows() == 195; }, 5000)) << Rows();
    // With Ctrl onto Sent Mail: copied, the rows stay.
    dragRows(folder(4), true, nullptr);
    EXPECT_FALSE(WaitFor([&] { return Rows() != 195; }, 1500));
    qortest::Xdotool("mousemove " + xy(folder(4)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return Rows() == 3; }, 5000)) << Rows();
    qortest::Xdotool("mousemove " + xy(folder(3)) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return Rows() == 43; }, 5000)) << Rows();

    // Projects dragged onto Sent Mail moves under it.
    std::string store = dir_;
    // Beside the click above, so the press is not taken for a double click.
    POINT projects = At(tree, 80, row * 3 + row / 2), sent = folder(4);
    qortest::Xdotool("mousemove " + xy(projects) + " mousedown 1 mousemove " + xy(POINT{projects.x + 6, projects.y + 6})
                     + " mousemove " + xy(POINT{sent.x, sent.y - 2}) + " mousemove " + xy(sent));
    qortest::Screenshot("drag_folder_onto_sent_mail");
    qortest::Xdotool("mouseup 1");
    // The entry is appended to its new parent first, then marked in the old one.
    EXPECT_TRUE(WaitFor([&] {
        return Has(LiveFolders(store + "SENTMAIL.FLD"), "Projects") && !Has(LiveFolders(store + "MAILROOT.FLD"), "Projects");
    }, 5000));

    // File, New Folder: "drafts" under the top folder; File, Delete Folder
    // on it once it is clicked. "File" lies on the menu bar right above the
    // client area, after the maximized mailbox window's icon.
    HWND frame = FindWindowA("mail frame", nullptr);
    auto fileMenu = [&](const char* key, const char* shot) {
        POINT client{0, 0};
        ClientToScreen(frame, &client);
        qortest::Xdotool("mousemove " + xy(POINT{client.x + 30, client.y - GetSystemMetrics(SM_CYMENU) / 2}) + " click 1");
        ASSERT_TRUE(WaitFor([] {
            HWND popup = FindWindowA("#32768", nullptr);
            return popup && IsWindowVisible(popup);
        }, 5000));
        if (shot)
            qortest::Screenshot(shot);
        qortest::Xdotool(std::string("key ") + key);
    };
    qortest::Xdotool("mousemove " + xy(folder(0)) + " click 1");
    fileMenu("n", "file_menu");
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindWindowA("#32770", "New Folder")) != nullptr; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }, 5000));
    qortest::Xdotool("type drafts");
    qortest::Screenshot("new_folder_dialog");
    qortest::Xdotool("key Return");
    EXPECT_TRUE(WaitFor([&] { return Has(LiveFolders(store + "MAILROOT.FLD"), "Drafts"); }, 5000));
    // Mail Folders, Drafts, Inbox, ...
    qortest::Xdotool("mousemove " + xy(POINT{folder(1).x + 10, folder(1).y}) + " click 1");
    fileMenu("l", nullptr);
    // The funnel answers the question with its default button, OK.
    EXPECT_TRUE(WaitFor([&] { return qortest::ReadFile(log_).find("|'Drafts' ") != std::string::npos; }, 5000))
        << qortest::ReadFile(log_);
    EXPECT_TRUE(WaitFor([&] { return !Has(LiveFolders(store + "MAILROOT.FLD"), "Drafts"); }, 5000));
    Close();
}

} // namespace
