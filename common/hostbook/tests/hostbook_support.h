// Running the host book's dialogs on a thread of their own while a test
// drives them with the mouse and keys, and answering their boxes.
#pragma once
#include "hostbook.h"
#include "qortest.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hbtest {

// The resource module with the host book's templates and strings.
HINSTANCE Resources();
HostBookEntry MakeEntry(const char* name, const char* address, const char* description);
// Empties the book's section (and NoOfEntrys) of QORWIN.INI.
void ClearBook(const char* application = HOSTBOOK_APPLICATION);
// Writes a whole section: "key=value" lines.
void WriteSection(const std::string& section, const std::vector<std::string>& lines);
std::string ReadKey(const std::string& section, const std::string& key);

struct Shown {
    std::string text, caption;
    UINT type;
};

// Records every box and help call of the funnel; boxes get `answer`.
class Funnel {
public:
    explicit Funnel(int answer = IDOK);
    ~Funnel();
    std::vector<Shown> Boxes();
    std::vector<std::pair<std::string, ULONG_PTR>> Helps();
    size_t BoxCount();
    std::atomic<int> answer;

private:
    static int box(void*, HWND, LPCSTR, LPCSTR, UINT);
    static BOOL help(void*, HWND, LPCSTR, UINT, ULONG_PTR);
    std::mutex mutex_;
    std::vector<Shown> boxes_;
    std::vector<std::pair<std::string, ULONG_PTR>> helps_;
};

// HostBookEdit on its own thread.
class EditRun {
public:
    explicit EditRun(HWND owner = nullptr);
    ~EditRun();
    bool Done() const { return done_; }
    INT_PTR Result() const { return result_; }
    bool Wait(DWORD ms = 5000);

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    std::atomic<INT_PTR> result_{-2};
    std::atomic<DWORD> threadId_{0};
};

// A top-level window of this process with that title, waited for.
HWND WaitWindow(const std::string& title, DWORD ms = 5000);
bool WaitGone(HWND window, DWORD ms = 5000);
POINT Centre(HWND window);
void Click(HWND dialog, int id);
void ClickAt(POINT p);
// Clicks into an edit control, selects its text and types the new one.
void TypeInto(HWND dialog, int id, const std::string& text);
// Types into whatever has the focus (replacing a selection).
void Type(const std::string& text);
void Key(const std::string& keys);
std::string Text(HWND window);
std::string ItemText(HWND dialog, int id);
HWND Focus(HWND dialog);
std::vector<std::string> Rows(HWND list);
int Selected(HWND list);

} // namespace hbtest
