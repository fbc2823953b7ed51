// An address book of 10,000 entries opened in dialog 10601 until its list
// is filled and painted, beside Python reading the same file by the same
// rules and sorting it. Best of five each.
#include "compose_bench.h"

#include "addrbook.h"
#include "mailboxhost.h"
#include "mailres.h"
#include "qorbench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kEntries = 10000;

double g_start, g_took;
int g_rows;

// The first timer message comes once the modal loop has shown and painted
// the dialog: then the list is filled and painted.
void CALLBACK Painted(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND dialog = GetActiveWindow();
    HWND list = dialog ? GetDlgItem(dialog, IDC_ADDRBOOK_LIST) : nullptr;
    if (list) {
        UpdateWindow(dialog);
        UpdateWindow(list);
        g_took = bench::now() - g_start;
        g_rows = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    }
    if (dialog)
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// Milliseconds from the start of the address book to its painted list.
double OpenBook()
{
    g_took = 0;
    g_rows = 0;
    g_start = bench::now();
    SetTimer(nullptr, 0, 0, Painted);
    AddressBookRun(g_mail.frame, nullptr);
    return g_rows == kEntries ? g_took * 1000 : 0;
}

double Peer(const std::string& dir, const std::string& book)
{
    std::string out = dir + "/peer.txt";
    if (!bench::shellMarked("/usr/bin/python3 '" ADDRBOOK_PEER "' peer '" + book + "' > '" + out + "'",
                            dir + "/peer.done", 60000))
        return 0;
    std::string text = bench::readFile(out);
    size_t at = text.find("load_ms: ");
    if (at == std::string::npos || text.find("rows: " + std::to_string(kEntries)) == std::string::npos)
        return 0;
    return std::atof(text.c_str() + at + 9);
}

} // namespace

bool ComposeAddressBookFigures()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string benchDir = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
    std::string dir = bench::unixPath(benchDir) + "/addrbook";
    std::string book = dir + "/BOOK.TXT";
    if (!bench::shellMarked("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && /usr/bin/python3 '" ADDRBOOK_PEER
                                "' make '" + book + "' " + std::to_string(kEntries),
                            bench::unixPath(benchDir) + "/addrbook.made", 60000)) {
        std::printf("error: cannot make the address file in %s\n", dir.c_str());
        return false;
    }
    MailboxHost host;
    if (!host.Load(benchDir + "\\..\\dist\\english\\QORMAILR.NLS")) {
        std::printf("error: the language module or the control libraries are missing\n");
        return false;
    }
    MailState_reset();
    std::string saved = MailSetting("MAIL", "aliasfile", MAX_PATH);
    MailWriteSetting("MAIL", "aliasfile", bench::winPath(book).c_str());
    host.CreateFrame(false);
    double ours = bench::bestOf(5, OpenBook);
    double python = bench::bestOf(5, [&] { return Peer(dir, book); });
    host.DestroyFrame();
    host.Unload();
    MailWriteSetting("MAIL", "aliasfile", saved.empty() ? nullptr : saved.c_str());
    std::printf("addressbook_10k_ms: %.1f ms\n", ours);
    std::printf("python_addressbook_ms: %.1f ms\n", python);
    if (ours <= 0 || python <= 0) {
        std::printf("error: %s failed\n", ours <= 0 ? "the address book" : "the peer");
        return false;
    }
    std::printf("addressbook_vs_python: %.2f\n", ours / python);
    return true;
}
