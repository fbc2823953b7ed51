// POP3.DLL: the mail client's sessions with its POP server (port 110).
//
// A session logs on by APOP when the greeting offers a time stamp, else by
// USER and PASS. It remembers what it listed (sizes, unique ids, the
// numbers it deleted) so that MONITORMAIL can tell whether another client
// changed the mailbox between two log-ons. Every failure that leaves the
// connection in an unknown state closes it and gives POP3_LOST; later calls
// on that session give POP3_NOTCONNECTED.
#include "attachentry.h"
#include "mailnet.h"
#include "mailsend.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace {

using mail::NetResult;

constexpr int kPort = 110;
constexpr int kSessions = 16;
// TOP commands sent before their replies are read, when the server pipelines.
constexpr int kPipeline = 32;
constexpr size_t kWriteChunk = 256 * 1024;
// The next message is asked for together with a DELE (a download deletes
// each message after saving it) when it is no bigger than this.
constexpr uint32_t kPrefetchLimit = 256 * 1024;

struct Session {
    bool used = false;
    int handle = 0;               // what the caller holds: slot and generation
    mail::Connection conn;
    bool pipelining = false;
    bool noUidl = false;          // the server said -ERR to UIDL
    bool listed = false;          // uids and sizes below are known
    std::vector<std::string> uids; // by message number - 1; "" when not known
    std::vector<uint32_t> sizes;
    std::set<int> deleted;        // numbers deleted in this session
    int prefetched = 0;           // a RETR sent whose reply is not read yet
};

Session g_sessions[kSessions];
bool g_busy = false;

mail::Texts g_texts({
    {POP3_BADARG, "The POP3 library was called with a missing or invalid value."},
    {POP3_NOSOCKETS, "Windows Sockets cannot be used."},
    {POP3_NOHOST, "No POP server is named."},
    {POP3_UNKNOWNHOST, "The POP server's host name is not known."},
    {POP3_REFUSED, "The POP server refused the connection."},
    {POP3_UNREACHABLE, "The POP server cannot be reached."},
    {POP3_LOGONREFUSED, "The POP server refused the log-on."},
    {POP3_SERVERERROR, "The POP server refused the command."},
    {POP3_NOMESSAGE, "There is no message of that number on the POP server."},
    {POP3_NOMEMORY, "There is not enough memory."},
    {POP3_WRITEFAILED, "The message could not be written to the file."},
    {POP3_BUSY, "The POP3 library is busy with another request."},
    {POP3_NOTCONNECTED, "There is no connection to the POP server."},
    {POP3_LOST, "The connection to the POP server was lost."},
    {POP3_NOXMIT, "The POP server cannot send mail: it does not know XTND XMIT."},
    {POP3_CHANGED, "Another program changed the mailbox on the POP server: its list must be read again."},
    {POP3_BADADDRESS, "An address of the message is not valid."},
    {POP3_READFAILED, "The message to send could not be read."},
    {POP3_NOSENDER, "No sender address is set."},
    {POP3_BADGREETING, "The server does not answer as a POP server."},
});

int Fail(int code, const std::string& detail = "")
{
    return g_texts.Fail(code, detail);
}

// Handles name a slot and how often it was used, so that a handle kept
// after its session ended never names a later one.
int g_generation = 0;

Session* Find(int handle)
{
    if (handle < 1)
        return nullptr;
    Session& s = g_sessions[(handle - 1) % kSessions];
    return s.used && s.handle == handle ? &s : nullptr;
}

void Release(Session& s)
{
    s.conn.Close();
    s.used = false;
    s.pipelining = s.noUidl = s.listed = false;
    s.prefetched = 0;
    s.uids.clear();
    s.sizes.clear();
    s.deleted.clear();
}

int ConnectCode(NetResult r)
{
    switch (r) {
    case mail::NetNoSockets: return POP3_NOSOCKETS;
    case mail::NetUnknownHost: return POP3_UNKNOWNHOST;
    case mail::NetRefused: return POP3_REFUSED;
    case mail::NetUnreachable: return POP3_UNREACHABLE;
    case mail::NetBusy: return POP3_BUSY;
    default: return POP3_LOST;
    }
}

// The connection is of no further use.
int Lost(Session& s, const std::string& reason)
{
    s.conn.Close();
    return Fail(POP3_LOST, reason);
}

int Lost(Session& s, NetResult r)
{
    if (r == mail::NetBusy) {
        s.conn.Close();
        return Fail(POP3_BUSY);
    }
    return Lost(s, std::string("Reason: ") + mail::NetText(r) + ".");
}

void Timeout()
{
    mail::SetTimeoutSeconds(mail::SettingInt("POP3", "Timeout", 60));
}

int SendLine(Session& s, const std::string& line)
{
    NetResult r = s.conn.Send(line + "\r\n");
    return r == mail::NetOk ? 1 : Lost(s, r);
}

// A status line: 1 for +OK, `refused` (with the server's line) for -ERR.
int Status(Session& s, int refused, std::string* reply = nullptr)
{
    std::string line;
    NetResult r = s.conn.ReadLine(line);
    if (r != mail::NetOk)
        return Lost(s, r);
    if (reply)
        *reply = line;
    if (line.compare(0, 3, "+OK") == 0)
        return 1;
    if (line.compare(0, 4, "-ERR") == 0)
        return Fail(refused, "Server: " + mail::Printable(line));
    return Lost(s, "The server's answer is not POP3: " + mail::Printable(line));
}

// The lines of a multi-line reply, dot-stuffing undone, up to the lone ".".
template <class F>
int Block(Session& s, F line);

// Reads away the reply of a RETR sent ahead that nobody asked for after all.
int Settle(Session& s)
{
    if (!s.prefetched)
        return 1;
    s.prefetched = 0;
    std::string ignored;
    int r = Status(s, POP3_SERVERERROR, &ignored);
    if (r == POP3_LOST)
        return r;
    return r == 1 ? Block(s, [](const std::string&) {}) : 1;
}

int Command(Session& s, const std::string& command, int refused, std::string* reply = nullptr)
{
    int r = Settle(s);
    if (r == 1)
        r = SendLine(s, command);
    return r == 1 ? Status(s, refused, reply) : r;
}

template <class F>
int Block(Session& s, F line)
{
    std::string text;
    for (;;) {
        NetResult r = s.conn.ReadLine(text);
        if (r != mail::NetOk)
            return Lost(s, r);
        if (text[0] == '.' && text.size() == 1)
            return 1;
        if (text[0] == '.')
            text.erase(0, 1);
        line(text);
    }
}

// NULs have no place in mail text: the stored files hold text only.
void Clean(std::string& line)
{
    std::replace(line.begin(), line.end(), '\0', ' ');
}

bool Md5Hex(const std::string& text, std::string& hex)
{
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    unsigned char digest[16];
    bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_MD5_ALGORITHM, nullptr, 0) == 0
              && BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0
              && BCryptHashData(hash, (PUCHAR)text.data(), (ULONG)text.size(), 0) == 0
              && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash)
        BCryptDestroyHash(hash);
    if (alg)
        BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok)
        return false;
    char out[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    hex.assign(out, 32);
    return true;
}

// The APOP time stamp of a greeting ("<...@...>"), empty when none.
std::string Stamp(const std::string& greeting)
{
    size_t open = greeting.find('<');
    size_t close = open == std::string::npos ? std::string::npos : greeting.find('>', open);
    if (close == std::string::npos)
        return "";
    std::string stamp = greeting.substr(open, close - open + 1);
    if (stamp.find('@') == std::string::npos)
        return "";
    for (char c : stamp)
        if ((unsigned char)c <= 32 || (unsigned char)c >= 127)
            return "";
    return stamp;
}

std::string Bounded(const char* text, size_t length)
{
    if (!text)
        return "";
    size_t n = 0;
    while (n < length && text[n])
        ++n;
    return std::string(text, n);
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Logs on into a free slot; its index in *index.
int LogOn(const LOGINREC* logon, int* index)
{
    if (!logon || !index)
        return Fail(POP3_BADARG);
    std::string host = mail::Trim(Bounded(logon->host, LOGIN_HOST_LENGTH));
    std::string user = Bounded(logon->user, LOGIN_USER_LENGTH);
    std::string password = Bounded(logon->password, LOGIN_PASSWORD_LENGTH);
    if (host.empty())
        return Fail(POP3_NOHOST);
    // A line break would end the command and start another.
    if (HasLineBreak(user) || HasLineBreak(password) || HasLineBreak(host))
        return Fail(POP3_BADARG, "The user name or the password holds a line break.");
    // A free slot, else one whose connection was lost (its caller gave up on
    // it without a log-off).
    int slot = 0;
    while (slot < kSessions && g_sessions[slot].used)
        ++slot;
    for (int i = 0; slot == kSessions && i < kSessions; ++i)
        if (!g_sessions[i].conn.IsOpen()) {
            Release(g_sessions[i]);
            slot = i;
        }
    if (slot == kSessions)
        return Fail(POP3_NOMEMORY, "Too many sessions are open.");
    Session& s = g_sessions[slot];
    Timeout();
    NetResult r = s.conn.Open(host, kPort);
    if (r != mail::NetOk)
        return Fail(ConnectCode(r), std::string("Reason: ") + mail::NetText(r) + ".");
    s.used = true;
    std::string greeting;
    r = s.conn.ReadLine(greeting);
    int result = 1;
    if (r != mail::NetOk) {
        result = Lost(s, r);
    } else if (greeting.compare(0, 3, "+OK") != 0) {
        result = Fail(POP3_BADGREETING, "Server: " + mail::Printable(greeting));
    } else {
        std::string stamp = Stamp(greeting), digest;
        if (!stamp.empty() && Md5Hex(stamp + password, digest)) {
            result = Command(s, "APOP " + user + " " + digest, POP3_LOGONREFUSED);
        } else {
            result = Command(s, "USER " + user, POP3_LOGONREFUSED);
            if (result == 1)
                result = Command(s, "PASS " + password, POP3_LOGONREFUSED);
        }
    }
    if (result == 1) {
        // What the server can do; a server without CAPA does the basics.
        std::string reply;
        int capa = Command(s, "CAPA", POP3_SERVERERROR, &reply);
        if (capa == 1) {
            capa = Block(s, [&](const std::string& line) {
                std::string word = line.substr(0, line.find(' '));
                for (char& c : word)
                    c = (char)toupper((unsigned char)c);
                if (word == "PIPELINING")
                    s.pipelining = true;
            });
        }
        if (capa == POP3_LOST)
            result = capa;
    }
    if (result != 1) {
        if (s.conn.IsOpen())
            s.conn.Send("QUIT\r\n");
        Release(s);
        return result;
    }
    g_generation = g_generation % 1000000 + 1;
    s.handle = g_generation * kSessions + slot + 1;
    *index = slot;
    return 1;
}

// A call on a session: the guard, the session and its connection.
struct Call {
    explicit Call(int handle) : guard(g_busy)
    {
        if (!guard.ok()) {
            code = Fail(POP3_BUSY);
            return;
        }
        s = Find(handle);
        if (!s || !s->conn.IsOpen()) {
            code = Fail(POP3_NOTCONNECTED);
            s = nullptr;
            return;
        }
        Timeout();
    }
    mail::CallGuard guard;
    Session* s = nullptr;
    int code = 1;
};

// "LIST": the size of each message; numbers missing from it are deleted.
int ListSizes(Session& s, std::vector<uint32_t>& sizes, std::vector<bool>& present)
{
    int r = Command(s, "LIST", POP3_SERVERERROR);
    if (r != 1)
        return r;
    bool bad = false;
    std::string badLine;
    r = Block(s, [&](const std::string& line) {
        unsigned long number = 0, size = 0;
        char extra;
        if (std::sscanf(line.c_str(), "%lu %lu%c", &number, &size, &extra) < 2 || number == 0 || number > 1000000) {
            if (!bad)
                badLine = line;
            bad = true;
            return;
        }
        if (sizes.size() < number) {
            sizes.resize(number, 0);
            present.resize(number, false);
        }
        sizes[number - 1] = (uint32_t)size;
        present[number - 1] = true;
    });
    if (r != 1)
        return r;
    if (bad)
        return Lost(s, "The server's message list is not POP3: " + mail::Printable(badLine));
    return 1;
}

// "UIDL": the unique ids by number; an empty list when the server has none.
int ListUids(Session& s, std::vector<std::string>& uids)
{
    uids.clear();
    if (s.noUidl)
        return 1;
    std::string reply;
    int r = Command(s, "UIDL", POP3_SERVERERROR, &reply);
    if (r == POP3_SERVERERROR) {
        s.noUidl = true;
        return 1;
    }
    if (r != 1)
        return r;
    return Block(s, [&](const std::string& line) {
        unsigned long number = 0;
        char uid[80] = "";
        if (std::sscanf(line.c_str(), "%lu %70s", &number, uid) == 2 && number > 0 && number <= 1000000) {
            if (uids.size() < number)
                uids.resize(number);
            uids[number - 1] = uid;
        }
    });
}

// "LIST" and "UIDL": what the mailbox holds now, kept in the session; the
// numbers of the messages there in `numbers`.
int Survey(Session& s, std::vector<int>& numbers)
{
    std::vector<uint32_t> sizes;
    std::vector<bool> present;
    int r = ListSizes(s, sizes, present);
    std::vector<std::string> uids;
    if (r == 1)
        r = ListUids(s, uids);
    if (r != 1)
        return r;
    uids.resize(sizes.size());
    s.uids = uids;
    s.sizes = sizes;
    s.listed = true;
    numbers.clear();
    for (size_t i = 0; i < present.size(); ++i) {
        if (present[i])
            numbers.push_back((int)i + 1);
        else
            s.deleted.insert((int)i + 1);
    }
    return 1;
}

// The listing lines of the given message numbers by "TOP n 0".
int ListLines(Session& s, const std::vector<int>& numbers, const std::vector<uint32_t>& sizes, HWND window,
              std::vector<std::string>& lines)
{
    mail::Progress progress(window, "Listing messages");
    progress.Set(0, numbers.size());
    int firstError = Settle(s);
    if (firstError != 1)
        return firstError;
    size_t batch = s.pipelining ? kPipeline : 1;
    for (size_t at = 0; at < numbers.size(); at += batch) {
        size_t end = std::min(numbers.size(), at + batch);
        std::string commands;
        for (size_t i = at; i < end; ++i)
            commands += "TOP " + std::to_string(numbers[i]) + " 0\r\n";
        NetResult net = s.conn.Send(commands);
        if (net != mail::NetOk)
            return Lost(s, net);
        // Every reply of the batch is read, refused ones too, to stay in step.
        for (size_t i = at; i < end; ++i) {
            int r = Status(s, POP3_SERVERERROR);
            if (r == POP3_LOST)
                return r;
            if (r != 1) {
                if (firstError == 1)
                    firstError = r;
                continue;
            }
            std::string header;
            r = Block(s, [&](std::string line) {
                Clean(line);
                header += line;
                header += "\r\n";
            });
            if (r != 1)
                return r;
            int n = numbers[i];
            lines[(size_t)n - 1] = mail::ListingLine(header, sizes[(size_t)n - 1], mail::ToLocalTime);
            progress.Set(i + 1, numbers.size());
        }
        if (firstError != 1)
            return firstError;
    }
    return 1;
}

// Hands the lines to the caller's list; false when the list is full.
bool AppendLines(STRLIST* list, const std::vector<std::string>& lines, size_t from)
{
    for (size_t i = from; i < lines.size(); ++i) {
        std::vector<char> copy(lines[i].begin(), lines[i].end());
        copy.push_back('\0');
        if (!StrListAppend(list, copy.data()))
            return false;
    }
    return true;
}

const char kGone[] = "d\t(none)\t(none)\t0\t(none)";

// Reads one message by RETR, line by line, its header apart from its body:
// `header(line)` for each header line, `body(line)` for each body line,
// dot-stuffing undone, NULs made blanks, a missing separator noticed.
template <class H, class B>
int Retrieve(Session& s, int number, HWND window, const char* caption, H header, B body)
{
    if (s.listed && (number < 1 || (size_t)number > s.sizes.size()))
        return Fail(POP3_NOMESSAGE);
    if (number < 1)
        return Fail(POP3_NOMESSAGE);
    std::string reply;
    int r;
    if (s.prefetched == number) {
        s.prefetched = 0;
        r = Status(s, POP3_SERVERERROR, &reply);
    } else {
        r = Command(s, "RETR " + std::to_string(number), POP3_SERVERERROR, &reply);
    }
    if (r != 1)
        return r;
    unsigned long long total = 0;
    if (s.listed)
        total = s.sizes[(size_t)number - 1];
    else if (size_t digit = reply.find_first_of("0123456789", 3); digit != std::string::npos)
        total = std::strtoull(reply.c_str() + digit, nullptr, 10);
    mail::Progress progress(window, caption);
    progress.Set(0, total);
    unsigned long long done = 0;
    mail::HeaderEnd end;
    r = Block(s, [&](std::string line) {
        Clean(line);
        done += line.size() + 2;
        switch (end.Next(line)) {
        case mail::HeaderEnd::Header: header(line); break;
        case mail::HeaderEnd::Separator: break;
        case mail::HeaderEnd::MissingSeparator:
        case mail::HeaderEnd::Body: body(line); break;
        }
        progress.Set(done, total);
    });
    if (r == 1)
        progress.Set(total, total);
    return r;
}

// A temporary "UUE" file for one attached file of a read message.
class TempFile {
public:
    bool Open()
    {
        char dir[MAX_PATH], name[MAX_PATH];
        DWORD n = GetTempPathA(sizeof dir, dir);
        if (n == 0 || n >= sizeof dir || !GetTempFileNameA(dir, "UUE", 0, name))
            return false;
        path = name;
        file_ = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file_ != INVALID_HANDLE_VALUE;
    }
    bool Write(const std::string& text)
    {
        DWORD wrote = 0;
        return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, text.data(), (DWORD)text.size(), &wrote, nullptr)
               && wrote == text.size();
    }
    void Close()
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    std::string path;

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

void SetString(char** field, const std::string& value)
{
    MailStrFree(*field);
    *field = value.empty() ? nullptr : MailStrDup(value.c_str());
}

// Header strings and the raw header block of a read message.
bool FillHeader(MAILMSG* msg, const std::string& raw)
{
    std::vector<mail::Field> fields = mail::ParseHeader(raw);
    auto value = [&](const char* name) {
        const mail::Field* f = mail::FindField(fields, name);
        return f ? mail::Trim(mail::OneLine(mail::DecodeWords(f->value))) : std::string();
    };
    SetString(&msg->from, value("From"));
    SetString(&msg->to, value("To"));
    SetString(&msg->subject, value("Subject"));
    SetString(&msg->cc, value("Cc"));
    SetString(&msg->replyTo, value("Reply-To"));
    SetString(&msg->replyRequest, value("X-Reply-Requested"));
    if (msg->header)
        GlobalFree(msg->header);
    msg->header = GlobalAlloc(GPTR, raw.size() + 1);
    if (!msg->header)
        return false;
    std::memcpy((char*)msg->header, raw.data(), raw.size());
    return true;
}

// The attached files as the record's array: each with its temporary path
// and the title of its "X-Varo-Attachment:" line (in order).
bool FillAttachments(MAILMSG* msg, const std::vector<std::string>& paths, const std::string& raw)
{
    if (paths.empty())
        return true;
    std::vector<std::string> titles = mail::FieldValues(mail::ParseHeader(raw), "X-Varo-Attachment");
    HGLOBAL array = GlobalAlloc(GPTR, paths.size() * sizeof(ATTACHENTRY));
    if (!array)
        return false;
    ATTACHENTRY* entries = (ATTACHENTRY*)array;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string title = i < titles.size() ? mail::BaseName(mail::Trim(mail::OneLine(titles[i]))) : "";
        if (title.empty())
            title = "untitled";
        entries[i].path = MailStrDup(paths[i].c_str());
        entries[i].title = MailStrDup(title.c_str());
    }
    msg->attachments = array;
    msg->attachCount = (int)paths.size();
    return true;
}

int ReadInto(Session& s, int number, HWND window, int splitFiles, MAILMSG* msg, bool headerOnly)
{
    std::string raw;
    auto header = [&](const std::string& line) {
        if (!raw.empty())
            raw += "\r\n";
        raw += line;
    };
    int r;
    if (headerOnly) {
        r = Command(s, "TOP " + std::to_string(number) + " 0", POP3_SERVERERROR);
        if (r == 1) {
            mail::HeaderEnd end;
            r = Block(s, [&](std::string line) {
                Clean(line);
                if (end.Next(line) == mail::HeaderEnd::Header)
                    header(line);
            });
        }
        if (r != 1)
            return r;
        return FillHeader(msg, raw) ? 1 : Fail(POP3_NOMEMORY);
    }
    std::vector<std::string> paths;
    std::string text;
    TempFile file;
    bool inFile = false, failed = false;
    const size_t beginLength = std::strlen(mail::kBeginMarker), endLength = std::strlen(mail::kEndMarker);
    auto body = [&](const std::string& line) {
        if (failed)
            return;
        if (inFile) {
            if (!file.Write(line + "\r\n"))
                failed = true;
            if (line.compare(0, endLength, mail::kEndMarker) == 0) {
                failed = failed || !file.Write("\r\n");
                file.Close();
                inFile = false;
            }
            return;
        }
        if (splitFiles && line.compare(0, beginLength, mail::kBeginMarker) == 0) {
            file = TempFile();
            if (file.Open()) {
                paths.push_back(file.path);
                inFile = true;
                return;
            }
        }
        text.clear();
        mail::AppendCrLf(text, line.data(), line.size());
        if (MailMsgAppendText(msg, text.c_str(), 1) < 0)
            failed = true;
    };
    r = Retrieve(s, number, window, "Receiving message", header, body);
    file.Close();
    if (r == 1 && (failed || !FillHeader(msg, raw) || !FillAttachments(msg, paths, raw)))
        r = Fail(POP3_NOMEMORY);
    if (r != 1)
        for (const std::string& path : paths)
            DeleteFileA(path.c_str());
    return r;
}

// Sends a composed message through the server's "XTND XMIT".
int Transmit(Session& s, const mail::Outgoing& out, HWND window)
{
    std::string reply;
    int r = Command(s, "XTND XMIT", POP3_NOXMIT, &reply);
    if (r != 1)
        return r;
    std::string data;
    bool lineStart = true;
    mail::AppendDotStuffed(data, out.text.data(), out.text.size(), lineStart);
    if (!lineStart)
        data += "\r\n";
    data += ".\r\n";
    mail::Progress progress(window, "Sending message");
    for (size_t at = 0; at < data.size(); at += kWriteChunk) {
        progress.Set(at, data.size());
        size_t n = std::min(kWriteChunk, data.size() - at);
        NetResult net = s.conn.Send(data.data() + at, n);
        if (net != mail::NetOk)
            return Lost(s, net);
    }
    progress.Set(data.size(), data.size());
    return Status(s, POP3_SERVERERROR);
}

int ComposeCode(mail::ComposeResult result, const std::string& bad)
{
    switch (result) {
    case mail::ComposeOk: return 1;
    case mail::ComposeNoRecipient: return Fail(POP3_BADARG, "The message has no recipient.");
    case mail::ComposeBadAddress: return Fail(POP3_BADADDRESS, "Address: " + mail::Printable(bad));
    case mail::ComposeNoSender:
        return Fail(POP3_NOSENDER, "Set [SMTP] ReturnAddress or [CONSOLE] EmailAddress.");
    case mail::ComposeReadFailed: return Fail(POP3_READFAILED, "File: " + bad);
    default: return Fail(POP3_NOMEMORY);
    }
}

// Writes through a buffer; a short write is remembered, not retried.
class FileSink {
public:
    explicit FileSink(HANDLE file) : file_(file) {}
    void Add(const std::string& text)
    {
        buffer_ += text;
        if (buffer_.size() >= kWriteChunk)
            Flush();
    }
    void Flush()
    {
        if (!buffer_.empty() && !failed) {
            DWORD wrote = 0;
            if (!WriteFile(file_, buffer_.data(), (DWORD)buffer_.size(), &wrote, nullptr) || wrote != buffer_.size())
                failed = true;
        }
        buffer_.clear();
    }
    bool failed = false;

private:
    HANDLE file_;
    std::string buffer_;
};

} // namespace

extern "C" {

int WINAPI LOGIN(HWND window, LOGINREC* logon, int* session)
{
    mail::CallGuard guard(g_busy);
    if (!guard.ok())
        return Fail(POP3_BUSY);
    int index = 0;
    int r = LogOn(logon, &index);
    if (r == 1)
        *session = g_sessions[index].handle;
    return r;
}

int WINAPI LOGOFF(int session, int quit)
{
    mail::CallGuard guard(g_busy);
    if (!guard.ok())
        return Fail(POP3_BUSY);
    Session* s = Find(session);
    if (!s)
        return Fail(POP3_NOTCONNECTED);
    if (quit && s->conn.IsOpen()) {
        Timeout();
        Command(*s, "QUIT", POP3_SERVERERROR);
    }
    Release(*s);
    return 1;
}

int WINAPI LISTMAIL(int session, HWND window, int* count, STRLIST* list)
{
    Call call(session);
    if (!call.s)
        return call.code;
    Session& s = *call.s;
    if (!count || !list || list->state != STRLIST_READY)
        return Fail(POP3_BADARG);
    std::vector<int> numbers;
    int r = Survey(s, numbers);
    if (r != 1)
        return r;
    std::vector<std::string> lines(s.sizes.size(), kGone);
    r = ListLines(s, numbers, s.sizes, window, lines);
    if (r != 1)
        return r;
    if (!AppendLines(list, lines, 0))
        return Fail(POP3_NOMEMORY);
    *count = (int)s.sizes.size();
    return 1;
}

int WINAPI READMAIL(int session, HWND window, int number, int splitFiles, MAILMSG* msg)
{
    Call call(session);
    if (!call.s)
        return call.code;
    if (!msg)
        return Fail(POP3_BADARG);
    return ReadInto(*call.s, number, window, splitFiles, msg, false);
}

int WINAPI READMAILHEADER(int session, HWND window, int number, MAILMSG* msg)
{
    Call call(session);
    if (!call.s)
        return call.code;
    if (!msg)
        return Fail(POP3_BADARG);
    if (number < 1 || (call.s->listed && (size_t)number > call.s->sizes.size()))
        return Fail(POP3_NOMESSAGE);
    return ReadInto(*call.s, number, window, 0, msg, true);
}

int WINAPI SAVEMAIL(int session, HWND window, HANDLE file, int number)
{
    Call call(session);
    if (!call.s)
        return call.code;
    if (!file || file == INVALID_HANDLE_VALUE)
        return Fail(POP3_BADARG);
    LARGE_INTEGER zero{}, start{};
    SetFilePointerEx(file, zero, &start, FILE_CURRENT);
    FileSink sink(file);
    bool separated = false;
    std::string line;
    auto put = [&](const std::string& text) {
        line.clear();
        mail::AppendCrLf(line, text.data(), text.size());
        line += "\r\n";
        sink.Add(line);
    };
    auto header = [&](const std::string& text) { put(text); };
    auto body = [&](const std::string& text) {
        // Every stored message has its empty line between header and body.
        if (!separated) {
            sink.Add("\r\n");
            separated = true;
        }
        put(text);
    };
    int r = Retrieve(*call.s, number, window, "Receiving message", header, body);
    if (r == 1 && !separated)
        sink.Add("\r\n");
    sink.Flush();
    if (r == 1 && sink.failed)
        r = Fail(POP3_WRITEFAILED);
    if (r != 1) {
        // Nothing of a message that failed stays in the file.
        SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
    }
    return r;
}

int WINAPI DELETEMAIL(int session, HWND window, int number)
{
    Call call(session);
    if (!call.s)
        return call.code;
    Session& s = *call.s;
    if (number < 1 || (s.listed && (size_t)number > s.sizes.size()))
        return Fail(POP3_NOMESSAGE);
    // A download saves and deletes one message after the other: the next
    // one goes out with this DELE and is waiting when it is asked for.
    size_t next = (size_t)number + 1;
    bool ahead = s.listed && s.pipelining && next <= s.sizes.size() && !s.deleted.count((int)next)
                 && s.sizes[next - 1] <= kPrefetchLimit;
    int r = Settle(s);
    if (r != 1)
        return r;
    std::string commands = "DELE " + std::to_string(number) + "\r\n";
    if (ahead)
        commands += "RETR " + std::to_string(next) + "\r\n";
    NetResult net = s.conn.Send(commands);
    if (net != mail::NetOk)
        return Lost(s, net);
    if (ahead)
        s.prefetched = (int)next;
    r = Status(s, POP3_SERVERERROR);
    if (r == 1)
        s.deleted.insert(number);
    return r;
}

int WINAPI SENDMAIL(int session, HWND window, MAILMSG* msg)
{
    Call call(session);
    if (!call.s)
        return call.code;
    if (!msg)
        return Fail(POP3_BADARG);
    // The server's mailer takes the recipients from the header (and drops
    // the Bcc line itself), so it stays.
    mail::Outgoing out;
    std::string bad;
    int r = ComposeCode(mail::ComposeRecord(*msg, mail::SettingsNow(true), mail::ReadWholeFile, out, &bad), bad);
    return r == 1 ? Transmit(*call.s, out, window) : r;
}

int WINAPI SENDMAILFROMFILE(int session, HWND window, LPCSTR directory, LPCSTR file, DWORD offset, DWORD length)
{
    Call call(session);
    if (!call.s)
        return call.code;
    std::string stored;
    if (!mail::ReadStored(directory, file, offset, length, stored))
        return Fail(POP3_READFAILED, std::string("File: ") + (file ? file : ""));
    mail::Outgoing out;
    std::string bad;
    int r = ComposeCode(mail::ComposeStored(stored, mail::SettingsNow(true), out, &bad), bad);
    return r == 1 ? Transmit(*call.s, out, window) : r;
}

int WINAPI MONITORMAIL(HWND window, int deleted, LOGINREC* logon, int* count, STRLIST* list, int* session)
{
    mail::CallGuard guard(g_busy);
    if (!guard.ok())
        return Fail(POP3_BUSY);
    if (!logon || !count || !list || !session || list->state != STRLIST_READY)
        return Fail(POP3_BADARG);
    // What the mailbox must hold after this session's deletions take effect.
    std::vector<std::string> expected;
    bool known = false;
    int expectedCount = *count;
    if (Session* old = Find(*session)) {
        if (old->listed && !old->noUidl) {
            for (size_t i = 0; i < old->uids.size(); ++i)
                if (!old->deleted.count((int)i + 1))
                    expected.push_back(old->uids[i]);
            known = std::find(expected.begin(), expected.end(), std::string()) == expected.end();
        }
        if (old->listed)
            expectedCount = (int)(old->uids.size() - std::min(old->uids.size(), old->deleted.size()));
        if (old->conn.IsOpen()) {
            Timeout();
            Command(*old, "QUIT", POP3_SERVERERROR);
        }
        Release(*old);
        *session = -1;
    }
    (void)deleted;
    int index = 0;
    int r = LogOn(logon, &index);
    if (r != 1)
        return r;
    Session& s = g_sessions[index];
    *session = s.handle;
    std::vector<int> numbers;
    r = Survey(s, numbers);
    if (r != 1)
        return r;
    // The numbers the caller's listing gives must still name the same messages.
    int total = (int)s.sizes.size();
    bool changed = total < expectedCount;
    if (known && !s.noUidl && !changed)
        for (size_t i = 0; i < expected.size() && !changed; ++i)
            changed = s.uids[i] != expected[i];
    if (changed)
        return Fail(POP3_CHANGED);
    std::vector<int> fresh;
    for (int n : numbers)
        if (n > expectedCount)
            fresh.push_back(n);
    std::vector<std::string> lines(s.sizes.size(), kGone);
    r = ListLines(s, fresh, s.sizes, window, lines);
    if (r != 1)
        return r;
    if (!AppendLines(list, lines, (size_t)expectedCount))
        return Fail(POP3_NOMEMORY);
    *count = total;
    return total > expectedCount ? POP3_NEWMAIL : 1;
}

LPCSTR WINAPI POP3_ERROR_MESSAGE(int code)
{
    return g_texts.Message(code);
}

} // extern "C"
