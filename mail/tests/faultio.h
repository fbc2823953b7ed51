// The store's interface faked (strings, boxes, the status bar, the
// dialogs) and its file interface with a fault at a chosen call: for the
// tests and for the child process the crash tests end.
#pragma once
#include "maillibs.h"
#include "transfer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace storetest {

// Texts of the language module as the tests give them: "[id]" and the
// format of the strings that take arguments.
const char* Text(int id);

// Everything the store showed while a FakeUi lived.
struct FakeUi {
    FakeUi();
    ~FakeUi();
    FakeUi(const FakeUi&) = delete;
    FakeUi& operator=(const FakeUi&) = delete;

    std::vector<std::string> boxes;      // "text|caption"
    std::vector<UINT> boxTypes;
    std::vector<std::string> status;
    std::vector<std::string> progress;   // "caption pos/range", "" when hidden
    std::vector<int> busy;               // the counter after each change
    std::vector<std::string> shown;      // ShowFolder names, "<root>" for ShowRoot
    std::vector<int> connection;
    std::vector<int> removedRows;
    std::vector<std::string> notices;    // "start TEXT busy timer", "end"
    std::vector<int> images;             // TreeImage ids asked for (normal copies)
    int beeps = 0;
    int listingChanges = 0;
    int filledFirstRow = -1;
    std::function<int(int offline, LOGINREC*)> login;          // default: Cancel
    std::function<int(int move, char* file, char* name)> choose; // default: Cancel
    int answer = IDOK;

    // The boxes whose text begins with "[id]".
    int Count(int id) const;
    bool Saw(int id) const { return Count(id) > 0; }
};

// The store's files with a fault at the n-th call.
class FaultIo {
public:
    enum Mode {
        None,
        FailCall,     // the call fails (a write writes nothing)
        WriteHalf,    // a write writes half and fails
        DiskFull,     // this write and every later one write nothing and fail
        End,          // the process ends before the call
        EndHalf,      // a write writes half, then the process ends
    };
    FaultIo();
    ~FaultIo();
    FaultIo(const FaultIo&) = delete;
    FaultIo& operator=(const FaultIo&) = delete;

    // The n-th (from 1) call, counting writes only or every call; with
    // `onlyFile`, only calls on files whose name ends so.
    void Arm(Mode mode, int n, bool writesOnly, const char* onlyFile = nullptr);
    void Disarm() { mode_ = None; }
    int calls() const { return calls_; }
    bool fired() const { return fired_; }

    // For a call made elsewhere (SAVEMAIL's writes): whether it is hit,
    // counting it as a write. `half` tells whether half of it is written.
    bool HitWrite(Mode* mode, HANDLE file);

    static FaultIo* current;

private:
    friend struct FaultProcs;
    bool Hit(bool write, HANDLE file = nullptr, const char* path = nullptr);
    bool Counts(HANDLE file, const char* path) const;
    StoreIo io_;
    std::string only_;
    std::vector<HANDLE> onlyHandles_;
    Mode mode_ = None;
    int n_ = 0;
    int calls_ = 0;
    bool writesOnly_ = false;
    bool fired_ = false;
    bool full_ = false;
};

// SAVEMAIL through FaultIo::current: a hit writes half (or nothing, or ends
// the process) and gives POP3_WRITEFAILED, leaving the file as it is.
int WINAPI FaultySaveMail(int session, HWND window, HANDLE file, int number);

} // namespace storetest
