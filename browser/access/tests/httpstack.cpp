/*
 * Puts the engine into a known state for HTTP loading tests: hooks are built first, then installed
 * while the load globals are reset and Windows Sockets started, and taken out again at the end.
 */
#include "httpstack.h"

#include "imagestreams.h"
#include "loadstate.h"
#include "proxy.h"

EngineHooks HttpStack_wiring(PromptAnswer prompt, PresentConverter present)
{
    EngineHooks hooks = Engine_wiring();
    hooks.access.PromptDlg_run = prompt;
    if (present)
        hooks.format.Html_toPresent = present;
    return hooks;
}

bool HttpStack_setUp(const EngineHooks& hooks)
{
    Engine_install(hooks);
    proxyTable = ProxyTable{};
    requestMethod = REQUEST_GET;
    http10Requests = 1;
    usingProxy = 0;
    inlineImageMark = 0;
    cancelRequested = 0;
    loadActive = 0;
    WSADATA data;
    // Asks for Winsock 1.1; WSAStartup answers 0 on success.
    return ws11_WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void HttpStack_tearDown()
{
    ws11_WSACleanup();
    DocCache_deleteAll();
    DecodedImageSlot_clear();
    Engine_unwire();
    proxyTable = ProxyTable{};
    usingProxy = 0;
}
