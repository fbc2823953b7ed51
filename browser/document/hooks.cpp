/*
 * Keeps its own copy of the program's hooks, so the caller's record need not outlive the call.
 */
#include "hooks.h"
#include "services.h"

namespace {
DocumentHooks g_hooks;
}

void Document_setHooks(const DocumentHooks* hooks)
{
    g_hooks = hooks ? *hooks : DocumentHooks{};
}

HWND Document_mainWindow()
{
    return g_hooks.mainWindow ? g_hooks.mainWindow() : nullptr;
}

LPCSTR Document_settingsFile()
{
    return Shell_settingsFile();
}
