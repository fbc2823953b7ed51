// Support module: language resource modules, strings, help and the
// required-library check. Every program and library links its own copy.
#pragma once
#include <windows.h>
#include <cstdint>

// Ids read from a language resource module.
#define IDS_NLS_APPTITLE      23000
#define IDS_NLS_MAINTITLE     23001
#define IDS_NLS_SETTINGSFILE  23002
#define IDS_NLS_OUTOFMEMORY   23005
#define IDS_NLS_LIBTOOOLD     23006
#define IDS_NLS_LIBTOONEW     23007
// Read from the program's own resources: the language module's file name.
#define IDS_NLS_LIBRARYNAME   19500

// The suite's shared settings file.
#define QORWIN_INI "QORWIN.INI"

// A module or library handle below 32 means "not loaded".
inline bool NLSIsLoaded(HINSTANCE module) { return (UINT_PTR)module >= 32; }

void NLSGetLibraryName(HINSTANCE instance, LPSTR buffer, int size);
HINSTANCE NLSLoadLibrary(HINSTANCE instance);
void NLSFreeLibrary(HINSTANCE module);
LPSTR NLSLoadString(HINSTANCE module, UINT id);
void NLSFreeString(LPSTR text);
LPSTR NLSGetString(HINSTANCE module, UINT id);
int NLSGetHelpPath(HINSTANCE instance, LPSTR buffer, int size);
BOOL NLSWinHelp(HWND window, HINSTANCE instance, UINT command, ULONG_PTR data);

// An 8-byte version value: the first 32-bit word is (major << 16) | minor,
// the second is not compared.
#define LIBVERSION_SIZE 8
inline void LibMakeVersion(BYTE out[LIBVERSION_SIZE], int major, int minor, uint32_t second = 0x0003000A)
{
    uint32_t first = ((uint32_t)major << 16) | (uint32_t)(minor & 0xFFFF);
    for (int i = 0; i < 4; ++i) {
        out[i] = (BYTE)(first >> (8 * i));
        out[4 + i] = (BYTE)(second >> (8 * i));
    }
}

// Codes of one library against a required version.
#define LIBCHECK_INSIDE        0
#define LIBCHECK_TOONEW       -1  // required version below the library's low end
#define LIBCHECK_TOOOLD        1  // required version above the library's high end
#define LIBCHECK_NOINTERVAL   -2
#define LIBCHECK_NOTLOADED    -3

BOOL LibCheckRequired(HINSTANCE resourceModule, HINSTANCE stringModule, LPCSTR caption);
int LibCheckInterval(HINSTANCE library, const BYTE* requiredVersion);
int LibCompareVersion(const BYTE* a, const BYTE* b);
void LibReportIncompatible(HINSTANCE stringModule, HINSTANCE library, int code, LPCSTR caption);
// The module handle; a value from 1 to 31 when the library cannot be loaded;
// 0 when it was loaded but is outside its interval (box shown, library freed).
HINSTANCE LibLoadChecked(HINSTANCE stringModule, LPCSTR fileName, const BYTE* requiredVersion);
HINSTANCE LibLoadQuiet(LPCSTR fileName);
HINSTANCE LibLoad(LPCSTR fileName);
void LibFree(HINSTANCE library);

// The walk over a module's RequiredLibraryList that both the suite's check
// and the browser's own use. For every checked entry whose code is not 0 the
// procedure is called while the library (if it loaded) is still loaded.
typedef void (*LibListProc)(void* context, LPCSTR fileName, const BYTE* version, int code, HINSTANCE library);
// FALSE when the list is missing, cannot be loaded, is not of format 1 or is
// cut short; otherwise TRUE when every checked entry had the code 0.
BOOL LibWalkRequiredList(HINSTANCE module, LibListProc proc, void* context);

// Moves a window, keeping its size, so that its centre lies over the centre
// of the parent (the screen when there is none), left and top not below 0.
void DialogCenterOverParent(HWND window, HWND parent);
