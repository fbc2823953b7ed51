/*
 * Lets test programs run unattended under Wine: it answers boxes and dialogs, runs Linux tools and
 * reads back what they made. RunHost is the base of the Linux side: it writes a script into a
 * FreshDir, starts it and polls for a status file, and Xdotool, Screenshot and the PostScript
 * functions build on it. FunnelRecorder, FunnelLog and DialogAnswerer work by lifetime, installing
 * themselves when made and undoing it when destroyed. File calls here take Windows paths, shell
 * commands take Linux ones, and WinPath and UnixPath convert between them.
 */
#include "qortest.h"
#include "funnel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qortest {

// Applying it twice does no harm: "/a/b" becomes "Z:\a\b", which no longer starts with a slash.
std::string WinPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

std::string Env(const char* name)
{
    char value[4096];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    // For a value too long for the buffer the call returns the size needed, so `n` is then not a
    // length. Unset, empty and too long all give an empty string.
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

std::string ProgramDir()
{
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n);
    // The + 1 keeps the backslash, which callers rely on when they append names.
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string FixtureDir()
{
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA((ProgramDir() + "..\\fixtures\\").c_str(), sizeof full, full, nullptr);
    return std::string(full, n);
}

// `dir` must end with a backslash, since names are appended directly. Contents go first because
// RemoveDirectoryA takes only an empty directory; a missing `dir` is no error.
static void removeTree(const std::string& dir)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Following ".." would climb into the parent and delete there.
            if (name == "." || name == "..")
                continue;
            std::string path = dir + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        // The search handle must be closed first, as an open one can keep the directory from being
        // removed.
        FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
}

// The same name gives the same directory, emptied again, so tests that run side by side need
// different names.
std::string FreshDir(const std::string& name)
{
    std::string base = ProgramDir() + "scratch\\";
    CreateDirectoryA(base.c_str(), nullptr);
    std::string dir = base + name + "\\";
    removeTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Expects bare line feeds: a CR LF already in the text would become CR CR LF.
std::string Lf2CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data)
{
    // Binary mode keeps line feeds as they are, which the shell script of RunHost needs. The
    // stream closes on return, so the file is complete before the caller goes on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

Server ServerAddress(const std::string& name)
{
    std::string dir = WinPath(Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
    Server server;
    // The host is taken whole, so its file must hold no line end; atoi stops at one after the
    // port. A missing port file gives 0.
    server.host = ReadFile(dir + "host");
    server.port = std::atoi(ReadFile(dir + "port").c_str());
    return server;
}

// FunnelRecorder

static int recordBox(void* context, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    auto* r = (FunnelRecorder*)context;
    r->boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    // `answer` is read at each box, so a test may change it between boxes.
    return r->answer ? r->answer : Funnel_DefaultAnswer(type);
}

static UINT recordExec(void* context, LPCSTR commandLine, UINT show)
{
    auto* r = (FunnelRecorder*)context;
    r->commands.push_back(commandLine ? commandLine : "");
    // The command is recorded either way. WinExec reports success by a value above 31, so the
    // default `execResult` of 33 looks like a program that started.
    return r->run ? WinExec(commandLine, show) : r->execResult;
}

static BOOL recordHelp(void* context, HWND, LPCSTR file, UINT, ULONG_PTR)
{
    ((FunnelRecorder*)context)->helpFiles.push_back(file ? file : "");
    return TRUE;
}

// The funnel keeps a pointer to this object, so it must stay at its address, which is why copying
// is deleted. Have one recorder at a time: the destructor clears the procs and does not bring back
// earlier ones.
FunnelRecorder::FunnelRecorder(int answer) : answer(answer)
{
    Funnel_SetBoxProc(recordBox, this);
    Funnel_SetExecProc(recordExec, this);
    Funnel_SetHelpProc(recordHelp, this);
}

FunnelRecorder::~FunnelRecorder()
{
    Funnel_SetBoxProc(nullptr, nullptr);
    Funnel_SetExecProc(nullptr, nullptr);
    Funnel_SetHelpProc(nullptr, nullptr);
}

// FunnelLog

FunnelLog::FunnelLog()
{
    char dir[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // With 0 the call picks a unique name and creates the file; it is deleted below so that the
    // log begins absent and Lines gives nothing until something is logged.
    GetTempFileNameA(dir, "fnl", 0, file);
    path_ = file;
    DeleteFileA(file);
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", path_.c_str());
}

FunnelLog::~FunnelLog()
{
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", nullptr);
    DeleteFileA(path_.c_str());
}

// Reads the file anew at each call, so it shows what has been logged so far.
std::vector<std::string> FunnelLog::Lines() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path_));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// DialogAnswerer

static thread_local DialogAnswerer* t_answerer;

// This hook type runs after the window procedure has returned, so the dialog has finished its own
// WM_INITDIALOG before it is answered.
static LRESULT CALLBACK afterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    auto* message = (CWPRETSTRUCT*)lParam;
    DialogAnswerer* answerer = t_answerer;
    // A child dialog is part of its window (a panel of fields), no one's to answer.
    if (code == HC_ACTION && answerer && message->message == WM_INITDIALOG
        && !(GetWindowLongPtrA(message->hwnd, GWL_STYLE) & WS_CHILD))
        answerer->Answer(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hook and t_answerer both belong to the calling thread, so make and destroy the object on the
// thread that shows the dialogs.
DialogAnswerer::DialogAnswerer(std::function<void(HWND)> answer) : answer_(std::move(answer))
{
    previous_ = t_answerer;
    t_answerer = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROCRET, afterMessage, nullptr, GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
    t_answerer = previous_;
}

// Counts first, so `answer_` finds its own dialog already in `seen`.
void DialogAnswerer::Answer(HWND dialog)
{
    ++seen;
    answer_(dialog);
}

// Linux programs

std::string UnixPath(const std::string& windowsPath)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    // Wine's kernel32 has this export and Windows' has not, so it is looked up at run time;
    // without it the text conversion below serves.
    static ToUnix toUnix = (ToUnix)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!windowsPath.empty() && windowsPath[0] == '/')
        return windowsPath;
    if (toUnix) {
        // The length -1 makes the count include the terminating null.
        int n = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
        std::wstring wide(n, L'\0');
        MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), n);
        if (char* unix = toUnix(wide.c_str())) {
            std::string out = unix;
            // Wine allocates the name on the process heap and leaves freeing it to the caller.
            HeapFree(GetProcessHeap(), 0, unix);
            return out;
        }
    }
    // Dropping the drive suits Z:, the Linux root: "Z:\a\b" becomes "/a/b".
    std::string out = windowsPath.size() > 2 && windowsPath[1] == ':' ? windowsPath.substr(2) : windowsPath;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and opens
// them again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int RunHost(const std::string& command, std::string* output, DWORD waitMs)
{
    static LONG serial;
    // Process id and serial give each call its own directory, so calls at the same time do not
    // read each other's status.
    std::string dir = FreshDir("host-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(InterlockedIncrement(&serial)));
    std::string unixDir = UnixPath(dir);
    // The line feed before the parenthesis keeps a trailing # comment in the command from
    // swallowing it. Input from /dev/null keeps the command from waiting for typing. The status is
    // renamed into place, so once the file is seen it is complete.
    WriteFile(dir + "command.sh", "( " + command + "\n) >" + ShellQuote(unixDir + "/output") +
                                      " 2>&1 </dev/null\necho $? >" + ShellQuote(unixDir + "/status.new") +
                                      "\nmv " + ShellQuote(unixDir + "/status.new") + " " +
                                      ShellQuote(unixDir + "/status") + "\n");
    // Wine splits the command line by Windows rules: double quotes.
    std::string line = "Z:\\bin\\sh \"" + unixDir + "/command.sh\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DWORD start = GetTickCount();
    while (GetFileAttributesA((dir + "status").c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The unsigned difference holds even when the tick count wraps to 0. On a timeout the
        // command is not stopped and `output` stays untouched.
        if (GetTickCount() - start > waitMs)
            return -1;
        Sleep(5);
    }
    if (output)
        *output = ReadFile(dir + "output");
    return std::atoi(ReadFile(dir + "status").c_str());
}

// The arguments reach the shell as they are, so text with blanks or quotes needs ShellQuote first.
int Xdotool(const std::string& arguments)
{
    return RunHost("xdotool " + arguments);
}

// QOR_SCREENSHOT_DIR holds a Linux path, as it goes straight into the shell command.
std::string Screenshot(const std::string& name)
{
    std::string dir = Env("QOR_SCREENSHOT_DIR");
    if (dir.empty())
        dir = UnixPath(ProgramDir()) + "/screenshots";
    std::string file = dir + "/" + name + ".png";
    std::string command = "mkdir -p " + ShellQuote(dir) + " && import -window root " + ShellQuote(file);
    return RunHost(command) == 0 ? file : std::string();
}

std::vector<std::string> PostScriptPages(const std::string& path)
{
    std::string ps = UnixPath(path);
    std::string pdf = ps + ".pdf";
    std::string text;
    // pdftotext ends every page with a form feed.
    if (RunHost("ps2pdf " + ShellQuote(ps) + " " + ShellQuote(pdf) + " && pdftotext -enc Latin1 " + ShellQuote(pdf) +
                    " -",
                &text, 60000) != 0)
        return {};
    std::vector<std::string> pages;
    size_t start = 0;
    // "A\fB\f" gives two pages. A blank page gives an empty string, so page n stays at index n -
    // 1.
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

// Outside the picture, and so everywhere in an empty one, the answer is CLR_INVALID, which is no
// RGB colour. In a picture 100 wide, (3, 2) is pixel 203.
COLORREF Picture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    return pixels[(size_t)y * width + x];
}

// `page` counts from 1. A PDF already beside the file is used again, which saves converting it for
// each page, so new content needs a new path.
Picture PostScriptPage(const std::string& path, int page, int dpi)
{
    Picture picture;
    std::string ps = UnixPath(path);
    std::string pdf = ps + ".pdf";
    std::string ppm = ps + "-page" + std::to_string(page);
    std::string n = std::to_string(page);
    if (RunHost("{ [ -f " + ShellQuote(pdf) + " ] || ps2pdf " + ShellQuote(ps) + " " + ShellQuote(pdf) +
                    "; } && pdftoppm -f " + n + " -l " + n + " -singlefile -r " + std::to_string(dpi) + " " +
                    ShellQuote(pdf) + " " + ShellQuote(ppm),
                nullptr, 60000) != 0)
        return picture;
    std::string data = ReadFile(WinPath(ppm + ".ppm"));
    // P6, width, height, maximum 255, then the RGB bytes.
    int width = 0, height = 0, maximum = 0, used = 0;
    // %n stores the characters read so far and is not counted in the result, hence 3.
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &used) != 3 || maximum != 255 ||
        width <= 0 || height <= 0)
        return picture;
    // One whitespace byte ends the header: for "P6\n2 1\n255\n" `used` is 10, the pixels start at
    // 11 and the file needs 17 bytes.
    size_t at = (size_t)used + 1;
    if (data.size() < at + (size_t)width * height * 3)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize((size_t)width * height);
    for (size_t i = 0; i < picture.pixels.size(); ++i, at += 3)
        picture.pixels[i] = RGB((BYTE)data[at], (BYTE)data[at + 1], (BYTE)data[at + 2]);
    return picture;
}

// `done` is asked after the queue is emptied and before the time is checked, so even a `waitMs` of
// 0 asks once.
bool PumpUntil(const std::function<bool()>& done, DWORD waitMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (GetTickCount() - start > waitMs)
            return false;
        // Wakes at a message or after 10 ms, so a condition that no message announces is still
        // noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

} // namespace qortest
