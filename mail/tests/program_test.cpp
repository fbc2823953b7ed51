// QORMAIL.EXE as its user meets it: the installed copy started under Wine
// on the test display, driven with xdotool and read from outside, against a
// dovecot of its own (users alice and bob) and a POP3 server that never
// greets. Boxes go to the funnel's log and are answered with their default.
#include "qortest.h"
#include "scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets its own directory and an emptied settings file, starts the real program, and then
// follows it through window captions, control states, the settings file and the log. The free
// helpers read windows and settings and send real mouse and key input, while the fixture owns the
// started processes and puts the user's settings back. The program runs in another process, so
// nearly every step is a wait on a visible sign before the next input. Settings written on closing
// may be read only after the process has ended.
const char kIni[] = "QORWIN.INI";
const char kTitle[] = "QOR Mail";

// A missing key and an empty value both come back as an empty string, so a test cannot tell them
// apart through this. Values are cut at 511 characters.
std::string Ini(const char* section, const char* key)
{
    char text[512];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, kIni);
    return text;
}

// A null value deletes the key, which is how a test gets back to "never stored".
void SetIni(const char* section, const char* key, const char* value)
{
    WritePrivateProfileStringA(section, key, value, kIni);
}

// The message goes to another process, so the timeout keeps a hung program from hanging the test.
// A null window or a failed call gives an empty string, which lets callers pass Frame() or
// GetDlgItem results unchecked.
std::string TextOf(HWND window)
{
    char text[512] = "";
    if (window)
        SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

// Looks up by class alone because the caption changes: it gains the host name after a log-on.
HWND Frame()
{
    return FindWindowA("mail frame", nullptr);
}

// A top-level window of the program with that caption.
// A shown top-level dialog of the program with that caption.
HWND Dialog(const char* caption)
{
    HWND dialog = FindWindowA("#32770", caption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// The condition is tried before the clock is looked at, so it runs at least once even with a tiny
// limit. Conditions may also store what they found, as the dialog lookups do with their handle.
// The unsigned subtraction stays right when the tick count wraps to zero.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 15000)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

std::string Quoted(const std::string& s)
{
    return qortest::ShellQuote(s);
}

// Clicks the middle of a control and types over its text.
void TypeInto(HWND control, const std::string& text)
{
    RECT r;
    GetWindowRect(control, &r);
    qortest::Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2)
                     + " click 1");
    // End and then shift+Home select the whole line, and BackSpace removes it. The keys go to
    // whatever has the focus, so the click before them must have reached the control. With an
    // empty text the control is left cleared.
    qortest::Xdotool("key End shift+Home BackSpace");
    if (!text.empty())
        qortest::Xdotool("type --delay 2 " + Quoted(text));
}

// Works in screen coordinates: a control from 100 to 180 is clicked at 140. Another window lying
// over that point would get the click instead.
void Click(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    qortest::Xdotool("mousemove " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2)
                     + " click 1");
}

class MailProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file in the Windows directory is shared by all tests and the program, so
        // its contents are kept here and written back in TearDown.
        savedIni_ = qortest::ReadFile("C:\\windows\\QORWIN.INI");
        dir_ = qortest::FreshDir("program");
        qortest::Server pop = qortest::ServerAddress("mail_program_dovecot");
        host_ = pop.host;
        // These three names are what the log-on dialog's host list is checked against.
        qortest::WriteFile(dir_ + "hosts", "# the test's hosts\r\n" + host_ + " mailhost\r\n127.0.0.1 localhost loopback\r\n"
                                               + qortest::ServerAddress("mail_program_slow").host + " slowhost\r\n");
        qortest::WriteFile("C:\\windows\\QORWIN.INI", "");
        SetIni("CONSOLE", "hosts", (dir_ + "hosts").c_str());
        // dir_ ends in a backslash so that file names can be appended directly; the setting gets
        // it without that last character.
        SetIni("CONSOLE", "DataDirectory", dir_.substr(0, dir_.size() - 1).c_str());
        log_ = dir_ + "funnel.log";
    }
    void TearDown() override
    {
        // The programs must be gone before the settings are restored, because a closing frame
        // writes its placement and would change the restored file.
        End();
        qortest::WriteFile("C:\\windows\\QORWIN.INI", savedIni_);
    }

    // Starts the installed program with a fresh funnel log.
    PROCESS_INFORMATION Start(const std::string& args)
    {
        std::string exe = qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\QORMAIL.EXE";
        std::string line = "\"" + exe + "\" " + args;
        // The child inherits this process's environment, so the variable is set just for the call
        // and removed right after it.
        SetEnvironmentVariableA("QOR_FUNNEL_LOG", log_.c_str());
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA takes a writable command line, hence the zero-terminated copy instead of
        // the string itself.
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        bool ok = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 qortest::WinPath(qortest::Env("QOR_DIST_DIR")).c_str(), &si, &pi);
        SetEnvironmentVariableA("QOR_FUNNEL_LOG", nullptr);
        EXPECT_TRUE(ok) << line;
        // Only a process that really started is recorded. After a failure the caller gets zeroed
        // handles and End has nothing to close.
        if (ok)
            running_.push_back(pi);
        return pi;
    }
    // Ends what Start started: a close first, then by force.
    void End()
    {
        for (PROCESS_INFORMATION& pi : running_) {
            // A wait of zero asks only whether the process still runs. One that has already ended
            // just has its handles closed.
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
                if (HWND f = Frame())
                    PostMessageA(f, WM_CLOSE, 0, 0);
                // A program that refuses the close, for instance because it is busy with a server
                // call, costs up to five seconds here and is then terminated.
                if (WaitForSingleObject(pi.hProcess, 5000) == WAIT_TIMEOUT)
                    TerminateProcess(pi.hProcess, 1);
                WaitForSingleObject(pi.hProcess, 5000);
            }
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        // Emptying the list keeps a second End from closing the same handles again.
        running_.clear();
    }
    // The handle stays open until End, so a test may wait on it or ask for the exit code after the
    // process is gone. With a short limit this also serves as a check that the program is still
    // running, and then it takes the full time.
    bool Ended(const PROCESS_INFORMATION& pi, DWORD ms = 10000)
    {
        return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0;
    }
    std::string Log() { return qortest::ReadFile(log_); }
    // Reads the whole log again on each try, since the program adds to it while the test waits.
    bool LogHas(const std::string& text, DWORD ms = 10000)
    {
        return WaitFor([&] { return Log().find(text) != std::string::npos; }, ms);
    }
    // The host is part of the caption only when connected; working offline shows the bare title.
    // An exact match therefore tells the two apart.
    bool LoggedOnCaption(DWORD ms = 15000)
    {
        std::string want = std::string(kTitle) + " - " + host_;
        return WaitFor([&] { return TextOf(Frame()) == want; }, ms);
    }
    // Logs on through the dialog as a person does.
    void LogOnThroughDialog(const char* user, const char* password)
    {
        HWND login = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
        TypeInto(GetDlgItem(login, 10202), user);
        TypeInto(GetDlgItem(login, 10203), password);
        // OK becomes enabled only when the program has handled the typed characters, so Return
        // must wait for it. The host field is left as the dialog shows it.
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(login, IDOK)) != 0; }, 5000));
        qortest::Xdotool("key Return");
    }
    std::string StatusText()
    {
        // The text field is a child of the bar, not of the frame, so it takes two lookups. If
        // either is missing the result is an empty string.
        HWND bar = GetDlgItem(Frame(), 101);
        return TextOf(GetDlgItem(bar, 10101));
    }
    // Puts messages straight into the user's mailbox on the server's side. The tool runs on the
    // host outside Wine, which is why each path is turned into its Unix form first.
    void Deliver(const std::string& user, int count)
    {
        std::string maildir =
            qortest::UnixPath(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS"))) + "/mail_program_dovecot/mail/" + user
            + "/Maildir";
        std::string tool = qortest::UnixPath(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR")))
                           + "/tools/servers/mailmessages.py";
        ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + Quoted(tool) + " seed-bench " + Quoted(maildir) + " "
                                   + std::to_string(count)),
                  0);
    }

    std::string savedIni_, dir_, host_, log_;
    std::vector<PROCESS_INFORMATION> running_;
};

TEST_F(MailProgram, ANewUserChoosesTheDirectoryAndLogsOnThroughTheDialog)
{
    PROCESS_INFORMATION pi = Start("");
    HWND chooser = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (chooser = Dialog("Choose the Mail Directory")) != nullptr; }));
    // None of these three levels exists yet, so accepting the path must create them all.
    std::string mailDir = dir_ + "typed\\mail\\alice";
    TypeInto(GetDlgItem(chooser, 1152), mailDir);
    qortest::Screenshot("mail_directory_chooser");
    qortest::Xdotool("key Return");

    HWND login = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
    EXPECT_NE(GetFileAttributesA(mailDir.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Ini("MAIL", "folder_path"), mailDir);
    // The hosts file's names, and OK only with user and password.
    HWND hosts = GetDlgItem(login, 10201);
    // The start index of -1 in the searches below makes them cover the whole list from its first
    // entry.
    EXPECT_GE(SendMessageA(hosts, CB_GETCOUNT, 0, 0), 3);
    EXPECT_NE(SendMessageA(hosts, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"mailhost"), CB_ERR);
    EXPECT_NE(SendMessageA(hosts, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"slowhost"), CB_ERR);
    HWND ok = GetDlgItem(login, IDOK);
    EXPECT_FALSE(IsWindowEnabled(ok));
    TypeInto(GetDlgItem(login, 10201), host_);
    TypeInto(GetDlgItem(login, 10202), "alice");
    EXPECT_FALSE(IsWindowEnabled(ok));
    TypeInto(GetDlgItem(login, 10203), "wonderland");
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(ok) != 0; }, 5000));
    // Taking the host away again must disable OK even though user and password are still filled
    // in.
    TypeInto(GetDlgItem(login, 10201), "");
    EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(ok); }, 5000));
    Click(GetDlgItem(login, 10204));  // offline allows an empty host
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(ok) != 0; }, 5000));
    // A second click turns offline off again; otherwise the log-on below would never connect and
    // the caption would lack the host.
    Click(GetDlgItem(login, 10204));
    TypeInto(GetDlgItem(login, 10201), host_);
    qortest::Screenshot("mail_logon_dialog");
    qortest::Xdotool("key Return");

    ASSERT_TRUE(LoggedOnCaption()) << TextOf(Frame());
    HWND frame = Frame();
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(frame, 100)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(frame, 101)));
    qortest::Screenshot("mail_logged_on");
    EXPECT_EQ(Ini("MAIL", "user"), "alice");
    // Remembering was not chosen, so the password must not reach the settings although the log-on
    // used it.
    EXPECT_EQ(Ini("MAIL", "remember_password"), "0");
    EXPECT_EQ(Ini("MAIL", "password"), "");

    // The menu help: what the menu reports while an item is highlighted
    // and when it closes. (Opening the menu with xdotool does not reach
    // Wine's menu loop on this display, so the notices are posted.)
    HMENU menu = GetMenu(frame);
    // The low word is the command and the high word the state of the item, as the menu itself
    // would send them.
    PostMessageA(frame, WM_MENUSELECT, MAKEWPARAM(1002, MF_HILITE), (LPARAM)menu);
    EXPECT_TRUE(WaitFor([&] { return StatusText() == "Saves the selected messages in a file"; }, 5000)) << StatusText();
    PostMessageA(frame, WM_MENUSELECT, MAKEWPARAM(10013, MF_HILITE), (LPARAM)menu);
    EXPECT_TRUE(WaitFor([&] { return StatusText() == "Ends the connection to the mail server and works offline"; }, 5000));
    // Flags of 0xFFFF with no menu handle are how Windows reports that the menu has closed. The
    // field then holds a single space, not an empty text.
    PostMessageA(frame, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_TRUE(WaitFor([&] { return StatusText() == " "; }, 5000)) << StatusText();

    // Closing keeps the placement; the next start takes it.
    SetWindowPos(frame, nullptr, 40, 30, 700, 500, SWP_NOZORDER);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Ended(pi));
    // The record holds corners, not a size: 40 + 700 gives 740 and 30 + 500 gives 530. The last
    // number is the show state.
    EXPECT_EQ(Ini("MAIL", "frame_window"), "40, 30, 740, 530, 1");
    EXPECT_EQ(Log().find("wonderland"), std::string::npos);
}

TEST_F(MailProgram, CommandLineLogOnStoresThePasswordOnlyWhenAskedAndASecondStartBringsTheFirstForward)
{
    SetIni("MAIL", "folder_path", dir_.c_str());
    SetIni("MAIL", "frame_window", "50, 40, 650, 460, 1");
    SetIni("MAIL", "remember_password", "1");
    SetIni("MAIL", "user", "alice");
    std::string args = "-H" + host_ + " -Ualice -Pwonderland";
    std::vector<std::string> stored;
    const char* kinds[] = {"pictures_text", "pictures", "text"};
    // One round for each toolbar style, each a full start, log-on and close, so every round also
    // stores the password anew.
    for (int style = 1; style <= 3; ++style) {
        SetIni("MAIL", "toolbar", std::to_string(style).c_str());
        PROCESS_INFORMATION pi = Start(args);
        ASSERT_TRUE(LoggedOnCaption()) << TextOf(Frame());
        EXPECT_EQ(Dialog("Log On to the Mail Server"), nullptr);
        HWND frame = Frame();
        RECT r;
        GetWindowRect(frame, &r);
        // Left 50 and bottom 460 come from the record set above, which shows that its last two
        // coordinates are read as corners.
        EXPECT_EQ(r.left, 50);
        EXPECT_EQ(r.bottom, 460);
        EXPECT_EQ(TextOf(frame).find("wonderland"), std::string::npos);
        qortest::Screenshot(std::string("mail_toolbar_") + kinds[style - 1]);
        stored.push_back(Ini("MAIL", "password"));
        std::string plain;
        // Unscrambling what was stored must give back the typed password, so the text is usable
        // and not merely different.
        EXPECT_TRUE(UnscrambleText(stored.back().c_str(), &plain));
        EXPECT_EQ(plain, "wonderland");
        if (style == 3) {
            // Minimised first, so that being brought forward can be seen as the frame being
            // restored.
            ShowWindow(frame, SW_MINIMIZE);
            PROCESS_INFORMATION second = Start(args);
            EXPECT_TRUE(Ended(second));
            DWORD code = 99;
            // The second start must end by itself with code 0 and leave the first frame, with the
            // same handle, as the one found.
            GetExitCodeProcess(second.hProcess, &code);
            EXPECT_EQ(code, 0u);
            EXPECT_TRUE(WaitFor([&] { return !IsIconic(frame); }, 5000));
            EXPECT_EQ(Frame(), frame);
        }
        PostMessageA(frame, WM_CLOSE, 0, 0);
        // The next round must not begin while this process lives, or its start would only bring
        // the old frame forward.
        ASSERT_TRUE(Ended(pi));
    }
    // The same password stored in two rounds gives two different texts.
    EXPECT_NE(stored[0], stored[1]);
    EXPECT_EQ(Log().find("wonderland"), std::string::npos);

    // Without consent nothing is stored, and what was stored stays.
    SetIni("MAIL", "remember_password", "0");
    // Deleting the key first means that an empty result at the end proves nothing was written.
    SetIni("MAIL", "password", nullptr);
    PROCESS_INFORMATION pi = Start(args);
    ASSERT_TRUE(LoggedOnCaption());
    PostMessageA(Frame(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(Ended(pi));
    EXPECT_EQ(Ini("MAIL", "password"), "");
}

TEST_F(MailProgram, AWrongPasswordShowsTheServersTextAndTheDialogAgain)
{
    SetIni("MAIL", "folder_path", dir_.c_str());
    Start("-H" + host_ + " -Ualice -Pwrong");
    // The box is answered without a user, so its line in the log is the only trace to wait for
    // before the dialog returns.
    ASSERT_TRUE(LogHas("box|"));
    HWND login = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
    EXPECT_EQ(TextOf(GetDlgItem(login, 10202)), "alice");
    // Only user and password are typed again. Reaching the host's caption shows that the dialog
    // kept the host from the command line.
    LogOnThroughDialog("alice", "wonderland");
    EXPECT_TRUE(LoggedOnCaption());
}

TEST_F(MailProgram, OfflineChecksTheStoredUserAndPassword)
{
    SetIni("MAIL", "folder_path", dir_.c_str());
    SetIni("MAIL", "user", "alice");
    // The stored password is what an offline log-on is compared with, even though remembering is
    // off.
    SetIni("MAIL", "password", ScrambleText("wonderland").c_str());
    SetIni("MAIL", "remember_password", "0");
    // Another user offline: string 1362 and the program ends.
    PROCESS_INFORMATION pi = Start("");
    HWND login = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
    TypeInto(GetDlgItem(login, 10202), "bob");
    TypeInto(GetDlgItem(login, 10203), "builder");
    Click(GetDlgItem(login, 10204));
    qortest::Xdotool("key Return");
    EXPECT_TRUE(Ended(pi));
    // One look at the log is enough here because the program has already ended.
    EXPECT_NE(Log().find("Only their own user can work offline."), std::string::npos) << Log();

    // The stored user with a wrong password: string 1363 and the dialog again.
    pi = Start("");
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
    TypeInto(GetDlgItem(login, 10203), "wrong");
    Click(GetDlgItem(login, 10204));
    qortest::Xdotool("key Return");
    // This line can appear only after Return was handled, so waiting for it keeps the next lookup
    // from finding the first dialog too early.
    ASSERT_TRUE(LogHas("The password is wrong."));
    ASSERT_TRUE(WaitFor([&] { return (login = Dialog("Log On to the Mail Server")) != nullptr; }));
    TypeInto(GetDlgItem(login, 10203), "wonderland");
    Click(GetDlgItem(login, 10204));
    qortest::Xdotool("key Return");
    // All three must hold at once: the frame has its MDI client, the dialog is gone, and the
    // caption carries no host, which is the sign of working offline.
    ASSERT_TRUE(WaitFor([&] { return FindWindowExA(Frame(), nullptr, "MDIClient", nullptr) && Dialog("Log On to the Mail Server") == nullptr
                                     && TextOf(Frame()) == kTitle; }));
    EXPECT_FALSE(Ended(pi, 500));
}

TEST_F(MailProgram, CheckMinuteFetchesNewMailWithTheMeterAndTheNotice)
{
    SetIni("MAIL", "folder_path", dir_.c_str());
    SetIni("MAIL", "inbox", "0");
    SetIni("MAIL", "check_minute", "1");
    PROCESS_INFORMATION pi = Start("-H" + host_ + " -Ubob -Pbuilder");
    ASSERT_TRUE(LoggedOnCaption());
    // Delivered after the log-on, so that the check started below has something to fetch.
    Deliver("bob", 50);
    // The minute's tick, as timer 1 gives it.
    HWND frame = Frame();
    // Posting the timer message saves waiting out a real minute.
    PostMessageA(frame, WM_TIMER, 1, 0);
    HWND meter = nullptr;
    bool seen = WaitFor([&] {
        // Looked up afresh on each try, since the meter may not exist yet. It is visible only
        // during the download, so the messages must be enough for polling to catch it.
        meter = GetDlgItem(GetDlgItem(frame, 101), 10103);
        return meter && IsWindowVisible(meter);
    }, 20000);
    if (seen)
        qortest::Screenshot("mail_download_meter");
    EXPECT_TRUE(seen);
    HWND notice = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (notice = Dialog("New Mail")) != nullptr; }, 30000));
    qortest::Screenshot("mail_new_mail_notice");
    // The clock starts after the screenshot, so the measured time is shorter than the notice was
    // really up. Nobody clicks it: it must go by itself, after at least 1.5 and at most about 5
    // seconds.
    DWORD shown = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(notice); }, 5000));
    EXPECT_GE(GetTickCount() - shown, 1500u);
    EXPECT_EQ(qortest::ReadFile(dir_ + "QM_INBOX.HDR").size() > 0, true);
    (void)pi;
}

TEST_F(MailProgram, ClosingDuringAServerCallExplainsAndKeepsTheFrame)
{
    SetIni("MAIL", "folder_path", dir_.c_str());
    qortest::Server slow = qortest::ServerAddress("mail_program_slow");
    // Written before the start, so the server's behaviour is settled when the program connects.
    qortest::WriteFile(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\mail_program_slow\\case", "silent");
    PROCESS_INFORMATION pi = Start("-H" + slow.host + " -Ualice -Ppw");
    // This text shows that the server call is under way. A close posted earlier would not test the
    // busy case.
    ASSERT_TRUE(WaitFor([&] { return StatusText() == "Logging on to the mail server..."; }));
    PostMessageA(Frame(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(LogHas("Please wait until it has finished."));
    EXPECT_TRUE(Frame() != nullptr);
    // A short wait that must run out: the program is still there after refusing the close.
    EXPECT_FALSE(Ended(pi, 300));
}

} // namespace
