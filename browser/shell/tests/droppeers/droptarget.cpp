// A program that takes dropped files, for the drop tests: its window
// "QorDropPeer" accepts files (WS_EX_ACCEPTFILES) and, unless the second
// argument is "files", registers an OLE drop target too. Every drop, by
// either way, appends one line to the log named by the first argument:
// "how:count:x,y,client|name|bytes of the file", with what DragQueryFile
// and DragQueryPoint give. Its caption shows how many drops came.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

// Path of the log, set by WinMain before the window exists.
std::string g_log;
int g_drops;
HWND g_window;

std::string fileText(const char* name)
{
    std::string text;
    // Sharing for both reading and writing lets the file be read while another program still holds
    // it open.
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(unreadable)";
    char buffer[4096];
    DWORD got = 0;
    // The size is tested before each read, so a large file stops after 16 full buffers, at 65536
    // bytes. A read of zero bytes is the end of the file.
    while (text.size() < 65536 && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// Serves both ways of dropping, since each delivers an HDROP. It only reads the handle; freeing it
// is left to the caller, because the two ways free it differently.
void record(const char* how, HDROP drop)
{
    POINT point = {};
    BOOL client = DragQueryPoint(drop, &point);
    // The index 0xFFFFFFFF asks for the number of files. Only the first one is then named and
    // read: two files dropped at 10,20 with the first holding "hi" give
    // "ole:2:10,20,client|C:\a.txt|hi".
    UINT files = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    char name[MAX_PATH] = "";
    DragQueryFileA(drop, 0, name, sizeof name);
    std::string line = std::string(how) + ":" + std::to_string(files) + ":" + std::to_string(point.x) + "," +
                       std::to_string(point.y) + (client ? ",client|" : ",outside|") + name + "|" + fileText(name);
    // Line breaks in the file's text become blanks, so that a drop stays one line of the log.
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Opened and closed for each drop, so the line is written out before the drop is answered.
    if (FILE* log = std::fopen(g_log.c_str(), "ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
    ++g_drops;
    SetWindowTextA(g_window, ("Drop target: " + std::to_string(g_drops) + " " + name).c_str());
    // The window paints its caption text inside itself too, and changing the caption does not
    // repaint that area.
    InvalidateRect(g_window, nullptr, TRUE);
}

// Offers copy for file lists and nothing for other data. DragEnter is given the data object and
// stores its verdict in files_, because DragOver gets no data object to ask.
class Target : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    // Never deletes at zero: the object is a local of WinMain.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs_); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // Compared with S_OK itself, since S_FALSE would pass a SUCCEEDED test.
        files_ = data->QueryGetData(&format) == S_OK;
        *effect = files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        *effect = DROPEFFECT_NONE;
        // The effect is still "none" here, so a source whose data cannot be fetched learns that
        // nothing was taken.
        if (data->GetData(&format, &medium) != S_OK)
            return S_OK;
        record("ole", (HDROP)medium.hGlobal);
        // Frees the HDROP along with the medium; a DragFinish as in the posted case would free it
        // twice.
        ReleaseStgMedium(&medium);
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    LONG refs_ = 1;
    bool files_ = false;
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DROPFILES:
        record("post", (HDROP)wParam);
        // The receiver of WM_DROPFILES owns the handle and frees it once record has read it.
        DragFinish((HDROP)wParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        char text[400];
        GetWindowTextA(window, text, sizeof text);
        TextOutA(dc, 8, 8, text, lstrlenA(text));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        // Done while the window still exists, and it drops OLE's reference before target leaves
        // WinMain. With "files" nothing was registered and the call merely returns an error.
        RevokeDragDrop(window);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (__argc < 2)
        return 2;
    g_log = __argv[1];
    bool ole = !(__argc > 2 && std::string(__argv[2]) == "files");
    // RegisterDragDrop needs OLE initialized on this thread; CoInitialize alone is not enough.
    if (FAILED(OleInitialize(nullptr)))
        return 3;
    WNDCLASSA cls = {};
    cls.hInstance = instance;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    cls.lpfnWndProc = windowProc;
    cls.lpszClassName = "QorDropPeer";
    RegisterClassA(&cls);
    g_window = CreateWindowExA(WS_EX_ACCEPTFILES, "QorDropPeer", "Drop target", WS_OVERLAPPEDWINDOW, 600, 420, 400,
                               300, nullptr, nullptr, instance, nullptr);
    Target target;
    if (ole && RegisterDragDrop(g_window, &target) != S_OK)
        return 4;
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);
    MSG msg;
    // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    OleUninitialize();
    return 0;
}
