// For every n, the n-th write of an operation fails half-way or with a full
// disk; the store opened again holds every message it held before, byte
// for byte, every record inside its message file, and the message the
// operation was about whole or not at all (and, when not stored, still on
// the server).
#include "storetest.h"

#include "mailres.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace storetest;

// Each test brings an operation and a check, and ForEveryWrite repeats them with the fault one
// write later each time. GoogleTest builds a new fixture for every test, so no recorder or fault
// carries over.
class FailedWrites : public testing::Test {
protected:
    void SetUp() override
    {
        MailState_reset();
        FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    }
    void TearDown() override
    {
        // The download test installs its own library table. Taking it out here also covers a test
        // that a failed ASSERT left early.
        MailLibs_set(nullptr);
        MailState_reset();
    }

    // Runs `run` with the n-th write failing, for n = 1, 2, ... until a run
    // reaches no n-th write; `check` sees each result on the store opened again.
    void ForEveryWrite(const std::function<void()>& setup, const std::function<int()>& run,
                       const std::function<void(int result, const std::string& what)>& check)
    {
        for (FaultIo::Mode mode : {FaultIo::WriteHalf, FaultIo::DiskFull}) {
            int n = 1;
            for (;; ++n) {
                // Every round starts from the same store, otherwise the damage of round n would
                // shift the writes counted in round n + 1.
                setup();
                faults.Arm(mode, n, true);
                int result = run();
                bool fired = faults.fired();
                faults.Disarm();
                // Recovery comes before the check, so the check judges what a user would find
                // after reopening the store, not the raw remains of the failed write.
                ASSERT_EQ(StoreRecover(g_mail.directory), STORE_OK);
                std::string what = std::string(mode == FaultIo::WriteHalf ? "half" : "full") + " write "
                                   + std::to_string(n);
                // Also runs for the last round, in which no fault fired, so the undisturbed
                // operation has to pass the same check.
                check(result, what);
                // An ASSERT inside check leaves only that lambda, so the loop has to ask for the
                // failure itself. The limit of 400 stops an operation that never runs out of
                // writes.
                if (!fired || HasFatalFailure() || n > 400)
                    break;
            }
            // With three writes, rounds 1 to 3 fire and round 4 does not, leaving n at 4. More
            // than 2 therefore means that at least two writes were hit.
            EXPECT_GT(n, 2) << "the operation writes more than once";
        }
    }

    // The message file ends where its last record ends: nothing half-written stays.
    void ExpectNoTail(const std::string& base, const std::string& what)
    {
        std::vector<IndexRecord> r = Records(base);
        int64_t end = 0;
        // Record 0 is skipped because it describes no message. The largest end is taken, so the
        // records need not be in file order: 0 + 100 and 100 + 50 expect 150 bytes, and no
        // messages expect an empty file.
        for (size_t i = 1; i < r.size(); ++i)
            end = std::max<int64_t>(end, (int64_t)r[i].offset + IndexRecordLength(r[i]));
        EXPECT_EQ((int64_t)Bytes(StorePath(g_mail.directory, base + ".MSG")).size(), end) << base << " " << what;
        // A remainder would mean an index record that was written only in part.
        EXPECT_EQ(Bytes(StorePath(g_mail.directory, base + ".HDR")).size() % INDEX_RECORD_SIZE, 0u) << what;
    }

    // Both are installed before SetUp runs and removed after TearDown, so creating the store
    // already passes through them.
    FakeUi ui;
    FaultIo faults;
};

TEST_F(FailedWrites, StoringAnOutgoingMessage)
{
    // Two messages are queued first, so that a failed append has something it could harm.
    for (int i = 0; i < 2; ++i) {
        Outgoing earlier("early" + std::to_string(i) + "@example.com", "Earlier", "queued before\r\n");
        ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &earlier.msg), 1);
    }
    std::vector<std::string> before = LiveMessages("QMOUTBOX");
    std::map<std::string, std::string> store = Snapshot();
    Put(StorePath(g_mail.directory, "big.uue"), std::string(90 * 1024, 'u'));
    // The attachment is written after the snapshot, so it is added by hand for Restore to put back
    // in each round.
    store["big.uue"] = Bytes(StorePath(g_mail.directory, "big.uue"));
    std::string whole;
    ForEveryWrite([&] { Restore(store); },
                  [&] {
                      // Large enough that its bytes go out in several writes.
                      Outgoing out("you@example.com", "Failing", std::string(150 * 1024, 'b'));
                      out.Attach(StorePath(g_mail.directory, "big.uue"), "big.bin");
                      return MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg);
                  },
                  [&](int result, const std::string& what) {
                      std::vector<std::string> now = LiveMessages("QMOUTBOX");
                      // Only a result of 1 may add a message. A wrong count stops the check here,
                      // before the entries are compared by index.
                      ASSERT_EQ(now.size(), before.size() + (result == 1 ? 1 : 0)) << what;
                      for (size_t i = 0; i < before.size(); ++i)
                          EXPECT_EQ(now[i], before[i]) << what;
                      if (result == 1) {
                          // The first message reported as stored becomes the pattern for later
                          // ones, across both fault modes; a result of 1 with a shortened message
                          // would show as a difference.
                          if (whole.empty())
                              whole = now.back();
                          EXPECT_EQ(now.back(), whole) << what;
                      }
                      ExpectNoTail("QMOUTBOX", what);
                  });
    // 150 KB of text and 90 KB of attachment make 240 KB, so both must be in the stored message.
    // It also fails if no round ever stored one.
    EXPECT_GT(whole.size(), 240u * 1024);
}

TEST_F(FailedWrites, TransferringFiveMessages)
{
    std::vector<std::string> source, target;
    // Each message gets its own number and length, so a mix-up between two of them shows in the
    // comparison.
    for (int i = 1; i <= 7; ++i)
        source.push_back(CrLf(Plain(i, 20000 + i)));
    target = {CrLf(Plain(100)), CrLf(Plain(101))};
    WriteFolder("QMF00001", source);
    WriteFolder("QMF00002", target);
    std::map<std::string, std::string> store = Snapshot();
    // Message numbers count from 1 and a 0 ends the list; 3 and 6 are left out and have to stay in
    // the source.
    const int numbers[] = {1, 2, 4, 5, 7, 0};
    ForEveryWrite([&] { Restore(store); },
                  [&] {
                      return MessagesTransfer(nullptr, nullptr, numbers, TRANSFER_MOVE, "QMF00001.FLD", "QMF00002.FLD",
                                              "Target");
                  },
                  [&](int result, const std::string& what) {
                      std::vector<std::string> s = LiveMessages("QMF00001"), t = LiveMessages("QMF00002");
                      ASSERT_GE(t.size(), 2u) << what;
                      EXPECT_EQ(t[0], target[0]) << what;
                      EXPECT_EQ(t[1], target[1]) << what;
                      // What reached the target came whole and in order.
                      ASSERT_LE(t.size(), 7u) << what;
                      // The target's own two messages come first, so t[4] is numbers[2] = 4, which
                      // is source[3]. The limit of 7 above keeps k - 2 within the five real
                      // numbers.
                      for (size_t k = 2; k < t.size(); ++k)
                          EXPECT_EQ(t[k], source[numbers[k - 2] - 1]) << what;
                      // None of the five is in neither folder; the others stay.
                      for (int i = 1; i <= 7; ++i) {
                          // Whole texts are compared, so a damaged copy counts as missing. After a
                          // failure a message may be in both folders, but not in neither.
                          bool inSource = std::find(s.begin(), s.end(), source[i - 1]) != s.end();
                          bool inTarget = std::find(t.begin(), t.end(), source[i - 1]) != t.end();
                          EXPECT_TRUE(inSource || inTarget) << what << ": message " << i << " lost";
                          if (i == 3 || i == 6)
                              EXPECT_TRUE(inSource) << what;
                      }
                      // Five of seven moved leaves 2 in the source and makes 2 + 5 = 7 in the
                      // target.
                      if (result == 1) {
                          EXPECT_EQ(s.size(), 2u) << what;
                          EXPECT_EQ(t.size(), 7u) << what;
                      }
                      ExpectNoTail("QMF00002", what);
                  });
}

TEST_F(FailedWrites, CompactingTheStore)
{
    std::vector<std::string> inbox, kept;
    std::vector<bool> deleted;
    for (int i = 1; i <= 40; ++i) {
        inbox.push_back(CrLf(Plain(i, 30000)));
        // The even messages are deleted and the odd ones kept, so each of the 20 survivors but the
        // first has to move towards the start of the file.
        deleted.push_back(i % 2 == 0);
        if (i % 2)
            kept.push_back(inbox.back());
    }
    WriteFolder("QM_INBOX", inbox, deleted);
    WriteFolder("QMOUTBOX", {"queued\r\n", "gone\r\n"}, {false, true});
    ASSERT_EQ(FolderCreate(kInboxFolder, g_mail.directory, "QMF00001.FLD", "Old", g_mail.directory), STORE_OK);
    ASSERT_EQ(FolderCreate(kInboxFolder, g_mail.directory, "QMF00002.FLD", "Kept", g_mail.directory), STORE_OK);
    // Entry 1 is "Old", the first folder created in the inbox, and the check below expects it to
    // be no longer live.
    ASSERT_EQ(FolderMarkEntry(1, 1, kInboxFolder, g_mail.directory), STORE_OK);
    std::map<std::string, std::string> store = Snapshot();
    ForEveryWrite([&] { Restore(store); }, [&] { return FolderCompact(kRootFolder, g_mail.directory); },
                  [&](int result, const std::string& what) {
                      // Holds whether or not compaction succeeded: the deleted messages were not
                      // live before either, and no live one may vanish.
                      std::vector<std::string> now = LiveMessages("QM_INBOX");
                      EXPECT_EQ(now, kept) << what;
                      EXPECT_EQ(LiveMessages("QMOUTBOX"), std::vector<std::string>{"queued\r\n"}) << what;
                      std::vector<std::string> live;
                      FolderEntry* loaded = FolderLoad(kInboxFolder, g_mail.directory);
                      for (FolderEntry* e = loaded; e && e->number != -1; ++e)
                          if (!(e->flags & FOLDER_DELETED))
                              live.push_back(e->folderFile);
                      FolderFree(loaded);
                      EXPECT_EQ(live, (std::vector<std::string>{"MAILROOT.FLD", "QMF00002.FLD"}))
                          << what;
                      if (result == STORE_OK) {
                          // Counts records rather than live messages, so deleted ones must really
                          // be gone: 20 kept and record 0 make 21.
                          EXPECT_EQ(Records("QM_INBOX").size(), kept.size() + 1) << what;
                          EXPECT_EQ(Records("QM_INBOX")[0].flags, 0) << what;
                      }
                      ExpectNoTail("QM_INBOX", what);
                  });
}

// A real server: the failing write may be SAVEMAIL's own.
TEST_F(FailedWrites, DownloadingThreeMessages)
{
    std::vector<std::string> messages;
    for (int i = 1; i <= 3; ++i)
        messages.push_back(Plain(i, 70 * 1024));
    MailLibs libs;
    MailLibs_fill(&libs);
    // SAVEMAIL writes to the file itself, past the StoreIo table, so it needs its own wrapper for
    // its writes to be counted.
    libs.SaveMail = FaultySaveMail;
    MailLibs_set(&libs);
    std::map<std::string, std::string> store = Snapshot();
    ForEveryWrite(
        [&] {
            Restore(store);
            // The server's mailbox is filled again as well, since a successful round takes
            // messages off it.
            Seed("storefail", messages);
        },
        [&] {
            // Marks a failed logon, so that the check does not mistake it for a result of the
            // download.
            if (LogOn("storefail") < 0)
                return -100;
            int r = MailDownloadInbox();
            // A POP3 server removes deleted messages only when the session ends properly, so this
            // has to come before the check reads the mailbox.
            LOGOFF(g_mail.session, 1);
            g_mail.session = -1;
            return r;
        },
        [&](int result, const std::string& what) {
            ASSERT_NE(result, -100) << what;
            std::vector<std::string> stored = LiveMessages("QM_INBOX");
            std::vector<std::string> left = ServerMessages("storefail");
            ASSERT_LE(stored.size(), 3u) << what;
            for (size_t i = 0; i < stored.size(); ++i)
                EXPECT_EQ(stored[i], CrLf(messages[i])) << what;
            // What is not in the store is still on the server.
            ASSERT_EQ(left.size(), 3 - stored.size()) << what;
            // With one message stored, two are left, and left[0] has to be messages[1].
            for (size_t i = 0; i < left.size(); ++i)
                EXPECT_EQ(left[i], messages[stored.size() + i]) << what;
            // Accepts 3 or -1 and nothing else: a download that stops after one or two messages
            // must not report that number as its result.
            EXPECT_EQ(result, result == 3 ? 3 : -1) << what;
            ExpectNoTail("QM_INBOX", what);
        });
}

} // namespace
