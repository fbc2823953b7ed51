// The library's own state, shared by its two window procedures.
#pragma once
#include <windows.h>

#include "attachcore.h"

// Texts of the language module.
#define IDS_ATW_CANNOTOPEN   11  // "%s": the file's path
#define IDS_ATW_CANNOTSTART  12  // "%d": the program loader's error
#define IDS_ATW_RUNPROGRAM   13  // "%s": the file's path
#define IDI_ATW_DEFAULT      101

struct AttachLibrary {
    HINSTANCE instance;
    HINSTANCE language;
    LPSTR caption;        // string 23000: the caption of the control's boxes
    HICON defaultIcon;    // icon 101 of the language module
    HFONT font;           // the titles' font
    attach::Grid grid;
};
extern AttachLibrary g_attach;

// The caption of the control's boxes.
LPCSTR AttachCaption();

extern "C" LRESULT CALLBACK ENCLOSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK ATTACHEDFILEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
