// The server types the FTP file manager knows: the HOSTTYPES resource of
// its own file (type 300) and the combo boxes that offer them.
#pragma once
#include <windows.h>

#define HOSTTYPES_TYPE   MAKEINTRESOURCEA(300)
#define HOSTTYPES_NAME   "HOSTTYPES"
#define HOSTTYPES_RECORD 48
#define HOSTTYPES_NAME_SIZE 33

// Adds each record's display name, in resource order, to the combo box with
// the record's type id as the item's data. Nothing happens when the module
// has no such resource or its version word is not 0.
void FillHostTypeCombo(HWND combo, HINSTANCE module);
