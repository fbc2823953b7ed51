#include "hooks.h"

namespace {
const DocumentHooks* g_hooks;
}

void Document_setHooks(const DocumentHooks* hooks)
{
    g_hooks = hooks;
}

HWND Document_mainWindow()
{
    return g_hooks && g_hooks->mainWindow ? g_hooks->mainWindow() : nullptr;
}

LPCSTR Document_settingsFile()
{
    LPCSTR file = g_hooks && g_hooks->settingsFile ? g_hooks->settingsFile() : nullptr;
    return file && *file ? file : "qorvdl.ini";
}
