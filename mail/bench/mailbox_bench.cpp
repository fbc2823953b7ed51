// The mailbox window beside Python, in one run: a folder of 10,000
// messages focused until its list is painted, and sorted by subject; the
// peer reads the same index file, builds the same display strings and
// sorts them with the same comparison. Best of five each.
#include "mailboxhost.h"

#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kMessages = 10000;

std::string g_dir;  // the benchmark's store (Linux path)

bool Select(const char* name)
{
    OLNODE* root = g_mail.tree ? OLGETROOT(g_mail.tree) : nullptr;
    return root && MailSelectFolder(g_mail.mailbox, root, name, 1);
}

int Rows()
{
    return (int)SendMessageA(MailListWindow(), LB_GETCOUNT, 0, 0);
}

// Milliseconds from the focus on the inbox to its painted list.
double OpenInbox()
{
    if (!Select("Projects"))
        return 0;
    UpdateWindow(MailListWindow());
    double start = bench::now();
    if (!Select("Inbox"))
        return 0;
    UpdateWindow(MailListWindow());
    double took = bench::now() - start;
    return Rows() == kMessages ? took * 1000 : 0;
}

double SortBySubject()
{
    MailSortList(g_mail.frame, g_mail.mailbox, 2);
    UpdateWindow(MailListWindow());
    double start = bench::now();
    MailSortList(g_mail.frame, g_mail.mailbox, 4);
    UpdateWindow(MailListWindow());
    double took = bench::now() - start;
    return Rows() == kMessages ? took * 1000 : 0;
}

// The peer's figure of one run ("open_ms: N" in its output), 0 on failure.
double Peer(const char* figure)
{
    std::string out = g_dir + "/peer.txt";
    if (!bench::shellMarked("/usr/bin/python3 '" MAILBOX_PEER "' peer '" + g_dir + "/store' QM_INBOX 2 > '" + out + "'",
                            g_dir + "/peer.done", 120000))
        return 0;
    std::string text = bench::readFile(out);
    size_t at = text.find(std::string(figure) + ": ");
    if (at == std::string::npos || text.find("rows: " + std::to_string(kMessages)) == std::string::npos)
        return 0;
    return std::atof(text.c_str() + at + std::string(figure).size() + 2);
}

} // namespace

int main()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string benchDir = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
    g_dir = bench::unixPath(benchDir) + "/mailbox";
    if (!bench::shellMarked("rm -rf '" + g_dir + "' && mkdir -p '" + g_dir + "' && /usr/bin/python3 '" MAILBOX_PEER
                                "' make '" + g_dir + "/store' " + std::to_string(kMessages) + " 20 0",
                            bench::unixPath(benchDir) + "/mailbox.made", 120000)) {
        std::printf("error: cannot make the store in %s\n", g_dir.c_str());
        return 1;
    }
    MailboxHost host;
    if (!host.Load(benchDir + "\\..\\dist\\english\\QORMAILR.NLS")) {
        std::printf("error: the language module or the control libraries are missing\n");
        return 1;
    }
    MailState_reset();
    StoreCopy(g_mail.directory, sizeof g_mail.directory, bench::winPath(g_dir + "/store").c_str());
    g_mail.inboxMode = 0;
    WritePrivateProfileStringA("MAIL", "sort_by", "2", "QORWIN.INI");
    host.CreateFrame(true);
    int result = 0;
    if (!host.Open() || Rows() != kMessages) {
        std::printf("error: the mailbox window shows %d rows of %d\n", host.mailbox ? Rows() : -1, kMessages);
        result = 1;
    } else {
        double open = bench::bestOf(5, OpenInbox);
        double sort = bench::bestOf(5, SortBySubject);
        double python = bench::bestOf(5, [] { return Peer("open_ms"); });
        std::printf("folder_open_ms: %.1f ms\n", open);
        std::printf("python_open_ms: %.1f ms\n", python);
        if (open > 0 && python > 0)
            std::printf("folder_open_vs_python: %.2f\n", open / python);
        std::printf("sort_subject_ms: %.1f ms\n", sort);
        if (open <= 0 || python <= 0 || sort <= 0) {
            std::printf("error: a run failed\n");
            result = 1;
        }
    }
    host.DestroyFrame();
    host.Unload();
    WritePrivateProfileStringA("MAIL", "sort_by", nullptr, "QORWIN.INI");
    return result;
}
