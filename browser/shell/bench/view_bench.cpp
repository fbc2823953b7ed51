// The browser program's view in this process, from its one wiring, with the
// frame live: 100 MB saved through Load To Disk beside curl -o, and a page
// of 200 small GIFs until the last is painted (Redraw Time 0.25) beside
// wget -p of the same page, in turns. Files come from Python's http.server on
// loopback, started through the harness's starter. Beside them, the same
// fetches by the least Win32 client (blocking sockets, the next connection
// made ahead on a thread, nothing decoded or shown): what a fetch costs
// under Wine before the browser does anything.
#include "wiring.h"
#include "app.h"
#include "mainfrm.h"
#include "view.h"
#include "qorbench.h"
#include "services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Binary mode matters here: text mode would add a byte before each line feed in the download and
// picture data. A file that cannot be opened is skipped silently.
void WriteText(const std::string& windowsPath, const std::string& text)
{
    FILE* f = std::fopen(windowsPath.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// Stands in for the application's message loop, which never runs here: without it, posted messages
// and timers would not reach the browser's windows.
void Pump(DWORD ms)
{
    double end = bench::now() + ms / 1000.0;
    MSG msg;
    while (bench::now() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Sleeps until a message arrives or 5 ms pass, instead of spinning. The end time is looked
        // at only between waits, so a Pump of 1 ms may take about 5.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// True when exactly `want` image elements have their bitmap and neither a fetch nor a repaint is
// outstanding. The bitmaps alone would not do, as the last pictures could be decoded but not yet
// drawn. Without a document the count is 0.
bool AllPainted(CWinvindeView* view, int want)
{
    CWinvindeDoc* doc = view->GetDocument();
    int n = 0;
    for (CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next)
        if (e->kind == ELEMENT_IMAGE && e->object && ((CMyImage*)e->object)->bitmap)
            ++n;
    return n == want && !fetchingImages && repaintPending == 0;
}

// The least client: the page and its 200 pictures, each reply read to its
// Content-Length, the next connection made by a thread while one is read.
// Seconds, or 0 when a fetch failed.
struct Ahead {
    sockaddr_in address{};
    // Both events reset themselves, so one SetEvent lets one wait through. The thread writes
    // `made` before it sets `done`, and the reader looks at it only after that wait, so the field
    // needs no lock.
    HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SOCKET made = INVALID_SOCKET;
    static DWORD WINAPI Make(void* self)
    {
        Ahead* me = (Ahead*)self;
        while (WaitForSingleObject(me->go, INFINITE) == WAIT_OBJECT_0) {
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (s != INVALID_SOCKET && connect(s, (sockaddr*)&me->address, sizeof me->address) != 0) {
                closesocket(s);
                s = INVALID_SOCKET;
            }
            // A failed connection is handed over as INVALID_SOCKET and still signalled; otherwise
            // the reader would wait forever.
            me->made = s;
            SetEvent(me->done);
        }
        return 0;
    }
};

double BareFetches(int port)
{
    // Static because the thread keeps using the structure after this call returns; later calls
    // reuse both. The address is filled in before the thread is first told to go.
    static Ahead ahead;
    static HANDLE thread;
    ahead.address.sin_family = AF_INET;
    ahead.address.sin_port = htons((u_short)port);
    ahead.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!thread)
        thread = CreateThread(nullptr, 0, Ahead::Make, &ahead, 0, nullptr);
    // One buffer serves each reply in turn, so headers and body together must fit in 1 MB. It is
    // allocated before the clock starts.
    std::vector<char> buf(1 << 20);
    double begin = bench::now();
    SetEvent(ahead.go);
    // Round -1 fetches the page and 0 to 199 the pictures, 201 in all. One connection is ordered
    // before the loop and 200 within it, as the last round orders none, so a full run leaves none
    // over for the next call.
    for (int i = -1; i < 200; ++i) {
        std::string request = "GET /" + (i < 0 ? std::string("pictures.html") : "p" + std::to_string(i) + ".gif") +
                              " HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
        WaitForSingleObject(ahead.done, INFINITE);
        SOCKET s = ahead.made;
        if (s == INVALID_SOCKET)
            return 0;
        if (i < 199)
            SetEvent(ahead.go);
        if (send(s, request.data(), (int)request.size(), 0) != (int)request.size()) {
            closesocket(s);
            return 0;
        }
        size_t got = 0, header = std::string::npos, length = std::string::npos;
        // Reads until the headers are complete, the length is known and the whole body is in. With
        // the blank line at byte 180 the body starts at 184, so a length of 1 000 needs 1 184
        // bytes.
        while (header == std::string::npos || length == std::string::npos || got < header + length) {
            int n = recv(s, buf.data() + got, (int)(buf.size() - got), 0);
            if (n <= 0)
                break;
            got += (size_t)n;
            std::string text(buf.data(), got);
            header = text.find("\r\n\r\n");
            size_t field = text.find("Content-Length: ");
            // The field must lie before the blank line, so the same words in a body are not taken
            // for a header. Its name, colon and space are 16 characters, and the number follows.
            if (header != std::string::npos && field != std::string::npos && field < header) {
                header += 4;
                length = std::strtoul(text.c_str() + field + 16, nullptr, 10);
            }
        }
        closesocket(s);
        // Reached also when the connection closed early; a short reply makes the whole measurement
        // 0.
        if (header == std::string::npos || length == std::string::npos || got < header + length)
            return 0;
    }
    return bench::now() - begin;
}

} // namespace

int main()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin = self;
    bin.erase(bin.find_last_of('\\'));
    std::string dir = bin + "\\view";
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\www").c_str(), nullptr);
    const std::string unixDir = bench::unixPath(dir);

    std::string big(100 << 20, '\0');
    // Fills the file with varied bytes instead of zeros. The cast keeps bits 13 to 20 of the
    // product, so byte 0 is 0 and byte 1 is 187.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 2654435761u >> 13);
    WriteText(dir + "\\www\\big.bin", big);
    std::string gif = bench::readFile(QOR_SOURCE_DIR "/browser/document/tests/pictures/plain1.gif");
    std::string page = "<TITLE>Pictures</TITLE>";
    // The same picture goes out under 200 names, so each image element has an address of its own
    // to fetch.
    for (int i = 0; i < 200; ++i) {
        WriteText(dir + "\\www\\p" + std::to_string(i) + ".gif", gif);
        page += "<IMG SRC=\"p" + std::to_string(i) + ".gif\">\n";
    }
    WriteText(dir + "\\www\\pictures.html", page);

    const std::string servers = unixDir + "/servers";
    const std::string ctl = "/usr/bin/python3 '" QOR_SOURCE_DIR "/tools/servers/serverctl.py'";
    std::string why;
    std::string start = ctl + " start bench_view --dir '" + servers +
                        "' -- timeout 900 /usr/bin/python3 -m http.server --bind {host} {port} --directory '" +
                        unixDir + "/www'";
    int port = 0;
    if (bench::shell(start + " > server.log 2>&1", unixDir, 30000, &why))
        port = std::atoi(bench::readFile(servers + "/bench_view/port").c_str());
    if (port <= 0 || gif.empty()) {
        std::printf("error: http.server did not start or the picture is missing: %s\n", why.c_str());
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto stop = [&] { bench::shell(ctl + " stop bench_view --dir '" + servers + "'", unixDir, 15000); };

    const std::string settings = dir + "\\qorvdl.ini";
    WriteText(settings, "[Main]\r\nDisplay Inline Images=yes\r\nRedraw Time=0.25\r\n[Document Caching]\r\nNumber=2\r\n");
    // Set before the application object is constructed, so that start-up finds these settings.
    SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
    CQorVindelApp app;
    // MFC's own WinMain would set these two members; here it must be done before InitInstance.
    app.m_hInstance = GetModuleHandleA(nullptr);
    static char line[] = "";
    app.m_lpCmdLine = line;
    BOOL started = app.InitInstance();
    CMainFrame* frame = CMainFrame::Main();
    CWinvindeView* view = frame ? frame->ActiveView() : nullptr;
    if (!started || !view) {
        std::printf("error: the browser did not start\n");
        stop();
        return 1;
    }
    frame->ShowWindow(SW_SHOW);

    const std::string saved = dir + "\\saved.bin";
    double disk = bench::bestSeconds([&] {
        // Removes the last run's file, which would pass the size check below even if nothing had
        // been saved.
        DeleteFileA(saved.c_str());
        CString file(saved.c_str());
        view->LoadDocument((base + "big.bin").c_str(), TRUE, FALSE, 0, &file);
        WIN32_FILE_ATTRIBUTE_DATA data;
        // The low half of the size is enough, as 100 MB is far below 4 GB.
        return GetFileAttributesExA(saved.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == big.size();
    });
    double curl = bench::toolSeconds("curl -s -o saved_curl.bin " + base + "big.bin", unixDir, &why);

    // The page and wget take turns, so that a change in the machine's load
    // falls on both; each figure is the best of its nine runs.
    auto pageOnce = [&] {
        double begin = bench::now();
        if (!view->LoadDocument((base + "pictures.html").c_str(), FALSE, TRUE, 0, nullptr))
            return false;
        // The page counts as finished only once all its pictures are painted. Pumping lets that
        // work go on between looks, and after 120 seconds the run is given up as failed.
        while (!AllPainted(view, 200)) {
            if (bench::now() - begin > 120)
                return false;
            Pump(1);
        }
        return true;
    };
    double images = 1e9, wget = 1e9, bare = 1e9;
    for (int round = 0; round < 3; ++round) {
        double page = bench::bestSeconds(pageOnce);
        // The old folder is removed within the timed command, so each wget run writes its files
        // anew.
        double peer = bench::toolSeconds("rm -rf wgetp && wget -q -p -P wgetp " + base + "pictures.html", unixDir, &why);
        // BareFetches returns its own seconds, which leaves its buffer and the thread's creation
        // out of the figure, so bestOf takes that value instead of timing the call.
        double least = bench::bestOf(3, [&] { return BareFetches(port); });
        // Whichever of the three failed has its best set to 0, which the check below reports; the
        // others keep what they had, 1e9 if no round was completed.
        if (page <= 0 || peer <= 0 || least <= 0) {
            images = page > 0 ? images : 0;
            wget = peer > 0 ? wget : 0;
            bare = least > 0 ? bare : 0;
            break;
        }
        images = std::min(images, page);
        wget = std::min(wget, peer);
        bare = std::min(bare, least);
    }
    frame->SendMessage(WM_CLOSE);
    // Called by hand, because CWinApp::Run, which would call it at the end, is not used.
    app.ExitInstance();
    stop();
    if (disk <= 0 || curl <= 0 || images <= 0 || wget <= 0 || bare <= 0) {
        std::printf("error: disk %.3f curl %.3f images %.3f wget %.3f bare %.3f %s\n", disk, curl, images, wget, bare,
                    why.c_str());
        return 1;
    }
    // 104 857 600 bytes are 100 MB here, so a save in 0.5 s prints 200.0 MB/s.
    const double mb = big.size() / 1048576.0;
    std::printf("disk_mb_s: %.1f MB/s\n", mb / disk);
    std::printf("curl_mb_s: %.1f MB/s\n", mb / curl);
    // Here and below the other tool's time is divided by ours, so above 1 means the browser is
    // faster; the last ratio sets the bare client against wget in the same way.
    std::printf("disk_vs_curl: %.2f\n", curl / disk);
    std::printf("images_page_s: %.3f s\n", images);
    std::printf("wget_p_s: %.3f s\n", wget);
    std::printf("images_vs_wget: %.2f\n", wget / images);
    std::printf("bare_fetch_s: %.3f s\n", bare);
    std::printf("bare_vs_wget: %.2f\n", wget / bare);
    return 0;
}
