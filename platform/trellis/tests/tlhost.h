// What the test programs of TRELLIS load: the library from the installed
// suite, as the programs bind it, and the test templates' module as a data
// file, as the programs load their language modules.
#pragma once
#include "qortest.h"

#include <windows.h>

namespace tltest {

inline HMODULE LoadTrellis()
{
    return LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\TRELLIS.DLL").c_str());
}

inline HINSTANCE LoadTemplates()
{
    return (HINSTANCE)LoadLibraryExA((qortest::ProgramDir() + "TLTESTRS.NLS").c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
}

} // namespace tltest
