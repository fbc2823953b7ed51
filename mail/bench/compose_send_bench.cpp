// Sending a message with a 10 MB attached file from the compose window (the
// file encoded by BINTXT, the message sent by SMTP.DLL) beside sharutils'
// uuencode piped into Python's smtplib, both to one aiosmtpd of the
// benchmark's own on the fixed SMTP port of an address of its own (run it
// under the test lock).
#include "compose_bench.h"

#include "attachwin.h"
#include "compose.h"
#include "mailapp.h"
#include "viewer.h"

#include "qorbench.h"

#include <cstdio>
#include <string>

namespace {

const char kSmtpHost[] = "127.0.0.225";
// 10 << 20 is 10,485,760 bytes.
const int kFileBytes = 10 << 20;

std::string g_dir;  // Linux path of the benchmark's folder

// The marker is taken relative to g_dir, so g_dir must be set first. A marker starting with "../"
// lands beside the folder.
bool Shell(const std::string& command, const char* marker, DWORD waitMs = 120000)
{
    return bench::shellMarked(command, g_dir + "/" + marker, waitMs);
}

// The result has no trailing backslash, so callers add their own.
std::string ExeDir()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path = exe;
    return path.substr(0, path.find_last_of('\\'));
}

// Fills the file from a generator with a fixed seed, so each run sends the same bytes. True only
// when the whole length was written.
bool MakeFile(const std::string& path)
{
    std::string data((size_t)kFileBytes, '\0');
    unsigned x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after short
        // cycles. The first step from 12345 gives 3554416254, and its byte is 0xDC.
        c = (char)(x >> 16);
    }
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, data.data(), (DWORD)data.size(), &written, nullptr)
              && written == data.size();
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    return ok;
}

// The program's wiring on a hidden frame with an MDI client.
bool Host()
{
    g_mail.instance = GetModuleHandleA(nullptr);
    // Loaded as data: only its resources, such as the menu below, are used and none of its code
    // runs.
    g_app.module = LoadLibraryExA((ExeDir() + "\\english\\QORMAILR.NLS").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    g_app.encloswn = LoadLibraryA("ENCLOSWN.DLL");
    if (!g_app.module || !g_app.encloswn) {
        std::printf("error: QORMAILR.NLS or ENCLOSWN.DLL is missing beside the benchmark\n");
        return false;
    }
    g_app.editInstance = g_mail.instance;
    // Static, so the address handed over stays valid after Host returns.
    static MailUiHooks hooks;
    MailWireProgram(&hooks);
    if (!MailRegisterClasses())
        return false;
    // Without WS_VISIBLE the frame stays hidden. It must exist before the MDI client, which is its
    // child.
    g_mail.frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 700, nullptr,
                                   LoadMenuA(g_app.module, MAKEINTRESOURCEA(IDM_MAINMENU)), g_mail.instance, nullptr);
    CLIENTCREATESTRUCT client{};
    client.idFirstChild = MAIL_FIRSTCHILD;
    g_app.mdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900,
                                      700, g_mail.frame, nullptr, g_mail.instance, &client);
    return g_app.mdiClient != nullptr;
}

// One message sent from a compose window: true when it went (the window closed).
bool OurSend(const std::string& file)
{
    HWND w = MailOpenCompose(g_mail.frame, IDS_NEWMESSAGE, COMPOSE_NEW, nullptr);
    if (!w)
        return false;
    // The header window's handle lies in the compose window's extra bytes, at a slot number times
    // the slot size. The To and Subject fields are children of that header, while the body belongs
    // to the compose window itself.
    HWND header = (HWND)GetWindowLongPtrA(w, COMPOSE_HEADER * sizeof(LONG_PTR));
    SetWindowTextA(GetDlgItem(header, IDC_COMPOSE_TO), "bench@example.org");
    SetWindowTextA(GetDlgItem(header, IDC_COMPOSE_SUBJECT), "Ten megabytes");
    SetWindowTextA(GetDlgItem(w, IDC_COMPOSE_BODY), "The file is attached.");
    SendMessageA(w, WM_COMMAND, IDM_COMPOSE_ATTACHMENTS, 0);
    HWND panel = GetDlgItem(w, COMPOSE_ID_ATTACH);
    HWND control = panel ? GetDlgItem(panel, IDC_COMPOSE_ATTACHWIN) : nullptr;
    char room[MAX_PATH + 2];
    // Copies at most MAX_PATH characters and a null, so one byte of the buffer stays spare for the
    // control, as in AttachDecodeAll.
    lstrcpynA(room, file.c_str(), MAX_PATH + 1);
    // The count must be exactly 1, or a message without its file could be timed as a success.
    if (!control || !SendMessageA(control, ATW_ADDFILE, 0, (LPARAM)room)
        || SendMessageA(control, ATW_GETCOUNT, 0, 0) != 1) {
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);
        return false;
    }
    SendMessageA(w, WM_COMMAND, IDM_COMPOSE_SEND, 0);
    // SendMessageA has returned, so a window still there means the message did not go. It is
    // destroyed to keep it out of the next run.
    if (IsWindow(w)) {
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);
        return false;
    }
    return true;
}

void Figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
}

} // namespace

bool ComposeSendFigures()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        std::printf("error: WSAStartup failed\n");
        return false;
    }
    g_dir = bench::unixPath(ExeDir()) + "/compose-send";
    // The marker goes beside the folder because the command removes and remakes the folder itself.
    if (!Shell("rm -rf '" + g_dir + "' && mkdir -p '" + g_dir + "'", "../compose-send.made")) {
        std::printf("error: cannot make %s\n", g_dir.c_str());
        return false;
    }
    std::string funnel = bench::winPath(g_dir + "/funnel.log");
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", funnel.c_str());
    // The server runs in the background with its pid kept for the stop at the end. The timeout
    // ends it after 900 seconds should the benchmark die first.
    bool started = Shell("timeout 900 setsid /usr/bin/python3 -m aiosmtpd -n -l " + std::string(kSmtpHost)
                             + ":25 -c aiosmtpd.handlers.Sink > '" + g_dir + "/smtp.out' 2>&1 & echo $! > '" + g_dir
                             + "/smtp.pid'",
                         "smtp.started");
    // A true result from Shell does not show that the background server is listening yet, so the
    // port is awaited too.
    bool ok = started && bench::waitFor(kSmtpHost, 25);
    if (!ok)
        std::printf("error: aiosmtpd does not answer (see %s)\n", g_dir.c_str());
    std::string file = g_dir + "/photo.bin";
    // A failed step skips those after it but does not return, so the server is still stopped and
    // the state cleared below.
    ok = ok && MakeFile(bench::winPath(file));
    ok = ok && Host();
    // Mail goes to the benchmark's own server. The null value further down deletes its key instead
    // of storing an empty one.
    WritePrivateProfileStringA("SMTP", "RelayHost", kSmtpHost, "QORWIN.INI");
    WritePrivateProfileStringA("SMTP", "ReturnAddress", "me@example.org", "QORWIN.INI");
    WritePrivateProfileStringA("MAIL", "save_to_sent_mail", "0", "QORWIN.INI");
    WritePrivateProfileStringA("MAIL", "send_option", "0", "QORWIN.INI");
    WritePrivateProfileStringA("MAIL", "auto_attach", nullptr, "QORWIN.INI");
    // Set by hand, as no log-on takes place here.
    g_mail.loggedOn = 1;

    // A figure of 0 stands for failure here and in the checks below.
    double ours = ok ? bench::bestSeconds([&] { return OurSend(bench::winPath(file)); }) : 0;
    std::string why;
    // The peer reads the encoded file from its input and sends it as the body.
    std::string script = "import smtplib, sys\n"
                         "body = sys.stdin.buffer.read().replace(b'\\n', b'\\r\\n')\n"
                         "msg = (b'From: me@example.org\\r\\nTo: bench@example.org\\r\\nSubject: Ten megabytes\\r\\n'\n"
                         "       b'\\r\\nThe file is attached.\\r\\n\\r\\n' + body)\n"
                         "s = smtplib.SMTP(sys.argv[1], 25)\n"
                         "s.sendmail('me@example.org', ['bench@example.org'], msg)\n"
                         "s.quit()\n";
    HANDLE f = CreateFileA(bench::winPath(g_dir + "/peer.py").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, script.data(), (DWORD)script.size(), &written, nullptr);
        CloseHandle(f);
    }
    // The bare file names rely on the command running in g_dir. The time covers uuencode and the
    // start of Python as well as the sending.
    std::string peer = "uuencode photo.bin photo.bin | /usr/bin/python3 peer.py " + std::string(kSmtpHost);
    double theirs = ok ? bench::toolSeconds(peer, g_dir, &why) : 0;
    Figure("send_10mb_s", ours, "s");
    Figure("peer_send_10mb_s", theirs, "s");
    // Below 1 the compose window is faster: 1.5 s against 3 s prints 0.50.
    if (ours > 0 && theirs > 0)
        std::printf("send_vs_peer: %.2f\n", ours / theirs);
    if (ours <= 0)
        std::printf("error: the compose window did not send (boxes in %s)\n", funnel.c_str());
    if (theirs <= 0)
        std::printf("error: the peer failed: %s\n", why.c_str());
    // The closing true keeps the command successful even when the server has already gone. The
    // logs and the script stay in the folder.
    Shell("kill -TERM -$(cat '" + g_dir + "/smtp.pid') 2>/dev/null; rm -f '" + g_dir + "/photo.bin'; true", "stopped",
          10000);
    SetEnvironmentVariableA("QOR_FUNNEL_LOG", nullptr);
    // Destroying the frame takes the MDI client with it, so both handles are cleared. The classes
    // can go only once their windows are gone, and the address book benchmark runs next in the
    // same process on the same g_mail.
    if (g_mail.frame)
        DestroyWindow(g_mail.frame);
    g_mail.frame = nullptr;
    g_app.mdiClient = nullptr;
    g_mail.loggedOn = 0;
    MailUnregisterClasses();
    WSACleanup();
    return ours > 0 && theirs > 0;
}
