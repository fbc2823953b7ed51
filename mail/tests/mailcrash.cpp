// The child of the crash tests: runs one store operation with the process
// ended at its n-th file operation (or, with "half", a write ended half-way).
//   mailcrash compact DIR N [half]
//   mailcrash download DIR N [half] HOST USER PASSWORD
// Exit 0: the operation ran to its end without reaching call N; 77: ended
// at call N; anything else: it failed.
#include "faultio.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    std::string op = argv[1];
    bool half = argc > 4 && std::strcmp(argv[4], "half") == 0;
    int next = half ? 5 : 4;
    MailState_reset();
    StoreCopy(g_mail.directory, sizeof g_mail.directory, argv[2]);
    storetest::FakeUi ui;
    storetest::FaultIo faults;
    MailLibs libs;
    MailLibs_fill(&libs);
    libs.SaveMail = storetest::FaultySaveMail;
    MailLibs_set(&libs);
    // A torn write only happens to a write; every call can end the process.
    faults.Arm(half ? storetest::FaultIo::EndHalf : storetest::FaultIo::End, std::atoi(argv[3]), half);
    if (op == "compact")
        return FolderCompact(kRootFolder, g_mail.directory) == STORE_OK ? 0 : 1;
    if (op == "download" && argc >= next + 3) {
        StoreCopy(g_mail.host, sizeof g_mail.host, argv[next]);
        StoreCopy(g_mail.user, sizeof g_mail.user, argv[next + 1]);
        StoreCopy(g_mail.password, sizeof g_mail.password, argv[next + 2]);
        if (LOGIN(nullptr, &g_mail.logon, &g_mail.session) != 1)
            return 3;
        int r = MailDownloadInbox();
        LOGOFF(g_mail.session, 1);
        return r == 3 ? 0 : 4;
    }
    return 2;
}
