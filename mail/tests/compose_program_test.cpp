// The compose window of the installed QORMAIL.EXE under Wine on the test
// display, as its user meets it: the toolbar's New button opens it, the
// fields are typed with xdotool and Tab and Down move between them, a file
// attached through the open dialog shows in the panel, Send delivers through
// aiosmtpd into dovecot's Maildir (the blind copy only in the envelope), the
// message comes back into the inbox and its file decodes byte-exact with
// sharutils' uudecode; sent offline it waits in the outbox and leaves with
// the next log-on.
#include "mailprogram.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using mailprogram::SetIni;
using mailprogram::WaitFor;

// The compose toolbar's buttons by their place, the frame's by theirs.
const int kComposeSend = 0, kComposeShowFiles = 7;
// Each number is both the button's place and its control id: the tests hand it to GetDlgItem on
// the bar, which is child 100 of the frame or of the compose window.
const int kFrameNew = 4, kFrameReply = 5, kFrameConnect = 15, kFrameDisconnect = 16;
// A message of the attachment list's own, in the WM_USER range, so the number must match the one
// the program answers to. It carries no pointer and can be sent from this process as it is.
const UINT kAttachGetCount = WM_USER + 5;

// Runs the real program once per test on settings and a mail folder of its own. SetUp must write
// the settings before Start launches the program, because they name the folder, the SMTP relay and
// the address book it is to use. The test body then drives it with real mouse and key input, and
// reads results from its windows, its files and the server's Maildir.
class ComposeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept whole in memory before the file is emptied below; TearDown puts it back.
        savedIni_ = qortest::ReadFile("C:\\windows\\QORWIN.INI");
        dir_ = qortest::FreshDir("composeprogram");
        pop_ = qortest::ServerAddress("compose_dovecot").host;
        smtp_ = qortest::ServerAddress("compose_smtp").host;
        // The closing backslash matters: Delivered appends "new\" or "cur\" directly, and the
        // clean-up below appends its wildcards outside the quotes so that the shell still expands
        // them.
        maildir_ = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\compose_dovecot\\mail\\frank\\Maildir\\";
        qortest::WriteFile("C:\\windows\\QORWIN.INI", "");
        // The folder name without its last character, the separator that the other uses of dir_
        // rely on when they append a file name.
        std::string bare = dir_.substr(0, dir_.size() - 1);
        SetIni("MAIL", "folder_path", bare.c_str());
        SetIni("MAIL", "user", "frank");
        SetIni("MAIL", "inbox", "0");
        SetIni("MAIL", "check_minute", "0");
        SetIni("MAIL", "toolbar", "3");
        SetIni("MAIL", "frame_window", "10, 10, 1000, 740, 1");
        SetIni("MAIL", "list_window", "0, 0, 900, 200, 1");
        SetIni("MAIL", "compose_window", "20, 60, 900, 600, 1");
        SetIni("SMTP", "RelayHost", smtp_.c_str());
        SetIni("SMTP", "ReturnAddress", "frank@example.org");
        // Two entries, in this order: the address book test waits for a count of 2 and clicks row
        // 1, which is Frank's.
        qortest::WriteFile(dir_ + "BOOK.TXT", "Ann Lee:ann@example.org\r\nFrank Miller:frank@example.org\r\n");
        SetIni("MAIL", "aliasfile", (dir_ + "BOOK.TXT").c_str());
        log_ = dir_ + "funnel.log";
        // Mail left from an earlier run is not this run's.
        qortest::RunHost("rm -f " + qortest::ShellQuote(qortest::UnixPath(maildir_)) + "new/* "
                         + qortest::ShellQuote(qortest::UnixPath(maildir_)) + "cur/*");
    }
    void TearDown() override
    {
        // Only a program that Start saw launched is ended; otherwise pi_ holds no process. The
        // settings go back after that, so nothing the running program writes lands in the restored
        // file.
        if (running_)
            mailprogram::End(pi_);
        qortest::WriteFile("C:\\windows\\QORWIN.INI", savedIni_);
    }
    // Every box of the program answered with `answer`.
    void Start(const char* answer)
    {
        // The answer is a dialog button's id as text: "6" is IDYES, "1" is IDOK.
        ASSERT_TRUE(mailprogram::Start("-H" + pop_ + " -Ufrank -Pfrankpw", log_, pi_, answer));
        running_ = true;
        // The condition also stores the window it finds, so mailbox_ is set once the wait
        // succeeds.
        ASSERT_TRUE(WaitFor([&] { return (mailbox_ = mailprogram::Child("list child")) != nullptr; }, 30000))
            << qortest::ReadFile(log_);
    }
    static HWND Frame() { return FindWindowA("mail frame", nullptr); }
    static HWND Compose() { return mailprogram::Child("compose child"); }
    static HWND Header(HWND compose) { return FindWindowExA(compose, nullptr, "#32770", nullptr); }
    // The body, 1002, is a direct child of the compose window. The other fields sit in the header
    // dialog inside it: 13111 To, 13112 Subject, 13113 Cc, 13114 Bcc.
    static HWND FieldOf(HWND compose, int id)
    {
        return id == 1002 ? GetDlgItem(compose, id) : GetDlgItem(Header(compose), id);
    }
    // GetFocus would see only the calling thread's windows, so the focus is asked of the program's
    // main thread. The call fails unless cbSize is set, and a failure reads as no focus.
    HWND Focus()
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(pi_.dwThreadId, &info) ? info.hwndFocus : nullptr;
    }
    // Moves the real pointer to the middle of the window, so the window has to be visible and
    // uncovered there. Edges at 100 and 140 give 120.
    static void Click(HWND w)
    {
        RECT r;
        GetWindowRect(w, &r);
        qortest::Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " "
                         + std::to_string((r.top + r.bottom) / 2) + " click 1");
    }
    // A click on a frame button, again while the program is still busy
    // with its start (it only beeps then), until `done`.
    static bool ClickUntil(HWND w, const std::function<bool()>& done)
    {
        // Ten tries of two seconds, about 20 seconds before it gives up. A click that works must
        // show its effect within its two seconds, or the next one presses the button again.
        for (int i = 0; i < 10; ++i) {
            Click(w);
            if (WaitFor(done, 2000))
                return true;
        }
        return false;
    }
    static void Type(const std::string& text) { qortest::Xdotool("type --delay 5 " + qortest::ShellQuote(text)); }
    static std::string Text(HWND w)
    {
        // WM_GETTEXT is used because GetWindowText can't read a control in another process. Text
        // beyond 511 characters is cut off.
        char text[512] = "";
        SendMessageA(w, WM_GETTEXT, sizeof text, (LPARAM)text);
        return text;
    }
    // The shown dialog of the program (the open-file dialog, the reply method).
    HWND FileDialog()
    {
        // Every standard dialog has the class #32770, including those of other programs, hence the
        // test of process and visibility. It returns the first match whatever its purpose, so a
        // caller waits for one dialog to go before looking for the next.
        for (HWND w = FindWindowA("#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == pi_.dwProcessId && IsWindowVisible(w))
                return w;
        }
        return nullptr;
    }
    // The messages dovecot keeps for frank, whole.
    std::vector<std::string> Delivered()
    {
        // Both folders are read because a message moves from new to cur once a mail client has
        // seen it. Maildir's tmp is left out, since it holds messages still being written.
        std::vector<std::string> out;
        for (const char* sub : {"new\\", "cur\\"}) {
            WIN32_FIND_DATAA found;
            HANDLE h = FindFirstFileA((maildir_ + sub + "*").c_str(), &found);
            if (h == INVALID_HANDLE_VALUE)
                continue;
            do {
                // Skips the "." and ".." entries that the wildcard also finds.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    out.push_back(qortest::ReadFile(maildir_ + sub + found.cFileName));
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        return out;
    }
    // Opens a compose window from the frame's toolbar and fills it.
    HWND NewMessage(const std::string& to, const std::string& subject, const std::string& body)
    {
        // EXPECT is used here because ASSERT can't leave a function that returns a value. The
        // caller has to check for null.
        HWND compose = nullptr;
        EXPECT_TRUE(ClickUntil(GetDlgItem(GetDlgItem(Frame(), 100), kFrameNew),
                               [&] { return (compose = Compose()) != nullptr; }))
            << qortest::ReadFile(log_);
        // Keys go to whatever holds the focus, so typing waits until the To field has it.
        EXPECT_TRUE(WaitFor([&] { return compose && Focus() == FieldOf(compose, 13111); }));
        if (!compose)
            return nullptr;
        Type(to);
        qortest::Xdotool("key Tab");
        EXPECT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13112); }));
        Type(subject);
        // From Subject, Tab goes to Cc, the first Down to Bcc and the second to the body, leaving
        // both copy fields empty.
        qortest::Xdotool("key Tab Down Down");
        EXPECT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 1002); }));
        Type(body);
        return compose;
    }

    PROCESS_INFORMATION pi_{};
    bool running_ = false;
    HWND mailbox_ = nullptr;
    std::string savedIni_, dir_, pop_, smtp_, maildir_, log_;
};

TEST_F(ComposeProgram, SentOnlineItComesBackThroughDovecotWithItsFileWhole)
{
    std::string file = dir_ + "photo.bin";
    std::string data;
    // 31 is odd, so 256 bytes in a row starting at a multiple of 256 take all 256 values, line
    // ends and zero among them. The shifted part makes the blocks differ: byte 0 is 0, byte 256 is
    // 1. A lost or swapped block would therefore show.
    for (int i = 0; i < 50000; ++i)
        data += (char)((i * 31) ^ (i >> 8));
    qortest::WriteFile(file, data);
    Start("6");  // Yes

    HWND compose = nullptr;
    ASSERT_TRUE(ClickUntil(GetDlgItem(GetDlgItem(Frame(), 100), kFrameNew),
                           [&] { return (compose = Compose()) != nullptr; }))
        << qortest::ReadFile(log_);
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13111); }));
    qortest::Screenshot("compose_new");
    // To picked from the address book: its button, the entry's row, OK.
    Click(GetDlgItem(Header(compose), 13101));
    HWND book = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (book = FileDialog()) != nullptr; })) << qortest::ReadFile(log_);
    HWND entries = GetDlgItem(book, 10602);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(entries, LB_GETCOUNT, 0, 0) == 2; }));
    // The rectangle comes back in the list's client coordinates, so the point is converted to the
    // screen before the pointer goes there.
    RECT frankRow;
    SendMessageA(entries, LB_GETITEMRECT, 1, (LPARAM)&frankRow);
    POINT at{40, (frankRow.top + frankRow.bottom) / 2};
    ClientToScreen(entries, &at);
    qortest::Xdotool("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    // LB_GETSELCOUNT counts only in a multiple-selection list; a single-selection one would answer
    // LB_ERR and the wait would fail.
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(entries, LB_GETSELCOUNT, 0, 0) == 1; }));
    qortest::Screenshot("compose_addressbook");
    Click(GetDlgItem(book, IDOK));
    ASSERT_TRUE(WaitFor([&] { return Text(FieldOf(compose, 13111)) == "frank@example.org"; }))
        << Text(FieldOf(compose, 13111));
    // Puts the focus back in To after the address book, so that the Tab below starts from a known
    // field.
    Click(FieldOf(compose, 13111));
    qortest::Xdotool("key End");
    // Tab in Subject moves to Cc, Shift+Tab in Cc back to Subject, Down in Bcc to the body.
    qortest::Xdotool("key Tab");
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13112); }));
    Type("The photo");
    qortest::Xdotool("key Tab");
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13113); }));
    qortest::Xdotool("key shift+Tab");
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13112); }));
    Click(FieldOf(compose, 13113));
    Type("copy@example.org");
    qortest::Xdotool("key Down");
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 13114); }));
    Type("hidden@example.org");
    qortest::Xdotool("key Down");
    ASSERT_TRUE(WaitFor([&] { return Focus() == FieldOf(compose, 1002); }));
    Type("Here is the photo.");
    EXPECT_EQ(Text(FieldOf(compose, 13113)), "copy@example.org");
    EXPECT_EQ(Text(FieldOf(compose, 13114)), "hidden@example.org");
    EXPECT_EQ(Text(FieldOf(compose, 13112)), "The photo");

    // A file attached through the open dialog shows in the panel.
    Click(GetDlgItem(GetDlgItem(compose, 100), kComposeShowFiles));
    HWND panel = nullptr;
    // The panel may exist while hidden, so being found isn't enough; its button has to be
    // clickable.
    ASSERT_TRUE(WaitFor([&] { return (panel = GetDlgItem(compose, 1003)) != nullptr && IsWindowVisible(panel); }));
    Click(GetDlgItem(panel, 13201));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FileDialog()) != nullptr; }));
    // The focus is on a control inside the dialog, so GA_ROOT climbs to the top-level window for
    // the comparison. Typed earlier, the path would end up in the compose window.
    ASSERT_TRUE(WaitFor([&] {
        HWND f = Focus();
        return f && GetAncestor(f, GA_ROOT) == dialog;
    }));
    Type(file);
    qortest::Xdotool("key Return");
    HWND files = GetDlgItem(panel, 13203);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(files, kAttachGetCount, 0, 0) == 1; }));
    // The dialog must be gone before Send is clicked, or it could cover the button.
    ASSERT_TRUE(WaitFor([&] { return FileDialog() == nullptr; }));
    qortest::Screenshot("compose_attached");

    Click(GetDlgItem(GetDlgItem(compose, 100), kComposeSend));
    ASSERT_TRUE(WaitFor([&] { return Compose() == nullptr; }, 30000)) << qortest::ReadFile(log_);
    std::vector<std::string> got;
    // Exactly one: SetUp emptied the folder, and the message has three recipients but only one is
    // Frank.
    ASSERT_TRUE(WaitFor([&] { return (got = Delivered()).size() == 1; }, 20000));
    const std::string& m = got[0];
    EXPECT_NE(m.find("To: frank@example.org"), std::string::npos) << m.substr(0, 600);
    EXPECT_NE(m.find("Cc: copy@example.org"), std::string::npos);
    EXPECT_EQ(m.find("Bcc:"), std::string::npos);
    EXPECT_NE(m.find("hidden@example.org"), std::string::npos);  // the envelope's recipients
    EXPECT_NE(m.find("Here is the photo."), std::string::npos);

    // Back through dovecot into the inbox.
    SetForegroundWindow(Frame());
    // The key goes to the active window, hence the frame is brought to the front first.
    qortest::Xdotool("key F5");
    HWND list = GetDlgItem(mailbox_, 101);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 1; }, 30000)) << qortest::ReadFile(log_);
    std::string row;
    ASSERT_TRUE(mailprogram::RowText(pi_.hProcess, list, 0, row));
    EXPECT_NE(row.find("The photo"), std::string::npos) << row;
    qortest::Screenshot("compose_received");
    std::string stored = qortest::ReadFile(dir_ + "QM_INBOX.MSG");
    size_t begin = stored.find("begin ");
    // When "begin " isn't found, this search starts at npos and finds nothing either, so both
    // checks can follow it. The first "begin " in the file counts, so the subject and body typed
    // above must not contain it.
    size_t end = stored.find("\nend", begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The end position is that of the newline before "end", and the 4 covers both. With begin at
    // 100 and end at 500, 404 characters are taken, the last being the "d".
    qortest::WriteFile(dir_ + "received.uue", stored.substr(begin, end + 4 - begin) + "\n");
    std::string out;
    ASSERT_EQ(qortest::RunHost("cd " + qortest::ShellQuote(qortest::UnixPath(dir_))
                                   + " && tr -d '\\r' < received.uue | uudecode -o decoded.bin",
                               &out),
              0)
        << out;
    EXPECT_EQ(qortest::ReadFile(dir_ + "decoded.bin"), data);

    // A reply to it: the method asked for in its dialog, then the window on
    // the row's message. The new-mail notice goes by itself first.
    ASSERT_TRUE(WaitFor([&] { return FileDialog() == nullptr; }));
    // The reply goes to the selected message, so its row is clicked first.
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, 0, (LPARAM)&r);
    POINT p{60, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    HWND ask = nullptr;
    // Looked up by title as well, so that another dialog isn't taken for the question about the
    // method.
    ASSERT_TRUE(ClickUntil(GetDlgItem(GetDlgItem(Frame(), 100), kFrameReply),
                           [&] { return (ask = FindWindowA("#32770", "Reply")) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] {
        HWND f = Focus();
        return f && GetAncestor(f, GA_ROOT) == ask;
    }));
    qortest::Xdotool("key Return");
    HWND reply = nullptr;
    // A new message starts in To; a reply has To and Subject filled already and starts in the
    // body.
    ASSERT_TRUE(WaitFor([&] { return (reply = Compose()) != nullptr && Focus() == FieldOf(reply, 1002); }))
        << qortest::ReadFile(log_);
    char title[64] = "";
    GetWindowTextA(reply, title, sizeof title);
    EXPECT_STREQ(title, "Reply");
    EXPECT_EQ(Text(FieldOf(reply, 13111)), "frank@example.org");
    EXPECT_EQ(Text(FieldOf(reply, 13112)), "Re: The photo");
    UpdateWindow(reply);
    qortest::Screenshot("compose_reply");
    // Posted rather than sent, so the test isn't held up if the program asks something before
    // closing.
    PostMessageA(reply, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return Compose() == nullptr; }));
}

TEST_F(ComposeProgram, SentOfflineItWaitsInTheOutboxAndLeavesWithTheNextLogOn)
{
    Start("1");  // OK: the disconnect question
    HWND bar = GetDlgItem(Frame(), 100);
    // The Connect button showing is the sign of being offline. The result is kept so that the
    // screenshot is taken even when the test is about to fail.
    bool offline = ClickUntil(GetDlgItem(bar, kFrameDisconnect),
                              [&] { return IsWindowVisible(GetDlgItem(bar, kFrameConnect)); });
    qortest::Screenshot("compose_offline");
    ASSERT_TRUE(offline) << qortest::ReadFile(log_);
    HWND compose = NewMessage("frank@example.org", "Written offline", "Queued until the log-on.");
    ASSERT_NE(compose, nullptr);
    Click(GetDlgItem(GetDlgItem(compose, 100), kComposeSend));
    ASSERT_TRUE(WaitFor([&] { return Compose() == nullptr; })) << qortest::ReadFile(log_);
    std::string outbox = qortest::ReadFile(dir_ + "QMOUTBOX.MSG");
    EXPECT_NE(outbox.find("Subject: Written offline"), std::string::npos);
    // Nothing may have reached the server yet, so the delivery further down can only come from the
    // log-on.
    EXPECT_TRUE(Delivered().empty());

    Click(GetDlgItem(bar, kFrameConnect));
    std::vector<std::string> got;
    ASSERT_TRUE(WaitFor([&] { return (got = Delivered()).size() == 1; }, 30000)) << qortest::ReadFile(log_);
    EXPECT_NE(got[0].find("Queued until the log-on."), std::string::npos);
    // Waited for separately, because the message can arrive in the Maildir before the program has
    // emptied its outbox.
    EXPECT_TRUE(WaitFor([&] { return qortest::ReadFile(dir_ + "QMOUTBOX.MSG").empty(); }));
}

} // namespace
