// POP3.DLL bound by name, against a private dovecot (APOP on 127.0.0.110,
// USER and PASS only on 127.0.0.112) and the faults server on 127.0.0.111.
#include "mailtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using mailtest::IniKey;
using mailtest::SplitTabs;

// Each member takes its type from the declared function, so a changed prototype breaks the build
// here and in the calls. decltype does not evaluate its operand, so naming LOGIN and the others
// this way creates no link-time import; the addresses come from Pop3::SetUp at run time.
struct Api {
    decltype(&LOGIN) login;
    decltype(&LOGOFF) logoff;
    decltype(&LISTMAIL) list;
    decltype(&READMAIL) read;
    decltype(&READMAILHEADER) readHeader;
    decltype(&SAVEMAIL) save;
    decltype(&DELETEMAIL) remove;
    decltype(&SENDMAIL) send;
    decltype(&SENDMAILFROMFILE) sendFile;
    decltype(&MONITORMAIL) monitor;
    decltype(&POP3_ERROR_MESSAGE) text;
};

// A log-on record with its three buffers.
struct Logon {
    Logon(const char* h, const char* u, const char* p)
    {
        // lstrcpynA copies at most size minus one characters and always ends the text with a NUL,
        // so an overlong argument is cut silently, not reported.
        lstrcpynA(host, h, sizeof host);
        lstrcpynA(user, u, sizeof user);
        lstrcpynA(password, p, sizeof password);
        // The record refers to this object's own arrays. A copied Logon would still refer to the
        // source's buffers, so pass &rec from the original and keep that object alive during the
        // call.
        rec = {host, user, password};
    }
    char host[LOGIN_HOST_LENGTH + 1];
    char user[LOGIN_USER_LENGTH + 1];
    char password[LOGIN_PASSWORD_LENGTH + 1];
    LOGINREC rec;
};

const char kDovecot[] = "127.0.0.110";
const char kPlain[] = "127.0.0.112";
const char kFaults[] = "127.0.0.111";

// Fixture that binds the entry points anew for each test and wraps the calls the tests repeat: log
// on, list, save to a file. A fatal failure in SetUp makes Google Test skip the test body, so
// tests call through api without checking for null.
class Pop3 : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib_.loaded());
        api.login = lib_.Bind<decltype(api.login)>("LOGIN");
        api.logoff = lib_.Bind<decltype(api.logoff)>("LOGOFF");
        api.list = lib_.Bind<decltype(api.list)>("LISTMAIL");
        api.read = lib_.Bind<decltype(api.read)>("READMAIL");
        api.readHeader = lib_.Bind<decltype(api.readHeader)>("READMAILHEADER");
        api.save = lib_.Bind<decltype(api.save)>("SAVEMAIL");
        api.remove = lib_.Bind<decltype(api.remove)>("DELETEMAIL");
        api.send = lib_.Bind<decltype(api.send)>("SENDMAIL");
        api.sendFile = lib_.Bind<decltype(api.sendFile)>("SENDMAILFROMFILE");
        api.monitor = lib_.Bind<decltype(api.monitor)>("MONITORMAIL");
        api.text = lib_.Bind<decltype(api.text)>("POP3_ERROR_MESSAGE");
        ASSERT_TRUE(api.login && api.logoff && api.list && api.read && api.readHeader && api.save && api.remove
                    && api.send && api.sendFile && api.monitor && api.text);
    }

    // Folds two results into one number: the session handle on success, otherwise the error code.
    // Callers test for greater than 0 before using it as a session. The start value -1 makes a
    // log-on that reports 1 without storing a handle fail that test too.
    int LogOn(const char* host, const char* user, const char* password)
    {
        Logon logon(host, user, password);
        int session = -1;
        int r = api.login(nullptr, &logon.rec, &session);
        return r == 1 ? session : r;
    }

    // The listing lines of a session.
    std::vector<std::string> List(int session, HWND window = nullptr, int* result = nullptr)
    {
        // The lines are copied into strings before the list is freed, and they are returned even
        // when the call fails, so a caller that cares about failure must pass result.
        STRLIST list;
        StrListInit(&list, 0);
        // Starts at -1 so that a successful call that forgets to store the count cannot match the
        // number of lines.
        int count = -1;
        int r = api.list(session, window, &count, &list);
        if (result)
            *result = r;
        std::vector<std::string> lines;
        for (int i = 0; i < StrListCount(&list); ++i)
            lines.push_back(StrListGet(&list, i));
        StrListFree(&list);
        if (r == 1) {
            EXPECT_EQ(count, (int)lines.size());
        }
        return lines;
    }

    // SAVEMAIL of one message into a fresh file: its bytes.
    std::string Save(int session, int number, int* result, const std::string& before = "")
    {
        // Writing the prefix leaves the file position just behind it, and the message has to land
        // there. With before = "BEFORE" a good save yields "BEFORE" followed by the message, and a
        // save that is rolled back yields "BEFORE" alone.
        std::string path = qortest::FreshDir("save") + "msg.txt";
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote;
        WriteFile(f, before.data(), (DWORD)before.size(), &wrote, nullptr);
        *result = api.save(session, nullptr, f, number);
        // The file was opened with share mode 0, so it must be closed before ReadFile can open it
        // by name.
        CloseHandle(f);
        return qortest::ReadFile(path);
    }

    Api api{};

private:
    mailtest::Library lib_{"POP3.DLL"};
};

// The Maildir files of a dovecot user, in delivery order.
std::vector<std::string> MaildirFiles(const std::string& user)
{
    // Reads the messages straight from disk, giving the tests a reference that does not pass
    // through the DLL. A user with no files, or without one of the folders, yields a shorter or
    // empty vector, not an error.
    std::string dir = mailtest::ServerDir("dovecot") + "mail\\" + user + "\\Maildir\\";
    std::vector<std::pair<std::string, std::string>> files;
    // A Maildir holds messages in two folders, "new" until a client has seen them and "cur"
    // afterwards. An earlier session may have moved some, so both are read.
    for (const char* sub : {"new", "cur"}) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((dir + sub + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back({data.cFileName, dir + sub + "\\" + data.cFileName});
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // The pairs sort by bare file name first, so the folder does not affect the order. Maildir
    // names begin with the delivery time in seconds, and comparing them as text gives delivery
    // order while those numbers have equally many digits.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (auto& f : files)
        texts.push_back(qortest::ReadFile(f.second));
    return texts;
}

// Builds the date text expected in a listing from a UTC time, using the time zone of the machine
// that runs the test. For 1996, 1, 1, 10, 0, 0 a machine one hour ahead of UTC gets "01/01/96
// 11:00:00"; the year is cut to two digits by % 100.
std::string LocalListingDate(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME utc = {(WORD)y, (WORD)mo, 0, (WORD)d, (WORD)h, (WORD)mi, (WORD)s, 0}, local;
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    char text[32];
    wsprintfA(text, "%02d/%02d/%02d %02d:%02d:%02d", local.wMonth, local.wDay, local.wYear % 100, local.wHour,
              local.wMinute, local.wSecond);
    return text;
}

std::string DovecotLog(const char* server)
{
    return qortest::ReadFile(mailtest::ServerDir(server) + "dovecot.log");
}

TEST_F(Pop3, LogsOnByApopWhenOfferedElseByUserAndPass)
{
    // The log sizes are taken first, so that the searches below see just the text added by this
    // test and not log-ons left by earlier ones.
    size_t before = DovecotLog("dovecot").size(), beforePlain = DovecotLog("dovecot_plain").size();
    int apop = LogOn(kDovecot, "qor20", "secret20");
    ASSERT_GT(apop, 0) << api.text(apop);
    int plain = LogOn(kPlain, "qor20", "secret20");
    ASSERT_GT(plain, 0) << api.text(plain);
    EXPECT_EQ(api.logoff(apop, 1), 1);
    EXPECT_EQ(api.logoff(plain, 1), 1);
    std::string log = DovecotLog("dovecot").substr(before);
    EXPECT_NE(log.find("user=<qor20>, method=APOP, rip=127.0.0.1, lip=127.0.0.110"), std::string::npos) << log;
    log = DovecotLog("dovecot_plain").substr(beforePlain);
    EXPECT_NE(log.find("user=<qor20>, method=PLAIN, rip=127.0.0.1, lip=127.0.0.112"), std::string::npos) << log;

    // Both log-on methods must report a bad password the same way: the refusal code, plus a text
    // that carries the server's own line.
    for (const char* host : {kDovecot, kPlain}) {
        int r = LogOn(host, "qor20", "wrongpass");
        EXPECT_EQ(r, POP3_LOGONREFUSED) << host;
        std::string text = api.text(r);
        EXPECT_NE(text.find("-ERR"), std::string::npos) << text;
        EXPECT_NE(text.find("Authentication failed"), std::string::npos) << text;
        EXPECT_EQ(text.find("wrongpass"), std::string::npos) << "a password is never shown";
    }
    // A line break in the user name would start a command of its own.
    EXPECT_EQ(LogOn(kDovecot, "qor20\r\nDELE 1", "secret20"), POP3_BADARG);
    // An empty host has its own code, separate from the one for a malformed argument.
    EXPECT_EQ(LogOn("", "qor20", "secret20"), POP3_NOHOST);
    EXPECT_EQ(api.logoff(apop, 1), POP3_NOTCONNECTED) << "the session is gone";
    // The handle is checked before the output pointers matter: with an unknown session, null for
    // the count and the list still gives POP3_NOTCONNECTED.
    EXPECT_EQ(api.list(99, nullptr, nullptr, nullptr), POP3_NOTCONNECTED);
}

TEST_F(Pop3, ListsTwentyMessagesInFiveNonEmptyFields)
{
    int s = LogOn(kDovecot, "qor20", "secret20");
    ASSERT_GT(s, 0) << api.text(s);
    mailtest::ProgressWindow progress;
    std::vector<std::string> lines = List(s, progress.hwnd);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_TRUE(progress.RanToTheEnd());
    std::vector<std::string> files = MaildirFiles("qor20");
    ASSERT_EQ(files.size(), 20u);
    // Line i of the listing is compared with file i, which relies on the server numbering messages
    // in the order MaildirFiles sorts them.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitTabs(lines[i]);
        ASSERT_EQ(f.size(), 5u) << lines[i];
        // A tab separates the fields, so a missing value needs a placeholder. The checks below
        // expect "(none)" for an absent sender and an empty subject.
        for (const std::string& field : f)
            EXPECT_FALSE(field.empty()) << lines[i];
        // The size listed is that of the message as sent, with CR LF line ends, while the file on
        // disk has bare LF. A file of 100 bytes with 4 line ends is listed as 104.
        EXPECT_EQ(f[3], std::to_string(mailtest::Lf2CrLf(files[i]).size())) << lines[i];
    }
    // n is the message number, counted from 1; k is the field, counted from 0: 1 is the sender, 2
    // the date, 3 the size and 4 the subject.
    auto field = [&](int n, int k) { return SplitTabs(lines[n - 1])[k]; };
    // The size is spliced in from the line itself because the loop above has already checked it;
    // the other four fields are compared in full.
    EXPECT_EQ(lines[0], "N\tAlice Example <alice@example.com>\t" + LocalListingDate(1996, 1, 1, 10, 0, 0) + "\t"
                            + field(1, 3) + "\tLunch");
    EXPECT_EQ(field(2, 1), "(none)") << "no From";
    EXPECT_EQ(field(2, 2), LocalListingDate(1996, 1, 2, 10, 30, 15));
    EXPECT_EQ(field(3, 4), "Tab here");
    EXPECT_EQ(field(3, 2), LocalListingDate(1996, 1, 3, 17, 0, 0));
    EXPECT_EQ(field(4, 1), "J\xF6rg M\xFCller <joerg@example.com>");
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\xDFe" would be read as a single, too large character.
    EXPECT_EQ(field(4, 4), "Gr\xFC\xDF" "e aus K\xF6ln");
    EXPECT_EQ(field(4, 2), LocalListingDate(1996, 1, 4, 16, 5, 0));
    EXPECT_EQ(field(5, 4), "A subject folded over two lines");
    EXPECT_EQ(field(7, 2), LocalListingDate(1996, 1, 7, 9, 9, 9)) << "the relay's stamp for a broken Date";
    EXPECT_EQ(field(8, 0), "R");
    EXPECT_EQ(field(10, 4), "(none)") << "empty Subject";
    EXPECT_EQ(api.logoff(s, 1), 1);
}

TEST_F(Pop3, SavesAndReadsMessagesAsTheServerHoldsThem)
{
    int s = LogOn(kDovecot, "qor20", "secret20");
    ASSERT_GT(s, 0) << api.text(s);
    ASSERT_EQ(List(s).size(), 20u);
    std::vector<std::string> files = MaildirFiles("qor20");
    ASSERT_EQ(files.size(), 20u);
    // Appended at the file's position, un-stuffed, every line in CR LF.
    std::string path = qortest::FreshDir("saveall") + "inbox.msg";
    // One handle serves all twenty saves, so each message must start exactly where the one before
    // it ended. A stray or missing byte shifts everything after it and shows in the comparison
    // below.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote;
    WriteFile(f, "KEEP", 4, &wrote, nullptr);
    mailtest::ProgressWindow progress;
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(api.save(s, i == 1 ? progress.hwnd : nullptr, f, i), 1) << i << ": " << api.text(-15);
    CloseHandle(f);
    EXPECT_TRUE(progress.RanToTheEnd());
    std::string expected = "KEEP";
    // The messages follow one another with nothing between them, and the four bytes "KEEP" written
    // first must survive.
    for (const std::string& file : files)
        expected += mailtest::Lf2CrLf(file);
    EXPECT_EQ(qortest::ReadFile(path), expected);

    // Reading keeps the header apart; with flag 1 the attached file goes to
    // a temporary "UUE" file that ends with the end marker and CR LF.
    MAILMSG msg;
    ASSERT_EQ(MailMsgInit(&msg), 1);
    ASSERT_EQ(api.read(s, nullptr, 9, 1, &msg), 1);
    EXPECT_STREQ(msg.from, "grace@example.com");
    EXPECT_STREQ(msg.subject, "With a file");
    // 25 is the length of the expected line: 6 for "From: ", 17 for the address and 2 for CR LF.
    EXPECT_EQ(mailtest::HeaderText(msg).substr(0, 25), "From: grace@example.com\r\n");
    // The empty line that divides header from body belongs to neither part, so it must not turn up
    // in the header text.
    EXPECT_EQ(mailtest::HeaderText(msg).find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(mailtest::ChainText(msg), "See the file.\r\n\r\n");
    std::vector<ATTACHENTRY> files9 = mailtest::Attachments(msg);
    ASSERT_EQ(files9.size(), 1u);
    EXPECT_STREQ(files9[0].title, "bytes.bin");
    std::string uue = qortest::ReadFile(files9[0].path);
    EXPECT_EQ(uue.substr(0, 21), "begin 644 bytes.bin\r\n");
    const std::string tail = "end\r\n\r\n<---- End Attached File ---->\r\n\r\n";
    // Needed before the subtraction below: with a shorter file the unsigned difference would wrap
    // and substr would throw instead of giving a readable failure.
    ASSERT_GT(uue.size(), tail.size());
    EXPECT_EQ(uue.substr(uue.size() - tail.size()), tail);
    // Copied out before MailMsgFree so that the name is still at hand for deleting the temporary
    // file.
    std::string uuePath = files9[0].path;
    MailMsgFree(&msg);
    DeleteFileA(uuePath.c_str());

    ASSERT_EQ(MailMsgInit(&msg), 1);
    // With flag 0 the same message has no attachment entry; the encoded file stays in the text
    // between its markers.
    ASSERT_EQ(api.read(s, nullptr, 9, 0, &msg), 1);
    EXPECT_EQ(msg.attachCount, 0);
    EXPECT_NE(mailtest::ChainText(msg).find("<---- Begin Attached File ---->\r\nbegin 644 bytes.bin\r\n"),
              std::string::npos);
    MailMsgFree(&msg);

    ASSERT_EQ(MailMsgInit(&msg), 1);
    ASSERT_EQ(api.read(s, nullptr, 6, 1, &msg), 1);
    // POP3 puts an extra dot before each line that starts with one, and the reader must strip
    // exactly one. "." travels as ".." and ".. two dots" as "... two dots"; both have to come back
    // as stored.
    EXPECT_EQ(mailtest::ChainText(msg), ".\r\n.. two dots\r\n.leading dot\r\nend.\r\n");
    MailMsgFree(&msg);

    ASSERT_EQ(MailMsgInit(&msg), 1);
    // Reading just the header leaves totalLength at 0. The subject field is decoded, while the
    // header text keeps the encoded form the server sent.
    ASSERT_EQ(api.readHeader(s, nullptr, 4, &msg), 1);
    EXPECT_STREQ(msg.subject, "Gr\xFC\xDF" "e aus K\xF6ln");
    EXPECT_EQ(msg.totalLength, 0u);
    EXPECT_NE(mailtest::HeaderText(msg).find("Subject: =?utf-8?B?R3LDvMOfZQ==?="), std::string::npos);
    MailMsgFree(&msg);

    ASSERT_EQ(MailMsgInit(&msg), 1);
    // Number 21 is one past the twenty listed, and gets a code of its own rather than a server
    // error.
    EXPECT_EQ(api.read(s, nullptr, 21, 0, &msg), POP3_NOMESSAGE);
    MailMsgFree(&msg);
    EXPECT_EQ(api.logoff(s, 1), 1);
}

TEST_F(Pop3, MonitorFindsNewMailAndRefusesARenumberedMailbox)
{
    // Built here instead of through LogOn because MONITORMAIL takes the log-on record as well as
    // the session, so the record must live through the whole test.
    Logon logon(kDovecot, "monitor", "secretmon");
    int s = -1;
    ASSERT_EQ(api.login(nullptr, &logon.rec, &s), 1);
    ASSERT_EQ(List(s).size(), 3u);
    // A delivery while the session is logged on.
    std::string newDir = mailtest::ServerDir("dovecot") + "mail\\monitor\\Maildir\\new\\";
    // The file is placed directly in the mailbox folder. A POP3 session works on the messages
    // fixed at its log-on, so a plain listing in s would not be expected to show it.
    qortest::WriteFile(newDir + "2000000001.M1P1.qor",
                       "From: late@example.com\nSubject: Delivered later\nDate: Mon, 01 Jan 1996 10:00:00 +0000\n\n"
                       "Late.\n");
    STRLIST answer;
    StrListInit(&answer, 2048);
    // The caller passes in the number of messages it already knows. With 3 known and 4 now on the
    // server, the answer holds one line, for the fourth.
    int count = 3;
    mailtest::ProgressWindow progress;
    // The session goes in by address, so s may hold a different handle afterwards; the calls below
    // use whatever it holds now.
    EXPECT_EQ(api.monitor(progress.hwnd, 0, &logon.rec, &count, &answer, &s), POP3_NEWMAIL);
    ASSERT_EQ(StrListCount(&answer), 1);
    EXPECT_EQ(SplitTabs(StrListGet(&answer, 0))[4], "Delivered later");
    EXPECT_TRUE(progress.RanToTheEnd());
    StrListFree(&answer);
    ASSERT_GT(s, 0);

    // Our own deletion is no change: the remaining numbers still hold.
    EXPECT_EQ(api.remove(s, nullptr, 1), 1);
    StrListInit(&answer, 2048);
    // Three old messages plus one delivery minus our own deletion makes 3 again, so a return of 1
    // with no lines means nothing is new.
    count = 3;
    EXPECT_EQ(api.monitor(nullptr, 1, &logon.rec, &count, &answer, &s), 1);
    EXPECT_EQ(StrListCount(&answer), 0);
    StrListFree(&answer);

    // Another client deletes the first message: every number would shift.
    int other = -1;
    ASSERT_EQ(api.login(nullptr, &logon.rec, &other), 1);
    ASSERT_EQ(api.remove(other, nullptr, 1), 1);
    // The other client's deletion takes effect at its log-off, so this must come before the next
    // monitor call.
    ASSERT_EQ(api.logoff(other, 1), 1);
    StrListInit(&answer, 2048);
    count = 3;
    int r = api.monitor(nullptr, 0, &logon.rec, &count, &answer, &s);
    EXPECT_LT(r, 0);
    EXPECT_EQ(r, POP3_CHANGED);
    EXPECT_EQ(StrListCount(&answer), 0);
    StrListFree(&answer);
    EXPECT_GT(s, 0) << "still logged on for a new listing";
    // Of the four messages, one was deleted here and one by the other client, which leaves two.
    EXPECT_EQ(List(s).size(), 2u);
    EXPECT_EQ(api.logoff(s, 1), 1);
}

// Last of the dovecot tests: it empties the fixture's mailbox, as the mail
// client's download does (save one message, delete it, the next one).
TEST_F(Pop3, DeletingEveryMessageAndLoggingOffEmptiesTheServer)
{
    // Google Test runs the tests of a suite in the order they are defined unless told to shuffle.
    // Once this one has logged off, the tests that expect twenty messages for qor20 would fail
    // until the mailbox is filled again.
    int s = LogOn(kDovecot, "qor20", "secret20");
    ASSERT_GT(s, 0) << api.text(s);
    std::vector<std::string> lines = List(s);
    ASSERT_EQ(lines.size(), 20u);
    // The reference texts must be read now, because the log-off below removes the files.
    std::vector<std::string> files = MaildirFiles("qor20");
    std::string path = qortest::FreshDir("download") + "QM_INBOX.MSG";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // i runs on without correction although earlier messages are already marked deleted: POP3 does
    // not renumber during a session.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(api.save(s, nullptr, f, i), 1) << i;
        ASSERT_EQ(api.remove(s, nullptr, i), 1) << i;
    }
    CloseHandle(f);
    std::string expected;
    for (const std::string& file : files)
        expected += mailtest::Lf2CrLf(file);
    EXPECT_EQ(qortest::ReadFile(path), expected);
    // Numbers stay valid until the log-off; a deleted message is gone for reading.
    MAILMSG msg;
    MailMsgInit(&msg);
    // Message 3 is within the listed range, so the request reaches the server and its refusal
    // comes back, unlike number 21 above, which gives POP3_NOMESSAGE.
    EXPECT_EQ(api.read(s, nullptr, 3, 0, &msg), POP3_SERVERERROR);
    MailMsgFree(&msg);
    ASSERT_EQ(api.logoff(s, 1), 1);
    // A fresh log-on shows the server's view after the deletions were carried out; the check of
    // the folder below confirms it on disk.
    s = LogOn(kDovecot, "qor20", "secret20");
    ASSERT_GT(s, 0);
    EXPECT_TRUE(List(s).empty());
    EXPECT_EQ(api.logoff(s, 1), 1);
    EXPECT_TRUE(MaildirFiles("qor20").empty());
}

// ---- The faults server ----

class Pop3Faults : public Pop3 {
protected:
    // Selects the named case before connecting, so that the server plays it from the first reply
    // on. The result is that of LogOn: a session, or an error code for cases that fail during the
    // log-on itself.
    int Start(const char* name)
    {
        mailtest::PlayCase("pop3_faults", name);
        return LogOn(kFaults, "user", "pass");
    }
};

// A timer callback gets no pointer to the test, so the count is global. A plain int is enough,
// because the callback runs on the test's own thread when that thread dispatches messages.
int g_ticks;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_ticks;
}

TEST_F(Pop3Faults, ASilentServerEndsInTheTimeOutWhileTimersRun)
{
    // Must be in place before the log-on. The bounds below bracket a wait of two seconds: 1900 ms
    // leaves room for the coarse tick counter, and 6000 ms for a slow machine.
    IniKey timeout("POP3", "Timeout", "2");
    g_ticks = 0;
    // At one tick each 50 ms, two seconds allow about 40. Asking for more than 15 tolerates
    // delays, yet fails if the waiting call does not dispatch messages.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
    mailtest::PlayCase("pop3_faults", "silent");
    DWORD start = GetTickCount();
    EXPECT_EQ(LogOn(kFaults, "user", "pass"), POP3_LOST);
    // Unsigned subtraction gives the right span even if the tick counter wraps to 0 between the
    // two readings.
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 6000u);
    EXPECT_GT(g_ticks, 15) << "messages flow while the call waits";
    EXPECT_NE(std::string(api.text(POP3_LOST)).find("did not answer in time"), std::string::npos);

    // Here the log-on succeeds and the silence begins at the listing, so the time-out is also
    // tested on an established session.
    int s = Start("silent-list");
    ASSERT_GT(s, 0) << api.text(s);
    g_ticks = 0;
    start = GetTickCount();
    int r = 0;
    List(s, nullptr, &r);
    EXPECT_EQ(r, POP3_LOST);
    EXPECT_LT(GetTickCount() - start, 6000u);
    EXPECT_GT(g_ticks, 15);
    KillTimer(nullptr, timer);
    EXPECT_EQ(api.remove(s, nullptr, 1), POP3_NOTCONNECTED) << "the lost connection stays closed";
    // A lost session still occupies its handle until the caller logs off, which therefore returns
    // 1 and not POP3_NOTCONNECTED.
    EXPECT_EQ(api.logoff(s, 1), 1);
}

TEST_F(Pop3Faults, ADropInTheMiddleOfAMessageLosesTheConnectionAndLeavesNothing)
{
    int s = Start("drop-retr");
    ASSERT_GT(s, 0) << api.text(s);
    MAILMSG msg;
    MailMsgInit(&msg);
    EXPECT_EQ(api.read(s, nullptr, 1, 1, &msg), POP3_LOST);
    MailMsgFree(&msg);
    api.logoff(s, 1);
    // This session is deliberately not logged off; its handle is tried again after the loop has
    // opened twenty more.
    s = Start("drop-retr");
    ASSERT_GT(s, 0);
    int r = 0;
    EXPECT_EQ(Save(s, 1, &r, "BEFORE"), "BEFORE") << "the partial message is taken out of the file";
    EXPECT_EQ(r, POP3_LOST);
    // A caller that forgets lost sessions (no log-off) does not run out of
    // them, and its old handle never names a newer session.
    for (int i = 0; i < 20; ++i) {
        int lost = Start("drop-retr");
        ASSERT_GT(lost, 0) << i << ": " << api.text(lost);
        // Save starts from an empty file here, so an empty result means that no part of the broken
        // message was left behind.
        EXPECT_EQ(Save(lost, 1, &r), "");
        EXPECT_EQ(r, POP3_LOST);
    }
    // By now the handle must have been given up to make room, so even the log-off answers
    // POP3_NOTCONNECTED, where a lost session still held would return 1.
    EXPECT_EQ(api.remove(s, nullptr, 1), POP3_NOTCONNECTED);
    EXPECT_EQ(api.logoff(s, 1), POP3_NOTCONNECTED);
}

TEST_F(Pop3Faults, ARefusedDeleteKeepsTheSessionAndShowsTheServersLine)
{
    int s = Start("err-dele");
    ASSERT_GT(s, 0);
    EXPECT_EQ(List(s).size(), 2u);
    // A refusal from the server is kept apart from POP3_LOST: the connection is intact, and the
    // listing below must work on the same session.
    EXPECT_EQ(api.remove(s, nullptr, 1), POP3_SERVERERROR);
    EXPECT_NE(std::string(api.text(POP3_SERVERERROR)).find("-ERR DELE refused by the site's policy"),
              std::string::npos);
    EXPECT_EQ(List(s).size(), 2u) << "the session goes on";
    EXPECT_EQ(api.logoff(s, 1), 1);
}

TEST_F(Pop3Faults, AMessageThatCannotBeWrittenWholeIsAFailure)
{
    int s = Start("normal");
    ASSERT_GT(s, 0);
    std::string path = qortest::FreshDir("readonly") + "inbox.msg";
    qortest::WriteFile(path, "OLD");
    // Opened for reading alone, so that every write to the handle fails while the handle itself is
    // valid.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(api.save(s, nullptr, f, 1), POP3_WRITEFAILED);
    CloseHandle(f);
    EXPECT_EQ(qortest::ReadFile(path), "OLD");
    int r = 0;
    // After the failed write, the rest of message 1 still has to be taken off the connection.
    // Otherwise the reply for message 2 would begin in the middle of message 1.
    EXPECT_NE(Save(s, 2, &r).find("Second body."), std::string::npos) << "the session stays in step";
    EXPECT_EQ(r, 1);
    api.logoff(s, 1);
}

TEST_F(Pop3Faults, OddMessagesStillListAndSaveAsText)
{
    // One row names a server case, the message to save and the exact bytes expected. The
    // "no-separator" rows expect an empty line after the header although the server sends none, so
    // that the saved text still divides into header and body.
    struct Case {
        const char* name;
        int number;
        std::string saved; // empty: only the result counts
    } cases[] = {
        {"bare-lf", 2,
         "From: two@example.com\r\nTo: you@example.com\r\nSubject: Second\r\nDate: Tue, 02 Jan 1996 10:00:00 +0000\r\n"
         "\r\nSecond body.\r\n..dotted\r\n"},
        {"nul", 1, "From: a b@example.com\r\nSubject: Nu l\r\n\r\nBody with NUL.\r\n"},
        {"no-separator", 1, "From: a@example.com\r\nSubject: Glued\r\n\r\nThis line is body text.\r\nMore body.\r\n"},
        {"no-separator", 2, "From: b@example.com\r\nSubject: Header only\r\n\r\n"},
        {"long-line", 1, "From: a@example.com\r\nSubject: Long\r\n\r\n" + std::string(8 * 1024 * 1024, 'x') + "\r\nend\r\n"},
        {"wrong-count", 2, ""},
    };
    for (const Case& c : cases) {
        int s = Start(c.name);
        ASSERT_GT(s, 0) << c.name;
        std::vector<std::string> lines = List(s);
        EXPECT_EQ(lines.size(), 2u) << c.name;
        for (const std::string& line : lines) {
            std::vector<std::string> f = SplitTabs(line);
            EXPECT_EQ(f.size(), 5u) << c.name << ": " << line;
        }
        int r = 0;
        std::string saved = Save(s, c.number, &r);
        EXPECT_EQ(r, 1) << c.name << ": " << api.text(r);
        // Compared with == inside EXPECT_TRUE, and cut to 200 characters in the message, because
        // the "long-line" text is over 8 MB and EXPECT_EQ would print it whole.
        if (!c.saved.empty()) {
            EXPECT_TRUE(saved == c.saved) << c.name << ": " << saved.substr(0, 200);
        }
        EXPECT_EQ(api.logoff(s, 1), 1);
    }
    int s = Start("bad-dates");
    std::vector<std::string> lines = List(s);
    // Also covers a failed log-on, which is not checked separately: the listing would then be
    // empty.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(SplitTabs(lines[0])[2], "(none)");
    EXPECT_EQ(SplitTabs(lines[1])[2], "(none)");
    api.logoff(s, 1);

    s = Start("no-separator");
    MAILMSG msg;
    MailMsgInit(&msg);
    ASSERT_EQ(api.read(s, nullptr, 1, 1, &msg), 1);
    // The header text ends without a line break, and the first line that is not a header field
    // opens the body.
    EXPECT_EQ(mailtest::HeaderText(msg), "From: a@example.com\r\nSubject: Glued");
    EXPECT_EQ(mailtest::ChainText(msg), "This line is body text.\r\nMore body.\r\n");
    MailMsgFree(&msg);
    api.logoff(s, 1);
}

TEST_F(Pop3Faults, BrokenRepliesEndTheSessionWithACode)
{
    // An unstuffed "." ends the message early; what follows is no reply.
    int s = Start("lone-dot");
    ASSERT_GT(s, 0);
    MAILMSG msg;
    MailMsgInit(&msg);
    // The read succeeds, since a line holding just a dot is the regular end of a message. The
    // leftover lines are noticed by the next command, which finds them where its reply should be.
    EXPECT_EQ(api.read(s, nullptr, 1, 0, &msg), 1);
    EXPECT_EQ(mailtest::ChainText(msg), "before\r\n");
    MailMsgFree(&msg);
    EXPECT_EQ(api.remove(s, nullptr, 1), POP3_LOST);
    EXPECT_NE(std::string(api.text(POP3_LOST)).find("after the dot"), std::string::npos);
    api.logoff(s, 1);
    // The log-on itself fails here, so there is no session to log off.
    EXPECT_EQ(Start("garbage"), POP3_LOST);
}

int g_session;
// Results of the nested calls, in the order list, read, log-on.
int g_nested[3];
Api* g_api;
// Runs in the middle of the outer LISTMAIL, when its wait loop dispatches the timer message, and
// calls back into the DLL from there.
void CALLBACK NestedCall(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Stops the timer first, so the callback runs once and cannot fire again if a nested call
    // dispatches messages itself.
    KillTimer(nullptr, timer);
    STRLIST list;
    StrListInit(&list, 0);
    int count;
    g_nested[0] = g_api->list(g_session, nullptr, &count, &list);
    StrListFree(&list);
    MAILMSG msg;
    MailMsgInit(&msg);
    g_nested[1] = g_api->read(g_session, nullptr, 1, 0, &msg);
    MailMsgFree(&msg);
    // The log-on uses no existing session, yet it must be refused too: the busy state covers the
    // whole library and not just the session in use.
    Logon logon(kFaults, "u", "p");
    int other = -1;
    g_nested[2] = g_api->login(nullptr, &logon.rec, &other);
}

TEST_F(Pop3Faults, ACallMadeWhileAnotherWaitsIsRefused)
{
    int s = Start("slow");
    ASSERT_GT(s, 0) << api.text(s);
    g_session = s;
    g_api = &api;
    // Cleared so that a callback that never ran leaves zeros, which fail the checks below, instead
    // of results from an earlier run.
    g_nested[0] = g_nested[1] = g_nested[2] = 0;
    // The delay of 100 ms has to end while the "slow" server still holds back its answer, or the
    // calls would not overlap. The timer id need not be kept, as the callback receives it.
    SetTimer(nullptr, 0, 100, NestedCall);
    int r = 0;
    std::vector<std::string> lines = List(s, nullptr, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(g_nested[0], POP3_BUSY);
    EXPECT_EQ(g_nested[1], POP3_BUSY);
    EXPECT_EQ(g_nested[2], POP3_BUSY);
    EXPECT_EQ(List(s).size(), 2u) << "the refused calls left the session in step";
    api.logoff(s, 1);
}

TEST_F(Pop3Faults, SendsThroughXtndXmitWhereTheServerHasIt)
{
    IniKey sender("SMTP", "ReturnAddress", "me@example.com");
    // The line with a lone dot would end the transmission early if it were sent as it is, so it
    // must go out as "..".
    const char body[] = "Line one\r\n.\r\nLast\r\n";
    MAILMSG msg{};
    msg.to = (char*)"a@example.com";
    msg.bcc = (char*)"blind@example.com";
    msg.subject = (char*)"Through the POP server";
    // GPTR asks for fixed memory, for which the handle is also the address; that is why memcpy can
    // write to it directly and GlobalFree accepts it at the end.
    msg.body = GlobalAlloc(GPTR, sizeof body);
    memcpy((void*)msg.body, body, sizeof body);
    // Leaves out the closing NUL: the array has 20 bytes, the text 19.
    msg.totalLength = sizeof body - 1;

    int s = Start("normal");
    ASSERT_GT(s, 0);
    // A server without the command refuses it, which must cost no more than this one call: the
    // listing below still works.
    EXPECT_EQ(api.send(s, nullptr, &msg), POP3_NOXMIT);
    EXPECT_NE(std::string(api.text(POP3_NOXMIT)).find("-ERR unknown command XTND"), std::string::npos);
    EXPECT_EQ(List(s).size(), 2u);
    api.logoff(s, 1);

    s = Start("xtnd");
    ASSERT_GT(s, 0);
    // Removes the file of an earlier run, so that a stale copy cannot pass for the message sent
    // now.
    DeleteFileA((mailtest::ServerDir("pop3_faults") + "xmit.eml").c_str());
    ASSERT_EQ(api.send(s, nullptr, &msg), 1) << api.text(-9);
    std::string sent = qortest::ReadFile(mailtest::ServerDir("pop3_faults") + "xmit.eml");
    EXPECT_NE(sent.find("From: me@example.com\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Bcc: blind@example.com\r\n"), std::string::npos) << "the server's mailer needs it";
    // The server file keeps the text as it came over the connection, so the doubled dot is still
    // visible.
    EXPECT_NE(sent.find("\r\nLine one\r\n..\r\nLast\r\n"), std::string::npos) << sent;

    std::string dir = qortest::FreshDir("outbox");
    std::string stored = "From: me@example.com\r\nTo: x@example.com\r\nSubject: Stored\r\n\r\nStored body.\r\n";
    // The seven bytes of "padding" put the message at offset 7, which proves that the offset and
    // length passed below are honoured and nothing before the message is sent.
    qortest::WriteFile(dir + "QMOUTBOX.MSG", "padding" + stored);
    ASSERT_EQ(api.sendFile(s, nullptr, dir.c_str(), "QMOUTBOX.MSG", 7, (DWORD)stored.size()), 1);
    sent = qortest::ReadFile(mailtest::ServerDir("pop3_faults") + "xmit.eml");
    EXPECT_EQ(sent.substr(0, 21), "From: me@example.com\r");
    // The stored message has no Message-ID, so this line must have been added while sending.
    EXPECT_NE(sent.find("Message-ID: <"), std::string::npos);
    EXPECT_NE(sent.find("\r\n\r\nStored body.\r\n"), std::string::npos);
    // The length reaches past the end of the file; the call has to fail rather than send a
    // shortened message.
    EXPECT_EQ(api.sendFile(s, nullptr, dir.c_str(), "QMOUTBOX.MSG", 7, 100000), POP3_READFAILED);
    // The CR LF inside the address would carry the rest onto a line of its own, so the call must
    // refuse it with POP3_BADADDRESS.
    msg.to = (char*)"Name <a@b\r\nRCPT TO:<x@y>>";
    EXPECT_EQ(api.send(s, nullptr, &msg), POP3_BADADDRESS);
    api.logoff(s, 1);
    GlobalFree(msg.body);
}

} // namespace
