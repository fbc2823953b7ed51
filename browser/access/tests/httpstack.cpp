#include "ws11.h"

#include "httpstack.h"

#include "http.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "mime.h"
#include "proxy.h"

namespace {
Stream* passToSink(Presentation*, Anchor*, Stream* sink) { return sink; }
Stream* dropInlineImage(Presentation*, Anchor*, Stream*) { return nullptr; }
} // namespace

bool HttpStack_setUp(PromptAnswer prompt, PresentConverter present)
{
    FormatHooks formats = {};
    formats.MIMEParser_new = MIMEParser_new;
    formats.HTTPStreamer_new = HTTPStreamer_new;
    formats.InlineImageWriter = dropInlineImage;
    formats.FileAccess_saveToFile = passToSink;
    formats.Html_toPresent = present;
    Format_freeConversions(0);
    Format_setHooks(&formats);
    AccessHooks access = {};
    access.ProxyTable_lookup = ProxyTable_lookupCopy;
    access.PromptDlg_run = prompt;
    Access_setHooks(&access);
    Access_freeProtocols();
    Http_register();
    proxyTable = ProxyTable{};
    requestMethod = REQUEST_GET;
    http10Requests = 1;
    usingProxy = 0;
    inlineImageMark = 0;
    cancelRequested = 0;
    loadActive = 0;
    WSADATA data;
    return ws11_WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void HttpStack_tearDown()
{
    ws11_WSACleanup();
    Format_freeConversions(0);
    Format_setHooks(nullptr);
    Access_freeProtocols();
    Access_setHooks(nullptr);
    proxyTable = ProxyTable{};
    usingProxy = 0;
}
