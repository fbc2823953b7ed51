// The browser program's forms in this process, from its one wiring, with the
// frame live: a POST of a 5 MB text area, URL-encoded, to the echo server
// beside curl --data-urlencode of the same text, and a page of 1 000
// controls of every type from its load to the end of its layout. Pages come
// from Python's http.server, posts go to the form echo server.
#include "wiring.h"
#include "app.h"
#include "document.h"
#include "forms.h"
#include "mainfrm.h"
#include "view.h"
#include "qorbench.h"
#include "services.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Binary mode keeps each line end as the single byte it is in the string, so the file is as long
// as the text. A file that cannot be opened is skipped silently, and the caller notices through a
// later step that fails.
void WriteText(const std::string& windowsPath, const std::string& text)
{
    FILE* f = std::fopen(windowsPath.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A server of the harness's starter, or 0.
int StartServer(const std::string& ctl, const std::string& name, const std::string& servers,
                const std::string& command, const std::string& dir, std::string* why)
{
    // The server's folder is quoted for the shell, while the command after the double dash goes in
    // as it is, so callers quote their own paths. What the starter prints goes to a log named
    // after the server, in the working folder.
    std::string start = ctl + " start " + name + " --dir '" + servers + "' -- " + command;
    if (!bench::shell(start + " > " + name + ".log 2>&1", dir, 30000, why))
        return 0;
    // The port is read back from a file in the server's own folder; atoi turns empty or
    // non-numeric contents into 0, which main treats as not started.
    return std::atoi(bench::readFile(servers + "/" + name + "/port").c_str());
}

// Looks through the document's first form alone and returns its first submit field that has a live
// window, since the click is sent to a window handle. Null when there is no document, no form or
// no such button.
CInputElement* SubmitButton(CWinvindeDoc* doc)
{
    // The emptiness test comes first because GetHead must not be called on an empty list.
    CInputForm* form = doc && !doc->forms.IsEmpty() ? (CInputForm*)doc->forms.GetHead() : nullptr;
    for (POSITION pos = form ? form->elements.GetHeadPosition() : nullptr; pos;) {
        CInputElement* e = (CInputElement*)form->elements.GetNext(pos);
        if (e->type == FIELD_SUBMIT && e->control && e->control->m_hWnd)
            return e;
    }
    return nullptr;
}

} // namespace

int main()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string bin = self;
    // Cuts the program's own name off its path, so the bench's folder sits beside the executable
    // whatever the current directory is.
    bin.erase(bin.find_last_of('\\'));
    const std::string dir = bin + "\\forms";
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\www").c_str(), nullptr);
    const std::string unixDir = bench::unixPath(dir);

    // Words, blanks, line ends and the bytes URL encoding escapes.
    const std::string phrase = "lorem ipsum 1+1=2, 50% done; a/b?c\n";
    std::string text;
    // The phrase is 35 bytes, so the loop stops at 149 797 copies, 5 242 895 bytes, and the resize
    // cuts the last 15 to leave exactly 5 MB.
    while (text.size() < (5u << 20))
        text += phrase;
    text.resize(5u << 20);
    WriteText(dir + "\\text.txt", text);

    const std::string ctl = "/usr/bin/python3 '" QOR_SOURCE_DIR "/tools/servers/serverctl.py'";
    const std::string servers = unixDir + "/servers";
    std::string why;
    const int files = StartServer(ctl, "bench_forms_files", servers,
                                  "timeout 900 /usr/bin/python3 -m http.server --bind {host} {port} --directory '" +
                                      unixDir + "/www'",
                                  unixDir, &why);
    // The echo server is started only once the file server has a port; otherwise it stays 0 and
    // the one check below catches both.
    const int echo = files ? StartServer(ctl, "bench_forms_echo", servers,
                                         "timeout 900 /usr/bin/python3 '" QOR_SOURCE_DIR
                                         "/tools/servers/formecho.py' --host {host} --port {port} --brief",
                                         unixDir, &why)
                           : 0;
    // Both servers are told to stop even when just one came up. Each way out of main from here on
    // has to call this.
    auto stop = [&] {
        bench::shell(ctl + " stop bench_forms_files --dir '" + servers + "'", unixDir, 15000);
        bench::shell(ctl + " stop bench_forms_echo --dir '" + servers + "'", unixDir, 15000);
    };
    if (files <= 0 || echo <= 0) {
        std::printf("error: a server did not start: %s\n", why.c_str());
        stop();
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(files) + "/";
    const std::string action = "http://127.0.0.1:" + std::to_string(echo) + "/posted";
    // The text holds no angle bracket or ampersand, so it can stand in the page unescaped. The
    // field is named t, as in the curl command, so that both post the same pair.
    WriteText(dir + "\\www\\big.html", "<TITLE>Big</TITLE><FORM METHOD=post ACTION=\"" + action +
                                           "\"><TEXTAREA NAME=t ROWS=5 COLS=40>" + text +
                                           "</TEXTAREA><INPUT TYPE=submit></FORM>");
    std::string controls = "<TITLE>Controls</TITLE><FORM ACTION=\"" + action + "\">";
    const char* kinds[] = {"<INPUT NAME=t%d VALUE=text>",
                           "<INPUT TYPE=password NAME=p%d>",
                           "<INPUT TYPE=checkbox NAME=c%d CHECKED>",
                           "<INPUT TYPE=radio NAME=r%d VALUE=1>",
                           "<INPUT TYPE=submit NAME=s%d VALUE=Go>",
                           "<INPUT TYPE=reset>",
                           "<SELECT NAME=d%d><OPTION>one<OPTION SELECTED>two<OPTION>three</SELECT>",
                           "<SELECT NAME=l%d MULTIPLE><OPTION>one<OPTION SELECTED>two<OPTION>three</SELECT>",
                           "<TEXTAREA NAME=a%d ROWS=2 COLS=10>text\nmore</TEXTAREA>",
                           "<INPUT TYPE=hidden NAME=h%d VALUE=x>",
                           "<INPUT NAME=isindex>"};
    // The eleven kinds take turns: 1 000 is 90 rounds of eleven and ten more, so the first ten
    // kinds appear 91 times and the last 90. Kinds without a %d ignore the number. Numbered names
    // put each radio button in a group of its own.
    for (int i = 0; i < 1000; ++i) {
        char field[160];
        std::snprintf(field, sizeof field, kinds[i % (sizeof kinds / sizeof kinds[0])], i);
        controls += field;
        controls += "\n";
    }
    WriteText(dir + "\\www\\controls.html", controls + "</FORM>");

    const std::string settings = dir + "\\qorvdl.ini";
    // The settings file is written and named in the environment before the application object is
    // constructed, so that start-up finds it there.
    WriteText(settings, "[Main]\r\nDisplay Inline Images=no\r\n[Document Caching]\r\nNumber=3\r\n");
    SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
    CQorVindelApp app;
    // MFC's own WinMain would fill in the instance and the command line; this console main has to
    // do it before InitInstance. The command line is a writable array because the member is a
    // non-const pointer.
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
    // A fixed frame size gives each load the same width to lay out.
    frame->MoveWindow(0, 0, 800, 600);

    // Only the click is timed: the form page is loaded again before each.
    double clickBest = 1e9;
    for (int i = 0; i < 3; ++i) {
        view->LoadDocument((base + "big.html").c_str(), FALSE, FALSE, 0, nullptr);
        // Painting what is pending here keeps it out of the time measured for the click.
        view->UpdateWindow();
        CInputElement* button = SubmitButton(view->GetDocument());
        if (!button) {
            clickBest = 0;
            break;
        }
        double begin = bench::now();
        ::SendMessageA(button->control->m_hWnd, BM_CLICK, 0, 0);
        double took = bench::now() - begin;
        CWinvindeDoc* shown = view->GetDocument();
        // SendMessage returns only when the click has been handled, so by now the view must show
        // the echo server's reply. Any other address means the post did not complete, and 0 marks
        // the figure as failed.
        if (!shown || !shown->GetAddress() || action != shown->GetAddress()) {
            clickBest = 0;
            break;
        }
        clickBest = std::min(clickBest, took);
    }
    // The empty Expect header stops curl from waiting for a 100 Continue before it sends the body.
    // The text file is found by its bare name because the command runs in the bench's folder.
    double curl = bench::toolSeconds("curl -s -o /dev/null -H Expect: --data-urlencode t@text.txt " + action, unixDir, &why);

    // What the system itself takes to make and destroy 1 000 child edits:
    // the floor under a page of 1 000 controls.
    double windows = bench::bestSeconds([&] {
        // The edits lack WS_VISIBLE, so creation and destruction are measured without painting.
        // For a child window the menu argument is its control id, here 1000 to 1999.
        std::vector<HWND> made;
        for (int i = 0; i < 1000; ++i)
            made.push_back(::CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_BORDER, 0, 0, 100, 20, view->m_hWnd,
                                             (HMENU)(INT_PTR)(1000 + i), nullptr, nullptr));
        for (HWND w : made)
            ::DestroyWindow(w);
        return made.back() != nullptr;
    });
    int made = 0;
    double page = bench::bestSeconds([&] {
        if (!view->LoadDocument((base + "controls.html").c_str(), FALSE, TRUE, 0, nullptr))
            return false;
        view->UpdateWindow();
        CWinvindeDoc* doc = view->GetDocument();
        // Reset on each run because the count lives outside the lambda, where the error line
        // prints it. The run counts only if all 1 000 fields of the first form report themselves
        // created, the hidden ones included.
        made = 0;
        for (POSITION pos = doc && !doc->forms.IsEmpty() ? ((CInputForm*)doc->forms.GetHead())->elements.GetHeadPosition()
                                                         : nullptr;
             pos;)
            made += ((CInputElement*)((CInputForm*)doc->forms.GetHead())->elements.GetNext(pos))->IsCreated() ? 1 : 0;
        return made == 1000;
    });

    frame->SendMessage(WM_CLOSE);
    // Called by hand because CWinApp::Run, which would call it on the way out, is not used here.
    app.ExitInstance();
    stop();
    // A click figure above 1e8 is the starting 1e9 that no run replaced; the other failures show
    // as 0.
    if (clickBest <= 0 || clickBest > 1e8 || curl <= 0 || page <= 0 || windows <= 0) {
        std::printf("error: submit %.3f curl %.3f page %.3f (%d controls) %s\n", clickBest, curl, page, made,
                    why.c_str());
        return 1;
    }
    std::printf("submit_5mb_s: %.3f s\n", clickBest);
    std::printf("curl_submit_5mb_s: %.3f s\n", curl);
    // Above 1 when the browser is faster: curl at 0.060 s against a click at 0.030 s prints 2.00.
    std::printf("submit_vs_curl: %.2f\n", curl / clickBest);
    std::printf("windows_1000_s: %.3f s\n", windows);
    std::printf("controls_1000_page_s: %.3f s\n", page);
    return 0;
}
