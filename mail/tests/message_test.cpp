// Message files: the layout of a composed message, reading stored messages
// back with their attached files, and the header block.
#include "storetest.h"

#include "attachentry.h"
#include "mailtext.h"
#include "mailres.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace storetest;

// Joins the message's text nodes by their used counts, so a NUL inside a node shows up in the
// comparison instead of ending it.
std::string Chain(const MAILMSG& msg)
{
    std::string text;
    for (MAILTEXTNODE* n = msg.firstNode; n; n = n->next)
        text.append(n->data, n->used);
    return text;
}

// Copies the entries but not the strings behind them: path and title are still the message's own
// pointers, so use them before MailMsgFree.
std::vector<ATTACHENTRY> Files(const MAILMSG& msg)
{
    std::vector<ATTACHENTRY> list;
    if (msg.attachments) {
        ATTACHENTRY* e = (ATTACHENTRY*)msg.attachments;
        list.assign(e, e + msg.attachCount);
    }
    return list;
}

std::string Str(const char* p)
{
    return p ? p : "(null)";
}

class Messages : public testing::Test {
protected:
    void SetUp() override
    {
        MailState_reset();
        dir = FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { MailState_reset(); }

    // A message read back from the file.
    struct Read {
        Read() { MailMsgInit(&msg); }
        ~Read()
        {
            // The temporary files go first, since their names come from the message that
            // MailMsgFree is about to release.
            for (const ATTACHENTRY& e : Files(msg))
                if (e.path)
                    DeleteFileA(e.path);
            MailMsgFree(&msg);
        }
        MAILMSG msg;
        int result = 0;
    };
    void ReadBack(Read& r, const char* file, int64_t offset, int64_t length)
    {
        r.result = MessageRead(g_mail.directory, file, offset, length, &r.msg);
    }

    FakeUi ui;
    std::string dir;
};

TEST_F(Messages, AComposedMessageIsWrittenInTheStoredLayout)
{
    IniKey from("SMTP", "ReturnAddress", "me@example.com");
    Put(dir + "a.uue", "begin 644 a\r\n#86)C\r\n`\r\nend\r\n");
    // Two body lines hold just a dot, the second and the last. Each must come out as a comma,
    // while .first, where more text follows the dot, stays.
    Outgoing out("you@example.com", "Hello", ".first\r\n.\r\nlast\r\n.");
    out.msg.cc = MailStrDup("c@example.com");
    out.msg.bcc = MailStrDup("b@example.com");
    out.msg.receipt = 1;
    out.Attach(dir + "a.uue", "a.bin");
    // gone.uue is never made: its title still gets a header line, but no Begin and End block is
    // written for it.
    out.Attach(dir + "gone.uue", "gone.bin");
    ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 1);
    std::string want = "From: me@example.com\r\n"
                       "Subject: Hello\r\n"
                       "To: you@example.com\r\n"
                       "Cc: c@example.com\r\n"
                       "Bcc: b@example.com\r\n"
                       "Return-Receipt-To: me@example.com\r\n"
                       "X-Varo-Attachment: a.bin\r\n"
                       "X-Varo-Attachment: gone.bin\r\n"
                       "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n"
                       "\r\n"
                       ".first\r\n,\r\nlast\r\n,\r\n"
                       "\r\n<---- Begin Attached File ---->\r\n"
                       "begin 644 a\r\n#86)C\r\n`\r\nend\r\n"
                       "\r\n<---- End Attached File ---->\r\n";
    EXPECT_EQ(Bytes(dir + "QMOUTBOX.MSG"), want);
    const char* body = (const char*)GlobalLock(out.msg.body);
    EXPECT_STREQ(body, ".first\r\n,\r\nlast\r\n,") << "the replacement is made in the body block itself";
    GlobalUnlock(out.msg.body);
    std::vector<IndexRecord> r = Records("QMOUTBOX");
    // One message gives two records, since record 0 is not a message; the messages start at record
    // 1.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].number, 1);
    EXPECT_EQ(r[1].offset, 0u);
    EXPECT_STREQ(r[1].status, "N ");
    EXPECT_STREQ(r[1].sender, "To: you@example.com");
    EXPECT_STREQ(r[1].subject, "Hello");
    EXPECT_EQ(IndexRecordLength(r[1]), (long)want.size());
    // The blank at 8 leaves eight characters on either side of it: 8 + 1 + 8 = 17.
    EXPECT_EQ(std::strlen(r[1].date), 17u);
    EXPECT_EQ(r[1].date[2], '/');
    EXPECT_EQ(r[1].date[8], ' ');

    // The second message follows the first; a reply request with no file gives "p ".
    Outgoing second("other@example.com", "Again", "x");
    second.msg.replyRequest = MailStrDup("yes");
    ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &second.msg), 1);
    r = Records("QMOUTBOX");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].offset, (uint32_t)want.size());
    EXPECT_STREQ(r[2].status, "p ");
}

TEST_F(Messages, HeaderLinesAreOneLineEachAndFromNeedsAnAddress)
{
    IniKey none("SMTP", "ReturnAddress", "");
    IniKey console("CONSOLE", "EmailAddress", "");
    // The CR and the LF in the subject each turn into a blank, hence the two blanks before Bcc:,
    // so a subject cannot add a header line of its own. The body's opening dot stays a dot: no
    // line end precedes it, unlike the lone dots in the test above.
    Outgoing out("", "Two\r\nBcc: smuggled@example.com", ".\r\nbody");
    // A receipt is asked for, yet with both address settings empty neither From: nor
    // Return-Receipt-To: is written. To: is, even when empty.
    out.msg.receipt = 1;
    ASSERT_EQ(MessageWrite(g_mail.directory, "SENTMAIL.MSG", &out.msg), 1);
    EXPECT_EQ(Bytes(dir + "SENTMAIL.MSG"), "Subject: Two  Bcc: smuggled@example.com\r\n"
                                           "To: \r\n"
                                           "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n"
                                           "\r\n"
                                           ".\r\nbody\r\n");
}

TEST_F(Messages, AMessageFileIsCreatedOnlyWhenItIsMissing)
{
    Put(dir + "QMOUTBOX.MSG", "earlier message\r\n");
    // Share mode 0 makes every other open fail though the file exists, so code that took a failed
    // open for a missing file would show up here by replacing it.
    HANDLE held = CreateFileA((dir + "QMOUTBOX.MSG").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Outgoing out("you@example.com", "S", "b");
    EXPECT_EQ(MessageWrite(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 0);
    EXPECT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 0);
    EXPECT_TRUE(ui.Saw(IDS_NOTSTORED));
    CloseHandle(held);
    EXPECT_EQ(Bytes(dir + "QMOUTBOX.MSG"), "earlier message\r\n");

    // No record without its message, and no message without its record.
    CreateDirectoryA((dir + "QMOUTBOX.HDR").c_str(), nullptr);
    // A directory now sits where the index file belongs, so the record cannot be written, and the
    // message bytes must be taken back or never added.
    EXPECT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 0);
    EXPECT_EQ(Bytes(dir + "QMOUTBOX.MSG"), "earlier message\r\n");
    EXPECT_EQ(ui.Count(IDS_NOTSTORED), 2);
    // With localStore at 0 the call returns 0 and leaves no file behind.
    g_mail.localStore = 0;
    EXPECT_EQ(MessageStoreOutgoing(g_mail.directory, "SENTMAIL.MSG", &out.msg), 0);
    EXPECT_FALSE(StoreExists(dir + "SENTMAIL.MSG"));
}

TEST_F(Messages, NoMessageFileGrowsPastTwoGigabytes)
{
    std::string path = dir + "QMOUTBOX.MSG";
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER at;
    // Only 100 bytes are left below the limit, and the body alone takes 200.
    at.QuadPart = kStoreFileLimit - 100;
    SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);
    Outgoing out("you@example.com", "Big", std::string(200, 'x'));
    EXPECT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 0);
    EXPECT_TRUE(ui.Saw(IDS_FILETOOBIG));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    // The size is unchanged to the byte: a message that does not fit is not written in part.
    EXPECT_EQ(((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow, kStoreFileLimit - 100);
    EXPECT_EQ(IndexFileCount("QMOUTBOX.HDR", g_mail.directory), 0);
    // Nor through a move between folders.
    WriteFolder("QMF00001", {std::string(200, 'm')});
    MoveFileA(path.c_str(), (dir + "QMF00002.MSG").c_str());
    const int one[] = {1, 0};
    EXPECT_EQ(MessagesTransfer(nullptr, nullptr, one, TRANSFER_MOVE, "QMF00001.FLD", "QMF00002.FLD", "Full"), 0);
    ASSERT_TRUE(GetFileAttributesExA((dir + "QMF00002.MSG").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(((int64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow, kStoreFileLimit - 100);
    // A refused move must leave the message live in its source folder.
    EXPECT_EQ(LiveMessages("QMF00001").size(), 1u);
    DeleteFileA((dir + "QMF00002.MSG").c_str());
}

TEST_F(Messages, StoredMessagesReadBackWithTheirAttachedFilesInTemporaryFiles)
{
    Put(dir + "one.uue", "begin 644 one\r\n#;F5S\r\n`\r\nend\r\n");
    // The begin line names a path that climbs out of the directory. The temporary file's name must
    // not come from it, which the UUE prefix check below tests.
    Put(dir + "two.uue", "begin 644 ..\\..\\x\r\n`\r\nend\r\n");
    // These 600 characters come back split into lines of 256 here, where the message has attached
    // files; the 100 KB line in the next test, in a message without any, comes back whole.
    std::string line600(600, 'q');
    Outgoing out("you@example.com", "Files", "See the files.\r\n" + line600);
    out.msg.cc = MailStrDup("c@example.com");
    out.Attach(dir + "one.uue", "one.txt");
    out.Attach(dir + "two.uue", "two.txt");
    ASSERT_EQ(MessageStoreOutgoing(g_mail.directory, "QMOUTBOX.MSG", &out.msg), 1);
    std::string stored = Bytes(dir + "QMOUTBOX.MSG");
    Read r;
    ReadBack(r, "QMOUTBOX.MSG", 0, (int64_t)stored.size());
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(Str(r.msg.to), "you@example.com");
    EXPECT_EQ(Str(r.msg.cc), "c@example.com");
    EXPECT_EQ(Str(r.msg.subject), "Files");
    EXPECT_EQ(r.msg.bcc, nullptr);
    ASSERT_EQ(r.msg.attachCount, 2);
    std::vector<ATTACHENTRY> files = Files(r.msg);
    EXPECT_EQ(Str(files[0].title), "one.txt");
    EXPECT_EQ(Str(files[1].title), "two.txt");
    for (const ATTACHENTRY& e : files) {
        ASSERT_NE(e.path, nullptr);
        std::string name = mail::BaseName(e.path);
        EXPECT_EQ(name.substr(0, 3), "UUE") << name;
    }
    // A file takes what follows its Begin line, up to and with the End marker, then one more empty
    // line that the reader adds: the second file has it too, though nothing follows it in the
    // store.
    EXPECT_EQ(Bytes(files[0].path), "begin 644 one\r\n#;F5S\r\n`\r\nend\r\n\r\n<---- End Attached File ---->\r\n\r\n");
    EXPECT_EQ(Bytes(files[1].path), "begin 644 ..\\..\\x\r\n`\r\nend\r\n\r\n<---- End Attached File ---->\r\n\r\n");
    // A 600-character line becomes lines of 256, 256 and the rest.
    EXPECT_EQ(Chain(r.msg), "See the files.\r\n" + std::string(256, 'q') + "\r\n" + std::string(256, 'q') + "\r\n"
                                + std::string(88, 'q') + "\r\n\r\n\r\n")
        << "the body's own line end and the empty line before each file stay";
    // The first 24 characters are the Subject: line with its line end, 16, and 8 of the To: line.
    // The last 35 are the X-Mailer: line, so the block is kept without a closing line end.
    std::string header((const char*)r.msg.header);
    EXPECT_EQ(header.substr(0, 24), "Subject: Files\r\nTo: you@");
    EXPECT_EQ(header.substr(header.size() - 35), "X-Mailer: QOR Mail 3.X (VARO, Inc.)");
}

TEST_F(Messages, MalformedStoredMessagesReadWithoutLosingTheirBytes)
{
    // `message` is a counted string: the NUL case gives its length, 33, to keep the literal from
    // ending at its first NUL. `files` is the expected attachCount.
    struct Case {
        const char* name;
        std::string message;
        std::string wantText;
        std::string wantSubject;
        int files;
    } cases[] = {
        {"NULs are blanks when shown", std::string("Subject: Nu\0l\r\n\r\nBody\0with NUL.\r\n", 33),
         "Body with NUL.\r\n", "Nu l", 0},
        {"no empty line: the header ends where body text begins",
         "From: a@example.com\r\nSubject: Glued\r\nThis line is body text.\r\nMore.\r\n",
         "This line is body text.\r\nMore.\r\n", "Glued", 0},
        {"markers with no title stay in the text",
         "Subject: Forged\r\n\r\nbefore\r\n<---- Begin Attached File ---->\r\nbegin 644 ..\\..\\x\r\n"
         "<---- End Attached File ---->\r\n",
         "before\r\n<---- Begin Attached File ---->\r\nbegin 644 ..\\..\\x\r\n<---- End Attached File ---->\r\n",
         "Forged", 0},
        {"more markers than titles: the extra file stays in the body",
         "Subject: Extra\r\nX-Varo-Attachment: a\r\n\r\nx\r\n<---- Begin Attached File ---->\r\nA\r\n"
         "<---- End Attached File ---->\r\n<---- Begin Attached File ---->\r\nB\r\n<---- End Attached File ---->\r\n",
         "x\r\n<---- Begin Attached File ---->\r\nB\r\n<---- End Attached File ---->\r\n", "Extra", 1},
        {"a 100 KB line", "Subject: Long\r\n\r\n" + std::string(100 * 1024, 'L') + "\r\n",
         std::string(100 * 1024, 'L') + "\r\n", "Long", 0},
    };
    for (const Case& c : cases) {
        // Each message is followed by another whose empty line must not be reached.
        std::string next = "Subject: Next\r\n\r\nnext body\r\n";
        Put(dir + "QM_INBOX.MSG", c.message + next);
        Read r;
        ReadBack(r, "QM_INBOX.MSG", 0, (int64_t)c.message.size());
        ASSERT_EQ(r.result, 1) << c.name;
        EXPECT_EQ(Chain(r.msg), c.wantText) << c.name;
        EXPECT_EQ(Str(r.msg.subject), c.wantSubject) << c.name;
        EXPECT_EQ(r.msg.attachCount, c.files) << c.name;
        EXPECT_EQ(Bytes(dir + "QM_INBOX.MSG"), c.message + next) << c.name;
        StoreFile f;
        ASSERT_TRUE(f.Open(dir + "QM_INBOX.MSG", StoreOpenRead));
        EXPECT_LE(HeaderBlockLength(f, (int64_t)c.message.size()), (int64_t)c.message.size()) << c.name;
        f.Seek(0);
        // A second Subject: exists only in the message that follows, so null shows that the search
        // keeps to the length it was given.
        EXPECT_EQ(HeaderGetField(f, (int64_t)c.message.size(), "Subject: ", 2), nullptr) << c.name;
    }
    // A range outside the file is refused.
    Read outside;
    // The last case left about 100 KB in the file, far less than the 10 + 1048576 bytes this range
    // needs.
    ReadBack(outside, "QM_INBOX.MSG", 10, 1 << 20);
    EXPECT_EQ(outside.result, 0);
    Read missing;
    ReadBack(missing, "NOFILE.MSG", 0, 10);
    EXPECT_EQ(missing.result, 0);
    // The one box comes from the missing file: neither the malformed messages nor the bad range
    // raise any.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "[1100]|" + dir + "NOFILE.MSG");
    EXPECT_EQ(ui.boxTypes[0], (UINT)MB_ICONINFORMATION);
}

TEST_F(Messages, HeaderFieldsAreFoundAtLineStartsWithTheirContinuations)
{
    // X-Original-From: contains the text From: but not at a line start, and the body has a From:
    // line after the empty line; neither may count.
    std::string m = "From: first@example.com\r\n"
                    "X-Original-From: no@example.com\r\n"
                    "Subject: folded\r\n\tover two\r\n lines\r\n"
                    "Received: one\r\n"
                    "Received: two\r\n"
                    "\r\n"
                    "From: not a header\r\n";
    Put(dir + "F.MSG", m);
    StoreFile f;
    ASSERT_TRUE(f.Open(dir + "F.MSG", StoreOpenRead));
    // Rewinds before each lookup, as the search runs from the file position, and frees the
    // returned string.
    auto field = [&](const char* name, int n) {
        f.Seek(0);
        char* v = HeaderGetField(f, (int64_t)m.size(), name, n);
        std::string s = v ? v : "(none)";
        MailStrFree(v);
        return s;
    };
    EXPECT_EQ(field("From: ", 1), "first@example.com");
    EXPECT_EQ(field("From: ", 2), "(none)") << "the body is not the header";
    // The CR, the LF and the tab or blank that begins a continuation each turn into one blank, so
    // a fold gives three.
    EXPECT_EQ(field("Subject: ", 1), "folded   over two   lines");
    EXPECT_EQ(field("Received: ", 2), "two");
    EXPECT_EQ(field("Received: ", 3), "(none)");
    f.Seek(0);
    EXPECT_EQ(HeaderBlockLength(f, (int64_t)m.size()), (int64_t)m.find("\r\n\r\n") + 4);

    struct View {
        const char* option;
        const char* list;
        // What HeaderLoadViewList returns: the number of names for a selection, 0 for no header,
        // -1 for the whole header. It counts the list, not the matches: Cc gives 1 though the
        // message has no such line.
        int mode;
        std::string shown;
    } views[] = {
        {"Selection", "From, Subject", 2, "From: first@example.com\r\nSubject: folded\r\n\tover two\r\n lines"},
        // A name over 23 characters is kept, cut to its first 23.
        {"Selection", " Subject ,\tReceived,A-Name-Longer-Than-23-Chars", 3, "Subject: folded\r\n\tover two\r\n lines\r\nReceived: one"},
        {"None", "From", 0, "(none)"},
        {"", "From", 0, "(none)"},
        {"All", "", -1, m.substr(0, m.find("\r\n\r\n"))},
        {nullptr, "", -1, m.substr(0, m.find("\r\n\r\n"))},
        {"Selection", "Cc", 1, "(none)"},
    };
    for (const View& v : views) {
        // A null option deletes the key, which must then act as All does.
        WritePrivateProfileStringA("MAIL", "view_header_option", v.option, "QORWIN.INI");
        IniKey list("MAIL", "view_header", v.list);
        EXPECT_EQ(HeaderLoadViewList(), v.mode) << Str(v.option) << " " << v.list;
        // Received: is in the message twice, but a selection shows just the first. All gives the
        // header without its closing line end.
        char* shown = MessageReadHeaderBlock(g_mail.directory, "F.MSG", 0, (int64_t)m.size());
        EXPECT_EQ(Str(shown) == "(null)" ? "(none)" : Str(shown), v.shown) << Str(v.option) << " " << v.list;
        MailStrFree(shown);
    }
    WritePrivateProfileStringA("MAIL", "view_header_option", nullptr, "QORWIN.INI");
}

TEST_F(Messages, AServerMessageIsWrittenAsHeaderEmptyLineAndText)
{
    MAILMSG msg;
    MailMsgInit(&msg);
    // GPTR memory is fixed and zeroed, so the handle is itself the pointer; the text takes 32 of
    // the 64 bytes with its NUL.
    msg.header = GlobalAlloc(GPTR, 64);
    std::strcpy((char*)msg.header, "From: a@example.com\r\nSubject: s");
    MailMsgAppendText(&msg, "line one", 1);
    // Long enough to need a second text block, so the write has to follow the chain from one block
    // to the next.
    MailMsgAppendText(&msg, std::string(40000, 'z').c_str(), 1);
    ASSERT_GE(msg.blockCount, 2);
    StoreFile f;
    ASSERT_TRUE(f.Open(dir + "S.MSG", StoreCreateNew));
    EXPECT_EQ(MessageWriteDownloaded(&msg, f), 1);
    // A null message gives 0 and adds nothing to the file, as the byte comparison below shows.
    EXPECT_EQ(MessageWriteDownloaded(nullptr, f), 0);
    f.Close();
    EXPECT_EQ(Bytes(dir + "S.MSG"),
              "From: a@example.com\r\nSubject: s\r\n\r\nline one\r\n" + std::string(40000, 'z') + "\r\n");
    MailMsgFree(&msg);
}

} // namespace
