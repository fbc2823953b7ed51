// Reads of settings files answered from one parsed copy of each file.
//
// Under Wine every GetPrivateProfile* call opens and checks the file anew
// (about half a millisecond), and the programs read their settings dozens of
// times while they start. These functions give the system's answers, byte for
// byte and with its return values, from a copy that is kept while the file's
// last-write time and size stay the ones it was read at. A file changed less
// than one step of its timestamp before it was read (two seconds for a time
// on a whole second, a tenth of a second for a finer one) is read again at
// the next read, since a change of the same size within that step could keep
// the time. Writes go to the system's own functions and drop the copy, so the
// next read sees them.
#pragma once
#include <windows.h>

// As GetPrivateProfileStringA: a null key lists the section's keys, a null
// section the file's sections, each as a double-NUL list.
DWORD Profile_getString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file);
// As GetPrivateProfileIntA.
UINT Profile_getInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// As GetPrivateProfileSectionA: "key=value" strings, then an empty one.
DWORD Profile_getSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);

// As WritePrivateProfileStringA and WritePrivateProfileSectionA.
BOOL Profile_writeString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
BOOL Profile_writeSection(LPCSTR section, LPCSTR text, LPCSTR file);

// Drops the copy of a file (all files for null), for a change made past
// these functions.
void Profile_forget(LPCSTR file);
