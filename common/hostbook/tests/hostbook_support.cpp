/*
 * Helpers that let a test drive the host book's dialogs from outside. EditRun runs the modal edit
 * call on a second thread, while the test thread finds its windows, sends real mouse and key input
 * through xdotool and reads the controls back with window messages. Funnel takes the place of
 * message boxes and help calls, so nothing blocks on a box; its records are shared between both
 * threads and guarded by a mutex. The remaining helpers prepare and inspect the settings file.
 */
#include "hostbook_support.h"
#include "hostbookrecord.h"
#include "funnel.h"
#include "support.h"

#include <gtest/gtest.h>

namespace hbtest {

HINSTANCE Resources()
{
#ifdef HOSTBOOK_BUILD_FTP
    // The static local loads the module on the first call only, and later calls share the handle.
    static HINSTANCE module =
        (HINSTANCE)LoadLibraryExA((qortest::ProgramDir() + "HBFTPRES.NLS").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
#else
    return GetModuleHandleA(nullptr);
#endif
}

HostBookEntry MakeEntry(const char* name, const char* address, const char* description)
{
    HostBookEntry e{};
    HostBookSetField(e.name, name);
    HostBookSetField(e.address, address);
    HostBookSetField(e.description, description);
    return e;
}

void ClearBook(const char* application)
{
    // A null key makes the system delete the whole section.
    WritePrivateProfileStringA((std::string(application) + "Hosts").c_str(), nullptr, nullptr, QORWIN_INI);
}

void WriteSection(const std::string& section, const std::vector<std::string>& lines)
{
    // The system expects NUL-ended lines and one more NUL as the end: {"a=1", "b=2"} becomes a=1
    // NUL b=2 NUL NUL.
    std::string block;
    for (const std::string& line : lines)
        block += line + '\0';
    block += '\0';
    // Deleting first means an empty list leaves no section at all.
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, QORWIN_INI);
    if (!lines.empty())
        WritePrivateProfileSectionA(section.c_str(), block.c_str(), QORWIN_INI);
}

std::string ReadKey(const std::string& section, const std::string& key)
{
    char value[2048] = "";
    // The default "\x01" tells a missing key apart from a key whose value is empty.
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "\x01", value, sizeof value, QORWIN_INI);
    return value;
}

Funnel::Funnel(int answer) : answer(answer)
{
    // The hooks hold a raw pointer to this object, and the destructor resets them to null, so two
    // Funnels must not overlap in time.
    Funnel_SetBoxProc(box, this);
    Funnel_SetHelpProc(help, this);
}

Funnel::~Funnel()
{
    Funnel_SetBoxProc(nullptr, nullptr);
    Funnel_SetHelpProc(nullptr, nullptr);
}

int Funnel::box(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    auto* f = (Funnel*)context;
    std::lock_guard<std::mutex> lock(f->mutex_);
    f->boxes_.push_back({text ? text : "", caption ? caption : "", type});
    return f->answer;
}

BOOL Funnel::help(void* context, HWND, LPCSTR file, UINT, ULONG_PTR data)
{
    auto* f = (Funnel*)context;
    std::lock_guard<std::mutex> lock(f->mutex_);
    f->helps_.push_back({file ? file : "", data});
    return TRUE;
}

std::vector<Shown> Funnel::Boxes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

std::vector<std::pair<std::string, ULONG_PTR>> Funnel::Helps()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return helps_;
}

size_t Funnel::BoxCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_.size();
}

EditRun::EditRun(HWND owner)
{
    thread_ = std::thread([this, owner] {
        // The id is stored before the blocking call, because the destructor needs it to find the
        // dialogs.
        threadId_ = GetCurrentThreadId();
        result_ = HostBookEdit(owner, HOSTBOOK_APPLICATION);
        // Set last, so whoever sees done_ true also sees the final result_.
        done_ = true;
    });
}

bool EditRun::Wait(DWORD ms)
{
    return qortest::PumpUntil([this] { return done_.load(); }, ms);
}

EditRun::~EditRun()
{
    // A test that failed half-way leaves its dialogs open: end them.
    for (int i = 0; i < 50 && !done_; ++i) {
        // The active window is looked up afresh each round, so nested dialogs are cancelled from
        // the innermost outwards. Fifty rounds of 100 ms give about five seconds before the join.
        GUITHREADINFO info{sizeof info};
        if (GetGUIThreadInfo(threadId_, &info) && info.hwndActive)
            PostMessageA(info.hwndActive, WM_COMMAND, IDCANCEL, 0);
        qortest::PumpUntil([this] { return done_.load(); }, 100);
    }
    if (thread_.joinable())
        thread_.join();
}

HWND WaitWindow(const std::string& title, DWORD ms)
{
    HWND found = nullptr;
    qortest::PumpUntil(
        [&] {
            found = FindWindowA(nullptr, title.c_str());
            return found && IsWindowVisible(found);
        },
        ms);
    return found;
}

bool WaitGone(HWND window, DWORD ms)
{
    return qortest::PumpUntil([&] { return !IsWindow(window); }, ms);
}

POINT Centre(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickAt(POINT p)
{
    ASSERT_EQ(qortest::Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1"), 0);
}

void Click(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    ASSERT_TRUE(control) << id;
    ClickAt(Centre(control));
}

void Key(const std::string& keys)
{
    ASSERT_EQ(qortest::Xdotool("key --delay 20 " + keys), 0);
}

void Type(const std::string& text)
{
    // With nothing to type, a selection would stay; BackSpace deletes it.
    if (text.empty())
        Key("BackSpace");
    else
        ASSERT_EQ(qortest::Xdotool("type --delay 15 " + qortest::ShellQuote(text)), 0);
}

HWND Focus(HWND dialog)
{
    GUITHREADINFO info{sizeof info};
    // GetFocus would only answer for the calling thread, so the dialog's own thread is asked.
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

void TypeInto(HWND dialog, int id, const std::string& text)
{
    HWND control = GetDlgItem(dialog, id);
    Click(dialog, id);
    // Keys go to whatever has the focus, so typing must wait until the click has taken effect.
    ASSERT_TRUE(qortest::PumpUntil([&] { return Focus(dialog) == control; }, 3000)) << "focus to " << id;
    Key("End shift+Home");
    Type(text);
    // Keystrokes arrive asynchronously; returning earlier would let the next step run on half the
    // text.
    ASSERT_TRUE(qortest::PumpUntil([&] { return Text(control) == text; }, 3000))
        << "typed " << text << " into " << id << ", has " << Text(control);
}

std::string Text(HWND window)
{
    char text[512] = "";
    SendMessageA(window, WM_GETTEXT, sizeof text, (LPARAM)text);
    return text;
}

std::string ItemText(HWND dialog, int id)
{
    return Text(GetDlgItem(dialog, id));
}

std::vector<std::string> Rows(HWND list)
{
    std::vector<std::string> rows;
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[512] = "";
        // LB_GETTEXT takes no buffer size, so the length is checked first. A row of 512 or more
        // characters is stored empty, which keeps the indexes in step with the list.
        if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < (LRESULT)sizeof text)
            SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

int Selected(HWND list)
{
    // Gives LB_ERR (-1) when no row is selected.
    return (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
}

} // namespace hbtest
