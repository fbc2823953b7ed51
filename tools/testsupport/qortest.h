// What the suite's test programs share: paths between Linux and Wine, the
// loopback servers of the run, and answering boxes, program starts and
// dialogs so that no test waits for a person.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace qortest {

// A Linux path as Wine sees it (Z:\...); a Windows path is returned as it is.
std::string WinPath(const std::string& path);
// The directory of the test program, with a trailing backslash.
std::string ProgramDir();
// The modules the build makes for the tests (tests\fixtures\), with a trailing backslash.
std::string FixtureDir();
// A new empty directory for one test, with a trailing backslash.
std::string FreshDir(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
// The text with each line feed made a CR LF pair.
std::string Lf2CrLf(const std::string& text);
std::string Env(const char* name);

// The loopback server a fixture started for this run (see serverctl.py).
struct Server {
    std::string host;
    int port = 0;
};
Server ServerAddress(const std::string& name);

// One box, program start or help call seen by the funnel.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Answers and records what the funnel of this program shows or starts while
// it lives. Boxes return `answer` (0: the box's default button); program
// starts are recorded and, unless `run` is set, not made (`execResult` returned).
class FunnelRecorder {
public:
    explicit FunnelRecorder(int answer = 0);
    ~FunnelRecorder();
    FunnelRecorder(const FunnelRecorder&) = delete;
    FunnelRecorder& operator=(const FunnelRecorder&) = delete;

    std::vector<Box> boxes;
    std::vector<std::string> commands;
    std::vector<std::string> helpFiles;
    int answer;
    bool run = false;
    UINT execResult = 33;
};

// The same for code in other modules (DLLs have their own funnel): the
// environment switches every funnel of the process to its log file.
class FunnelLog {
public:
    FunnelLog();
    ~FunnelLog();
    // Log lines: "box|TYPE|CAPTION|TEXT", "exec|SHOW|COMMAND", "help|CMD|DATA|FILE".
    std::vector<std::string> Lines() const;

private:
    std::string path_;
};

// Calls `answer` with each dialog this thread creates (not a child dialog,
// which is part of its window), right after its WM_INITDIALOG; `answer` ends
// it (for example by posting WM_COMMAND IDOK).
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(HWND)> answer);
    ~DialogAnswerer();
    void Answer(HWND dialog);
    int seen = 0;

private:
    std::function<void(HWND)> answer_;
    HHOOK hook_;
    DialogAnswerer* previous_;
};

// Linux programs run from a test (xdotool, ImageMagick, servers' tools).
// Wine cannot wait on a Linux process nor read its pipes, so the command runs
// through /bin/sh with its output and exit status going to files.
// The exit status, or -1 when it did not end within `waitMs`; its standard
// output and error in `output` when given.
int RunHost(const std::string& command, std::string* output = nullptr, DWORD waitMs = 30000);
// A Windows path (C:\..., Z:\...) as Linux sees it.
std::string UnixPath(const std::string& windowsPath);
// A string quoted for /bin/sh.
std::string ShellQuote(const std::string& text);
// xdotool on the test's X display: its exit status.
int Xdotool(const std::string& arguments);
// The whole X screen saved as build/screenshots/NAME.png, the folder ready
// for a person to look at; the Linux path of the file, empty on failure.
std::string Screenshot(const std::string& name);
// What a printer wrote to a PostScript file, read back through ghostscript
// and poppler: the text of each page (pdftotext), in order; empty when the
// file cannot be read.
std::vector<std::string> PostScriptPages(const std::string& path);
// One page of it as pixels (pdftoppm at `dpi`); width 0 when it cannot be made.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;   // rows from the top
    COLORREF At(int x, int y) const;
};
Picture PostScriptPage(const std::string& path, int page, int dpi);

// Dispatches this thread's messages until `done` returns true or `waitMs`
// passes; whether it did.
bool PumpUntil(const std::function<bool()>& done, DWORD waitMs = 5000);

} // namespace qortest
