// A child process (mailcrash.exe) is ended at every file operation of a
// compaction and of a download, and at every write half-way through it;
// the store opened again holds every live message once, byte for byte,
// and no message is gone from both the store and the server.
#include "storetest.h"

#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace storetest;

const int kSlots = 8;

// Runs the child with the arguments; its exit code.
HANDLE Spawn(const std::string& arguments)
{
    // Returns as soon as the child has started, so several can run at once. The caller owns the
    // handle and gives it to Finish, which closes it; nullptr means the failure is already
    // recorded. The path is quoted because it may hold spaces.
    std::string command = "\"" + qortest::ProgramDir() + "mailcrash.exe\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Under a full, loaded test run Wine now and then fails to start a
    // process; a few more tries tell that apart from a child that cannot run.
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            break;
        error = GetLastError();
        pi.hProcess = nullptr;
        // The pauses double, 100, 200, 400, 800 and 1600 ms, so giving up takes about three
        // seconds.
        Sleep(100 << attempt);
    }
    if (!pi.hProcess) {
        ADD_FAILURE() << "mailcrash.exe could not be started, error " << error;
        return nullptr;
    }
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

DWORD Finish(HANDLE process)
{
    // Stays 999 when the child outlives the 60 seconds; 998 is only the code the killed process
    // gets. EveryCall accepts neither.
    DWORD code = 999;
    if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 998);
    CloseHandle(process);
    return code;
}

class Crash : public testing::Test {
protected:
    void SetUp() override { MailState_reset(); }
    void TearDown() override { MailState_reset(); }

    std::string Slot(int i) const
    {
        return qortest::ProgramDir() + "scratch\\crash" + std::to_string(i);
    }
    void Use(const std::string& dir) { StoreCopy(g_mail.directory, sizeof g_mail.directory, dir.c_str()); }

    // For n = 1, 2, ... in parallel slots: `prepare(slot)` then the child
    // with `arguments(slot, n)`, then `check(n)` on the slot's store, until
    // the child runs to its end. The number of calls that ended it.
    int EveryCall(const std::function<void(int slot)>& prepare,
                  const std::function<std::string(int slot, int n)>& arguments,
                  const std::function<void(int slot, const std::string& what)>& check, const char* kind)
    {
        // Batches start at 1, 9, 17 and so on, and slot s takes call first + s. Exit code 77
        // counts as ended at the call, 0 as run to the end. If n = 21 is the first to exit with 0,
        // that is slot 4 of the batch 17 to 24, and 21 is returned.
        int last = 0;
        bool done = false;
        for (int first = 1; !done && first < 2000; first += kSlots) {
            HANDLE children[kSlots];
            for (int s = 0; s < kSlots; ++s) {
                qortest::FreshDir("crash" + std::to_string(s));
                prepare(s);
                // The slot's store must be complete before its child starts. All eight are started
                // before the first is waited for.
                children[s] = Spawn(arguments(s, first + s));
                EXPECT_NE(children[s], nullptr);
            }
            for (int s = 0; s < kSlots; ++s) {
                DWORD code = children[s] ? Finish(children[s]) : 999;
                std::string what = std::string(kind) + " ended at call " + std::to_string(first + s);
                EXPECT_TRUE(code == 77 || code == 0) << what << ": exit " << code;
                // Slots are visited in rising n, so only the lowest n that ran through is kept;
                // the rest of the batch is still checked.
                if (code == 0 && !done) {
                    done = true;
                    last = first + s;
                }
                // Preparing the batch left g_mail.directory on the last slot, so it is pointed
                // back before recovery and the check.
                Use(Slot(s));
                FakeUi ui;
                EXPECT_EQ(StoreRecover(g_mail.directory), STORE_OK) << what;
                check(s, what);
            }
            // EXPECT failures do not return, so the whole batch is finished first. A failure from
            // an earlier sweep in the same test also counts here.
            if (HasFailure())
                break;
        }
        EXPECT_TRUE(done) << kind << ": the child never ran to its end";
        return last;
    }
};

TEST_F(Crash, EveryCallOfACompactionOfFiveHundredMessages)
{
    std::vector<std::string> inbox, kept;
    std::vector<bool> deleted;
    for (int i = 1; i <= 500; ++i) {
        inbox.push_back(CrLf(Plain(i, 400 + i % 300)));
        deleted.push_back(i % 2 == 0);
        // Odd numbers stay live, so 250 messages are expected, in their original order.
        if (i % 2)
            kept.push_back(inbox.back());
    }
    FakeUi ui;
    // Slot 99 lies outside 0 to 7, so the sweeps never clear it.
    Use(Slot(99));
    qortest::FreshDir("crash99");
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    WriteFolder("QM_INBOX", inbox, deleted);
    WriteFolder("SENTMAIL", {"sent one\r\n", "sent two\r\n"}, {true, false});
    ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Gone", g_mail.directory), STORE_OK);
    // Counted from zero, entry 5 is "Gone", behind the five folders that the check expects to
    // remain.
    ASSERT_EQ(FolderMarkEntry(1, 5, kRootFolder, g_mail.directory), STORE_OK);
    std::map<std::string, std::string> store = Snapshot();

    auto prepare = [&](int s) {
        Use(Slot(s));
        Restore(store);
    };
    auto check = [&](int, const std::string& what) {
        // Comparing whole vectors catches a lost, doubled, altered or reordered message.
        EXPECT_EQ(LiveMessages("QM_INBOX"), kept) << what;
        EXPECT_EQ(LiveMessages("SENTMAIL"), std::vector<std::string>{"sent two\r\n"}) << what;
        std::vector<std::string> folders;
        FolderEntry* root = FolderLoad(kRootFolder, g_mail.directory);
        for (FolderEntry* e = root; e && e->number != -1; ++e)
            if (!(e->flags & FOLDER_DELETED))
                folders.push_back(e->folderFile);
        FolderFree(root);
        EXPECT_EQ(folders, (std::vector<std::string>{"MAILROOT.FLD", "QM_INBOX.FLD", "QMOUTBOX.FLD", "TRASHBKT.FLD",
                                                      "SENTMAIL.FLD"}))
            << what;
    };
    int calls = EveryCall(prepare, [&](int s, int n) { return "compact \"" + Slot(s) + "\" " + std::to_string(n); },
                          check, "compaction");
    // A child that exits with 0 at once would pass every check with nothing interrupted; this
    // lower bound rules that out.
    EXPECT_GT(calls, 20);
    EveryCall(prepare,
              [&](int s, int n) { return "compact \"" + Slot(s) + "\" " + std::to_string(n) + " half"; }, check,
              "compaction, a write half done");
}

TEST_F(Crash, EveryCallOfADownloadOfThree)
{
    std::vector<std::string> messages = {Plain(1, 3000), Plain(2, 90 * 1024), Plain(3, 5000)};
    FakeUi ui;
    Use(Slot(99));
    qortest::FreshDir("crash99");
    ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    std::map<std::string, std::string> store = Snapshot();
    // Each slot has its own mailbox, storecrash1 to storecrash8, so parallel downloads do not
    // touch each other's mail.
    auto user = [](int s) { return "storecrash" + std::to_string(s + 1); };
    auto prepare = [&](int s) {
        Use(Slot(s));
        Restore(store);
        Seed(user(s), messages);
    };
    auto args = [&](bool half) {
        // half is copied because the returned lambda outlives this call's parameter; the other
        // captures live as long as the test.
        return [&, half](int s, int n) {
            return "download \"" + Slot(s) + "\" " + std::to_string(n) + (half ? " half " : " ") + kDovecot + " "
                   + user(s) + " secret";
        };
    };
    auto check = [&](int s, const std::string& what) {
        std::vector<std::string> stored = LiveMessages("QM_INBOX");
        std::vector<std::string> left = ServerMessages(user(s));
        for (const std::string& m : messages) {
            // In store and server, 1 and 1, 1 and 0, or 0 and 1 copies are fine; 0 and 0 is a
            // loss, and 2 in the store a duplicate. The store is compared in CrLf form, the server
            // as seeded.
            int inStore = (int)std::count(stored.begin(), stored.end(), CrLf(m));
            int onServer = (int)std::count(left.begin(), left.end(), m);
            EXPECT_LE(inStore, 1) << what;
            EXPECT_GE(inStore + onServer, 1) << what << ": a message is lost";
        }
        // Counts the stored messages equal to some original. Two whole messages and one cut short
        // give 3 against 2 and fail, which the loop above would miss while the server still has
        // the third.
        EXPECT_EQ(stored.size() + 0, (size_t)std::count_if(stored.begin(), stored.end(), [&](const std::string& m) {
                      for (const std::string& o : messages)
                          if (CrLf(o) == m)
                              return true;
                      return false;
                  }))
            << what << ": a stored message differs from the server's";
    };
    int calls = EveryCall(prepare, args(false), check, "download");
    EXPECT_GT(calls, 15);
    EveryCall(prepare, args(true), check, "download, a write half done");
}

} // namespace
