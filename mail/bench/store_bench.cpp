// The mail store beside Python, in one run: MailDownloadInbox of 1000
// messages of 20 KB from a dovecot of its own (on the fixed POP3 port of an
// address of its own: run it under the test lock) beside poplib appending
// each message and a record with fsync; then the compaction of a 100 MB
// store, half of it deleted, beside Python copying the live ranges with
// fsync and renaming the new files over the old.
#include "ws11.h"

#include "mailstate.h"
#include "transfer.h"

#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times the same two jobs, a download and a compaction, done by the mail store in this process and
// by a Python peer script, then prints the rates and their ratios. main sets up a scratch folder
// and a server, then runs the two sides in turn, and each run starts from a folder emptied by
// Fresh. The store's runs are timed here with bench::now, while the peer leaves its figures in a
// file that bench::peerRate reads. The store code works on the global g_mail, so its directory is
// pointed at the run's folder before StoreCreateDefault. A rate of 0 stands for a failed run, and
// main turns it into exit code 1.
const char kPopHost[] = "127.0.0.213";
const int kMessages = 1000;
const int kCompactMessages = 5000;  // of 20 KB: 100 MB

std::string g_dir;   // the benchmark's folder (Linux path)
std::string g_tools;
std::string g_peer;

std::string Win(const std::string& path) { return bench::winPath(path); }

// The marker is a path relative to g_dir. main uses that for its first command: "../store.made"
// puts the marker beside the folder that the command itself removes and makes again.
bool Shell(const std::string& command, const char* marker, DWORD waitMs = 120000)
{
    return bench::shellMarked(command, g_dir + "/" + marker, waitMs);
}

// Both download runs call this first, so each starts from the same kMessages messages, whatever
// the run before did to the mailbox.
bool Reseed()
{
    return Shell("/usr/bin/python3 '" + g_tools + "/mailmessages.py' seed-bench '" + g_dir
                     + "/dovecot/mail/bench/Maildir' " + std::to_string(kMessages),
                 "seeded");
}

// A fresh empty folder (Linux path) for one run.
std::string Fresh(const char* name)
{
    std::string dir = g_dir + "/" + name;
    // The marker is written to g_dir and not to dir, so the new folder is still empty when the run
    // starts.
    Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "'", "fresh.marker");
    return dir;
}

// Stands in for the message box through MailUiHooks: it prints the text and answers IDOK at once,
// so an error does not leave the run waiting for a click.
int Box(int, const char* text, const char*, UINT)
{
    std::printf("error: the store says: %s\n", text);
    return IDOK;
}

// Returns messages per second, or 0 when a step fails. The clock covers log-on, download and
// log-off but not the seeding or the making of the store; 1000 messages in 2.5 seconds give 400.
double OurDownload()
{
    if (!Reseed())
        return 0;
    std::string dir = Fresh("ours");
    StoreCopy(g_mail.directory, sizeof g_mail.directory, Win(dir).c_str());
    if (StoreCreateDefault(g_mail.directory) != STORE_OK)
        return 0;
    StoreCopy(g_mail.host, sizeof g_mail.host, kPopHost);
    StoreCopy(g_mail.user, sizeof g_mail.user, "bench");
    StoreCopy(g_mail.password, sizeof g_mail.password, "secretbench");
    double start = bench::now();
    int r = LOGIN(nullptr, &g_mail.logon, &g_mail.session);
    int got = r == 1 ? MailDownloadInbox() : -1;
    if (r == 1)
        LOGOFF(g_mail.session, 1);
    g_mail.session = -1;
    double took = bench::now() - start;
    // A failed log-on leaves got at -1, which cannot equal kMessages. The index is counted as
    // well, so a download that returns the right number without storing it gives no rate.
    if (got != kMessages || IndexFileCount("QM_INBOX.HDR", g_mail.directory) != kMessages) {
        std::printf("error: the download gave %d (log-on %d)\n", got, r);
        return 0;
    }
    return kMessages / took;
}

double PythonDownload()
{
    if (!Reseed())
        return 0;
    std::string dir = Fresh("python");
    std::string result = g_dir + "/download.txt";
    // Without this, a result left by the previous round could be read as this round's.
    DeleteFileA(Win(result).c_str());
    if (!Shell("/usr/bin/python3 '" + g_peer + "' download " + kPopHost + " bench secretbench '" + dir + "' '"
                   + result + "'",
               "python.done", 300000))
        return 0;
    return bench::peerRate(result, kMessages);
}

// A store whose inbox holds 100 MB of messages, every second one deleted.
bool MakeStore(const std::string& dir)
{
    StoreCopy(g_mail.directory, sizeof g_mail.directory, Win(dir).c_str());
    if (StoreCreateDefault(g_mail.directory) != STORE_OK)
        return false;
    std::string line = "The quick brown fox jumps over the lazy dog, and the store keeps it.\r\n";
    std::string text, index(INDEX_RECORD_SIZE, '\0');
    // One record-sized block comes before the message records, so the record of message i starts
    // at i * INDEX_RECORD_SIZE.
    index[0] = 1;
    // Each message stops growing at 20480 bytes or at most 69 more, since a line is 70 bytes long,
    // so 20600 for each is enough and the text is not moved while it grows.
    text.reserve((size_t)kCompactMessages * 20600);
    for (int i = 1; i <= kCompactMessages; ++i) {
        std::string m = "From: sender" + std::to_string(i) + "@example.com\r\nSubject: Message " + std::to_string(i)
                        + "\r\n\r\n";
        while (m.size() < 20 * 1024)
            m += line;
        IndexRecord r{};
        // Even numbers are flagged: 2500 of the 5000 messages remain after compaction, the count
        // that OurCompact checks.
        r.flags = i % 2 == 0;
        r.number = (int16_t)i;
        // The offset is the length of the text so far, so it must be taken before m is appended.
        r.offset = (uint32_t)text.size();
        std::snprintf(r.length, sizeof r.length, "%ld", (long)m.size());
        StoreCopy(r.subject, sizeof r.subject, ("Message " + std::to_string(i)).c_str());
        std::string b(INDEX_RECORD_SIZE, '\0');
        IndexRecordToBytes(r, (uint8_t*)&b[0]);
        index += b;
        text += m;
    }
    FILE* f = std::fopen(Win(dir + "/QM_INBOX.MSG").c_str(), "wb");
    FILE* x = std::fopen(Win(dir + "/QM_INBOX.HDR").c_str(), "wb");
    bool ok = f && x && std::fwrite(text.data(), 1, text.size(), f) == text.size()
              && std::fwrite(index.data(), 1, index.size(), x) == index.size();
    if (f)
        std::fclose(f);
    if (x)
        std::fclose(x);
    return ok;
}

// The file's size in units of 1048576 bytes, or 0 if it cannot be read; 102500000 bytes give about
// 97.8.
double StoreMegabytes(const std::string& dir)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(Win(dir + "/QM_INBOX.MSG").c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow) / 1048576.0;
}

double OurCompact()
{
    std::string dir = Fresh("compact-ours");
    if (!MakeStore(dir))
        return 0;
    // Measured before the compaction, which shrinks the file, so the rate counts the deleted half
    // too.
    double mb = StoreMegabytes(dir);
    double start = bench::now();
    int r = FolderCompact(kRootFolder, g_mail.directory);
    double took = bench::now() - start;
    if (r != STORE_OK || IndexFileCount("QM_INBOX.HDR", g_mail.directory) != kCompactMessages / 2) {
        std::printf("error: the compaction gave %d\n", r);
        return 0;
    }
    return mb / took;
}

double PythonCompact()
{
    std::string dir = Fresh("compact-python");
    if (!MakeStore(dir))
        return 0;
    std::string result = g_dir + "/compact.txt";
    DeleteFileA(Win(result).c_str());
    if (!Shell("/usr/bin/python3 '" + g_peer + "' compact '" + dir + "' '" + result + "'", "compact.done", 300000))
        return 0;
    return bench::peerRate(result, kCompactMessages / 2);
}

void Stop(const char* pidFile)
{
    // The minus sign signals the whole process group of that number, and the closing true makes
    // the command succeed even when the group is already gone.
    Shell("kill -TERM -$(cat '" + g_dir + "/" + pidFile + "') 2>/dev/null; true", "stopped", 10000);
}

void Figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
}

} // namespace

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::printf("error: WSAStartup failed\n");
        return 1;
    }
    MailUiHooks ui{};
    ui.MessageBox = Box;
    MailUi_set(&ui);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string benchDir = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
    g_dir = bench::unixPath(benchDir) + "/store";
    g_tools = STORE_TOOLS;
    g_peer = STORE_PEER;
    if (!Shell("rm -rf '" + g_dir + "' && mkdir -p '" + g_dir + "'", "../store.made")) {
        std::printf("error: cannot make %s\n", g_dir.c_str());
        return 1;
    }
    // The timeout ends the server after 30 minutes even if this program dies before it reaches
    // Stop.
    bool started = Shell("timeout 1800 setsid /usr/bin/python3 '" + g_tools + "/maildovecot.py' --dir '" + g_dir
                             + "/dovecot' --host " + kPopHost + " --port 110 > '" + g_dir
                             + "/dovecot.out' 2>&1 & echo $! > '" + g_dir + "/dovecot.pid'",
                         "dovecot.started");
    int result = 0;
    // The marker tells only that the shell has put the server in the background, so the port
    // itself is waited for before the first log-on.
    if (!started || !bench::waitFor(kPopHost, 110)) {
        std::printf("error: dovecot does not answer (see %s)\n", g_dir.c_str());
        result = 1;
    } else {
        // Best of five, taken in turns: fsync makes single runs vary with the machine's load.
        double ours = 0, python = 0;
        for (int i = 0; i < 5; ++i) {
            ours = std::max(ours, OurDownload());
            python = std::max(python, PythonDownload());
        }
        Figure("download_msgs_s", ours, "msgs/s");
        Figure("python_download_msgs_s", python, "msgs/s");
        if (python > 0)
            std::printf("download_vs_python: %.2f\n", ours / python);
        if (ours <= 0 || python <= 0) {
            std::printf("error: a download failed\n");
            result = 1;
        }
    }
    // The compaction needs no server, so it is measured even when dovecot did not answer.
    double ours = 0, python = 0;
    for (int i = 0; i < 3; ++i) {
        ours = std::max(ours, OurCompact());
        python = std::max(python, PythonCompact());
    }
    Figure("compact_mb_s", ours, "MB/s");
    Figure("python_compact_mb_s", python, "MB/s");
    if (python > 0)
        std::printf("compact_vs_python: %.2f\n", ours / python);
    if (ours <= 0 || python <= 0) {
        std::printf("error: a compaction failed\n");
        result = 1;
    }
    Stop("dovecot.pid");
    // The bulky mail folders go; the small result files and the server's output stay in g_dir for
    // a look afterwards.
    Shell("rm -rf '" + g_dir + "/dovecot/mail/' '" + g_dir + "/dovecot/mail' '" + g_dir + "/ours' '" + g_dir
              + "/python' '" + g_dir + "/compact-ours' '" + g_dir + "/compact-python'",
          "cleaned");
    WSACleanup();
    return result;
}
