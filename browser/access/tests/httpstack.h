// The HTTP client wired as the loading tests use it: the MIME parser and the
// HTTP streamer in the conversion table, inline images dropped, saves passed
// on to the sink, proxies from the table, the protocol table with "http",
// Windows Sockets started and the load state as a fresh load finds it.
#pragma once
#include "format.h"

typedef Stream* (*PresentConverter)(Presentation*, Anchor*, Stream*);
typedef char* (*PromptAnswer)(int dialog, LPCSTR message, LPCSTR defaultText);

// `present` becomes the text/html converter when given. False when Windows
// Sockets cannot be started.
bool HttpStack_setUp(PromptAnswer prompt, PresentConverter present = nullptr);
void HttpStack_tearDown();
