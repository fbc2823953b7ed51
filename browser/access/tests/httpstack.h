// The engine as the HTTP loading tests use it: the prompt dialog answered by
// the test, text/html pages given to a recording when the test asks for it,
// the load state as a fresh load finds it and Windows Sockets started.
#pragma once
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"

typedef Stream* (*PresentConverter)(Presentation*, Anchor*, Stream*);
typedef char* (*PromptAnswer)(int dialog, LPCSTR message, LPCSTR defaultText);

// The wiring with the prompt dialog and, when given, `present` as the
// text/html converter; a test changes more slots before HttpStack_setUp.
EngineHooks HttpStack_wiring(PromptAnswer prompt, PresentConverter present = nullptr);
// Installs the hooks. False when Windows Sockets cannot be started.
bool HttpStack_setUp(const EngineHooks& hooks);
void HttpStack_tearDown();
