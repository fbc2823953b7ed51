// The browser's DDE service QORVindel: topic URL with item Load (a poked
// address is loaded in the view), and the System topic's Help.
#pragma once
#include "ddeserver.h"

// CBF_FAIL_EXECUTES and the skipped connect confirmations, registrations,
// unregistrations and disconnects.
enum : DWORD { BROWSER_DDE_FLAGS = 0x3C8000 };
enum { DDE_URL_LIMIT = 1024 };  // bytes of a poked address that are kept

extern DdeItemTable browserDdeTable;

// The server started on the browser's table (the last step of start-up),
// and stopped (the first step of exit). Addresses poked but not yet loaded
// are dropped.
BOOL BrowserDde_start(HINSTANCE instance);
void BrowserDde_stop();

// Poke to URL!Load: up to DDE_URL_LIMIT bytes of the data, ended at its
// first NUL, are queued and loaded by the view once the poke has been
// answered; accepted in every case.
BOOL DdeOnLoadUrl(HDDEDATA data);
// Request of URL!Load: "Not yet functional".
HDDEDATA DdeOnRequestLoad(HDDEDATA data);
// Request of System!Help: the 64 bytes of the help text with its NUL.
HDDEDATA DdeOnRequestHelp(HDDEDATA data);
// The address a poke of these bytes loads ("" loads nothing).
std::string DdeUrl_fromPoke(const BYTE* bytes, DWORD size);
