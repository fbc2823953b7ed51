/*
 * Helpers for the mail tests, which work on raw files and on the shared state g_mail instead of
 * going through the code under test. The store helpers need g_mail.directory, which FreshStore
 * sets: WriteFolder builds a matching index and message file there, Records and LiveMessages read
 * such a pair back, and Snapshot and Restore carry the whole directory. The server helpers put
 * messages straight into the Maildir of a test user, and LogOn then opens a session to that
 * server. The rest builds an outgoing message and a folder tree control.
 */
#include "storetest.h"

#include "attachentry.h"
#include "mailres.h"
#include "mailtest.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace storetest {

// Sets a key for the lifetime of the object. The destructor passes section_ and key_ on again, so
// the strings given here should be literals or otherwise outlive the object.
IniKey::IniKey(const char* section, const char* key, const std::string& value) : section_(section), key_(key)
{
    WritePrivateProfileStringA(section, key, value.c_str(), "QORWIN.INI");
}

IniKey::~IniKey()
{
    // A null value removes the key. A value that stood there before the constructor ran is not
    // brought back.
    WritePrivateProfileStringA(section_, key_, nullptr, "QORWIN.INI");
}

// ---- Files ----

std::string FreshStore(const std::string& name)
{
    std::string dir = qortest::FreshDir(name);
    // The path of FreshDir ends in a backslash, while g_mail.directory is kept without one. The
    // caller gets the form with the backslash, ready for a file name.
    std::string bare = dir.substr(0, dir.size() - 1);
    StoreCopy(g_mail.directory, sizeof g_mail.directory, bare.c_str());
    return dir;
}

std::string Bytes(const std::string& path)
{
    return qortest::ReadFile(path);
}

void Put(const std::string& path, const std::string& bytes)
{
    qortest::WriteFile(path, bytes);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A plain char can be negative from 0x80 on, and shifting it would give an index outside
        // the digit table.
        unsigned char c = (unsigned char)bytes[i];
        out += digits[c >> 4];
        out += digits[c & 15];
        // Sixteen bytes to a line, so a failed comparison shows which line of a record differs.
        out += (i % 16 == 15) ? '\n' : ' ';
    }
    return out;
}

// Works in two passes: the first drops lines that start with #, the second joins the remaining
// digits in pairs, so "4a" gives 4 * 16 + 10 = 74. Just 0-9 and lower-case a-f count as digits;
// other characters are skipped, and a single digit left at the end is dropped.
std::string Unhex(const std::string& hex)
{
    std::string out, digits;
    bool comment = false, lineStart = true;
    for (char c : hex) {
        if (lineStart && c == '#')
            comment = true;
        lineStart = c == '\n';
        if (lineStart)
            comment = false;
        else if (!comment)
            digits += c;
    }
    // -1 means that no first digit is waiting. Zero could not serve, as it is a digit itself.
    int high = -1;
    for (char c : digits) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += (char)(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// The header is element 0, so in a sound index the position in the vector is the record number. A
// torn record at the end is left out.
std::vector<IndexRecord> Records(const std::string& base)
{
    std::string bytes = Bytes(StorePath(g_mail.directory, base + ".HDR"));
    std::vector<IndexRecord> records;
    for (size_t at = 0; at + INDEX_RECORD_SIZE <= bytes.size(); at += INDEX_RECORD_SIZE) {
        IndexRecord r;
        IndexRecordFromBytes((const uint8_t*)bytes.data() + at, &r);
        records.push_back(r);
    }
    return records;
}

// Returns the texts of the messages not marked deleted and checks the index on the way: each
// record must carry its own place as number, deleted ones too, and each live message must lie
// within its file.
std::vector<std::string> LiveMessages(const std::string& base)
{
    std::string file = Bytes(StorePath(g_mail.directory, base + ".MSG"));
    std::vector<std::string> out;
    std::vector<IndexRecord> records = Records(base);
    for (size_t i = 1; i < records.size(); ++i) {
        const IndexRecord& r = records[i];
        EXPECT_EQ(r.number, (int)i) << base << " record " << i;
        if (r.flags)
            continue;
        long length = IndexRecordLength(r);
        EXPECT_GE(length, 0) << base << " record " << i;
        EXPECT_LE((int64_t)r.offset + length, (int64_t)file.size()) << base << " record " << i << " outside its file";
        // EXPECT reports a failure but goes on, so the range is tested again before substr. The
        // sum is made in 64 bits because a damaged 32-bit offset could wrap around.
        if (length >= 0 && (int64_t)r.offset + length <= (int64_t)file.size())
            out.push_back(file.substr(r.offset, (size_t)length));
    }
    return out;
}

// Writes both files from nothing, replacing an existing pair. A list of deleted flags shorter than
// the messages leaves the rest live.
void WriteFolder(const std::string& base, const std::vector<std::string>& messages, const std::vector<bool>& deleted)
{
    std::string text, index(INDEX_RECORD_SIZE, '\0');
    bool any = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        IndexRecord r{};
        r.number = (int16_t)(i + 1);
        // The text collected so far is the offset: messages of 7 and 8 bytes put the third at 15.
        r.offset = (uint32_t)text.size();
        r.flags = i < deleted.size() && deleted[i] ? 1 : 0;
        any = any || r.flags;
        std::snprintf(r.length, sizeof r.length, "%ld", (long)messages[i].size());
        std::snprintf(r.sender, sizeof r.sender, "sender%zu@example.com", i + 1);
        std::snprintf(r.subject, sizeof r.subject, "Message %zu", i + 1);
        StoreCopy(r.date, sizeof r.date, "01/02/96 10:00:00");
        StoreCopy(r.status, sizeof r.status, "N");
        std::string bytes(INDEX_RECORD_SIZE, '\0');
        IndexRecordToBytes(r, (uint8_t*)&bytes[0]);
        index += bytes;
        text += messages[i];
    }
    // Flags the header as IndexMarkRecord does, since a compaction passes over an index whose
    // header flag is 0.
    if (any)
        index[0] = 1;
    Put(StorePath(g_mail.directory, base + ".HDR"), index);
    Put(StorePath(g_mail.directory, base + ".MSG"), text);
}

std::map<std::string, std::string> Snapshot()
{
    std::map<std::string, std::string> files;
    for (const std::string& name : StoreFind(StorePath(g_mail.directory, "*")))
        files[name] = Bytes(StorePath(g_mail.directory, name));
    return files;
}

void Restore(const std::map<std::string, std::string>& files)
{
    // Removes everything first, so files made after the snapshot do not survive it.
    for (const std::string& name : StoreFind(StorePath(g_mail.directory, "*")))
        DeleteFileA(StorePath(g_mail.directory, name).c_str());
    for (const auto& f : files)
        Put(StorePath(g_mail.directory, f.first), f.second);
}

const char kDovecot[] = "127.0.0.113";

namespace {

std::string Maildir(const std::string& user)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\mail_dovecot\\mail\\" + user + "\\Maildir\\";
}

// Returns pairs of name and full path. A server moves a message from new to cur once it has picked
// it up, so both are read, and sorting by name across the two restores the order of delivery.
std::vector<std::pair<std::string, std::string>> MaildirFiles(const std::string& user)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* sub : {"new", "cur"}) {
        std::string dir = Maildir(user) + sub + "\\";
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back({data.cFileName, dir + data.cFileName});
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

void Deliver(const std::string& user, const std::string& text)
{
    // Names that sort in delivery order and never come back in a later run:
    // dovecot remembers every name it saw.
    static ULONGLONG first = [] {
        // FILETIME counts units of 100 nanoseconds, so dividing by 10000 gives milliseconds. It is
        // read once per run.
        FILETIME t;
        GetSystemTimeAsFileTime(&t);
        return (((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime) / 10000;
    }();
    static ULONGLONG serial = 0;
    char name[64];
    // The serial is added to the start time and also written out: a start of 1000 and serial 2
    // give 1002.M000002P1.qor. Each name is thus higher than the last, even within one
    // millisecond.
    std::snprintf(name, sizeof name, "%llu.M%06lluP1.qor", first + serial, serial);
    ++serial;
    Put(Maildir(user) + "new\\" + name, text);
}

void Seed(const std::string& user, const std::vector<std::string>& messages)
{
    // Clears both new and cur, so that the mailbox holds just the given messages.
    for (const auto& f : MaildirFiles(user))
        DeleteFileA(f.second.c_str());
    for (const std::string& m : messages)
        Deliver(user, m);
}

std::vector<std::string> ServerMessages(const std::string& user)
{
    std::vector<std::string> texts;
    for (const auto& f : MaildirFiles(user))
        texts.push_back(Bytes(f.second));
    return texts;
}

std::string CrLf(const std::string& text)
{
    return mailtest::Lf2CrLf(text);
}

// Builds the same text for the same arguments. Whole lines are added until size is reached, so the
// result can be somewhat longer, and a small size gives the headers alone. Each line names its own
// offset, which makes lost or doubled parts visible. Lines end in LF; CrLf converts them.
std::string Plain(int i, size_t size)
{
    std::string m = "From: sender" + std::to_string(i) + "@example.com\nTo: store@example.com\nSubject: Message "
                    + std::to_string(i) + "\nDate: Mon, 01 Jan 1996 10:00:00 +0000\n\n";
    while (m.size() < size)
        m += "Line " + std::to_string(m.size()) + " of message " + std::to_string(i) + ".\n";
    return m;
}

int LogOn(const std::string& user)
{
    StoreCopy(g_mail.host, sizeof g_mail.host, kDovecot);
    StoreCopy(g_mail.user, sizeof g_mail.user, user.c_str());
    StoreCopy(g_mail.password, sizeof g_mail.password, "secret");
    // Cleared before the call, so that a failed logon does not leave an older session number
    // behind.
    g_mail.session = -1;
    int r = LOGIN(nullptr, &g_mail.logon, &g_mail.session);
    if (r == 1)
        g_mail.loggedOn = 1;
    // Success gives the session number, a failure the result of LOGIN itself.
    return r == 1 ? g_mail.session : r;
}

Outgoing::Outgoing(const std::string& to, const std::string& subject, const std::string& body)
{
    MailMsgInit(&msg);
    msg.to = MailStrDup(to.c_str());
    msg.subject = MailStrDup(subject.c_str());
    // The block includes the closing NUL, but totalLength does not count it. It is locked just for
    // the copy.
    msg.body = GlobalAlloc(GMEM_MOVEABLE, body.size() + 1);
    char* p = (char*)GlobalLock(msg.body);
    std::memcpy(p, body.c_str(), body.size() + 1);
    GlobalUnlock(msg.body);
    msg.totalLength = (DWORD)body.size();
}

Outgoing::~Outgoing()
{
    GlobalFree(msg.body);
    // The body is freed here, so the handle is cleared before MailMsgFree sees the message.
    msg.body = nullptr;
    MailMsgFree(&msg);
}

void Outgoing::Attach(const std::string& path, const std::string& title)
{
    int n = msg.attachCount + 1;
    // GPTR gives fixed, zeroed memory, so the handle can be used directly as the pointer to the
    // array.
    HGLOBAL array = GlobalAlloc(GPTR, n * sizeof(ATTACHENTRY));
    ATTACHENTRY* e = (ATTACHENTRY*)array;
    if (msg.attachments) {
        // Copies the n - 1 old entries with their string pointers. The strings now belong to the
        // new array, so the old block is freed without them.
        std::memcpy(e, (void*)msg.attachments, (n - 1) * sizeof(ATTACHENTRY));
        GlobalFree(msg.attachments);
    }
    e[n - 1].path = MailStrDup(path.c_str());
    e[n - 1].title = MailStrDup(title.c_str());
    msg.attachments = array;
    msg.attachCount = n;
}

OLNODE* MakeFolderTree(HWND* parent, HWND* tree)
{
    *parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
    *tree = OLCREATETREE(GetModuleHandleA(nullptr), *parent, 0, 0, 200, 300, WS_CHILD | 0x0021, nullptr, 100);
    // The parent window exists by now and has been handed out, so the caller still has it to
    // destroy.
    if (!*tree)
        return nullptr;
    g_mail.tree = *tree;
    OLNODEDEF def{};
    def.text = "Mail Folders";
    // The length of the text without a NUL. The data length below is 13 because it does include
    // the NUL of the folder file name.
    def.textLength = 12;
    def.data = (LPVOID)kRootFolder;
    def.dataLength = 13;
    // The node is taken from def after the insertion reports 0; any other result gives null.
    return OLINSERTCHILDREN(*tree, nullptr, 1, &def) == 0 ? def.node : nullptr;
}

} // namespace storetest
