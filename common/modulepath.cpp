/*
 * Finds and loads modules without letting a bare name resolve in the current directory. Names that
 * carry a directory or drive are used as given; bare names go either to the system loader with a
 * restricted search or, in FindModuleNoCwd, through an explicit list of directories. Load errors
 * can be folded into small handle values, so one return value carries either a module or a reason.
 */
#include "modulepath.h"

#include <vector>

std::string ModuleFileName(HMODULE module)
{
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        DWORD n = GetModuleFileNameA(module, buffer.data(), (DWORD)buffer.size());
        if (n == 0)
            return {};
        // A cut name fills the buffer, so only a shorter result counts as whole. The buffer grows
        // 261, 522, 1044 and so on; the last try is at 66816 bytes.
        if (n < buffer.size() - 1)
            return std::string(buffer.data(), n);
        if (buffer.size() >= 65536)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

static size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("\\/:");
}

std::string DirectoryPart(const std::string& path)
{
    size_t cut = lastSeparator(path);
    // The separator stays, so a file name can be appended directly: "C:\QOR\A.DLL" gives "C:\QOR\"
    // and "C:A.DLL" gives "C:".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FilePart(const std::string& path)
{
    size_t cut = lastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A directory of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HINSTANCE LoadFailureHandle(DWORD error)
{
    UINT_PTR code;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND: code = 2; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: code = 3; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: code = 5; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: code = 8; break;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE: code = 11; break;
    case ERROR_DLL_INIT_FAILED: code = 20; break;
    // Errors not listed are reported as not found.
    default: code = 2; break;
    }
    return (HINSTANCE)code;
}

static bool hasDirectory(LPCSTR name)
{
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            return true;
    return false;
}

HMODULE LoadLibraryNoCwd(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        // Callers turn the last error into a handle code, so it must be set even though no load
        // was tried.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (hasDirectory(fileName))
        return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

bool FindModuleNoCwd(LPCSTR fileName, std::string& path)
{
    if (!fileName || !*fileName)
        return false;
    if (hasDirectory(fileName)) {
        // path is set here even when the file turns out not to exist.
        path = fileName;
        return FileExists(path);
    }
    std::vector<std::string> dirs;
    dirs.push_back(DirectoryPart(ModuleFileName(nullptr)));
    char buffer[MAX_PATH + 1];
    UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
    // A result of the buffer's size or more is the size needed, not a length, and the buffer then
    // holds no path.
    if (n > 0 && n < sizeof buffer)
        dirs.push_back(std::string(buffer, n) + "\\");
    n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer)
        dirs.push_back(std::string(buffer, n) + "\\");
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size > 0) {
        std::string list(size, '\0');
        // The first call counted the closing NUL and this one does not, so the resize drops it.
        list.resize(GetEnvironmentVariableA("PATH", list.data(), size));
        size_t start = 0;
        // For "C:\A;D:\B" start runs 0, 5, 10 and the loop ends past the length of 9, so the last
        // entry needs no ';'.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            std::string dir = list.substr(start, end - start);
            // Relative entries would name the current directory again.
            if (dir.size() >= 2 && (dir[1] == ':' || (dir[0] == '\\' && dir[1] == '\\'))) {
                if (dir.back() != '\\' && dir.back() != '/')
                    dir += '\\';
                dirs.push_back(dir);
            }
            start = end + 1;
        }
    }
    for (const std::string& dir : dirs) {
        // An empty directory would leave the bare name, which means the current directory.
        if (dir.empty())
            continue;
        if (FileExists(dir + fileName)) {
            path = dir + fileName;
            return true;
        }
    }
    return false;
}
