// Message files: composed messages written with their attached files
// between marker lines, stored messages read back into a record, and the
// header block of a stored message.
#include "attachentry.h"
#include "mailsend.h"
#include "mailstate.h"
#include "mailres.h"
#include "storeimpl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// No header block is searched beyond this: a longer "header" is body text.
const int64_t kHeaderWindow = 1 << 20;

// Gathers what goes into a message file in large writes.
class Writer {
public:
    explicit Writer(StoreFile& f) : f_(f) {}
    bool Add(const char* p, size_t n)
    {
        // A failure is final: later calls add nothing and give false, so a caller may chain many
        // lines and test only the end result.
        if (failed_)
            return false;
        buffer_.append(p, n);
        // Counts the bytes taken in, whether or not they have reached the file yet, so
        // WriteOutgoing can work out the message's end before the last flush.
        total_ += (int64_t)n;
        return buffer_.size() < (64u << 10) || Flush();
    }
    bool Add(const std::string& s) { return Add(s.data(), s.size()); }
    bool Line(const std::string& s) { return Add(s) && Add("\r\n", 2); }
    bool Flush()
    {
        if (!failed_ && !buffer_.empty() && !f_.Write(buffer_))
            failed_ = true;
        buffer_.clear();
        return !failed_;
    }
    int64_t total() const { return total_; }

private:
    StoreFile& f_;
    std::string buffer_;
    int64_t total_ = 0;
    bool failed_ = false;
};

std::string Text(const char* p)
{
    return p ? p : "";
}

// The header block of a message and where its body starts.
struct Header {
    std::string block;   // the bytes before the empty line, NULs as blanks
    int64_t length = 0;  // of the block with its empty line: the body's start
};

// Reads the header block from the file's position, never more than `limit`
// bytes. A message without an empty line ends its header at the first line
// that cannot belong to one.
bool ReadHeader(StoreFile& f, int64_t limit, Header* h)
{
    std::string data;
    // Reading goes on in pieces of up to 4,096 bytes and usually passes the end of the header, so
    // the file position afterwards is not the body's start. Callers that go on to the body must
    // seek.
    int64_t window = std::min(limit, kHeaderWindow);
    char piece[4096];
    size_t found = std::string::npos;
    while ((int64_t)data.size() < window) {
        DWORD want = (DWORD)std::min<int64_t>(sizeof piece, window - (int64_t)data.size());
        long long got = f.Read(piece, want);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // The four bytes of the empty line may be split between two reads, so the search starts
        // three bytes before the new piece. With 4,096 bytes already held it starts at 4,093.
        size_t from = data.size() >= 3 ? data.size() - 3 : 0;
        data.append(piece, (size_t)got);
        // A message that begins with CR LF has an empty header block. The search for the double
        // line end would miss it and run on into the body.
        if (data.compare(0, 2, "\r\n") == 0) {
            found = 0;
            break;
        }
        found = data.find("\r\n\r\n", from);
        if (found != std::string::npos)
            break;
    }
    if (found == 0) {
        h->block.clear();
        h->length = 2;
    } else if (found != std::string::npos) {
        h->block = data.substr(0, found);
        h->length = (int64_t)found + 4;
    } else {
        mail::HeaderEnd end;
        size_t at = 0, stop = data.size();
        while (at < data.size()) {
            size_t lf = data.find('\n', at);
            if (lf == std::string::npos)
                lf = data.size() - 1;
            // A last line without LF runs to the end of the data, because lf was set to the last
            // byte.
            std::string line = data.substr(at, lf - at + 1);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (end.Next(line) != mail::HeaderEnd::Header) {
                stop = at;
                break;
            }
            at = lf + 1;
        }
        // The length keeps the line ends that the block loses below, since it must point at the
        // body. If the second line of "From: a", CR LF, "Hello" is refused, the length is 9 and
        // the block has 7 characters.
        h->length = (int64_t)stop;
        h->block = data.substr(0, stop);
        while (!h->block.empty() && (h->block.back() == '\n' || h->block.back() == '\r'))
            h->block.pop_back();
    }
    // The field search works on C strings, so a NUL would hide every field after it. Replacing
    // byte for byte leaves the length valid.
    std::replace(h->block.begin(), h->block.end(), '\0', ' ');
    return true;
}

// The value of a field found at `at`: continuation lines joined by three
// blanks in place of CR LF and the leading blank.
std::string FieldValue(const std::string& block, size_t at, size_t nameLength)
{
    std::string value;
    size_t i = at + nameLength;
    while (i < block.size()) {
        char c = block[i];
        if (c == '\r' || c == '\n') {
            // As many blanks go in as bytes are taken out: CR LF and its blank give three, a lone
            // LF and its blank give two.
            size_t next = i + (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n' ? 2 : 1);
            if (next < block.size() && (block[next] == ' ' || block[next] == '\t')) {
                value.append(next - i, ' ');
                value += ' ';
                i = next + 1;
                continue;
            }
            break;
        }
        value += c;
        ++i;
    }
    return value;
}

// The field's lines from its name up to the line end that no continuation follows.
std::string FieldLines(const std::string& block, size_t at)
{
    size_t i = at;
    for (;;) {
        size_t lf = block.find('\n', i);
        // The block carries no final line end, so its last field simply runs to the end.
        if (lf == std::string::npos)
            return block.substr(at);
        if (lf + 1 < block.size() && (block[lf + 1] == ' ' || block[lf + 1] == '\t')) {
            i = lf + 1;
            continue;
        }
        size_t end = lf > at && block[lf - 1] == '\r' ? lf - 1 : lf;
        return block.substr(at, end - at);
    }
}

size_t FindField(const std::string& block, const char* name, int n)
{
    // The pointer is turned into an offset at once, and npos stands for a field that is missing.
    // Occurrences count from 1.
    const char* p = HeaderFindField(block.c_str(), name, n);
    return p ? (size_t)(p - block.c_str()) : std::string::npos;
}

char* Dup(const std::string& s)
{
    return MailStrDup(s.c_str());
}

// The view-header selection of [MAIL] view_header_option and view_header.
struct ViewList {
    int mode = -1;           // 0 none, -1 all, else the count of names
    // An entry holds a name of at most 23 characters, the ": " added to it and the NUL, which
    // makes 26 bytes.
    char names[16][26] = {};
};
ViewList g_view;

std::string Filter(const std::string& block)
{
    // This call refills g_view from the settings, so the names used below belong to the mode it
    // returns.
    int mode = HeaderLoadViewList();
    if (mode == 0 || block.empty())
        return "";
    if (mode < 0)
        return block;
    std::string out;
    // The fields come out in the order of the setting, not of the message, and only the first
    // occurrence of each name is taken. Names the message lacks are skipped without leaving an
    // empty line.
    for (int i = 0; i < mode; ++i) {
        size_t at = FindField(block, g_view.names[i], 1);
        if (at == std::string::npos)
            continue;
        if (!out.empty())
            out += "\r\n";
        out += FieldLines(block, at);
    }
    return out;
}

HGLOBAL GlobalText(const std::string& s)
{
    // GPTR gives fixed, zero-filled memory: the handle is itself the address, and the extra byte
    // is already the terminator.
    HGLOBAL h = GlobalAlloc(GPTR, s.size() + 1);
    if (h)
        std::memcpy((char*)h, s.data(), s.size());
    return h;
}

// Replaces every body line that is a single '.' with ','; a '.' at the
// very start of the body (no CR LF before it) stays.
void CommaLines(char* body, size_t length)
{
    // The text is changed in place, so the message record's own body changes too, but its length
    // does not. In "a", CR LF, ".", CR LF, "b" the dot at index 3 has CR LF at 1 and 2 and again
    // at 4 and 5, so it becomes a comma.
    for (size_t i = 2; i < length; ++i) {
        bool lineStart = body[i - 2] == '\r' && body[i - 1] == '\n';
        bool lineEnd = i + 1 == length || (i + 2 < length && body[i + 1] == '\r' && body[i + 2] == '\n');
        if (body[i] == '.' && lineStart && lineEnd)
            body[i] = ',';
    }
}

bool WriteAttachedFile(Writer& w, const char* path)
{
    StoreFile f;
    if (!path || !f.Open(path, StoreOpenRead))
        return true;  // left out: no markers for a file that cannot be opened
    if (!w.Add("\r\n") || !w.Line(mail::kBeginMarker))
        return false;
    std::vector<char> piece(64 << 10);
    for (;;) {
        long long got = f.Read(piece.data(), (DWORD)piece.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!w.Add(piece.data(), (size_t)got))
            return false;
    }
    // The CR LF puts the end marker on a line of its own even when the file does not end with a
    // line end. MessageRead compares markers only at the start of a line and would otherwise run
    // past it.
    return w.Add("\r\n") && w.Line(mail::kEndMarker);
}

// Appends one composed message at the end of an open message file and cuts
// the file there; false (the file cut back) when it was not written whole.
bool WriteOutgoing(StoreFile& f, MAILMSG* msg, int64_t* start, bool* tooBig = nullptr)
{
    // The old end of the file becomes the message's start, which is both the offset for its record
    // and the point to cut back to on failure.
    if (!f.SeekEnd(start))
        return false;
    Writer w(f);
    std::string address = mail::ReturnAddress();
    bool ok = true;
    // Once a line has failed, the lambda skips the rest, so the fields below need no tests of
    // their own.
    auto line = [&](const char* name, const std::string& value) { ok = ok && w.Line(name + mail::OneLine(value)); };
    if (!address.empty())
        line("From: ", address);
    if (msg->subject && *msg->subject)
        line("Subject: ", msg->subject);
    line("To: ", Text(msg->to));
    if (msg->cc && *msg->cc)
        line("Cc: ", msg->cc);
    if (msg->bcc && *msg->bcc)
        line("Bcc: ", msg->bcc);
    if (msg->receipt && !address.empty())
        line("Return-Receipt-To: ", address);
    ATTACHENTRY* files = msg->attachCount > 0 && msg->attachments ? (ATTACHENTRY*)GlobalLock(msg->attachments) : nullptr;
    int count = files ? msg->attachCount : 0;
    // MessageRead takes the number of these lines as the attachment count, so they must stand in
    // the header, before the empty line.
    for (int i = 0; i < count; ++i)
        line("X-Varo-Attachment: ",
             files[i].title ? files[i].title : mail::BaseName(Text(files[i].path)));
    ok = ok && w.Line(mail::kMailer) && w.Add("\r\n");
    if (ok && msg->body) {
        char* body = (char*)GlobalLock(msg->body);
        if (body) {
            // The recorded length is capped by the size of the memory block, and the text then
            // ends at its first NUL if that comes sooner.
            size_t length = std::min<size_t>(msg->totalLength, GlobalSize(msg->body));
            length = strnlen(body, length);
            CommaLines(body, length);
            ok = w.Add(body, length);
            GlobalUnlock(msg->body);
        }
    }
    ok = ok && w.Add("\r\n");
    for (int i = 0; ok && i < count; ++i)
        ok = WriteAttachedFile(w, files[i].path);
    if (files)
        GlobalUnlock(msg->attachments);
    int64_t end = *start + w.total();
    if (tooBig)
        *tooBig = end > kStoreFileLimit;
    // The order matters: the buffered rest must be in the file before it is cut at the new end.
    // Any failed step, or an end past the limit, leads to the cut at the old end, so earlier
    // messages keep their place.
    ok = ok && w.Flush() && end <= kStoreFileLimit && f.Seek(end) && f.CutBack(end);
    if (!ok)
        f.CutBack(*start);
    return ok;
}

// Lines of at most `size` characters from a file through a buffer.
class LineReader {
public:
    // The buffer reads ahead, so the file position lies beyond the line last returned. A reader
    // therefore belongs to one file at a time, and Reset is needed after a seek or a change of
    // file.
    explicit LineReader(size_t buffer) : buffer_(buffer) {}
    void Reset()
    {
        at_ = length_ = 0;
    }
    // 1 a whole line, 2 a line cut at size, 0 the end, -1 an error; its
    // characters in `out` (`*n` of them).
    int Next(StoreFile& f, char* out, size_t size, size_t* n)
    {
        *n = 0;
        while (*n < size) {
            if (at_ == length_) {
                long long got = f.Read(buffer_.data(), (DWORD)buffer_.size());
                if (got < 0)
                    return -1;
                at_ = 0;
                length_ = (size_t)got;
                // Text at the end of the file without a line end still counts as a whole line; the
                // following call then gives 0.
                if (got == 0)
                    return *n ? 1 : 0;
            }
            char c = buffer_[at_++];
            out[(*n)++] = c;
            if (c == '\n')
                return 1;
        }
        // The rest of a cut line comes with the next call: with a size of 256, a line of 300 bytes
        // gives 2 with 256 characters, then 1 with 44.
        return 2;
    }

private:
    std::vector<char> buffer_;
    size_t at_ = 0, length_ = 0;
};

LineReader g_lines(255);

bool AppendText(MAILMSG* msg, std::string text, bool crlf)
{
    // NULs are kept in the file and shown as blanks.
    std::replace(text.begin(), text.end(), '\0', ' ');
    return MailMsgAppendText(msg, text.c_str(), crlf ? 1 : 0) >= 0;
}

bool SetField(char** field, const std::string& block, const char* name)
{
    // A missing field is no error, and the record keeps the value it had. False comes only when
    // the new copy cannot be made.
    size_t at = FindField(block, name, 1);
    if (at == std::string::npos)
        return true;
    MailStrFree(*field);
    *field = Dup(FieldValue(block, at, std::strlen(name)));
    return *field != nullptr;
}

class TempFile {
public:
    // GetTempFileNameA with 0 picks a unique name and creates the file, which is then opened anew
    // for writing. The class does not delete it: the path goes into the attachment entry and the
    // file outlives this object.
    bool Open()
    {
        char dir[MAX_PATH], name[MAX_PATH];
        DWORD n = GetTempPathA(sizeof dir, dir);
        // With a buffer that is too small, GetTempPathA returns the size it needs, so a result not
        // below the buffer's size means that no path was stored.
        if (n == 0 || n >= sizeof dir || !GetTempFileNameA(dir, "UUE", 0, name))
            return false;
        path = name;
        return file.Open(path, StoreCreateAlways);
    }
    std::string path;
    StoreFile file;
};

} // namespace

int MessageReadLine(StoreFile& file, int refill, char* buffer, int size)
{
    if (!buffer || size < 1)
        return -1;
    // All callers share one reader. Without a refill the first line of another file would come
    // from what was left of the previous one.
    if (refill)
        g_lines.Reset();
    size_t n = 0;
    int r = g_lines.Next(file, buffer, (size_t)size - 1 < 1 ? 1 : (size_t)size - 1, &n);
    buffer[n] = '\0';
    return r;
}

int MessageWrite(const char* directory, const char* messageFile, MAILMSG* msg)
{
    if (!msg)
        return 0;
    StoreFile f;
    int64_t start = 0;
    // Created only when it is missing: a file that exists but cannot be
    // opened keeps its messages.
    if (!f.OpenOrCreate(StorePath(directory, messageFile)))
        return 0;
    return WriteOutgoing(f, msg, &start) ? 1 : 0;
}

int MessageStoreOutgoing(const char* directory, const char* messageFile, MAILMSG* msg)
{
    if (!g_mail.localStore || !msg)
        return 0;
    std::string path = StorePath(directory, messageFile);
    StoreFile f;
    int64_t start = 0, end = 0;
    bool written, tooBig = false;
    {
        // The inner scope lowers the busy counter again before a box can appear.
        MailBusyScope busy(100);
        written = f.OpenOrCreate(path) && WriteOutgoing(f, msg, &start, &tooBig) && f.SeekEnd(&end);
    }
    if (!written) {
        MailBox(MAIL_OWNER_ACTIVE, MailFormat(tooBig ? IDS_FILETOOBIG : IDS_NOTSTORED, path.c_str()).c_str(),
                MB_ICONEXCLAMATION);
        return 0;
    }
    // The listing line of an outgoing message: status, "To: " and the
    // recipients, the local date, the length and the subject.
    bool files = msg->attachCount > 0;
    bool reply = msg->replyRequest && *msg->replyRequest;
    // A capital letter marks attached files, and P or p in place of N or n a requested reply: with
    // both, the status is "P ".
    std::string status = reply ? (files ? "P " : "p ") : (files ? "N " : "n ");
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string line = status + "\tTo: " + mail::OneLine(Text(msg->to)).substr(0, 64) + "\t"
                       + mail::ListingDate(now) + "\t" + std::to_string((long)(end - start)) + "\t";
    // The subject gets what is left of 255 characters: after 60 characters of other columns it is
    // cut at 195.
    line += mail::OneLine(Text(msg->subject)).substr(0, line.size() < 255 ? 255 - line.size() : 0);
    // The record goes into the .HDR file of the same base name, and only once the message is
    // whole, because it needs the final offset and length.
    int code = store::AppendFromListing(StoreSwapExtension(messageFile, ".HDR").c_str(), directory, start,
                                        end - start, line.c_str());
    if (code != STORE_OK) {
        // No message without its record.
        f.CutBack(start);
        MailBox(MAIL_OWNER_ACTIVE,
                MailFormat(code == STORE_FULL ? IDS_FOLDERFULL : IDS_NOTSTORED, path.c_str()).c_str(),
                MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int MessageRead(const char* directory, const char* messageFile, int64_t offset, int64_t length, MAILMSG* msg)
{
    if (!msg)
        return 0;
    std::string path = StorePath(directory, messageFile);
    StoreFile f;
    if (!f.Open(path, StoreOpenRead)) {
        MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), path.c_str(), MB_ICONINFORMATION);
        return 0;
    }
    int64_t size = 0;
    // The length is compared with size - offset because offset + length could overflow. The
    // earlier tests make sure that the difference is not negative.
    if (!f.Size(&size) || offset < 0 || length < 0 || offset > size || length > size - offset || !f.Seek(offset))
        return 0;
    Header h;
    if (!ReadHeader(f, length, &h))
        return 0;
    std::string shown = Filter(h.block);
    if (!shown.empty()) {
        if (msg->header)
            GlobalFree(msg->header);
        msg->header = GlobalText(shown);
    }
    // The fields are taken from the full block, not the filtered one, so the view setting does not
    // affect them.
    if (!SetField(&msg->from, h.block, "From: ") || !SetField(&msg->to, h.block, "To: ")
        || !SetField(&msg->cc, h.block, "Cc: ") || !SetField(&msg->subject, h.block, "Subject: ")
        || !SetField(&msg->replyTo, h.block, "Reply-To: ")
        || !SetField(&msg->replyRequest, h.block, "X-Reply-Requested: "))
        return 0;
    std::vector<std::string> titles;
    for (int n = 1;; ++n) {
        size_t at = FindField(h.block, "X-Varo-Attachment: ", n);
        if (at == std::string::npos)
            break;
        titles.push_back(FieldValue(h.block, at, std::strlen("X-Varo-Attachment: ")));
    }
    ATTACHENTRY* entries = nullptr;
    if (!titles.empty()) {
        // The memory is zero-filled, so an entry has a title but a null path until its part of the
        // body has been found.
        HGLOBAL array = GlobalAlloc(GPTR, titles.size() * sizeof(ATTACHENTRY));
        if (!array)
            return 0;
        entries = (ATTACHENTRY*)array;
        msg->attachments = array;
        msg->attachCount = (int)titles.size();
        for (size_t i = 0; i < titles.size(); ++i)
            entries[i].title = Dup(titles[i]);
    }
    int64_t remaining = std::max<int64_t>(length - h.length, 0);
    // ReadHeader has read past the header, so the file goes back to the first body byte: offset
    // 1,000 with a header of 300 gives 1,300.
    if (!f.Seek(offset + std::min(h.length, length)))
        return 0;
    if (!entries) {
        std::vector<char> piece(64 << 10);
        while (remaining > 0) {
            long long got = f.Read(piece.data(), (DWORD)std::min<int64_t>(remaining, (int64_t)piece.size()));
            if (got <= 0)
                break;
            remaining -= got;
            // The text is appended in pieces of 255 bytes without regard to lines. A full read of
            // 65,536 bytes makes 257 such pieces and one of a single byte.
            for (long long at = 0; at < got; at += 255)
                if (!AppendText(msg, std::string(piece.data() + at, (size_t)std::min<long long>(255, got - at)), false))
                    return 0;
        }
        return 1;
    }
    // With attached files: line by line, each file between its markers
    // into a temporary file of its own.
    LineReader lines(64 << 10);
    std::unique_ptr<TempFile> attached;
    bool inFile = false;
    int next = 0;
    char line[257];
    const size_t beginLength = std::strlen(mail::kBeginMarker), endLength = std::strlen(mail::kEndMarker);
    while (remaining > 0) {
        size_t n = 0;
        // The reader may already hold bytes of the next message. Asking for no more than what
        // remains keeps them out of this one.
        int r = lines.Next(f, line, (size_t)std::min<int64_t>(256, remaining), &n);
        if (r <= 0)
            break;
        remaining -= (int64_t)n;
        std::string text(line, n);
        if (inFile) {
            attached->file.Write(text);
            if (text.compare(0, endLength, mail::kEndMarker) == 0) {
                attached->file.Write("\r\n", 2);
                attached->file.Close();
                inFile = false;
            }
            continue;
        }
        // A begin marker opens an attachment only while a title is left for it. With two titles, a
        // third marker line stays in the text, as does a marker whose temporary file cannot be
        // opened.
        if (text.compare(0, beginLength, mail::kBeginMarker) == 0 && next < msg->attachCount) {
            attached = std::make_unique<TempFile>();
            if (attached->Open()) {
                entries[next++].path = Dup(attached->path);
                inFile = true;
                continue;
            }
        }
        if (!AppendText(msg, text, r == 2))
            return 0;
    }
    return 1;
}

int MessageWriteDownloaded(const MAILMSG* msg, StoreFile& file)
{
    if (!msg)
        return 0;
    Writer w(file);
    bool ok = true;
    if (msg->header) {
        // The handle is used as an address without a lock, so the header must be fixed memory, as
        // GlobalText allocates it.
        const char* header = (const char*)msg->header;
        // The block has no line end of its own, so the first CR LF closes its last field and the
        // second makes the empty line.
        ok = w.Add(header, std::strlen(header)) && w.Add("\r\n\r\n", 4);
    } else {
        ok = w.Add("\r\n", 2);  // an empty header block, so the body stays body
    }
    for (const MAILTEXTNODE* node = msg->firstNode; ok && node; node = node->next)
        ok = w.Add(node->data, strnlen(node->data, node->used));
    return ok && w.Flush() ? 1 : 0;
}

char* HeaderGetField(StoreFile& file, int64_t limit, const char* name, int n)
{
    // The header is read from the current position, so the caller must first seek to the message's
    // start. Null means either a read error or a missing field, and a returned string is the
    // caller's to free with MailStrFree.
    Header h;
    if (!name || !ReadHeader(file, limit, &h))
        return nullptr;
    size_t at = FindField(h.block, name, n);
    return at == std::string::npos ? nullptr : Dup(FieldValue(h.block, at, std::strlen(name)));
}

const char* HeaderFindField(const char* block, const char* name, int n)
{
    if (!block || !name || !*name || n < 1)
        return nullptr;
    size_t length = std::strlen(name);
    for (const char* p = block; *p;) {
        // A name matches only at the start of a line and in exact case, and n counts down only on
        // a match. For "To: " with n 2 in "To: a", "Cc: b", "To: c", each ended by CR LF, the
        // result points at offset 14.
        if (std::strncmp(p, name, length) == 0 && --n == 0)
            return p;
        const char* lf = std::strchr(p, '\n');
        if (!lf)
            break;
        p = lf + 1;
    }
    return nullptr;
}

int64_t HeaderBlockLength(StoreFile& file, int64_t limit)
{
    Header h;
    // A read error gives 0, while an empty header block gives 2 for its CR LF.
    return ReadHeader(file, limit, &h) ? h.length : 0;
}

int HeaderLoadViewList()
{
    // The old selection goes first, so no return below leaves names of an earlier setting behind.
    g_view = ViewList();
    // Read at each use, through the libraries' cache of QORWIN.INI.
    std::string option = mail::SettingOr("MAIL", "view_header_option", 32, "All");
    if (option.empty() || lstrcmpiA(option.c_str(), "None") == 0)
        return g_view.mode = 0;
    if (lstrcmpiA(option.c_str(), "All") == 0)
        return g_view.mode = -1;
    std::string list = mail::Setting("MAIL", "view_header", 256);
    int count = 0;
    size_t at = 0;
    // With <= an empty list still passes once, yields an empty name and ends with a count of 0. A
    // list of " From , ,To" gives "From: " and "To: " and the mode 2.
    while (at <= list.size() && count < 16) {
        size_t comma = list.find(',', at);
        std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t a = name.find_first_not_of(" \t");
        size_t b = name.find_last_not_of(" \t");
        name = a == std::string::npos ? "" : name.substr(a, b - a + 1);
        // A name longer than its entry holds is cut to fit, as it was asked for.
        if (name.size() > 23)
            name.resize(23);
        if (!name.empty()) {
            StoreCopy(g_view.names[count], sizeof g_view.names[count], (name + ": ").c_str());
            ++count;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    // A list without a usable name gives 0, the same as None, so nothing is shown.
    return g_view.mode = count;
}

char* HeaderFilterBlock(StoreFile& file, int64_t limit)
{
    Header h;
    if (!ReadHeader(file, limit, &h))
        return nullptr;
    std::string shown = Filter(h.block);
    // Null stands for a read error as well as for a header of which nothing is to be shown.
    return shown.empty() ? nullptr : Dup(shown);
}

char* MessageReadHeaderBlock(const char* directory, const char* messageFile, int64_t offset, int64_t length)
{
    std::string path = StorePath(directory, messageFile);
    StoreFile f;
    if (!f.Open(path, StoreOpenRead)) {
        MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), path.c_str(), MB_ICONINFORMATION);
        return nullptr;
    }
    // HeaderFilterBlock reads from the current position, so the seek must come first. A bad range
    // gives null without a box, unlike a file that cannot be opened.
    if (offset < 0 || length < 0 || !f.Seek(offset))
        return nullptr;
    return HeaderFilterBlock(f, length);
}
