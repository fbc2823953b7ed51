// The installed browser driven from another process: 200 cached pages
// poked to QORVindel URL!Load, each until the browser logs it laid out,
// beside the same 200 loads typed into the URL bar (a posted Enter) in the
// same run; then 1000 requests of System!Topics.
#include "ddeclient.h"
#include "qorbench.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Times the browser's DDE service against its URL bar, using the browser's own timing log as the
// signal that a page is done. main writes a private settings file and the test pages, starts the
// browser, and waits for log lines through WaitFor and Log. One pass of pokes fills the cache
// before the poked and typed passes are measured. Figures are printed only if every stage
// succeeded and the browser ended by itself.
const int kPages = 200;
const int kRequests = 1000;

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The timing log, read on from where the last look ended.
class Log {
public:
    explicit Log(const std::string& path) : path_(path) {}
    // Whether a layout line of `address` came since the last hit.
    bool LaidOut(const std::string& address)
    {
        // The file may not exist yet while the browser starts; that counts as not laid out, and
        // the caller asks again.
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f)
            return false;
        std::fseek(f, (long)read_, SEEK_SET);
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            pending_.append(block, n);
        // Only the bytes just added move the file position. With 10 bytes left over and 50 read,
        // pending_ holds 60 and read_ grows by 50.
        read_ += pending_.size() - kept_;
        kept_ = pending_.size();
        std::fclose(f);
        // Whole lines are taken off one by one; a last line without its newline stays until the
        // rest is written. A hit returns at once and leaves later lines for the next call.
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            kept_ = pending_.size();
            if (line.compare(0, 7, "layout ") == 0 && line.find(" " + address) != std::string::npos)
                return true;
        }
        return false;
    }
    bool Has(const std::string& word)
    {
        std::string text;
        FILE* f = std::fopen(path_.c_str(), "rb");
        if (!f)
            return false;
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            text.append(block, n);
        std::fclose(f);
        return text.find(word) != std::string::npos;
    }

private:
    std::string path_;
    std::string pending_;
    size_t read_ = 0, kept_ = 0;
};

// Messages of this thread dispatched while waiting, with a bound.
template <class F>
bool WaitFor(F done, double seconds)
{
    // The condition is tested before the time limit, so one that already holds succeeds without a
    // wait. Messages must be dispatched here because DDE reaches this thread as window messages;
    // the 1 ms wait keeps the loop from spinning.
    double start = bench::now();
    while (!done()) {
        if (bench::now() - start > seconds)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

HWND UrlEdit(HWND frame)
{
    struct Find {
        HWND found;
    } find{nullptr};
    // The callback has no captures, as a Windows callback must be a plain function, so the result
    // travels through the LPARAM. FALSE ends the search at the first match, whose first child is
    // taken as the edit field.
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
            char name[32] = "";
            GetClassNameA(child, name, sizeof name);
            if (GetDlgCtrlID(child) == 103 && lstrcmpiA(name, "ComboBox") == 0) {
                ((Find*)data)->found = GetWindow(child, GW_CHILD);
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&find);
    return find.found;
}

} // namespace

int main()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin = self;
    bin.erase(bin.find_last_of('\\'));
    const std::string dist = bin + "\\..\\dist";
    const std::string dir = bin + "\\dde";
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string browser = dist + "\\QORVDL.EXE";
    const std::string logFile = dir + "\\timing.log";
    const std::string settings = dir + "\\qorvdl.ini";
    std::string fonts = bench::readFile(bench::unixPath(dist + "\\QORVDL.INI"));
    if (fonts.empty() || GetFileAttributesA(browser.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("error: the installed browser is missing in %s\n", dist.c_str());
        return 1;
    }
    WriteText(settings, fonts);
    WritePrivateProfileStringA("Main", "Timing Log", logFile.c_str(), settings.c_str());
    // Room for 250 documents is more than the 200 pages, so the later passes are not short of
    // cache entries.
    WritePrivateProfileStringA("Document Caching", "Type", "Number", settings.c_str());
    WritePrivateProfileStringA("Document Caching", "Number", "250", settings.c_str());
    // The browser appends to its log, so a "ready" left from an earlier run would end the wait
    // below too soon.
    DeleteFileA(logFile.c_str());

    std::vector<std::string> pages;
    std::string folder = dir;
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    if (folder.size() > 1 && folder[1] == ':')
        folder[1] = '|';
    for (int i = 0; i < kPages; ++i) {
        std::string name = "page" + std::to_string(i) + ".htm";
        WriteText(dir + "\\" + name, "<HTML><HEAD><TITLE>Page " + std::to_string(i) +
                                         "</TITLE></HEAD><BODY><H1>Page " + std::to_string(i) +
                                         "</H1><P>A page of the cache, <B>shown</B> again.</BODY></HTML>\n");
        pages.push_back("file:///" + folder + "/" + name);
    }

    std::string line = "\"" + browser + "\"";
    // The child inherits this environment, and the browser takes its settings file from this
    // variable.
    SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dist.c_str(), &si, &pi)) {
        std::printf("error: the browser did not start\n");
        return 1;
    }
    Log log(logFile);
    int status = 1;
    HWND frame = nullptr;
    DdeClient client;
    double poke = 0, typed = 0, request = 0;
    auto fail = [&](const char* what) {
        std::printf("error: %s\n", what);
    };
    // The loop runs once; a break from any stage leads to the shared clean-up below, with status
    // still 1.
    do {
        if (!WaitFor([&] { return log.Has("ready"); }, 60)) {
            fail("the browser did not get ready");
            break;
        }
        frame = FindWindowA("QORVindel", nullptr);
        HWND edit = frame ? UrlEdit(frame) : nullptr;
        if (!edit) {
            fail("no URL bar");
            break;
        }
        if (!client.ok() || !client.Connect("QORVindel", "URL")) {
            fail("no DDE conversation with QORVindel URL");
            break;
        }
        auto pokeAll = [&]() -> double {
            double start = bench::now();
            for (const std::string& page : pages) {
                // The size counts the closing NUL. A failed poke or a page not logged within 20
                // seconds makes the whole pass return 0, which the callers read as failure.
                if (!client.Poke("Load", page.c_str(), (DWORD)page.size() + 1) ||
                    !WaitFor([&] { return log.LaidOut(page); }, 20))
                    return 0;
            }
            return (bench::now() - start) * 1000 / kPages;
        };
        auto typeAll = [&]() -> double {
            double start = bench::now();
            for (const std::string& page : pages) {
                // Windows carries the text of WM_SETTEXT across processes, and SendMessage returns
                // only once it is handled, so the address is in place before Enter is posted.
                SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)page.c_str());
                PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
                if (!WaitFor([&] { return log.LaidOut(page); }, 20))
                    return 0;
            }
            return (bench::now() - start) * 1000 / kPages;
        };
        // The first pass fills the cache.
        if (pokeAll() <= 0) {
            fail("a poked page was not shown");
            break;
        }
        poke = pokeAll();
        typed = typeAll();
        if (poke <= 0 || typed <= 0) {
            fail("a page was not shown");
            break;
        }
        if (!client.Connect("QORVindel", "System")) {
            fail("no DDE conversation with QORVindel System");
            break;
        }
        std::string data;
        double start = bench::now();
        int answered = 0;
        // The 11 bytes are the 10 characters of the two topics and their tab, plus the NUL, so an
        // answer must match to its end.
        for (int i = 0; i < kRequests; ++i)
            answered += client.Request("Topics", CF_TEXT, data) && data == std::string("URL\tSystem", 11);
        request = (bench::now() - start) * 1e6 / kRequests;
        if (answered != kRequests) {
            fail("a request of System!Topics was not answered");
            break;
        }
        status = 0;
    } while (false);
    client.Disconnect();
    if (frame)
        PostMessageA(frame, WM_CLOSE, 0, 0);
    // Without a frame no close was posted, so the wait runs out and the process is ended by force.
    // The message is printed only if no earlier error was.
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        if (status == 0)
            fail("the browser did not end");
        status = 1;
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (status != 0)
        return status;
    std::printf("dde_poke_ms: %.3f ms\n", poke);
    std::printf("urlbar_load_ms: %.3f ms\n", typed);
    // Above 1 the poke is the slower way: 12 ms against 10 ms gives 1.20.
    std::printf("dde_vs_urlbar: %.2f\n", poke / typed);
    std::printf("dde_request_us: %.1f us\n", request);
    return 0;
}
