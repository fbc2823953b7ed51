// Transfer against real servers: dovecot (mail_dovecot), the faults server
// (mail_pop3_faults) and aiosmtpd's recorder (smtp_aiosmtpd); moving
// messages between folders and the upkeep at the mailbox window's close.
#include "storetest.h"

#include "attachentry.h"
#include "mailres.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace storetest;

// Both are loopback addresses: LogOnFaults copies the first into g_mail.host as the POP3 host,
// while the sending tests put the second into the RelayHost key.
const char kFaults[] = "127.0.0.114";
const char kRecorder[] = "127.0.0.25";

// The result ends in a backslash, so callers append a file name directly; SeedFixture also turns
// it back into a Unix path for a program run on the host.
std::string ServerDir(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
}

// The faults server takes its script from this file, so the case has to be written before the
// log-on that is to meet it.
void PlayCase(const std::string& name)
{
    qortest::WriteFile(ServerDir("mail_pop3_faults") + "case", name);
}

// The log shows what the client sent, which lets a test prove that a command such as RETR or DELE
// was not issued.
std::string Received()
{
    return qortest::ReadFile(ServerDir("mail_pop3_faults") + "received.log");
}

// Joins four fields with bars so that one comparison covers them. The date varies, so a caller may
// compare a prefix: 37 characters reach through status and sender to the first digit of the date.
std::string Line(const IndexRecord& r)
{
    return std::string(r.status) + "|" + r.sender + "|" + r.date + "|" + r.subject;
}

// Keeps NULs inside a literal, where the std::string constructor taking a plain pointer would stop
// at the first. N counts the terminating NUL, hence N - 1.
template <size_t N>
std::string Literal(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// Gives each test reset program state and a store with the default folders, in a directory named
// after the test. Tests that log off themselves set g_mail.session to -1, the value that means no
// session.
class Transfer : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before FreshStore, which makes the new directory the program's;
        // StoreCreateDefault then reads it from g_mail.directory.
        MailState_reset();
        dir = FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
    }
    void TearDown() override
    {
        // Closes a session that a test left open, for instance after a failed assertion, before
        // the reset discards its handle.
        if (g_mail.session != -1)
            LOGOFF(g_mail.session, 1);
        MailLibs_set(nullptr);
        MailState_reset();
    }
    // Returns LOGIN's own result, where 1 is success, and marks the program as logged on just in
    // that case. The case file is written first because the server's behaviour may already differ
    // during the log-on.
    int LogOnFaults(const char* name)
    {
        PlayCase(name);
        StoreCopy(g_mail.host, sizeof g_mail.host, kFaults);
        StoreCopy(g_mail.user, sizeof g_mail.user, "user");
        StoreCopy(g_mail.password, sizeof g_mail.password, "pass");
        int r = LOGIN(nullptr, &g_mail.logon, &g_mail.session);
        g_mail.loggedOn = r == 1;
        return r;
    }
    // Fills the user's Maildir with the fixture messages through a script run on the host. The
    // assertion returns from this helper alone, so a failed seeding is recorded but the calling
    // test runs on.
    void SeedFixture(const std::string& user)
    {
        std::string maildir = qortest::UnixPath(ServerDir("mail_dovecot")) + "mail/" + user + "/Maildir";
        ASSERT_EQ(qortest::RunHost("/usr/bin/python3 " + qortest::ShellQuote(qortest::UnixPath(qortest::WinPath(
                                                             qortest::Env("QOR_SOURCE_DIR")))
                                                         + "/tools/servers/mailmessages.py")
                                   + " seed-fixture " + qortest::ShellQuote(maildir)),
                  0);
    }
    FakeUi ui;
    std::string dir;
};

// Compares the inbox byte for byte with the server's copies, which are read before the download
// because the later log-off removes them from the server.
TEST_F(Transfer, TwentyMessagesFromDovecotReachTheInboxAsTheServerHeldThem)
{
    SeedFixture("store20");
    std::vector<std::string> server = ServerMessages("store20");
    ASSERT_EQ(server.size(), 20u);
    ASSERT_GT(LogOn("store20"), 0);
    EXPECT_EQ(MailDownloadInbox(), 20);
    std::vector<std::string> stored = LiveMessages("QM_INBOX");
    ASSERT_EQ(stored.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(stored[i], CrLf(server[i])) << i;
    // Records keeps the index header at position 0, so message n is r[n], whereas LiveMessages
    // starts with message 1 at position 0.
    std::vector<IndexRecord> r = Records("QM_INBOX");
    EXPECT_EQ(Line(r[1]).substr(0, 37), "N|Alice Example <alice@example.com>|0");
    EXPECT_EQ(std::string(r[1].subject), "Lunch");
    EXPECT_EQ(std::string(r[2].sender), "(none)");
    EXPECT_EQ(std::string(r[8].status), "R");
    EXPECT_EQ(ui.progress.back(), "") << "the meter is hidden at the end";
    // The final progress entry hides the meter, so the last count shown is the one before it.
    EXPECT_EQ(ui.progress[ui.progress.size() - 2], "[1012] 20/20");
    // The busy count may not drop below zero on the way and must end at zero, so every hold taken
    // during the download is released again.
    for (int b : ui.busy)
        EXPECT_GE(b, 0);
    EXPECT_EQ(ui.busy.back(), 0);
    // POP3 carries out deletions when the session quits, so the server's mailbox is checked after
    // the log-off. Setting the session to -1 keeps TearDown from closing it a second time.
    ASSERT_EQ(LOGOFF(g_mail.session, 1), 1);
    g_mail.session = -1;
    EXPECT_TRUE(ServerMessages("store20").empty());
    // A server with no mail gives 0.
    ASSERT_GT(LogOn("store20"), 0);
    EXPECT_EQ(MailDownloadInbox(), 0);
    EXPECT_EQ(LiveMessages("QM_INBOX").size(), 20u);
}

// Checks that a message is deleted on the server only after both its text and its index record are
// stored. Of twenty messages, six are complete when the seventh record fails, so 20 - 6 = 14 must
// remain on the server.
TEST_F(Transfer, AnIndexFailureAtTheSeventhLeavesTheRestOnTheServer)
{
    SeedFixture("storeidx");
    std::vector<std::string> server = ServerMessages("storeidx");
    ASSERT_GT(LogOn("storeidx"), 0);
    FaultIo faults;
    // The header, six records, then the seventh.
    faults.Arm(FaultIo::FailCall, 8, true, "QM_INBOX.HDR");
    EXPECT_EQ(MailDownloadInbox(), -1);
    EXPECT_TRUE(ui.Saw(IDS_INBOXINDEXFAILED));
    // The fault is lifted before the log-off and before the index is read back, so that what
    // follows sees the real files.
    faults.Disarm();
    ASSERT_EQ(LOGOFF(g_mail.session, 1), 1);
    g_mail.session = -1;
    std::vector<std::string> stored = LiveMessages("QM_INBOX");
    ASSERT_EQ(stored.size(), 6u);
    std::vector<std::string> left = ServerMessages("storeidx");
    ASSERT_EQ(left.size(), 14u);
    // The messages left are the server's seventh to twentieth, so position i there matches
    // position 6 + i in the list taken before the download.
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(left[i], server[6 + i]);
    // The text of the seventh message was already written when its record failed. The file must
    // therefore be cut back to the end of the sixth message, which is that record's offset plus
    // its length.
    EXPECT_EQ(Bytes(dir + "QM_INBOX.MSG").size(),
              (size_t)(Records("QM_INBOX")[6].offset + IndexRecordLength(Records("QM_INBOX")[6])));
}

// Runs one download per scripted fault and checks the return value, the messages kept, the boxes
// shown and whether the program went offline. A refused DELE is no failure of the download: both
// messages count and the session stays up, though two boxes report the refusals.
TEST_F(Transfer, FaultsEndTheDownloadKeepingWhatWasStored)
{
    // A short time-out keeps the cases in which the server falls silent from holding up the test.
    IniKey timeout("POP3", "Timeout", "1");
    struct Case {
        const char* name;
        int result;
        int stored;
        int boxes;     // of string 1229
        bool offline;
    } cases[] = {
        {"silent-retr2", -1, 1, 1, true},   // -15 at the second message
        {"drop-retr", -1, 0, 1, true},      // the connection drops in the first
        {"err-dele", 2, 2, 0, false},       // DELE refused: stored, left on the server
        {"silent-list", -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty store, or the messages of the case before would be counted.
        // FreshStore changes g_mail.directory but not the fixture's dir, so paths in this loop are
        // built from g_mail.directory.
        FreshStore(std::string("faults-") + c.name);
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        ui.boxes.clear();
        ASSERT_EQ(LogOnFaults(c.name), 1) << c.name;
        EXPECT_EQ(MailDownloadInbox(), c.result) << c.name;
        EXPECT_EQ((int)LiveMessages("QM_INBOX").size(), c.stored) << c.name;
        EXPECT_EQ(ui.Count(IDS_DOWNLOADFAILED), c.boxes) << c.name;
        EXPECT_EQ(g_mail.loggedOn == 0, c.offline) << c.name;
        // With nothing stored the message file must hold no bytes, so a first message cut off
        // halfway leaves no partial text behind.
        EXPECT_EQ(Bytes(StorePath(g_mail.directory, "QM_INBOX.MSG")).size(),
                  c.stored ? Bytes(StorePath(g_mail.directory, "QM_INBOX.MSG")).size() : 0u);
        if (c.stored)
            EXPECT_EQ(LiveMessages("QM_INBOX")[0].substr(0, 26), "From: one@example.com\r\nTo:") << c.name;
        if (std::string(c.name) == "err-dele")
            EXPECT_EQ(ui.boxes.size(), 2u) << "each refusal is shown";
        // The box text carries the string number, its argument and, after the bar, the title. Here
        // one of the two messages had been stored when the server fell silent.
        if (std::string(c.name) == "silent-retr2")
            EXPECT_TRUE(ui.Saw(IDS_DOWNLOADFAILED) && ui.boxes.back() == "[1229] 1 of 2|QOR Mail");
        // A case that ends offline may already have closed the session; one still open is closed
        // here before the next case logs on and replaces the handle.
        if (g_mail.session != -1)
            LOGOFF(g_mail.session, 1);
        g_mail.session = -1;
    }
}

TEST_F(Transfer, AFullInboxLeavesTheMailOnTheServer)
{
    // The header takes the first slot of an index, so kIndexNumberLimit + 1 records leave no
    // number free for another message.
    Put(dir + "QM_INBOX.HDR", std::string((size_t)(kIndexNumberLimit + 1) * INDEX_RECORD_SIZE, '\0'));
    ASSERT_EQ(LogOnFaults("normal"), 1);
    EXPECT_EQ(MailDownloadInbox(), -1);
    EXPECT_TRUE(ui.Saw(IDS_FOLDERFULL));
    EXPECT_EQ(ui.boxes.back(), "[1440] Inbox|QOR Mail");
    LOGOFF(g_mail.session, 1);
    g_mail.session = -1;
    std::string log = Received();
    // The refusal has to come before the transfer starts: no message may be fetched, and above all
    // none deleted, when the inbox has no room for it.
    EXPECT_EQ(log.find("RETR"), std::string::npos);
    EXPECT_EQ(log.find("DELE"), std::string::npos);
}

// Checks the size limit of a message file: 50 bytes are left, too few for the incoming message,
// which must be neither stored in part nor deleted on the server.
TEST_F(Transfer, AnInboxNearTwoGigabytesTakesNoMessagePastThem)
{
    std::string path = dir + "QM_INBOX.MSG";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = kStoreFileLimit - 50;
    // Moving the pointer and setting the end of file there gives the file its size without writing
    // its contents. The 64-bit call is used because the position is a 64-bit value.
    SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);
    ASSERT_EQ(LogOnFaults("normal"), 1);
    EXPECT_EQ(MailDownloadInbox(), -1);
    EXPECT_TRUE(ui.Saw(IDS_FILETOOBIG));
    LOGOFF(g_mail.session, 1);
    g_mail.session = -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // Windows reports the size in two 32-bit halves. The sum must be the starting size exactly,
    // which shows that no part of the message was left at the end.
    EXPECT_EQ(((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow, kStoreFileLimit - 50);
    EXPECT_EQ(Received().find("DELE"), std::string::npos);
    // The file is removed at once because of its size, rather than left in the test's directory.
    DeleteFileA(path.c_str());
}

TEST_F(Transfer, AThousandMessagesFromDovecot)
{
    std::vector<std::string> messages;
    for (int i = 1; i <= 1000; ++i)
        messages.push_back(Plain(i, 300));
    Seed("store1000", messages);
    ASSERT_GT(LogOn("store1000"), 0);
    EXPECT_EQ(MailDownloadInbox(), 1000);
    std::vector<std::string> stored = LiveMessages("QM_INBOX");
    ASSERT_EQ(stored.size(), 1000u);
    // A fatal assertion stops at the first difference; otherwise one shift in the order could
    // report up to a thousand mismatches.
    for (size_t i = 0; i < stored.size(); ++i)
        ASSERT_EQ(stored[i], CrLf(messages[i])) << i;
    ASSERT_EQ(LOGOFF(g_mail.session, 1), 1);
    g_mail.session = -1;
    EXPECT_TRUE(ServerMessages("store1000").empty());
}

// Takes four awkward messages through download, reading, deletion and compaction, comparing their
// bytes after the steps that store or move them.
TEST_F(Transfer, MalformedMessagesAreDownloadedReadAndDeletedKeepingTheirBytes)
{
    std::string line100k(100 * 1024, 'L');
    // In order: a header with no empty line after it, NULs in header and body, a line of 100 KB,
    // and attachment markers that disagree with the one attachment the header announces.
    std::vector<std::string> messages = {
        "From: a@example.com\nSubject: Glued\nThis line is body text.\nMore body.\n",
        Literal("From: n@example.com\nSubject: Nu\0l\n\nBody\0with NUL.\n"),
        "From: l@example.com\nSubject: Long\n\n" + line100k + "\nend\n",
        "From: f@example.com\nSubject: Forged\nX-Varo-Attachment: one\n\nx\n<---- Begin Attached File ---->\n"
        "begin 644 ..\\..\\x\n`\nend\n<---- End Attached File ---->\n<---- Begin Attached File ---->\nextra\n"
        "<---- End Attached File ---->\n",
    };
    Seed("storebad", messages);
    // Read before the download, since the messages are gone from the server after the log-off; the
    // expected texts are built from these copies.
    std::vector<std::string> server = ServerMessages("storebad");
    ASSERT_GT(LogOn("storebad"), 0);
    ASSERT_EQ(MailDownloadInbox(), 4);
    LOGOFF(g_mail.session, 1);
    g_mail.session = -1;
    // As SAVEMAIL stores text: CR LF line ends, NULs as blanks, an empty
    // line where the header had none.
    std::vector<std::string> want;
    for (std::string m : server) {
        std::replace(m.begin(), m.end(), '\0', ' ');
        want.push_back(CrLf(m));
    }
    want[0] = "From: a@example.com\r\nSubject: Glued\r\n\r\nThis line is body text.\r\nMore body.\r\n";
    std::vector<std::string> stored = LiveMessages("QM_INBOX");
    ASSERT_EQ(stored.size(), want.size());
    // A plain truth test with a shortened text is used because ASSERT_EQ would print the whole 100
    // KB line on failure.
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(stored[i] == want[i]) << "message " << i + 1 << ": " << stored[i].substr(0, 200);
    std::vector<IndexRecord> r = Records("QM_INBOX");
    for (int n = 1; n <= 4; ++n) {
        MAILMSG msg;
        MailMsgInit(&msg);
        EXPECT_EQ(MessageRead(g_mail.directory, "QM_INBOX.MSG", r[n].offset, IndexRecordLength(r[n]), &msg), 1) << n;
        if (n == 4) {
            // The header names one attachment, so one is made although the body has two pairs of
            // markers. Its begin line is kept as text rather than decoded, and the first end
            // marker is part of the saved file.
            EXPECT_EQ(msg.attachCount, 1);
            ATTACHENTRY* e = (ATTACHENTRY*)msg.attachments;
            ASSERT_NE(e[0].path, nullptr);
            EXPECT_EQ(Bytes(e[0].path), "begin 644 ..\\..\\x\r\n`\r\nend\r\n<---- End Attached File ---->\r\n\r\n");
            // The path belongs to the record, so the file has to be deleted before MailMsgFree
            // releases it.
            DeleteFileA(e[0].path);
        }
        MailMsgFree(&msg);
    }
    // Message lists are index numbers starting at 1 and end with a 0, which is therefore no valid
    // number.
    const int all[] = {1, 2, 3, 4, 0};
    ASSERT_EQ(MessagesTransfer(nullptr, nullptr, all, TRANSFER_DELETE, kInboxFolder, nullptr, nullptr), 1);
    EXPECT_TRUE(LiveMessages("TRASHBKT") == want);
    EXPECT_TRUE(LiveMessages("QM_INBOX").empty());
    // Deletion only marked the inbox records and copied the texts to the waste basket. Compacting
    // drops the marked ones, and since none is left the inbox's message file goes too, while the
    // waste basket must come through unchanged.
    ASSERT_EQ(FolderCompact(kRootFolder, g_mail.directory), STORE_OK);
    EXPECT_TRUE(LiveMessages("TRASHBKT") == want);
    EXPECT_FALSE(StoreExists(dir + "QM_INBOX.MSG"));
}

TEST_F(Transfer, ARecordThePop3LibraryFilledIsFreedWithoutALeak)
{
    std::string data(3000, 'd');
    // An attachment plus 40,000 characters of text after it make the record too large for a single
    // text block, so freeing has to follow more than one.
    Seed("storeleak", {"From: a@example.com\nSubject: Files\nX-Varo-Attachment: f.bin\n\ntext\n"
                       "<---- Begin Attached File ---->\nbegin 644 f.bin\n" + std::string(60, 'M') + "\n`\nend\n"
                       "<---- End Attached File ---->\n" + std::string(40000, 't') + "\n"});
    ASSERT_GT(LogOn("storeleak"), 0);
    // Adds up the blocks in use on the process heap. The heap stays locked during the walk so that
    // no other thread changes it, and the zeroed entry makes HeapWalk start at the beginning.
    auto busyBytes = [] {
        size_t total = 0;
        PROCESS_HEAP_ENTRY e{};
        HeapLock(GetProcessHeap());
        while (HeapWalk(GetProcessHeap(), &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += e.cbData;
        HeapUnlock(GetProcessHeap());
        return total;
    };
    // Reads the same message again without deleting it, so the runs can be repeated in one
    // session. The attachment's file is deleted while the record still holds its path.
    auto once = [&] {
        MAILMSG msg;
        MailMsgInit(&msg);
        EXPECT_EQ(READMAIL(g_mail.session, nullptr, 1, 1, &msg), 1);
        EXPECT_GE(msg.blockCount, 2);
        EXPECT_EQ(msg.attachCount, 1);
        ATTACHENTRY* e = (ATTACHENTRY*)msg.attachments;
        if (e && e[0].path)
            DeleteFileA(e[0].path);
        EXPECT_EQ(MailMsgFree(&msg), 1);
        EXPECT_EQ(msg.firstNode, nullptr);
    };
    // This first run is left out of the measurement, so that memory allocated once and then kept
    // is not taken for a leak.
    once();
    size_t before = busyBytes();
    for (int i = 0; i < 10; ++i)
        once();
    // Ten leaking runs would add at least 10 x 2 x 32,700 = 654,000 bytes. The allowance of 16 KB
    // absorbs small changes on the heap, yet a single block left behind exceeds it.
    size_t after = busyBytes();
    // Each record held two 32,700-byte blocks and more: none of it stays.
    EXPECT_LT(after, before + 16 * 1024) << before << " -> " << after;
}

TEST_F(Transfer, TheOutboxGoesThroughSmtpWithBlindCopiesInTheEnvelopeOnly)
{
    IniKey relay("SMTP", "RelayHost", kRecorder);
    IniKey from("SMTP", "ReturnAddress", "store@example.com");
    IniKey save("MAIL", "save_to_sent_mail", "1");
    for (int i = 1; i <= 3; ++i) {
        // The process number in the address keeps this run's recorder files apart from those of
        // earlier runs, as the recorder names its files after the recipient.
        Outgoing out("outbox" + std::to_string(i) + "-" + std::to_string(GetCurrentProcessId()) + "@example.com",
                     "Queued " + std::to_string(i), "Body " + std::to_string(i) + "\r\n");
        out.msg.bcc = MailStrDup(("blind" + std::to_string(i) + "@example.com").c_str());
        ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 1);
    }
    // Taken before sending, because the outbox files are gone afterwards and the sent mail is
    // compared with this copy.
    std::vector<std::string> queued = LiveMessages("QMOUTBOX");
    // The POP host is another one: the relay the user set stays.
    StoreCopy(g_mail.host, sizeof g_mail.host, kDovecot);
    StoreCopy(g_mail.current.folderFile, 13, kOutboxFolder);
    // The result is 1 for a run that sent mail, not the number of messages: three are queued here.
    EXPECT_EQ(MailSendOutbox(-1), 1);
    char relayNow[64];
    GetPrivateProfileStringA("SMTP", "RelayHost", "", relayNow, sizeof relayNow, "QORWIN.INI");
    EXPECT_STREQ(relayNow, kRecorder);
    for (int i = 1; i <= 3; ++i) {
        std::string to = "outbox" + std::to_string(i) + "-" + std::to_string(GetCurrentProcessId()) + "@example.com";
        std::string got = qortest::ReadFile(ServerDir("smtp_aiosmtpd") + "mail\\" + to);
        ASSERT_FALSE(got.empty()) << to;
        // The recorder keeps the envelope commands with the message, so one file can show that the
        // blind recipient was addressed and that no Bcc line was sent along.
        EXPECT_NE(got.find("RCPT TO:<blind" + std::to_string(i) + "@example.com>"), std::string::npos) << got;
        EXPECT_EQ(got.find("Bcc"), std::string::npos) << got;
        EXPECT_NE(got.find("Subject: Queued " + std::to_string(i)), std::string::npos);
    }
    // With nothing left to send, the index and the texts are removed, while the folder's own
    // description file stays.
    EXPECT_FALSE(StoreExists(dir + "QMOUTBOX.HDR"));
    EXPECT_FALSE(StoreExists(dir + "QMOUTBOX.MSG"));
    EXPECT_TRUE(StoreExists(dir + "QMOUTBOX.FLD"));
    EXPECT_EQ(LiveMessages("SENTMAIL"), queued);
    EXPECT_EQ(ui.removedRows, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(std::count(ui.status.begin(), ui.status.end(), "[1014]"), 3);

    // An empty relay takes the POP host.
    WritePrivateProfileStringA("SMTP", "RelayHost", "", "QORWIN.INI");
    StoreCopy(g_mail.host, sizeof g_mail.host, kRecorder);
    Outgoing again("again-" + std::to_string(GetCurrentProcessId()) + "@example.com", "Again", "x\r\n");
    ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &again.msg), 1);
    EXPECT_EQ(MailSendOutbox(-1), 1);
    GetPrivateProfileStringA("SMTP", "RelayHost", "", relayNow, sizeof relayNow, "QORWIN.INI");
    EXPECT_STREQ(relayNow, kRecorder);
}

// Sends one message that the server refuses and two that it accepts but that cannot be filed as
// sent. The refused one must remain queued; the other two have gone out, so keeping them would
// send them twice.
TEST_F(Transfer, AFailedSendKeepsTheMessageQueuedAndSentMailFailuresDeleteInstead)
{
    IniKey relay("SMTP", "RelayHost", kRecorder);
    IniKey from("SMTP", "ReturnAddress", "store@example.com");
    IniKey save("MAIL", "save_to_sent_mail", "1");
    std::string pid = std::to_string(GetCurrentProcessId());
    for (const char* to : {"refused@example.com", "kept1-", "kept2-"}) {
        Outgoing out(std::string(to) + (to[0] == 'r' ? "" : pid + "@example.com"), "S", "b\r\n");
        ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 1);
    }
    // Sent mail cannot take them: the first failure is shown, the rest are deleted.
    CreateDirectoryA((dir + "SENTMAIL.MSG").c_str(), nullptr);
    EXPECT_EQ(MailSendOutbox(-1), 1);
    EXPECT_EQ(ui.Count(IDS_SENTMAILFAILED), 1);
    std::vector<IndexRecord> r = Records("QMOUTBOX");
    // Four records are the header and three messages: the two sent ones are marked with flag 1 but
    // still present, because the refused message keeps the outbox alive.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].flags, 0) << "the refused message stays queued";
    EXPECT_EQ(r[2].flags, 1);
    EXPECT_EQ(r[3].flags, 1);
    EXPECT_TRUE(StoreExists(dir + "QMOUTBOX.MSG"));
    // An outbox whose records are all deleted: nothing is sent, its files go.
    ASSERT_EQ(IndexMarkRecord(1, 1, "QMOUTBOX.HDR", g_mail.directory), STORE_OK);
    EXPECT_EQ(MailSendOutbox(-1), 0);
    EXPECT_FALSE(StoreExists(dir + "QMOUTBOX.HDR"));
    EXPECT_FALSE(StoreExists(dir + "QMOUTBOX.MSG"));
}

// The program starts with no session, so sending has to log on, pass the message through the POP3
// server with XTND XMIT, quit and leave the program offline again.
TEST_F(Transfer, SendingThroughThePopServerWhileOfflineLogsOnAndOff)
{
    IniKey option("MAIL", "send_option", "1");
    IniKey from("SMTP", "ReturnAddress", "store@example.com");
    Outgoing out("xmit@example.com", "Through POP", "via XTND XMIT\r\n");
    ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 1);
    PlayCase("xtnd");
    StoreCopy(g_mail.host, sizeof g_mail.host, kFaults);
    StoreCopy(g_mail.user, sizeof g_mail.user, "user");
    StoreCopy(g_mail.password, sizeof g_mail.password, "pass");
    // Removed beforehand so that the file read after the send can only come from this run.
    DeleteFileA((ServerDir("mail_pop3_faults") + "xmit.eml").c_str());
    EXPECT_EQ(MailSendOutbox(-1), 1);
    EXPECT_EQ(g_mail.loggedOn, 0);
    EXPECT_EQ(g_mail.session, -1);
    EXPECT_NE(qortest::ReadFile(ServerDir("mail_pop3_faults") + "xmit.eml").find("Subject: Through POP"),
              std::string::npos);
    EXPECT_NE(Received().find("QUIT"), std::string::npos);
    EXPECT_FALSE(StoreExists(dir + "QMOUTBOX.HDR"));
}

TEST_F(Transfer, CheckingMailLogsOnAfreshDownloadsAndRefreshesTheInbox)
{
    EXPECT_EQ(MailCheckNow(nullptr), 0) << "offline";
    Seed("store20", {Plain(1), Plain(2)});
    StoreCopy(g_mail.host, sizeof g_mail.host, kDovecot);
    StoreCopy(g_mail.user, sizeof g_mail.user, "store20");
    StoreCopy(g_mail.password, sizeof g_mail.password, "wrong");
    // Marked as online without a session and with a wrong password, so the check has to log on
    // itself, is refused, and must ask for the password.
    g_mail.loggedOn = 1;
    g_mail.inboxMode = 0;
    int prompts = 0;
    ui.login = [&](int offline, LOGINREC* logon) {
        // The dialog is told that the program is not offline: this log-on renews a connection
        // instead of starting one.
        EXPECT_EQ(offline, 0);
        ++prompts;
        StoreCopy(logon->password, LOGIN_PASSWORD_LENGTH + 1, "secret");
        return 1;
    };
    EXPECT_EQ(MailCheckNow(nullptr), 1);
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(ui.boxes.empty()) << "the refused log-on is shown";
    EXPECT_EQ(ui.shown, std::vector<std::string>{"Inbox"});
    EXPECT_EQ(LiveMessages("QM_INBOX").size(), 2u);
    EXPECT_NE(std::find(ui.status.begin(), ui.status.end(), "[1006]"), ui.status.end());
    EXPECT_NE(std::find(ui.status.begin(), ui.status.end(), "[1007]"), ui.status.end());
    // Nothing new: no refresh. The messages went at the new log-on's start.
    EXPECT_EQ(MailCheckNow(nullptr), 0);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ServerMessages("store20").empty());
    // Cancel in the log-on dialog takes the program offline.
    StoreCopy(g_mail.password, sizeof g_mail.password, "wrong");
    ui.login = nullptr;
    EXPECT_EQ(MailCheckNow(nullptr), -1);
    EXPECT_EQ(g_mail.loggedOn, 0);
}

// Follows the listing through three states: none yet, merged with local deletions and new mail,
// and dropped when another client changes the mailbox.
TEST_F(Transfer, TheServerListingMergesAndFollowsTheServer)
{
    Seed("storemon", {Plain(1), Plain(2), Plain(3), Plain(4)});
    ASSERT_GT(LogOn("storemon"), 0);
    g_mail.inboxMode = 1;
    EXPECT_EQ(ServerMonitor(&g_mail.session, nullptr, &g_mail.logon), SERVER_NOLISTING);
    ASSERT_NE(ServerListMailbox(g_mail.session, nullptr), nullptr);
    ASSERT_EQ(StrListCount(g_mail.listing), 4);
    // Copied into strings because the monitor may replace the list, after which pointers into it
    // would no longer be valid.
    std::string third = StrListGet(g_mail.listing, 2), fourth = StrListGet(g_mail.listing, 3);
    // Two messages deleted here and marked 'd'; one new message arrives.
    for (int n : {1, 2}) {
        ASSERT_EQ(DELETEMAIL(g_mail.session, nullptr, n), 1);
        // Messages are numbered from 1 and list entries from 0, so message n is entry n - 1. The
        // mark tells the monitor which entries to drop when it merges.
        StrListGet(g_mail.listing, n - 1)[0] = 'd';
    }
    Deliver("storemon", "From: late@example.com\nSubject: Delivered later\n\nLate.\n");
    EXPECT_EQ(ServerMonitor(&g_mail.session, nullptr, &g_mail.logon), POP3_NEWMAIL);
    // Four entries less the two marked ones plus the new message make three, with the surviving
    // entries first and in their old order.
    ASSERT_EQ(StrListCount(g_mail.listing), 3);
    EXPECT_EQ(StrListGet(g_mail.listing, 0), third);
    EXPECT_EQ(StrListGet(g_mail.listing, 1), fourth);
    EXPECT_NE(std::string(StrListGet(g_mail.listing, 2)).find("Delivered later"), std::string::npos);
    EXPECT_EQ(ui.listingChanges, 1);
    EXPECT_EQ(ui.status.back(), "[1015]");
    // No change: 0 and the listing as it was.
    EXPECT_EQ(ServerMonitor(&g_mail.session, nullptr, &g_mail.logon), 0);
    EXPECT_EQ(StrListCount(g_mail.listing), 3);

    // Another client deletes a message: the numbers no longer hold, the listing goes.
    int other = -1;
    // A second session plays the other client. Its deletion takes effect when it logs off, so that
    // has to come before the monitor runs.
    ASSERT_EQ(LOGIN(nullptr, &g_mail.logon, &other), 1);
    ASSERT_EQ(DELETEMAIL(other, nullptr, 1), 1);
    ASSERT_EQ(LOGOFF(other, 1), 1);
    size_t boxes = ui.boxes.size();
    EXPECT_EQ(ServerMonitor(&g_mail.session, nullptr, &g_mail.logon), POP3_CHANGED);
    EXPECT_EQ(g_mail.listing, nullptr);
    EXPECT_EQ(ui.boxes.size(), boxes + 1);
    EXPECT_EQ(MailReportError(1, &g_mail.session, 0), 1);
    EXPECT_EQ(ui.boxes.size(), boxes + 1) << "a code of 0 shows nothing";
}

// Moves messages 1, 2 and 4 from the server, leaving 3 out so that a mistake between message
// numbers and list positions would show.
TEST_F(Transfer, ServerMessagesAreMovedIntoAFolderOneAfterTheOther)
{
    std::vector<std::string> messages = {Plain(1), Plain(2), Plain(3), Plain(4)};
    Seed("storemove", messages);
    ASSERT_GT(LogOn("storemove"), 0);
    ASSERT_NE(ServerListMailbox(g_mail.session, nullptr), nullptr);
    ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Kept", g_mail.directory), STORE_OK);
    // The root and the outbox take no messages.
    const int three[] = {1, 2, 4, 0};
    EXPECT_EQ(ServerRetrieveTo(three, kRootFolder, 1), 0);
    EXPECT_EQ(ServerRetrieveTo(three, kOutboxFolder, 1), 0);
    EXPECT_TRUE(ui.Saw(IDS_TARGETISROOT) && ui.Saw(IDS_TARGETISOUTBOX));
    // A null target makes ServerRetrieveTo ask for one. The chooser fills in the file name and the
    // display name, within 13 and 33 bytes including the NUL, and returns 1 for a choice made.
    ui.choose = [](int move, char* file, char* name) {
        EXPECT_EQ(move, 1);
        StoreCopy(file, 13, "QMF00001.FLD");
        StoreCopy(name, 33, "Kept");
        return 1;
    };
    ASSERT_EQ(ServerRetrieveTo(three, nullptr, 1), 1);
    std::vector<std::string> stored = LiveMessages("QMF00001");
    // Message 4 is the third one stored, so it is position 2 among the live messages but record 3
    // in the index.
    ASSERT_EQ(stored.size(), 3u);
    // Header, empty line and text, as READMAIL gives them.
    EXPECT_EQ(stored[2], CrLf(messages[3]));
    std::vector<IndexRecord> r = Records("QMF00001");
    EXPECT_STREQ(r[3].subject, "Message 4");
    EXPECT_STREQ(r[1].sender, "sender1@example.com");
    ASSERT_EQ(LOGOFF(g_mail.session, 1), 1);
    g_mail.session = -1;
    EXPECT_EQ(ServerMessages("storemove"), std::vector<std::string>{messages[2]});
}

// A message is stored before its deletion is requested. When the second DELE gets no answer the
// move fails, yet the second message is already in the folder and the third is not fetched: two
// stored, none lost.
TEST_F(Transfer, ALostConnectionAtTheSecondDeletionKeepsTheSecondMessageStored)
{
    IniKey timeout("POP3", "Timeout", "1");
    ASSERT_EQ(LogOnFaults("silent-dele2"), 1);
    ASSERT_NE(ServerListMailbox(g_mail.session, nullptr), nullptr);
    ASSERT_EQ(FolderCreate(kRootFolder, g_mail.directory, "QMF00001.FLD", "Kept", g_mail.directory), STORE_OK);
    const int three[] = {1, 2, 3, 0};
    EXPECT_EQ(ServerRetrieve(three, "QMF00001.FLD", 1), 0);
    std::vector<std::string> stored = LiveMessages("QMF00001");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[1].find("Subject: Second"), std::string::npos);
    EXPECT_EQ(g_mail.loggedOn, 0) << "offline";
    EXPECT_EQ(g_mail.session, -1);
    EXPECT_EQ(ui.connection, std::vector<int>{0});
}

// Takes the program online and offline again with a real tree, checking that the tree, the
// listing, the timer and the session change together.
TEST_F(Transfer, GoingOnlineShowsTheServerMailboxAndOfflineTakesItAway)
{
    Seed("storemon", {Plain(1)});
    StoreCopy(g_mail.host, sizeof g_mail.host, kDovecot);
    StoreCopy(g_mail.user, sizeof g_mail.user, "storemon");
    StoreCopy(g_mail.password, sizeof g_mail.password, "secret");
    g_mail.inboxMode = 1;
    g_mail.checkInterval = 10;
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The tree is built by hand in an unseen popup, as no mailbox window exists here.
    // OLINSERTCHILDREN returns 0 on success and leaves the new root in def.node, under which the
    // four default folders are inserted.
    g_mail.tree = OLCREATETREE(GetModuleHandleA(nullptr), parent, 0, 0, 100, 100, WS_CHILD, nullptr, 100);
    OLNODEDEF def{};
    def.text = "Mail Folders";
    def.textLength = 12;
    ASSERT_EQ(OLINSERTCHILDREN(g_mail.tree, nullptr, 1, &def), 0);
    FolderEntry* root = FolderLoad(kRootFolder, g_mail.directory);
    ASSERT_EQ(FolderInsertChildren(g_mail.tree, def.node, root), 4);
    FolderFree(root);
    ASSERT_EQ(MailConnect(1), 1);
    EXPECT_EQ(MailConnect(1), 0) << "already online";
    EXPECT_EQ(g_mail.loggedOn, 1);
    EXPECT_EQ(g_mail.timerRunning, 1);
    EXPECT_EQ(g_mail.minuteCounter, 1);
    ASSERT_NE(g_mail.listing, nullptr);
    EXPECT_EQ(StrListCount(g_mail.listing), 1);
    OLNODE* first = OLGETFIRSTCHILD(g_mail.tree, def.node);
    EXPECT_STREQ(first->text, "Server Mailbox");
    EXPECT_EQ(TreeFindChild(g_mail.tree, def.node, "Inbox"), nullptr) << "the empty inbox is hidden";
    EXPECT_EQ(ui.shown, std::vector<std::string>{"Server Mailbox"});
    EXPECT_EQ(ui.connection, std::vector<int>{1});
    g_mail.current.node = first;
    // New mail on the next check refills the list with its first row selected.
    Deliver("storemon", "From: late@example.com\nSubject: Later\n\nLate.\n");
    EXPECT_EQ(MailCheckNow(nullptr), 1);
    EXPECT_EQ(ui.filledFirstRow, 1);
    EXPECT_EQ(StrListCount(g_mail.listing), 2);
    ASSERT_EQ(MailConnect(0), 1);
    EXPECT_EQ(MailConnect(0), 0);
    EXPECT_EQ(g_mail.loggedOn, 0);
    EXPECT_EQ(g_mail.timerRunning, 0);
    EXPECT_EQ(g_mail.session, -1);
    EXPECT_EQ(g_mail.listing, nullptr);
    EXPECT_EQ(ui.shown.back(), "<root>");
    EXPECT_STRNE(OLGETFIRSTCHILD(g_mail.tree, def.node)->text, "Server Mailbox");
    EXPECT_EQ(ui.connection, (std::vector<int>{1, 0}));
    // Destroying the parent destroys the tree with it, so the handle is cleared before TearDown
    // resets the program's state.
    DestroyWindow(parent);
    g_mail.tree = nullptr;
}

// The silent server makes the first log-on time out. The dialog changes just the host, since the
// user name and password already fit the other server, and the second attempt succeeds.
TEST_F(Transfer, ALogOnThatTimesOutWhileOfflineAsksAgain)
{
    IniKey timeout("POP3", "Timeout", "1");
    PlayCase("silent");
    StoreCopy(g_mail.host, sizeof g_mail.host, kFaults);
    StoreCopy(g_mail.user, sizeof g_mail.user, "storemon");
    StoreCopy(g_mail.password, sizeof g_mail.password, "secret");
    int prompts = 0;
    ui.login = [&](int, LOGINREC* logon) {
        ++prompts;
        StoreCopy(logon->host, LOGIN_HOST_LENGTH + 1, kDovecot);
        return 1;
    };
    ASSERT_EQ(MailConnect(1), 1);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(g_mail.loggedOn, 1);
    EXPECT_EQ(ui.boxes.size(), 1u) << "the time-out is shown";
    EXPECT_EQ(MailConnect(0), 1);
}

// ---- Moving messages between folders, and the upkeep at close ----

class Folders : public Transfer {};

// Checks the three transfer modes on small folders, then the refused targets and a source that
// cannot be read.
TEST_F(Folders, MessagesAreCopiedMovedAndDeletedIntoTheWasteBasket)
{
    WriteFolder("QMF00001", {"one\r\n", "two\r\n", "three\r\n"});
    WriteFolder("QMF00002", {"old\r\n"});
    const int two[] = {1, 3, 0};
    ASSERT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_COPY, "QMF00001.FLD", "QMF00002.FLD", "B"), 1);
    EXPECT_EQ(LiveMessages("QMF00002"), (std::vector<std::string>{"old\r\n", "one\r\n", "three\r\n"}));
    EXPECT_EQ(LiveMessages("QMF00001").size(), 3u);
    EXPECT_EQ(Records("QMF00002")[3].number, 3) << "renumbered";
    ASSERT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_MOVE, "QMF00001.FLD", "QMF00002.FLD", "B"), 1);
    EXPECT_EQ(LiveMessages("QMF00001"), std::vector<std::string>{"two\r\n"});
    EXPECT_EQ(LiveMessages("QMF00002").size(), 5u);
    // The message is still number 2: moving marked records 1 and 3 as deleted without renumbering
    // those that stay.
    const int one[] = {2, 0};
    ASSERT_EQ(MessagesTransfer(nullptr, nullptr, one, TRANSFER_DELETE, "QMF00001.FLD", nullptr, nullptr), 1);
    EXPECT_EQ(LiveMessages("TRASHBKT"), std::vector<std::string>{"two\r\n"});
    // Deleting from the waste basket only marks the record.
    std::string bytes = Bytes(dir + "TRASHBKT.MSG");
    const int first[] = {1, 0};
    ASSERT_EQ(MessagesTransfer(nullptr, nullptr, first, TRANSFER_DELETE, kWasteFolder, nullptr, nullptr), 1);
    EXPECT_TRUE(LiveMessages("TRASHBKT").empty());
    // The text remains in the file after its record is marked; the space is regained when the
    // folder is compacted.
    EXPECT_EQ(Bytes(dir + "TRASHBKT.MSG"), bytes);

    struct Refusal {
        const char* target;
        int mode;
        int string;
    } refusals[] = {
        {"QMF00001.FLD", TRANSFER_COPY, IDS_COPYTOSOURCE},
        {"QMF00001.FLD", TRANSFER_MOVE, IDS_TARGETISSOURCE},
        {"MAILROOT.FLD", TRANSFER_MOVE, IDS_TARGETISROOT},
        {"qmoutbox.fld", TRANSFER_COPY, IDS_TARGETISOUTBOX},
        {"------------", TRANSFER_MOVE, IDS_TARGETISSERVER},
    };
    for (const Refusal& r : refusals) {
        ui.boxes.clear();
        EXPECT_EQ(MessagesTransfer(nullptr, nullptr, two, r.mode, "QMF00001.FLD", r.target, "T"), 0) << r.target;
        EXPECT_TRUE(ui.Saw(r.string)) << r.target;
    }
    // The chooser: cancelled gives 0 quietly, an empty choice string 1408.
    ui.boxes.clear();
    EXPECT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_MOVE, "QMF00001.FLD", nullptr, nullptr), 0);
    EXPECT_TRUE(ui.boxes.empty());
    ui.choose = [](int, char* file, char* name) {
        file[0] = name[0] = 0;
        return 1;
    };
    EXPECT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_MOVE, "QMF00001.FLD", nullptr, nullptr), 0);
    EXPECT_TRUE(ui.Saw(IDS_NOTARGET));
    // A source index that cannot be loaded.
    EXPECT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_MOVE, "QMF00009.FLD", "QMF00002.FLD", "B"), 0);
    Put(dir + "QMF00009.MSG", "x");
    EXPECT_EQ(MessagesTransfer(nullptr, nullptr, two, TRANSFER_MOVE, "QMF00009.FLD", "QMF00002.FLD", "B"), 0);
    EXPECT_TRUE(ui.Saw(IDS_CANTOPEN) && ui.Saw(IDS_CANTLOADINDEX));
    EXPECT_EQ(ui.boxes.back(), "[1411] QMF00009.HDR|QOR Mail");
}

TEST_F(Folders, EveryFifteenthCloseCompactsTheStoreWithTheTimerStoppedAndTheCommandsHeld)
{
    WriteFolder("QM_INBOX", {"kept\r\n", "gone\r\n"}, {false, true});
    // Set as running so that both the stop during the compaction and the restart after it can be
    // seen.
    g_mail.timerRunning = 1;
    {
        // Counting from 13, the first close stores 14 and leaves the folder alone; the second is
        // the fifteenth, compacts and starts again at 0. The values are read inside this block
        // because the key lasts as long as the IniKey object.
        IniKey count("MAIL", "Purge_Count", "13");
        StoreCloseMaintenance();
        EXPECT_TRUE(ui.notices.empty());
        EXPECT_EQ(MailSettingInt("MAIL", "Purge_Count", -1), 14);
        EXPECT_EQ(Records("QM_INBOX").size(), 3u);
        StoreCloseMaintenance();
        EXPECT_EQ(MailSettingInt("MAIL", "Purge_Count", -1), 0);
    }
    // The notice records the state while the compaction runs: the commands held by the busy count
    // and the timer stopped, so that no mail check starts on files being rewritten.
    EXPECT_EQ(ui.notices, (std::vector<std::string>{"start [1412] busy 100 timer 0", "end"}));
    EXPECT_EQ(g_mail.timerRunning, 1) << "started again";
    EXPECT_EQ(g_mail.busy, 0);
    // The header and the kept message remain; before the compaction there were three records, one
    // of them marked as deleted.
    EXPECT_EQ(Records("QM_INBOX").size(), 2u);
    EXPECT_EQ(LiveMessages("QM_INBOX"), std::vector<std::string>{"kept\r\n"});
}

TEST_F(Folders, EmptyingTheWasteBasketAtCloseMakesItAgainUnderANewEntry)
{
    IniKey empty("MAIL", "Empty_Waste_Basket", "1");
    // A count of 0 keeps this close from being the fifteenth, so no compaction removes the old
    // entry before it is checked.
    IniKey count("MAIL", "Purge_Count", "0");
    WriteFolder("TRASHBKT", {"junk\r\n"});
    StoreCloseMaintenance();
    EXPECT_FALSE(StoreExists(dir + "TRASHBKT.MSG"));
    EXPECT_FALSE(StoreExists(dir + "TRASHBKT.HDR"));
    FolderEntry* loaded = FolderLoad(kRootFolder, g_mail.directory);
    ASSERT_NE(loaded, nullptr);
    // After the header, the four default folders are entries 1 to 4. The old waste basket is
    // marked at 3 rather than reused, and the new one is added behind them at 5 with the same file
    // and name.
    EXPECT_EQ(loaded[3].flags, FOLDER_DELETED);
    EXPECT_STREQ(loaded[5].folderFile, "TRASHBKT.FLD");
    EXPECT_STREQ(loaded[5].name, "Waste Basket");
    EXPECT_EQ(loaded[5].flags, 0);
    FolderFree(loaded);
}

} // namespace
