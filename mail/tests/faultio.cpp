/*
 * Puts itself between the mail store and what the store talks to, so that tests can watch it and
 * break it at a chosen moment. FakeUi installs recording hooks on construction and takes them out
 * on destruction; the hooks are plain functions and find their object through g_ui. FaultIo does
 * the same for file calls: each entry in its table asks Hit whether this is the armed call, and if
 * not passes it on to the default StoreIo. FaultySaveMail uses the same counter for message writes
 * that do not go through that table.
 */
#include "faultio.h"

#include "mailres.h"

#include <algorithm>
#include <cstring>

namespace storetest {

namespace {

// Set by the FakeUi constructor and cleared by its destructor. The recorders use it unchecked, so
// they may run only while a FakeUi lives, and two at once would share this one pointer.
FakeUi* g_ui = nullptr;

// Count searches boxes for "[id]" at the start, so a bracketed number here has to equal the value
// of its constant, or Count misses the box.
const std::map<int, std::string>& Texts()
{
    static const std::map<int, std::string> texts = {
        {IDS_APPTITLE, "QOR Mail"},
        {IDS_ROOTFOLDER, "Mail Folders"},
        {IDS_INBOX, "Inbox"},
        {IDS_OUTBOX, "Outbox"},
        {IDS_WASTEBASKET, "Waste Basket"},
        {IDS_SENTMAIL, "Sent Mail"},
        {IDS_SERVERMAILBOX, "Server Mailbox"},
        {IDS_DOWNLOADFAILED, "[1229] %d of %d"},
        {IDS_CANTLOADINDEX, "[1411] %s"},
        {IDS_SERVERMOVEFAILED, "[1430] %d %s"},
        {IDS_SERVERCOPYFAILED, "[1431] %d %s"},
        {IDS_FOLDERFULL, "[1440] %s"},
        {IDS_FILETOOBIG, "[1441] %s"},
        {IDS_NOTSTORED, "[1442] %s"},
    };
    return texts;
}

const char* String(int id)
{
    return Text(id);
}

int Box(int, const char* text, const char* caption, UINT type)
{
    // The text goes first because Count compares from the start of the entry. boxes and boxTypes
    // grow together, so one index fits both.
    g_ui->boxes.push_back(std::string(text) + "|" + caption);
    g_ui->boxTypes.push_back(type);
    return g_ui->answer;
}

void Status(const char* text) { g_ui->status.push_back(text); }

void Progress(const char* caption, long range, long position)
{
    // A range of 0 is recorded as an empty string; otherwise caption "Load", range 10 and position
    // 3 give "Load 3/10".
    g_ui->progress.push_back(range ? std::string(caption) + " " + std::to_string(position) + "/" + std::to_string(range)
                                   : "");
}

void Busy(int counter) { g_ui->busy.push_back(counter); }
void Beep() { ++g_ui->beeps; }
int Login(int offline, LOGINREC* logon) { return g_ui->login ? g_ui->login(offline, logon) : 0; }
int Choose(int move, char* file, char* name) { return g_ui->choose ? g_ui->choose(move, file, name) : 0; }
void Connection(int on) { g_ui->connection.push_back(on); }
void Show(const char* name) { g_ui->shown.push_back(name); }
void ShowRoot() { g_ui->shown.push_back("<root>"); }
void Fill(STRLIST*, int first) { g_ui->filledFirstRow = first; }
void Remove(int number) { g_ui->removedRows.push_back(number); }
void Changing(STRLIST*) { ++g_ui->listingChanges; }

void* NoticeStart(const char* text)
{
    // The busy counter and timer flag are copied into the text now, so a test can tell what state
    // they were in when the notice appeared.
    g_ui->notices.push_back(std::string("start ") + text + " busy " + std::to_string(g_mail.busy) + " timer "
                            + std::to_string(g_mail.timerRunning));
    return g_ui;
}

void NoticeEnd(void*) { g_ui->notices.push_back("end"); }

HBITMAP Image(int id, int selected)
{
    if (!selected)
        g_ui->images.push_back(id);
    return nullptr;
}

} // namespace

const char* Text(int id)
{
    auto it = Texts().find(id);
    if (it != Texts().end())
        return it->second.c_str();
    // Ids without an entry get their text made once: 77 gives "[77]". Nodes of a std::map do not
    // move when others are added, so pointers handed out earlier stay valid.
    static std::map<int, std::string> made;
    std::string& s = made[id];
    if (s.empty())
        s = "[" + std::to_string(id) + "]";
    return s.c_str();
}

FakeUi::FakeUi()
{
    // Comes before MailUi_set, so that a hook finds its recorder from the first call on; the
    // destructor undoes the two in reverse order.
    g_ui = this;
    MailUiHooks hooks{};
    hooks.String = String;
    hooks.MessageBox = Box;
    hooks.SetStatusText = Status;
    hooks.ShowProgress = Progress;
    hooks.BusyChanged = Busy;
    hooks.Beep = storetest::Beep;
    hooks.LoginPrompt = Login;
    hooks.ChooseFolder = Choose;
    hooks.ShowConnection = Connection;
    hooks.ShowFolder = Show;
    hooks.ShowRoot = storetest::ShowRoot;
    hooks.FillListFromListing = Fill;
    hooks.RemoveListRow = Remove;
    hooks.ListingChanging = Changing;
    hooks.NoticeStart = storetest::NoticeStart;
    hooks.NoticeEnd = storetest::NoticeEnd;
    hooks.TreeImage = Image;
    MailUi_set(&hooks);
}

FakeUi::~FakeUi()
{
    MailUi_set(nullptr);
    g_ui = nullptr;
}

int FakeUi::Count(int id) const
{
    // The closing bracket is part of the comparison, so Count(141) does not take "[1411] ..." for
    // a match.
    std::string head = "[" + std::to_string(id) + "]";
    int n = 0;
    for (const std::string& b : boxes)
        n += b.compare(0, head.size(), head) == 0;
    return n;
}

// ---- FaultIo ----

FaultIo* FaultIo::current = nullptr;

// The functions of the StoreIo table. The first argument is the FaultIo that the constructor put
// in the table, while the default functions behind it are given nullptr.
struct FaultProcs {
    static FaultIo& Self(void* c) { return *(FaultIo*)c; }
    static const StoreIo& Real() { return *StoreIo_default(); }

    // TerminateProcess runs no destructors or exit handlers, so nothing gets tidied up on the way
    // out, as in a crash.
    static void EndNow() { TerminateProcess(GetCurrentProcess(), 77); }

    // A call that is not a write: the fault makes it fail or ends the process.
    static bool Fails(void* c, HANDLE h = nullptr, const char* path = nullptr)
    {
        FaultIo& f = Self(c);
        if (!f.Hit(false, h, path))
            return false;
        // A call that is not a write has no half, so EndHalf acts like End here, and the other
        // modes simply make the call fail.
        if (f.mode_ == FaultIo::End || f.mode_ == FaultIo::EndHalf)
            EndNow();
        return true;
    }

    static HANDLE Open(void* c, const char* path, int mode, DWORD* error)
    {
        if (Fails(c, nullptr, path)) {
            *error = ERROR_ACCESS_DENIED;
            return INVALID_HANDLE_VALUE;
        }
        HANDLE h = Real().open(nullptr, path, mode, error);
        FaultIo& f = Self(c);
        // Later calls bring only a handle, so the handles of files matching the name filter are
        // remembered here for Counts.
        if (h != INVALID_HANDLE_VALUE && !f.only_.empty() && f.Counts(nullptr, path))
            f.onlyHandles_.push_back(h);
        return h;
    }
    static int Read(void* c, HANDLE f, void* b, DWORD n, DWORD* got)
    {
        return Fails(c, f) ? (*got = 0, 0) : Real().read(nullptr, f, b, n, got);
    }
    static int Write(void* c, HANDLE file, const void* data, DWORD n, DWORD* wrote)
    {
        FaultIo& f = Self(c);
        *wrote = 0;
        // Once the disk is full, writes to every file are refused before Hit, so they are not
        // counted either.
        if (f.full_) {
            SetLastError(ERROR_DISK_FULL);
            return 0;
        }
        if (!f.Hit(true, file))
            return Real().write(nullptr, file, data, n, wrote);
        switch (f.mode_) {
        case FaultIo::WriteHalf:
        case FaultIo::EndHalf:
            // With n = 1001, 500 bytes really reach the file. For EndHalf this has to happen
            // before the process ends.
            Real().write(nullptr, file, data, n / 2, wrote);
            if (f.mode_ == FaultIo::EndHalf)
                EndNow();
            // Set after the real write, which may itself change the last error.
            SetLastError(ERROR_WRITE_FAULT);
            return 0;
        case FaultIo::DiskFull:
            f.full_ = true;
            SetLastError(ERROR_DISK_FULL);
            return 0;
        case FaultIo::End: EndNow(); return 0;
        default: SetLastError(ERROR_WRITE_FAULT); return 0;
        }
    }
    static int Seek(void* c, HANDLE f, int64_t to, DWORD origin, int64_t* at)
    {
        return Fails(c, f) ? 0 : Real().seek(nullptr, f, to, origin, at);
    }
    static int Size(void* c, HANDLE f, int64_t* size) { return Fails(c, f) ? 0 : Real().size(nullptr, f, size); }
    static int Truncate(void* c, HANDLE f) { return Fails(c, f) ? 0 : Real().truncate(nullptr, f); }
    static int Commit(void* c, HANDLE f) { return Fails(c, f) ? 0 : Real().commit(nullptr, f); }
    static void Close(void* c, HANDLE f)
    {
        // A close always closes (a handle must not leak into the next case).
        FaultIo& self = Self(c);
        // Hit still counts the close, and the armed fault can be spent on it; only the ending
        // modes have an effect.
        if (self.Hit(false, f) && (self.mode_ == FaultIo::End || self.mode_ == FaultIo::EndHalf))
            EndNow();
        // Windows may give the same handle value to a file opened later, which would then wrongly
        // pass the name filter.
        self.onlyHandles_.erase(std::remove(self.onlyHandles_.begin(), self.onlyHandles_.end(), f),
                                self.onlyHandles_.end());
        Real().close(nullptr, f);
    }
    static int Remove(void* c, const char* path) { return Fails(c, nullptr, path) ? 0 : Real().remove(nullptr, path); }
    static int Rename(void* c, const char* a, const char* b)
    {
        return Fails(c, nullptr, a) ? 0 : Real().rename(nullptr, a, b);
    }
    static int Exists(void* c, const char* path)
    {
        // A failed look tells nothing.
        return Fails(c, nullptr, path) ? -1 : Real().exists(nullptr, path);
    }
    // No path is handed to Fails, so with a name filter armed a search is never counted.
    static int Find(void* c, const char* pattern, std::vector<std::string>* names)
    {
        return Fails(c) ? 0 : Real().find(nullptr, pattern, names);
    }
};

FaultIo::FaultIo()
{
    // The values follow the order of StoreIo's fields, with this first as the context. The table
    // is a member, so it lives as long as the FaultIo.
    io_ = {this,
           FaultProcs::Open,
           FaultProcs::Read,
           FaultProcs::Write,
           FaultProcs::Seek,
           FaultProcs::Size,
           FaultProcs::Truncate,
           FaultProcs::Commit,
           FaultProcs::Close,
           FaultProcs::Remove,
           FaultProcs::Rename,
           FaultProcs::Exists,
           FaultProcs::Find};
    StoreIo_set(&io_);
    current = this;
}

FaultIo::~FaultIo()
{
    StoreIo_set(nullptr);
    current = nullptr;
}

void FaultIo::Arm(Mode mode, int n, bool writesOnly, const char* onlyFile)
{
    only_ = onlyFile ? onlyFile : "";
    // Handles of files opened before this call are unknown to the new filter, so their reads and
    // writes do not count.
    onlyHandles_.clear();
    mode_ = mode;
    n_ = n;
    writesOnly_ = writesOnly;
    calls_ = 0;
    fired_ = false;
    full_ = false;
}

bool FaultIo::Counts(HANDLE file, const char* path) const
{
    if (only_.empty())
        return true;
    if (file)
        return std::find(onlyHandles_.begin(), onlyHandles_.end(), file) != onlyHandles_.end();
    std::string p = path ? path : "";
    // Compares the end of the path, ignoring case: "QM_INBOX.MSG" matches "C:\mail\qm_inbox.msg"
    // from offset 8. A path shorter than the filter never matches.
    return p.size() >= only_.size() && lstrcmpiA(p.c_str() + p.size() - only_.size(), only_.c_str()) == 0;
}

bool FaultIo::Hit(bool write, HANDLE file, const char* path)
{
    if (mode_ == None || (writesOnly_ && !write) || !Counts(file, path))
        return false;
    // Filtered calls are not counted. With n = 3 the third call fires and the fourth does not, as
    // the test is for equality; an n below 1 never fires.
    if (++calls_ != n_)
        return false;
    fired_ = true;
    return true;
}

bool FaultIo::HitWrite(Mode* mode, HANDLE file)
{
    *mode = mode_;
    if (full_)
        return true;
    bool hit = Hit(true, file);
    // Remembers the full disk for the store's own writes too, as Write looks at the same flag.
    if (hit && mode_ == DiskFull)
        full_ = true;
    return hit;
}

// The whole SAVEMAIL call counts as one write. Without a FaultIo, or without a hit, it goes
// straight through.
int WINAPI FaultySaveMail(int session, HWND window, HANDLE file, int number)
{
    FaultIo::Mode mode = FaultIo::None;
    if (!FaultIo::current || !FaultIo::current->HitWrite(&mode, file))
        return SAVEMAIL(session, window, file, number);
    if (mode == FaultIo::DiskFull)
        return POP3_WRITEFAILED;
    if (mode == FaultIo::End)
        TerminateProcess(GetCurrentProcess(), 77);
    LARGE_INTEGER zero{}, start{}, end{};
    // The message starts at the current position, so this is noted before SAVEMAIL moves it; what
    // lies before must survive the cut.
    SetFilePointerEx(file, zero, &start, FILE_CURRENT);
    int r = SAVEMAIL(session, window, file, number);
    SetFilePointerEx(file, zero, &end, FILE_END);
    // Half of the message stays behind, as a library that does not clean up leaves it.
    LARGE_INTEGER half;
    // From 1000 to 5000 the cut falls at 3000. SetEndOfFile cuts at the file pointer, hence the
    // seek before it.
    half.QuadPart = start.QuadPart + (end.QuadPart - start.QuadPart) / 2;
    SetFilePointerEx(file, half, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    if (mode == FaultIo::EndHalf)
        TerminateProcess(GetCurrentProcess(), 77);
    // A success (1) has to become a failure, since half the message is gone; a failure of
    // SAVEMAIL's own is passed on.
    return r == 1 ? POP3_WRITEFAILED : r;
}

} // namespace storetest
