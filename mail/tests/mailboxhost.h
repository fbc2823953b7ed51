// The mailbox window hosted in a test or benchmark process as the program
// wires it: the language module, the control libraries, the window
// classes, and a frame with an MDI client of its own.
#pragma once
#include "maillist.h"

#include <string>

class MailboxHost {
public:
    // Loads the language module at `nls` and the libraries beside the
    // program; false when one is missing.
    bool Load(const std::string& nls);
    void Unload();
    // A frame with the program's menu (not shown unless asked) and its MDI client.
    HWND CreateFrame(bool shown);
    void DestroyFrame();
    HWND Open();   // the mailbox window, as the frame makes it
    void Close();  // without the store's compaction
    HWND mailbox = nullptr;
    HWND frame = nullptr;

private:
    HINSTANCE module_ = nullptr, colhead_ = nullptr, sashctl_ = nullptr;
    MailUiHooks hooks_{};
};
