// The mail libraries beside Python's poplib and smtplib and sharutils'
// uuencode, in one run against servers of its own: dovecot with 1000
// messages of 20 KB (listed, then saved and deleted one by one), aiosmtpd
// taking 200 stored messages, and 10 MB to UU-encode. Its servers use fixed
// ports (110, 25) on addresses of their own: run it under the test lock.
#include "ws11.h"
#include "mailapi.h"

#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// OurPop3 repeats this address in an array of its own, so change both together.
const char kPopHost[] = "127.0.0.210";
const char kSmtpHost[] = "127.0.0.225";
const int kMessages = 1000;
const int kSends = 200;
const size_t kUuSize = 10u << 20;

std::string g_dir;   // the benchmark's folder (Linux path)
std::string g_tools; // tools/servers (Linux path)
std::string g_peer;  // mailpeer.py (Linux path)
HMODULE g_pop3, g_smtp, g_bintxt;

std::string Win(const std::string& path) { return bench::winPath(path); }

// The marker is a path relative to the benchmark's folder. Failure and timeout both reach the
// caller as false.
bool Shell(const std::string& command, const char* marker, DWORD waitMs = 120000)
{
    return bench::shellMarked(command, g_dir + "/" + marker, waitMs);
}

template <class F>
F Bind(HMODULE module, const char* name)
{
    // The caller names the function type, and nothing checks it against the export. A missing
    // library or export gives null, which callers test before use.
    return module ? (F)(void*)GetProcAddress(module, name) : nullptr;
}

// Fills the mailbox again with kMessages messages. Both POP3 clients call it before each run,
// because a run deletes the messages it saves.
bool Reseed()
{
    return Shell("/usr/bin/python3 '" + g_tools + "/mailmessages.py' seed-bench '" + g_dir
                     + "/dovecot/mail/bench/Maildir' " + std::to_string(kMessages),
                 "seeded");
}

// Messages per second of LISTMAIL, then SAVEMAIL and DELETEMAIL each; 0 on failure.
double OurPop3()
{
    auto login = Bind<decltype(&LOGIN)>(g_pop3, "LOGIN");
    auto list = Bind<decltype(&LISTMAIL)>(g_pop3, "LISTMAIL");
    auto save = Bind<decltype(&SAVEMAIL)>(g_pop3, "SAVEMAIL");
    auto remove = Bind<decltype(&DELETEMAIL)>(g_pop3, "DELETEMAIL");
    auto logoff = Bind<decltype(&LOGOFF)>(g_pop3, "LOGOFF");
    auto text = Bind<decltype(&POP3_ERROR_MESSAGE)>(g_pop3, "POP3_ERROR_MESSAGE");
    // Only the error text may be missing. Reseed stands last, so a missing export skips the
    // seeding, and it runs before the clock starts.
    if (!login || !list || !save || !remove || !logoff || !Reseed())
        return 0;
    std::string out = Win(g_dir + "/pop3-saved.msg");
    HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    char host[] = "127.0.0.210", user[] = "bench", password[] = "secretbench";
    LOGINREC logon = {host, user, password};
    double start = bench::now();
    // A result of 1 is success in each of these calls. Each later step runs only while r is still
    // 1, so the first failure's code survives to the error line.
    int session = -1, count = 0, r = login(nullptr, &logon, &session);
    STRLIST lines;
    StrListInit(&lines, 0);
    if (r == 1)
        r = list(session, nullptr, &count, &lines);
    // POP3 numbers messages from 1 and keeps the numbers for the whole session, so deleting
    // message i does not shift message i + 1.
    for (int i = 1; r == 1 && i <= count; ++i) {
        r = save(session, nullptr, file, i);
        if (r == 1)
            r = remove(session, nullptr, i);
    }
    // Logging off belongs to the timed work: a POP3 server removes the messages marked for
    // deletion only when the session ends properly.
    if (r == 1)
        r = logoff(session, 1);
    double took = bench::now() - start;
    StrListFree(&lines);
    CloseHandle(file);
    // A short listing fails the run even when each call succeeded, so a partly seeded mailbox
    // cannot yield a rate.
    if (r != 1 || count != kMessages) {
        std::printf("error: POP3 %d after %d messages: %s\n", r, count, text ? text(r) : "");
        return 0;
    }
    return count / took;
}

double PoplibPop3()
{
    if (!Reseed())
        return 0;
    std::string result = g_dir + "/poplib.txt";
    // Removes the previous run's result, so that a peer that writes nothing cannot be credited
    // with an old rate.
    DeleteFileA(Win(result).c_str());
    if (!Shell("/usr/bin/python3 '" + g_peer + "' pop3 " + kPopHost + " bench secretbench '" + g_dir
                   + "/poplib-saved.msg' '" + result + "'",
               "poplib.done", 300000))
        return 0;
    return bench::peerRate(result, kMessages);
}

struct Stored {
    std::string text;
    // Offset and length of each message within text, in bytes.
    std::vector<std::pair<DWORD, DWORD>> spans;
};

// An outbox of 200 messages of about 4 KB in the stored layout.
Stored MakeOutbox()
{
    Stored s;
    for (int i = 0; i < kSends; ++i) {
        std::string m = "From: bench@example.com\r\nSubject: Stored message " + std::to_string(i)
                        + "\r\nTo: sink@example.com\r\nCc: copy@example.com\r\nBcc: blind@example.com\r\n"
                          "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n\r\n";
        // Each line adds at most 68 bytes, so a message ends between 4096 and 4163 bytes.
        while (m.size() < 4096)
            m += "A line of the body of a stored message, long enough to matter " + std::to_string(m.size()) + "\r\n";
        // Taken before the append, when the text's size is still this message's offset: 0 for the
        // first, the first one's length for the second.
        s.spans.push_back({(DWORD)s.text.size(), (DWORD)m.size()});
        s.text += m;
    }
    return s;
}

// Sends each span out of QMOUTBOX.MSG in the benchmark's folder, which main must have written and
// closed beforehand. One failed message makes the whole run 0.
double OurSmtp(const Stored& outbox)
{
    auto send = Bind<decltype(&SMTP_SENDMAILFROMFILE)>(g_smtp, "SMTP_SENDMAILFROMFILE");
    auto text = Bind<decltype(&SMTP_ERROR_MESSAGE)>(g_smtp, "SMTP_ERROR_MESSAGE");
    if (!send)
        return 0;
    std::string dir = Win(g_dir);
    double start = bench::now();
    for (const auto& span : outbox.spans) {
        int r = send(nullptr, dir.c_str(), "QMOUTBOX.MSG", span.first, span.second);
        if (r != 1) {
            std::printf("error: SMTP %d: %s\n", r, text ? text(-1, r) : "");
            return 0;
        }
    }
    return outbox.spans.size() / (bench::now() - start);
}

// The peer reads the same outbox file, and finds the messages through the spans file that main
// writes beside it.
double Smtplib()
{
    std::string result = g_dir + "/smtplib.txt";
    DeleteFileA(Win(result).c_str());
    if (!Shell("/usr/bin/python3 '" + g_peer + "' smtp " + kSmtpHost + " '" + g_dir + "/QMOUTBOX.MSG' '" + g_dir
                   + "/outbox.spans' '" + result + "'",
               "smtplib.done", 300000))
        return 0;
    return bench::peerRate(result, kSends);
}

// Returns MB per second, or 0 when encoding fails or the lines differ from want, the output of
// sharutils for the same source.
double OurUuencode(const std::string& source, const std::string& want)
{
    auto encode = Bind<UUENCODEPROC>(g_bintxt, "uuencode");
    if (!encode)
        return 0;
    HGLOBAL name = GlobalAlloc(GHND, 128);
    double start = bench::now();
    int r = encode(nullptr, source.c_str(), name, 150, 1, 0, 0);
    double took = bench::now() - start;
    // The encoder leaves the output file's path in the global block. It is copied while locked,
    // because the block is freed before the path is used.
    std::string path = (const char*)GlobalLock(name);
    GlobalUnlock(name);
    GlobalFree(name);
    if (r != 0)
        return 0;
    // The same lines as sharutils writes, in CR LF.
    std::string ours, lf;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::vector<char> buffer(1 << 20);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            ours.append(buffer.data(), n);
        std::fclose(f);
    }
    DeleteFileA(path.c_str());
    lf.reserve(ours.size());
    // Dropping the carriage returns makes the text comparable with the LF lines of sharutils.
    for (char c : ours)
        if (c != '\r')
            lf += c;
    if (lf != want) {
        std::printf("error: uuencode's lines differ from sharutils'\n");
        return 0;
    }
    // The source is exactly 10 MB of 1048576 bytes, so 0.5 seconds gives 20 MB/s. Reading back and
    // comparing are not timed.
    return kUuSize / 1048576.0 / took;
}

void Stop(const char* pidFile)
{
    // The minus before the number signals the whole process group, not just one process. The
    // closing true lets the command succeed when nothing is left to stop.
    Shell("kill -TERM -$(cat '" + g_dir + "/" + pidFile + "') 2>/dev/null; true", "stopped", 10000);
}

} // namespace

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::printf("error: WSAStartup failed\n");
        return 1;
    }
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    // Cuts the program's name off its own path; the libraries are then looked for in the dist
    // folder beside this one.
    std::string benchDir = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
    std::string dist = benchDir + "\\..\\dist\\";
    g_pop3 = LoadLibraryA((dist + "POP3.DLL").c_str());
    g_smtp = LoadLibraryA((dist + "SMTP.DLL").c_str());
    g_bintxt = LoadLibraryA((dist + "BINTXT.DLL").c_str());
    if (!g_pop3 || !g_smtp || !g_bintxt) {
        std::printf("error: the mail libraries are not in %s\n", dist.c_str());
        return 1;
    }
    g_dir = bench::unixPath(benchDir) + "/mailnet";
    g_tools = MAILNET_TOOLS;
    g_peer = MAILNET_PEER;
    // The marker lies beside the folder, not in it, because the command deletes and remakes the
    // folder.
    if (!Shell("rm -rf '" + g_dir + "' && mkdir -p '" + g_dir + "'", "../mailnet.made")) {
        std::printf("error: cannot make %s\n", g_dir.c_str());
        return 1;
    }
    // Under timeout, so that a benchmark that dies cannot leave them running.
    bool started = Shell("timeout 1800 setsid /usr/bin/python3 '" + g_tools + "/maildovecot.py' --dir '" + g_dir
                             + "/dovecot' --host " + kPopHost + " --port 110 > '" + g_dir
                             + "/dovecot.out' 2>&1 & echo $! > '" + g_dir + "/dovecot.pid'",
                         "dovecot.started")
                   && Shell("timeout 1800 setsid /usr/bin/python3 -m aiosmtpd -n -l " + std::string(kSmtpHost)
                                + ":25 -c aiosmtpd.handlers.Sink > '" + g_dir + "/aiosmtpd.out' 2>&1 & echo $! > '"
                                + g_dir + "/aiosmtpd.pid'",
                            "aiosmtpd.started");
    int result = 0;
    if (!started || !bench::waitFor(kPopHost, 110) || !bench::waitFor(kSmtpHost, 25)) {
        std::printf("error: dovecot or aiosmtpd does not answer (see %s)\n", g_dir.c_str());
        result = 1;
    }
    // OurSmtp passes no server address, so the relay is named in this profile before the first
    // send.
    WritePrivateProfileStringA("SMTP", "RelayHost", kSmtpHost, "QORWIN.INI");

    // Without servers the mail runs are skipped, but the UU encoding and the cleanup still take
    // place.
    if (result == 0) {
        double pop3 = 0, poplib = 0;
        // The best of three runs counts, with the two clients taking turns. A failed run gives 0,
        // so it shows as an error only when all three fail.
        for (int i = 0; i < 3; ++i) {
            pop3 = std::max(pop3, OurPop3());
            poplib = std::max(poplib, PoplibPop3());
        }
        std::printf("pop3_msgs_s: %.1f msgs/s\n", pop3);
        std::printf("poplib_msgs_s: %.1f msgs/s\n", poplib);
        if (poplib > 0)
            std::printf("pop3_vs_poplib: %.2f\n", pop3 / poplib);
        if (pop3 <= 0 || poplib <= 0) {
            std::printf("error: a POP3 run failed\n");
            result = 1;
        }

        Stored outbox = MakeOutbox();
        // Binary mode keeps the CR LF pairs as they are, so the offsets in the spans hold in the
        // file too.
        FILE* f = std::fopen(Win(g_dir + "/QMOUTBOX.MSG").c_str(), "wb");
        FILE* spans = std::fopen(Win(g_dir + "/outbox.spans").c_str(), "w");
        if (f && spans) {
            std::fwrite(outbox.text.data(), 1, outbox.text.size(), f);
            for (const auto& s : outbox.spans)
                std::fprintf(spans, "%lu %lu\n", (unsigned long)s.first, (unsigned long)s.second);
        }
        // Closing flushes both files, which the senders below open by name.
        if (f)
            std::fclose(f);
        if (spans)
            std::fclose(spans);
        double smtp = 0, smtplib = 0;
        for (int i = 0; i < 3; ++i) {
            smtp = std::max(smtp, OurSmtp(outbox));
            smtplib = std::max(smtplib, Smtplib());
        }
        std::printf("smtp_msgs_s: %.1f msgs/s\n", smtp);
        std::printf("smtplib_msgs_s: %.1f msgs/s\n", smtplib);
        if (smtplib > 0)
            std::printf("smtp_vs_smtplib: %.2f\n", smtp / smtplib);
        if (smtp <= 0 || smtplib <= 0) {
            std::printf("error: an SMTP run failed\n");
            result = 1;
        }
    }

    std::string source = g_dir + "/uu-source.bin";
    bool made = Shell("head -c " + std::to_string(kUuSize) + " /dev/urandom > '" + source + "' && cd '" + g_dir
                          + "' && uuencode uu-source.bin uu-source.bin > sharutils.uu",
                      "uu.made");
    // An empty reference stands for a failed preparation: the loop is skipped, the rate stays 0
    // and the check below reports the error.
    std::string want = made ? bench::readFile(g_dir + "/sharutils.uu") : "";
    double uu = 0;
    for (int i = 0; i < 3 && !want.empty(); ++i)
        uu = std::max(uu, OurUuencode(Win(source), want));
    // The tool repeats the command that made the reference, and its seconds become MB per second
    // over the same 10 MB.
    double tool = made ? bench::toolSeconds("uuencode uu-source.bin uu-source.bin > sharutils.uu", g_dir) : 0;
    double sharutils = tool > 0 ? kUuSize / 1048576.0 / tool : 0;
    std::printf("uuencode_mb_s: %.1f MB/s\n", uu);
    std::printf("sharutils_mb_s: %.1f MB/s\n", sharutils);
    if (sharutils > 0)
        std::printf("uuencode_vs_sharutils: %.2f\n", uu / sharutils);
    if (uu <= 0 || sharutils <= 0) {
        std::printf("error: a UU encoding failed\n");
        result = 1;
    }

    // Reached after failures too, so a server that did start is stopped. Both stop before their
    // folders are removed.
    Stop("dovecot.pid");
    Stop("aiosmtpd.pid");
    // Clears the bulky mail and encoding data; the server output and the peers' result files stay
    // in the folder.
    Shell("rm -rf '" + g_dir + "/dovecot/mail/' '" + g_dir + "/dovecot/mail' '" + source + "' '" + g_dir
              + "/QMOUTBOX.MSG' '" + g_dir + "/pop3-saved.msg' '" + g_dir + "/poplib-saved.msg' '" + g_dir
              + "/sharutils.uu'",
          "cleaned");
    WSACleanup();
    return result;
}
