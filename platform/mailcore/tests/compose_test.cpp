// Outgoing mail as the libraries compose it from a record and from a stored
// message: the text that goes out and the envelope beside it.
#include "attachentry.h"
#include "mailtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using namespace mail;

// Composes mail from hand-built records and from a stored message text, then compares the result
// code, the envelope sender and recipients, and the outgoing text with what is expected. Attached
// files come from this map, which stands in for the disk: a record test fills or clears it first,
// and ComposeRecord reaches it through FakeRead. Fixed supplies a constant clock, zone and unique
// part, so Date and Message-ID can be compared literally. Block and Entries build the global
// memory handles a record carries, and the test that asked for them frees them after composing.
std::map<std::string, std::string> g_files;

// A path missing from g_files counts as an unreadable file, which is how the ComposeReadFailed
// case is produced.
bool FakeRead(const std::string& path, std::string& bytes)
{
    auto it = g_files.find(path);
    if (it == g_files.end())
        return false;
    bytes = it->second;
    return true;
}

SendSettings Fixed(const char* returnAddress)
{
    SendSettings s;
    s.returnAddress = returnAddress;
    // The day of the week is left 0 (Sunday) although 26 December 2023 was a Tuesday; the tests
    // expect "Tue", so the name has to come from the date itself.
    s.now = {2023, 12, 0, 26, 13, 37, 5, 0};
    // 60 minutes east is what appears as +0100 in the expected Date lines.
    s.eastMinutes = 60;
    s.unique = "u1";
    s.hostName = "pc";
    return s;
}

// Returns an unlocked movable block holding a copy of the bytes; the caller owns it and must call
// GlobalFree.
HGLOBAL Block(const char* bytes, size_t n)
{
    HGLOBAL h = GlobalAlloc(GHND, n);
    std::memcpy(GlobalLock(h), bytes, n);
    GlobalUnlock(h);
    return h;
}

// The entries hold the given pointers, not copies, so the strings must outlive the block; the
// callers pass literals. GHND zeroes whatever else an entry contains.
HGLOBAL Entries(std::initializer_list<std::pair<const char*, const char*>> list)
{
    HGLOBAL h = GlobalAlloc(GHND, list.size() * sizeof(ATTACHENTRY));
    ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(h);
    for (auto& item : list) {
        e->path = (char*)item.first;
        e->title = (char*)item.second;
        ++e;
    }
    GlobalUnlock(h);
    return h;
}

// Every line already ends in CR LF, so the first test can expect these bytes unchanged between the
// markers.
const char kUu[] = "begin 644 report.txt\r\n#86)C\r\n`\r\nend\r\n";

TEST(Compose, ARecordGoesOutInTheStoredLayoutWithoutItsBlindCopies)
{
    g_files = {{"C:\\t\\UUE1.tmp", kUu}};
    // Each piece tests one body rule: CR CR LF becomes a single line end, a lone '.' stays
    // undoubled because dot-stuffing is not part of composing, and the text stops at the embedded
    // NUL. "three" has no line end of its own, so one is expected after it.
    const char body[] = "one\r\r\ntwo\r\n.\r\nthree\0junk after the NUL";
    MAILMSG msg{};
    msg.to = (char*)"a@x";
    msg.cc = (char*)"Carl <c@x>";
    msg.bcc = (char*)"hidden@x";
    msg.subject = (char*)"Hi";
    msg.receipt = 1;
    msg.body = Block(body, sizeof body);
    msg.totalLength = sizeof body;
    msg.attachments = Entries({{"C:\\t\\UUE1.tmp", "report.txt"}});
    msg.attachCount = 1;
    Outgoing out;
    ASSERT_EQ(ComposeRecord(msg, Fixed("me@home.example"), FakeRead, out, nullptr), ComposeOk);
    EXPECT_EQ(out.sender, "me@home.example");
    // The blind copy is in the envelope, while the exact text below has no trace of it.
    EXPECT_EQ(out.recipients, (std::vector<std::string>{"a@x", "c@x", "hidden@x"}));
    EXPECT_EQ(out.text, std::string("From: me@home.example\r\n"
                                    "Subject: Hi\r\n"
                                    "To: a@x\r\n"
                                    "Cc: Carl <c@x>\r\n"
                                    "Return-Receipt-To: me@home.example\r\n"
                                    "X-Varo-Attachment: report.txt\r\n"
                                    "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n"
                                    "Date: Tue, 26 Dec 2023 13:37:05 +0100\r\n"
                                    "Message-ID: <u1@home.example>\r\n"
                                    "\r\n"
                                    "one\r\ntwo\r\n.\r\nthree\r\n"
                                    "\r\n<---- Begin Attached File ---->\r\n")
                            + kUu + "\r\n<---- End Attached File ---->\r\n");
    GlobalFree(msg.body);
    GlobalFree(msg.attachments);
}

TEST(Compose, TheNewsReadersRecordNamesItsSenderAndSeveralPartFiles)
{
    g_files = {{"C:\\p1.uue", "part one\r\n"}, {"C:\\p2.uue", "part two\n"}};
    const char body[] = "Reply text.\r\n";
    MAILMSG msg{};
    msg.from = (char*)"News User <news@x>";
    msg.to = (char*)"author@x";
    msg.subject = (char*)"Re: x";
    msg.bcc = (char*)"";
    msg.replyTo = (char*)"";
    msg.body = Block(body, sizeof body);
    // The block has 14 bytes but the record claims 24; the NUL at offset 13 has to end the body
    // before the claimed length does.
    msg.totalLength = sizeof body + 10; // the news reader's size is an estimate
    // One entry may name several files, each path ended by a line feed. Their contents are joined
    // between a single pair of markers, and the title is cut to its base name, pic.gif.
    msg.attachments = Entries({{"C:\\p1.uue\nC:\\p2.uue\n", "C:\\pictures\\pic.gif"}});
    msg.attachCount = 1;
    Outgoing out;
    ASSERT_EQ(ComposeRecord(msg, Fixed(""), FakeRead, out, nullptr), ComposeOk);
    // With no return address set, the sender is the address inside the From brackets, and its
    // domain x also ends the Message-ID.
    EXPECT_EQ(out.sender, "news@x");
    EXPECT_EQ(out.recipients, (std::vector<std::string>{"author@x"}));
    EXPECT_NE(out.text.find("From: News User <news@x>\r\n"), std::string::npos);
    EXPECT_EQ(out.text.find("Bcc"), std::string::npos);
    EXPECT_EQ(out.text.find("Reply-To"), std::string::npos);
    EXPECT_NE(out.text.find("X-Varo-Attachment: pic.gif\r\n"), std::string::npos);
    EXPECT_NE(out.text.find("Message-ID: <u1@x>"), std::string::npos);
    EXPECT_NE(out.text.find("\r\n\r\nReply text.\r\n\r\n<---- Begin Attached File ---->\r\npart one\r\npart two\r\n"
                            "\r\n<---- End Attached File ---->\r\n"),
              std::string::npos)
        << out.text;
    GlobalFree(msg.body);
    GlobalFree(msg.attachments);
}

TEST(Compose, OutsideTextCannotAddACommandOrAHeader)
{
    // Emptied so that C:\missing.uue cannot be found, whatever an earlier test left in the map.
    g_files.clear();
    struct Case {
        const char* returnAddress;
        const char* from;
        const char* to;
        const char* attachment;
        ComposeResult result;
    } cases[] = {
        {"me@x\r\nRCPT TO:<evil@x>", nullptr, "a@x", nullptr, ComposeBadAddress},
        {"", nullptr, "a@x", nullptr, ComposeNoSender},
        {"", "Someone <a@b\r\nc>", "a@x", nullptr, ComposeBadAddress},
        {"me@x", nullptr, "Name <a@b\r\nRCPT TO:<evil@x>>", nullptr, ComposeBadAddress},
        {"me@x", nullptr, "", nullptr, ComposeNoRecipient},
        {"me@x", nullptr, "a@x", "C:\\missing.uue", ComposeReadFailed},
    };
    // Each row has one thing wrong, so its result code shows which check refused it. A line break
    // inside an address is an error whether it sits in the return address, From or To.
    for (const Case& c : cases) {
        MAILMSG msg{};
        msg.from = (char*)c.from;
        msg.to = (char*)c.to;
        if (c.attachment) {
            msg.attachments = Entries({{c.attachment, "m.txt"}});
            msg.attachCount = 1;
        }
        Outgoing out;
        std::string bad;
        EXPECT_EQ(ComposeRecord(msg, Fixed(c.returnAddress), FakeRead, out, &bad), c.result) << c.to;
        if (msg.attachments)
            GlobalFree(msg.attachments);
    }
    MAILMSG msg{};
    msg.to = (char*)"a@x";
    // A subject is free text, so it is flattened, not refused: CR and LF each turn into a blank,
    // giving two blanks before "Bcc:", and the recipients stay as To gave them.
    msg.subject = (char*)"line one\r\nBcc: everyone@x";
    Outgoing out;
    ASSERT_EQ(ComposeRecord(msg, Fixed("me@x"), FakeRead, out, nullptr), ComposeOk);
    EXPECT_NE(out.text.find("Subject: line one  Bcc: everyone@x\r\n"), std::string::npos) << out.text;
    EXPECT_EQ(out.recipients, (std::vector<std::string>{"a@x"}));
}

// To and Bcc are folded, once with a blank and once with a tab, so both the address split and the
// removal of Bcc must follow continuation lines.
const char kStored[] = "From: me@x\r\n"
                       "Subject: Stored\r\n"
                       "To: a@x,\r\n b@x\r\n"
                       "Cc: c@x\r\n"
                       "Bcc: h1@x,\r\n\th2@x\r\n"
                       "X-Varo-Attachment: f.txt\r\n"
                       "X-Mailer: QOR Mail 3.X (VARO, Inc.)\r\n"
                       "\r\n"
                       "body\r\n,\r\n"
                       "\r\n<---- Begin Attached File ---->\r\nbegin 644 f.txt\r\n`\r\nend\r\n"
                       "\r\n<---- End Attached File ---->\r\n";

TEST(Compose, AStoredMessageKeepsItsTextButNotItsBccLines)
{
    Outgoing out;
    ASSERT_EQ(ComposeStored(kStored, Fixed(""), out, nullptr), ComposeOk);
    EXPECT_EQ(out.sender, "me@x");
    EXPECT_EQ(out.recipients, (std::vector<std::string>{"a@x", "b@x", "c@x", "h1@x", "h2@x"}));
    std::string head = std::string(kStored).substr(0, std::string(kStored).find("Bcc:"));
    std::string rest = std::string(kStored).substr(std::string(kStored).find("X-Varo"));
    // The + 2 keeps the line end of the last header field in the first part. The added Date and
    // Message-ID therefore follow that field, and the remainder begins with the empty line that
    // closes the header.
    EXPECT_EQ(out.text, head + rest.substr(0, rest.find("\r\n\r\n") + 2)
                            + "Date: Tue, 26 Dec 2023 13:37:05 +0100\r\nMessage-ID: <u1@x>\r\n"
                            + rest.substr(rest.find("\r\n\r\n") + 2));
    EXPECT_EQ(out.text.find("h1@x"), std::string::npos);

    // A configured return address takes precedence over From as the envelope sender. The same
    // Outgoing is reused from here on, so composing must replace its old contents.
    ASSERT_EQ(ComposeStored(kStored, Fixed("ret@y"), out, nullptr), ComposeOk);
    EXPECT_EQ(out.sender, "ret@y");
    SendSettings keep = Fixed("");
    // With keepBcc the field stays in the text as written, fold included.
    keep.keepBcc = true;
    ASSERT_EQ(ComposeStored(kStored, keep, out, nullptr), ComposeOk);
    EXPECT_NE(out.text.find("Bcc: h1@x,\r\n\th2@x\r\n"), std::string::npos);

    // Both Date and Message-ID are present, so neither is added; the bare LFs of the body become
    // CR LF, and the lone '.' is again not doubled.
    std::string dated = "Date: Mon, 01 Jan 1996 10:00:00 +0000\r\nMessage-ID: <m@x>\r\nTo: a@x\r\nFrom: b@x\r\n\r\nx\n.\n";
    ASSERT_EQ(ComposeStored(dated, Fixed(""), out, nullptr), ComposeOk);
    EXPECT_EQ(out.text, "Date: Mon, 01 Jan 1996 10:00:00 +0000\r\nMessage-ID: <m@x>\r\nTo: a@x\r\nFrom: b@x\r\n\r\nx\r\n.\r\n");
    const char nulText[] = "To: a@x\0b@x\r\nFrom: b@x\r\n\r\nx\r\n";
    // The explicit length carries the embedded NUL into the string; built from the pointer alone
    // it would end after "To: a@x". Subtracting 1 drops the literal's own terminator.
    std::string nul(nulText, sizeof nulText - 1);
    std::string bad;
    EXPECT_EQ(ComposeStored(nul, Fixed(""), out, &bad), ComposeBadAddress);
    EXPECT_EQ(ComposeStored("From: b@x\r\n\r\nno recipients\r\n", Fixed(""), out, nullptr), ComposeNoRecipient);
}

} // namespace
