// The view window of the installed QORMAIL.EXE under Wine on the test
// display, as its user meets it: a double click on a row opens the message,
// a drag past the bottom keeps scrolling, Ctrl+C copies, Ctrl+PgDn steps to
// the next message, opening marks the row read in the index file, and a
// message with two attached files shows both and opens one on a double click.
#include "mailprogram.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mailprogram::SetIni;
using mailprogram::WaitFor;

class ViewerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni_ = qortest::ReadFile("C:\\windows\\QORWIN.INI");
        dir_ = qortest::FreshDir("viewer");
        host_ = qortest::ServerAddress("viewer_dovecot").host;
        qortest::WriteFile("C:\\windows\\QORWIN.INI", "");
        std::string bare = dir_.substr(0, dir_.size() - 1);
        SetIni("MAIL", "folder_path", bare.c_str());
        SetIni("MAIL", "user", "erin");
        SetIni("MAIL", "inbox", "0");
        SetIni("MAIL", "check_minute", "0");
        SetIni("MAIL", "frame_window", "20, 20, 900, 700, 1");
        SetIni("MAIL", "list_window", "0, 0, 860, 300, 1");
        SetIni("MAIL", "view_window", "0, 0, 700, 420, 1");
        std::string tool = Source() + "/mail/tests/viewerstore.py";
        ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + qortest::ShellQuote(tool) + " make "
                                   + qortest::ShellQuote(qortest::UnixPath(bare))),
                  0);
        log_ = dir_ + "funnel.log";
    }
    void TearDown() override
    {
        End();
        // What a double click on an attached file started.
        for (HWND w; (w = FindWindowA("Notepad", nullptr)) != nullptr;) {
            PostMessageA(w, WM_CLOSE, 0, 0);
            if (!WaitFor([&] { return !IsWindow(w); }, 5000))
                break;
        }
        qortest::WriteFile("C:\\windows\\QORWIN.INI", savedIni_);
    }
    static std::string Source() { return qortest::UnixPath(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR"))); }

    void Start()
    {
        // A received file without a program of its own is opened when asked.
        ASSERT_TRUE(mailprogram::Start("-H" + host_ + " -Uerin -Perinpw", log_, pi_, "6"));
        running_ = true;
        ASSERT_TRUE(WaitFor([&] { return (mailbox_ = Child("list child")) != nullptr && Rows() == 3; }, 30000))
            << qortest::ReadFile(log_);
    }
    void End()
    {
        if (!running_)
            return;
        mailprogram::End(pi_);
        running_ = false;
    }
    HWND Child(const char* cls) { return mailprogram::Child(cls); }
    HWND List() { return GetDlgItem(mailbox_, 101); }
    int Rows() { return (int)SendMessageA(List(), LB_GETCOUNT, 0, 0); }
    // The row whose subject (after the third tab) is `subject`.
    int RowOf(const std::string& subject)
    {
        for (int row = 0; row < Rows(); ++row) {
            std::string t;
            if (!mailprogram::RowText(pi_.hProcess, List(), row, t))
                return -1;
            size_t at = 0;
            for (int k = 0; k < 3 && at != std::string::npos; ++k)
                at = t.find('\t', at) == std::string::npos ? std::string::npos : t.find('\t', at) + 1;
            if (at != std::string::npos && t.substr(at) == subject)
                return row;
        }
        return -1;
    }
    POINT At(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    static std::string Move(POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y); }
    void DoubleClickRow(int row)
    {
        int h = (int)SendMessageA(List(), LB_GETITEMHEIGHT, 0, 0);
        int top = (int)SendMessageA(List(), LB_GETTOPINDEX, 0, 0);
        qortest::Xdotool(Move(At(List(), 60, (row - top) * h + h / 2)) + " click --repeat 2 --delay 60 1");
    }
    std::string Title(HWND w)
    {
        char text[128] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    // A hash of what the screen shows of a window.
    static uint32_t Pixels(HWND window)
    {
        RECT r;
        GetWindowRect(window, &r);
        int w = r.right - r.left, h = r.bottom - r.top;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        uint32_t hash = 2166136261u;
        for (size_t i = 0; bits && i < (size_t)w * h * 4; ++i)
            hash = (hash ^ ((const unsigned char*)bits)[i]) * 16777619u;
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return hash;
    }
    // The status letter of index record `number` in the inbox's index file.
    char Status(int number)
    {
        std::string index = qortest::ReadFile(dir_ + "QM_INBOX.HDR");
        size_t at = (size_t)number * 170 + 2 + 2 + 4 + 65 + 21;
        return at < index.size() ? index[at] : '?';
    }
    std::string savedIni_, dir_, host_, log_;
    PROCESS_INFORMATION pi_{};
    bool running_ = false;
    HWND mailbox_ = nullptr;
};

TEST_F(ViewerProgram, ADoubleClickOpensTheMessageToScrollCopyAndStepThrough)
{
    Start();
    int row = RowOf("Long");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Status(1), 'n');
    DoubleClickRow(row);
    HWND view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = Child("view child")) != nullptr && Title(view) == "Long"; }))
        << qortest::ReadFile(log_);
    HWND panel = GetDlgItem(view, 3), text = GetDlgItem(view, 1);
    // The panel grows to its header lines first and the text moves below it
    // after: both are waited for.
    RECT p, t;
    EXPECT_TRUE(WaitFor([&] {
        GetWindowRect(panel, &p);
        GetWindowRect(text, &t);
        return p.bottom - p.top > 18 && t.top == p.bottom;
    }));
    // Five header lines: 5 x rh + 18 pixels, the text right below.
    int rh = (p.bottom - p.top - 18) / 5;
    EXPECT_EQ((p.bottom - p.top - 18) % 5, 0) << p.bottom - p.top;
    EXPECT_GE(rh, 10);
    EXPECT_EQ(t.top, p.bottom);
    EXPECT_TRUE(WaitFor([&] { return Status(1) == 'r'; }, 5000));
    qortest::Screenshot("viewer_long");

    // A drag from the first row to below the window keeps scrolling while
    // the mouse stays there: the view's pixels keep changing, and the
    // selection then reaches rows far below the last one shown. (Ctrl+C does
    // nothing while the mouse is captured, and another process's scroll bar
    // cannot be read here.)
    RECT client;
    GetClientRect(text, &client);
    int shown = client.bottom / rh;
    // A scroll repaints the view once or twice as the samples see it: 24
    // changes are a dozen rows or more.
    std::string target = "Line " + std::to_string(shown + 6) + " of the long message";
    qortest::Xdotool(Move(At(text, 6, rh / 2)) + " mousedown 1 " + Move(At(text, 60, client.bottom + 30)));
    uint32_t last = Pixels(text);
    int changes = 0;
    EXPECT_TRUE(WaitFor([&] {
        uint32_t now = Pixels(text);
        changes += now != last;
        last = now;
        return changes >= 24;
    }, 10000)) << changes;
    auto clipboard = [&] {
        qortest::Xdotool("key ctrl+c");
        if (!OpenClipboard(nullptr))
            return std::string();
        HANDLE data = GetClipboardData(CF_TEXT);
        std::string got = data ? (const char*)GlobalLock(data) : "";
        if (data)
            GlobalUnlock(data);
        CloseClipboard();
        return got;
    };
    std::string copied;
    qortest::Xdotool("mouseup 1");
    qortest::Screenshot("viewer_selected");
    // Ctrl+C puts the selection on the clipboard: the text from the first row on.
    EXPECT_TRUE(WaitFor([&] { return (copied = clipboard()).find(target) != std::string::npos; }, 5000))
        << copied.size();
    EXPECT_EQ(copied.rfind("Line 1 of the long message", 0), 0u) << copied.substr(0, 80);
    EXPECT_NE(copied.find(target), std::string::npos);

    // Ctrl+PgDn and Ctrl+PgUp step through the list in the same window.
    int next = RowOf("Files") > row ? 1 : -1;
    qortest::Xdotool(next > 0 ? "key ctrl+Next" : "key ctrl+Prior");
    ASSERT_TRUE(WaitFor([&] { return Title(view) == "Files"; })) << Title(view);
    EXPECT_EQ(Child("view child"), view);

    // The message with two files: both shown; a double click opens one.
    HWND attach = nullptr, files = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        attach = GetDlgItem(view, 2);
        files = attach ? GetDlgItem(attach, 13302) : nullptr;
        return files && SendMessageA(files, 1029 /* ATW_GETCOUNT */, 0, 0) == 2;
    }));
    std::vector<HWND> icons;
    for (HWND c = GetWindow(files, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        icons.push_back(c);
    ASSERT_EQ(icons.size(), 2u);
    qortest::Screenshot("viewer_attachments");
    HWND txt = nullptr;
    for (HWND c : icons) {
        char title[64] = "";
        GetWindowTextA(c, title, sizeof title);
        if (std::strstr(title, "two.txt"))
            txt = c;
    }
    ASSERT_NE(txt, nullptr);
    RECT icon;
    GetClientRect(txt, &icon);
    qortest::Xdotool(Move(At(txt, icon.right / 2, icon.bottom / 3)) + " click --repeat 2 --delay 60 1");
    EXPECT_TRUE(WaitFor([&] {
        std::string log = qortest::ReadFile(log_);
        return log.find("exec|") != std::string::npos && log.find("two.txt") != std::string::npos;
    }, 10000)) << qortest::ReadFile(log_);
    EXPECT_EQ(Status(2), 'R');
}

} // namespace
