// Module file names and library loads that never search the current directory.
#pragma once
#include <windows.h>
#include <string>

// The full file name of a loaded module, any length; empty when it cannot be had.
std::string ModuleFileName(HMODULE module);
// What precedes the file name: up to and including the last '\\', '/' or ':'.
std::string DirectoryPart(const std::string& path);
// What follows the last '\\', '/' or ':'.
std::string FilePart(const std::string& path);
bool FileExists(const std::string& path);

// A load failure as a handle value from 1 to 31, in the codes of the
// program loader (2 not found, 3 path not found, 8 out of memory, 11 not a
// valid module, ...), never 0.
HINSTANCE LoadFailureHandle(DWORD error);

// Loads a library for use. A bare name is looked for in the program's
// directory and the system's directories, never in the current directory.
HMODULE LoadLibraryNoCwd(LPCSTR fileName);
// Finds a bare name the same way (program's directory, system directory,
// Windows directory, PATH) for a module that is loaded as a data file.
bool FindModuleNoCwd(LPCSTR fileName, std::string& path);
