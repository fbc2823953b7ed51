// What the host book's storage and dialogs share.
#pragma once
#include "hostbook.h"

#include <string>

struct HostBookModule {
    HINSTANCE instance = nullptr;   // the program: dialog procedures, help, HOSTTYPES
    HINSTANCE resources = nullptr;  // templates EDIT_HOSTS and EDIT_HOST and their strings
    HINSTANCE colhead = nullptr;
    HBRUSH face = nullptr;          // dialog backgrounds
    std::string application = HOSTBOOK_APPLICATION;
};
extern HostBookModule g_hostBook;

// The application word a call means.
inline std::string HostBookApplication(LPCSTR application)
{
    return application && *application ? application : g_hostBook.application;
}
