// SMTP.DLL bound by name: to the recording aiosmtpd (127.0.0.25), through
// aiosmtpd's Mailbox handler into dovecot's Maildir and back by POP3
// (127.0.0.27), and to the faults server (127.0.0.28).
#include "mailtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mailtest::IniKey;

struct Api {
    decltype(&SMTP_RELAYSENDMAIL) send;
    decltype(&SMTP_SENDMAILFROMFILE) sendFile;
    decltype(&SMTP_ERROR_MESSAGE) text;
};

// A record as the compose window fills it; its blocks die with it.
struct Outgoing {
    // `to` and `subject` are borrowed and must outlive the record. The body is copied with its NUL
    // into a block of its own, but totalLength leaves the NUL out.
    Outgoing(const char* to, const char* subject, const std::string& body)
    {
        msg.to = (char*)to;
        msg.subject = (char*)subject;
        msg.body = GlobalAlloc(GHND, body.size() + 1);
        std::memcpy(GlobalLock(msg.body), body.c_str(), body.size() + 1);
        GlobalUnlock(msg.body);
        msg.totalLength = (DWORD)body.size();
    }
    ~Outgoing()
    {
        GlobalFree(msg.body);
        if (msg.attachments)
            GlobalFree(msg.attachments);
    }
    // The entries point into the strings of names_, not into the caller's list, which is often a
    // temporary. names_ must therefore stay unchanged after this call, and a record takes its
    // attachments in one call.
    void Attach(std::vector<std::pair<std::string, std::string>> files)
    {
        names_ = files;
        msg.attachments = GlobalAlloc(GHND, files.size() * sizeof(ATTACHENTRY));
        ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(msg.attachments);
        for (size_t i = 0; i < names_.size(); ++i) {
            e[i].path = &names_[i].first[0];
            e[i].title = &names_[i].second[0];
        }
        GlobalUnlock(msg.attachments);
        msg.attachCount = (int)files.size();
    }
    // Zeroed at the start, so the fields a test does not set, such as cc, bcc, from and replyTo,
    // are null.
    MAILMSG msg{};

private:
    std::vector<std::pair<std::string, std::string>> names_;
};

class Smtp : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test calls through a null
    // pointer.
    void SetUp() override
    {
        ASSERT_TRUE(lib_.loaded());
        api.send = lib_.Bind<decltype(api.send)>("SMTP_RELAYSENDMAIL");
        api.sendFile = lib_.Bind<decltype(api.sendFile)>("SMTP_SENDMAILFROMFILE");
        api.text = lib_.Bind<decltype(api.text)>("SMTP_ERROR_MESSAGE");
        ASSERT_TRUE(api.send && api.sendFile && api.text);
    }
    // The session argument is ignored by the library, so -1 serves for every code.
    std::string Text(int code) { return api.text(-1, code); }
    Api api{};

private:
    // Held for the whole test, because the pointers in `api` lead into this library.
    mailtest::Library lib_{"SMTP.DLL"};
};

// What the recorder took for its first recipient: the envelope, an empty line, the data.
std::string Recorded(const std::string& recipient)
{
    return qortest::ReadFile(mailtest::ServerDir("smtp_aiosmtpd") + "mail\\" + recipient);
}

// Called before a send, so that a record left by an earlier run cannot make the test pass.
void ForgetRecorded(const std::string& recipient)
{
    DeleteFileA((mailtest::ServerDir("smtp_aiosmtpd") + "mail\\" + recipient).c_str());
}

::testing::AssertionResult OnlyCrLf(const std::string& text)
{
    // Each CR needs an LF after it and each LF a CR before it. "a\r\r\nb" thus fails at index 1,
    // and an LF at the very start fails as well.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return ::testing::AssertionFailure() << "bare CR at " << i;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return ::testing::AssertionFailure() << "bare LF at " << i;
    }
    return ::testing::AssertionSuccess();
}

// The text after the first `a` up to the next `b`: "x[1]y" with "[" and "]" gives "1". A missing
// mark gives "<no ...>" with its name, so the comparison fails readably instead of substr
// throwing.
std::string Between(const std::string& text, const std::string& a, const std::string& b)
{
    size_t x = text.find(a);
    if (x == std::string::npos)
        return "<no " + a + ">";
    x += a.size();
    size_t y = text.find(b, x);
    return y == std::string::npos ? "<no " + b + ">" : text.substr(x, y - x);
}

// Holds each kind of break the library has to mend: CR CR LF, a lone LF, a lone CR and a last line
// without any. Lines that start with dots try the stuffing.
const char kBody[] = "First line\r\n.\r\nsoft\r\r\nbreak\nbare LF\rbare CR\r\n..two dots\r\nlast";
// The same body as it must arrive: each break is one CR LF, the last line has gained one, and the
// dots are as they were because the server takes the stuffing off again.
const char kSentBody[] = "First line\r\n.\r\nsoft\r\nbreak\r\nbare LF\r\nbare CR\r\n..two dots\r\nlast\r\n";

TEST_F(Smtp, TheRecorderGetsEveryRecipientInTheEnvelopeAndNoBlindCopyInTheText)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.25");
    IniKey sender("SMTP", "ReturnAddress", "i24-sender@example.com");
    std::string dir = qortest::FreshDir("smtp-attach");
    qortest::WriteFile(dir + "UUE1.TMP", "begin 644 notes.txt\r\n#86)C\r\n`\r\nend\r\n");
    // The recorder names its file after the first recipient, so the To address is the one to clear
    // and later to read.
    ForgetRecorded("i24-to@example.com");
    Outgoing out("Rec One <i24-to@example.com>", "Envelope test", kBody);
    out.msg.cc = (char*)"i24-cc@example.com";
    out.msg.bcc = (char*)"i24-bcc@example.com";
    out.Attach({{dir + "UUE1.TMP", "notes.txt"}});
    mailtest::ProgressWindow progress;
    ASSERT_EQ(api.send(progress.hwnd, &out.msg), 1) << Text(-15);
    EXPECT_TRUE(progress.RanToTheEnd());
    std::string got = Recorded("i24-to@example.com");
    // The +2 keeps the line break of the last envelope line and drops the empty line after it. The
    // message itself starts at +4.
    EXPECT_EQ(got.substr(0, got.find("\r\n\r\n") + 2),
              "MAIL FROM:<i24-sender@example.com>\r\nRCPT TO:<i24-to@example.com>\r\n"
              "RCPT TO:<i24-cc@example.com>\r\nRCPT TO:<i24-bcc@example.com>\r\n");
    std::string data = got.substr(got.find("\r\n\r\n") + 4);
    // Both the header name and the address are looked for, since the address could also slip in
    // under another header.
    EXPECT_EQ(data.find("Bcc"), std::string::npos) << data;
    EXPECT_EQ(data.find("i24-bcc"), std::string::npos) << data;
    EXPECT_TRUE(OnlyCrLf(data));
    EXPECT_NE(data.find("\r\nTo: Rec One <i24-to@example.com>\r\nCc: i24-cc@example.com\r\n"), std::string::npos);
    EXPECT_NE(data.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(data.find("\r\nMessage-ID: <"), std::string::npos);
    EXPECT_NE(data.find("\r\nX-Varo-Attachment: notes.txt\r\n"), std::string::npos);
    // The lone "." arrived as text: it went out stuffed.
    EXPECT_EQ(Between(data, "\r\n\r\n", "\r\n<---- Begin"), std::string(kSentBody)) << data;
    // The file's own last break is followed by one more, because an empty line stands before the
    // end marker.
    EXPECT_EQ(Between(data, "<---- Begin Attached File ---->\r\n", "<---- End Attached File ---->\r\n"),
              "begin 644 notes.txt\r\n#86)C\r\n`\r\nend\r\n\r\n");
}

// A message file as the mail client stores its outbox: header lines, the
// empty line, the body ('.' lines stored as ','), each attached file
// between marker lines; messages follow one another without a gap.
const char kFirstStored[] = "From: i24-sender@example.com\r\nSubject: First\r\nTo: i24-first@example.com\r\n"
                            "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n\r\nFirst.\r\n";
// To and Bcc are folded over two lines, one continued with a space and the other with a tab, so
// the recipients are found only if continuation lines are read too.
const char kStored[] = "From: i24-sender@example.com\r\n"
                       "Subject: Stored in the outbox\r\n"
                       "To: i24-stored@example.com,\r\n"
                       " Second <i24-stored2@example.com>\r\n"
                       "Cc: i24-storedcc@example.com\r\n"
                       "Bcc: i24-hidden1@example.com,\r\n"
                       "\ti24-hidden2@example.com\r\n"
                       "X-Varo-Attachment: data.bin\r\n"
                       "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n"
                       "\r\n"
                       "Stored body\r\n,\r\n.starts with a dot\r\n"
                       "\r\n<---- Begin Attached File ---->\r\nbegin 644 data.bin\r\n#86)C\r\n`\r\nend\r\n"
                       "\r\n<---- End Attached File ---->\r\n";

TEST_F(Smtp, AStoredOutboxMessageGoesOutWithItsBlindCopiesInTheEnvelopeOnly)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.25");
    std::string dir = qortest::FreshDir("outbox");
    qortest::WriteFile(dir + "QMOUTBOX.MSG", std::string(kFirstStored) + kStored);
    ForgetRecorded("i24-stored@example.com");
    // sizeof counts the closing NUL of an array, hence the -1. The first message's length is the
    // offset of the second, so exactly the second message is sent and nothing of its neighbour.
    ASSERT_EQ(api.sendFile(nullptr, dir.c_str(), "QMOUTBOX.MSG", sizeof kFirstStored - 1, sizeof kStored - 1), 1)
        << Text(-15);
    std::string got = Recorded("i24-stored@example.com");
    // The envelope lists To, then Cc, then Bcc, each in the order written, with display names
    // removed.
    EXPECT_EQ(got.substr(0, got.find("\r\n\r\n") + 2),
              "MAIL FROM:<i24-sender@example.com>\r\nRCPT TO:<i24-stored@example.com>\r\n"
              "RCPT TO:<i24-stored2@example.com>\r\nRCPT TO:<i24-storedcc@example.com>\r\n"
              "RCPT TO:<i24-hidden1@example.com>\r\nRCPT TO:<i24-hidden2@example.com>\r\n");
    std::string data = got.substr(got.find("\r\n\r\n") + 4);
    EXPECT_EQ(data.find("hidden"), std::string::npos) << data;
    EXPECT_TRUE(OnlyCrLf(data));
    // The remaining headers keep their folding; they are not joined or rewritten.
    EXPECT_NE(data.find("Subject: Stored in the outbox\r\nTo: i24-stored@example.com,\r\n Second"), std::string::npos);
    EXPECT_NE(data.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(data.find("\r\nMessage-ID: <"), std::string::npos);
    std::string stored = kStored;
    // From the end of the headers on, nothing may differ. The stored "," line goes out as a comma
    // and is not turned back into a dot, while the line that starts with a dot survives the
    // stuffing.
    EXPECT_EQ(data.substr(data.find("\r\n\r\n")), stored.substr(stored.find("\r\n\r\n")));
    // The stored file is not changed by sending.
    EXPECT_EQ(qortest::ReadFile(dir + "QMOUTBOX.MSG"), std::string(kFirstStored) + kStored);
    // This range starts inside the file but runs far past its end. It must fail as a whole, not
    // send the shorter piece that exists.
    EXPECT_EQ(api.sendFile(nullptr, dir.c_str(), "QMOUTBOX.MSG", 10, 100000), SMTP_READFAILED);
    EXPECT_EQ(api.sendFile(nullptr, dir.c_str(), "NOSUCH.MSG", 0, 10), SMTP_READFAILED);
}

TEST_F(Smtp, TheNewsReadersRecordSendsItsOwnSenderAndItsPartFiles)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.25");
    std::string dir = qortest::FreshDir("news-parts");
    qortest::WriteFile(dir + "PART1.UUE", "begin 644 pic.gif\r\nM01\r\n");
    qortest::WriteFile(dir + "PART2.UUE", "M02\r\n`\r\nend\r\n");
    ForgetRecorded("i24-author@example.com");
    // As the news reader builds it: NULL Cc, empty Bcc and Reply-To, the
    // body's size an estimate beyond its NUL.
    std::string body = "> quoted line\r\nMy answer.\r\n";
    Outgoing out("i24-author@example.com", "Re: the article", body);
    // Claims 40 bytes more than the text has. The body must end at its NUL, or the zero bytes
    // behind it would be sent.
    out.msg.totalLength = (DWORD)body.size() + 40;
    // The constructor's block is freed here because the pointer is replaced; the destructor frees
    // the new one.
    GlobalFree(out.msg.body);
    out.msg.body = GlobalAlloc(GHND, body.size() + 40);
    // No NUL is copied: GHND fills the block with zeros, so one follows the text already.
    std::memcpy(GlobalLock(out.msg.body), body.c_str(), body.size());
    GlobalUnlock(out.msg.body);
    out.msg.from = (char*)"News Reader <i24-news@example.com>";
    out.msg.bcc = (char*)"";
    out.msg.replyTo = (char*)"";
    // One attachment made of two files: each path ends with a line feed, and the files are joined
    // in that order. The title is a full path, of which only the file name may appear in the
    // message.
    out.Attach({{dir + "PART1.UUE\n" + dir + "PART2.UUE\n", "C:\\pictures\\pic.gif"}});
    ASSERT_EQ(api.send(nullptr, &out.msg), 1) << Text(-15);
    std::string got = Recorded("i24-author@example.com");
    EXPECT_EQ(got.substr(0, got.find("\r\n\r\n") + 2),
              "MAIL FROM:<i24-news@example.com>\r\nRCPT TO:<i24-author@example.com>\r\n");
    std::string data = got.substr(got.find("\r\n\r\n") + 4);
    // The From line takes 42 characters with its break, so the last two show that Subject follows
    // directly and that nothing stands before From.
    EXPECT_EQ(data.substr(0, 44), "From: News Reader <i24-news@example.com>\r\nSu");
    EXPECT_EQ(data.find("Bcc"), std::string::npos);
    EXPECT_EQ(data.find("Reply-To"), std::string::npos);
    EXPECT_NE(data.find("X-Varo-Attachment: pic.gif\r\n"), std::string::npos);
    // The body already ends with a line break, so none may be added.
    EXPECT_EQ(Between(data, "\r\n\r\n", "\r\n<---- Begin"), body);
    // The two parts must meet without a gap, marker or extra break between them.
    EXPECT_EQ(Between(data, "<---- Begin Attached File ---->\r\n", "<---- End Attached File ---->\r\n"),
              "begin 644 pic.gif\r\nM01\r\nM02\r\n`\r\nend\r\n\r\n");
}

TEST_F(Smtp, LineBreaksInAddressesAreRefusedBeforeAnythingIsSent)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.28");
    mailtest::PlayCase("smtp_faults", "normal");
    std::string log = mailtest::ServerDir("smtp_faults") + "received.log";
    // The log keeps this text only if the server has nothing to write, which shows that the
    // refusals came before any exchange.
    qortest::WriteFile(log, "untouched");
    {
        IniKey sender("SMTP", "ReturnAddress", "me@example.com");
        // Sent as it stands, the part after the break would reach the server as a RCPT command of
        // its own.
        Outgoing out("Name <a@example.com\r\nRCPT TO:<evil@example.com>>", "x", "body");
        EXPECT_EQ(api.send(nullptr, &out.msg), SMTP_BADADDRESS);
        EXPECT_NE(Text(SMTP_BADADDRESS).find("a@example.com"), std::string::npos);
        // An empty To with null Cc and Bcc leaves no recipient at all, which is a different error
        // from a faulty address.
        Outgoing none("", "x", "body");
        EXPECT_EQ(api.send(nullptr, &none.msg), SMTP_BADARG);
    }
    {
        // Without a configured sender the record's From is the envelope's.
        IniKey noSender("SMTP", "ReturnAddress", "");
        IniKey noConsole("CONSOLE", "EmailAddress", "");
        Outgoing out("a@example.com", "x", "body");
        // The sender gets the same check as the recipients, because it goes into the MAIL command.
        out.msg.from = (char*)"Someone <me@example.com\r\nRCPT TO:<evil@example.com>>";
        EXPECT_EQ(api.send(nullptr, &out.msg), SMTP_BADADDRESS);
        // With both settings empty and no From in the record, there is nothing left to take a
        // sender from.
        out.msg.from = nullptr;
        EXPECT_EQ(api.send(nullptr, &out.msg), SMTP_NOSENDER);
    }
    EXPECT_EQ(qortest::ReadFile(log), "untouched");
    IniKey sender("SMTP", "ReturnAddress", "me@example.com");
    // The message itself is in order here, so the empty relay setting is the only thing left to
    // refuse.
    IniKey noRelay("SMTP", "RelayHost", "");
    Outgoing out("a@example.com", "x", "body");
    EXPECT_EQ(api.send(nullptr, &out.msg), SMTP_NOHOST);
}

TEST_F(Smtp, EveryRefusalEndsWithItsStepsCodeAndTheServersReply)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.28");
    // With no ReturnAddress set here, the sender has to come from [CONSOLE] EmailAddress. The MAIL
    // line in the log confirms it at the end.
    IniKey sender("CONSOLE", "EmailAddress", "console@example.com");
    // Short, so that the server that stays silent costs about two seconds and the limit of six
    // below holds.
    IniKey timeout("SMTP", "Timeout", "2");
    // `reply` is a part of the text the error message must contain; it is null where the send has
    // to succeed. In "ehlo-550" it is the answer to HELO, since the refused EHLO is followed by
    // that second try. "normal" has to stay last, because the log is read after the loop.
    struct Case {
        const char* name;
        int code;
        const char* reply;
    } cases[] = {
        {"greet-421", SMTP_GREETING, "421 mailfaults refuses at greet"},
        {"greet-554", SMTP_GREETING, "554 mailfaults"},
        {"ehlo-421", SMTP_HELLO, "421 mailfaults refuses at ehlo"},
        {"ehlo-550", SMTP_HELLO, "501 5.5.2 HELO refused too"},
        {"mail-451", SMTP_SENDER, "451 mailfaults refuses at mail"},
        {"mail-550", SMTP_SENDER, "550 mailfaults refuses at mail"},
        {"rcpt-450", SMTP_RECIPIENT, "450 mailfaults"},
        {"rcpt-550", SMTP_RECIPIENT, "550 mailfaults refuses at rcpt"},
        {"data-451", SMTP_DATA, "451 mailfaults"},
        {"data-554", SMTP_DATA, "554 mailfaults refuses at data"},
        {"end-452", SMTP_MESSAGE, "452 mailfaults"},
        {"end-554", SMTP_MESSAGE, "554 mailfaults refuses at end"},
        {"garbage", SMTP_PROTOCOL, "what is this"},
        {"drop-data", SMTP_CLOSED, "closed the connection"},
        {"silent", SMTP_LOST, "did not answer in time"},
        {"helo-only", 1, nullptr},
        {"long-reply", 1, nullptr},
        {"normal", 1, nullptr},
    };
    for (const Case& c : cases) {
        mailtest::PlayCase("smtp_faults", c.name);
        Outgoing out("to@example.com", "Faults", "a\r\n.\r\nb\r\n");
        DWORD start = GetTickCount();
        int r = api.send(nullptr, &out.msg);
        EXPECT_EQ(r, c.code) << c.name << ": " << Text(r);
        // The subtraction is unsigned, so it stays right even when the tick count wraps around in
        // between.
        EXPECT_LT(GetTickCount() - start, 6000u) << c.name;
        if (c.reply) {
            EXPECT_NE(Text(r).find(c.reply), std::string::npos) << c.name << ": " << Text(r);
        }
    }
    // The last case took the message: it went out dot-stuffed, after EHLO.
    std::string wire = qortest::ReadFile(mailtest::ServerDir("smtp_faults") + "received.log");
    // These 17 characters are the command, the address in brackets and the CR: the client names
    // itself by the local end of its connection.
    EXPECT_EQ(wire.substr(0, 17), "EHLO [127.0.0.1]\r");
    EXPECT_NE(wire.find("MAIL FROM:<console@example.com>\r\n"), std::string::npos);
    // The body's lone dot is doubled, and the single dot after "b" closes the message. The body
    // already ended with a break, so no empty line comes between, and QUIT follows.
    EXPECT_NE(wire.find("\r\n\r\na\r\n..\r\nb\r\n.\r\nQUIT\r\n"), std::string::npos) << wire;
}

int g_nested;
// A timer procedure gets no pointer of the caller's, so the bound functions reach it through this
// global.
Api* g_api;
// Runs inside the outer send, which handles window messages while it waits. The timer is removed
// first so that it does not fire again.
void CALLBACK NestedSend(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    Outgoing out("to@example.com", "Nested", "x");
    g_nested = g_api->send(nullptr, &out.msg);
}

TEST_F(Smtp, ASendWhileAnotherWaitsIsRefused)
{
    IniKey relay("SMTP", "RelayHost", "127.0.0.28");
    IniKey sender("SMTP", "ReturnAddress", "me@example.com");
    IniKey timeout("SMTP", "Timeout", "2");
    // A server that never answers keeps the outer send waiting up to its two seconds, long enough
    // for the timer at 100 ms.
    mailtest::PlayCase("smtp_faults", "silent");
    g_api = &api;
    // If the timer never ran, this 0 would remain and the comparison with SMTP_BUSY would fail.
    g_nested = 0;
    SetTimer(nullptr, 0, 100, NestedSend);
    Outgoing out("to@example.com", "Outer", "x");
    // The refused inner call must not disturb the outer one, which still ends with its own
    // timeout.
    EXPECT_EQ(api.send(nullptr, &out.msg), SMTP_LOST);
    EXPECT_EQ(g_nested, SMTP_BUSY);
}

// Through aiosmtpd's Mailbox handler into dovecot's Maildir, and back.
TEST_F(Smtp, AMessageComesBackByPop3AsItWasSent)
{
    mailtest::Library pop3("POP3.DLL"), bintxt("BINTXT.DLL");
    auto login = pop3.Bind<decltype(&LOGIN)>("LOGIN");
    auto list = pop3.Bind<decltype(&LISTMAIL)>("LISTMAIL");
    auto read = pop3.Bind<decltype(&READMAIL)>("READMAIL");
    auto remove = pop3.Bind<decltype(&DELETEMAIL)>("DELETEMAIL");
    auto logoff = pop3.Bind<decltype(&LOGOFF)>("LOGOFF");
    auto encode = bintxt.Bind<UUENCODEPROC>("uuencode");
    auto decode = bintxt.Bind<UUDECODEPROC>("uudecode");
    ASSERT_TRUE(login && list && read && remove && logoff && encode && decode);

    std::string dir = qortest::FreshDir("roundtrip");
    std::string original;
    // 7 and 256 share no factor, so any 256 bytes in a row hold every byte value once, NUL, CR and
    // LF included. 3000 bytes go through them more than eleven times.
    for (int i = 0; i < 3000; ++i)
        original += (char)(i * 7 % 256);
    qortest::WriteFile(dir + "photo.jpg", original);
    HGLOBAL name = GlobalAlloc(GHND, 128);
    ASSERT_EQ(encode(nullptr, (dir + "photo.jpg").c_str(), name, 150, 1, 0, 0), 0);
    // What the encoder leaves in the block is the path of the file it wrote, which then serves as
    // the attachment's path.
    std::string encoded = (const char*)GlobalLock(name);
    GlobalUnlock(name);
    GlobalFree(name);

    IniKey relay("SMTP", "RelayHost", "127.0.0.27");
    IniKey sender("SMTP", "ReturnAddress", "i24-sender@example.com");
    // The subject has bytes above 127, which have to come back unchanged.
    Outgoing out("Inbox <inbox@example.com>", "Round trip \xE4\xF6\xFC", kBody);
    out.msg.cc = (char*)"copy@example.com";
    out.msg.bcc = (char*)"blind@example.com";
    out.Attach({{encoded, "photo.jpg"}});
    ASSERT_EQ(api.send(nullptr, &out.msg), 1) << Text(-15);
    DeleteFileA(encoded.c_str());

    char host[] = "127.0.0.110", user[] = "inbox", password[] = "secretin";
    LOGINREC logon = {host, user, password};
    int s = -1;
    ASSERT_EQ(login(nullptr, &logon, &s), 1);
    STRLIST lines;
    StrListInit(&lines, 0);
    int count = 0;
    ASSERT_EQ(list(s, nullptr, &count, &lines), 1);
    // Exactly one message is expected, so the mailbox must be empty before the test; the deletion
    // at the end leaves it so for the next run.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(mailtest::SplitTabs(StrListGet(&lines, 0))[4], "Round trip \xE4\xF6\xFC");
    StrListFree(&lines);
    MAILMSG msg;
    MailMsgInit(&msg);
    ASSERT_EQ(read(s, nullptr, 1, 1, &msg), 1);
    EXPECT_STREQ(msg.from, "i24-sender@example.com");
    EXPECT_STREQ(msg.to, "Inbox <inbox@example.com>");
    EXPECT_STREQ(msg.cc, "copy@example.com");
    EXPECT_STREQ(msg.subject, "Round trip \xE4\xF6\xFC");
    // (The Mailbox handler itself lists the envelope in an X-RcptTo line.)
    EXPECT_EQ(mailtest::HeaderText(msg).find("Bcc:"), std::string::npos);
    // The added break is the empty line that stands before the attachment's begin marker; it comes
    // back as part of the text.
    EXPECT_EQ(mailtest::ChainText(msg), std::string(kSentBody) + "\r\n");
    std::vector<ATTACHENTRY> files = mailtest::Attachments(msg);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].title, "photo.jpg");
    // The decoder takes the path in a global block, not as a plain string, so it is copied into
    // one.
    HGLOBAL path = GlobalAlloc(GHND, std::strlen(files[0].path) + 1);
    std::strcpy((char*)GlobalLock(path), files[0].path);
    GlobalUnlock(path);
    char decoded[150] = "";
    EXPECT_EQ(decode(nullptr, path, decoded, sizeof decoded, 1), 0);
    GlobalFree(path);
    // Compares every byte after encoding, sending, fetching and decoding, so one altered line
    // break or dot on the way would show.
    EXPECT_EQ(qortest::ReadFile(decoded), original);
    DeleteFileA(files[0].path);
    MailMsgFree(&msg);
    EXPECT_EQ(remove(s, nullptr, 1), 1);
    // POP3 removes deleted messages only when the session ends properly, so the logoff has to
    // succeed too.
    EXPECT_EQ(logoff(s, 1), 1);
}

} // namespace
