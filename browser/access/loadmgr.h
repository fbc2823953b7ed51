// The load manager: the table of protocols, one guarded protocol call, the
// load loop with its retries, the error texts, the prompt hooks of the
// protocols and the search query.
#pragma once
#include "anchor.h"
#include "records.h"
#include "stream.h"

#include <string>

// Every protocol's load routine. With `forced` set the reply is taken as
// format `forcedName` instead of the one the protocol would derive.
typedef int16_t (*AccessLoad)(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink,
                              int16_t forced, LPCSTR forcedName);

struct AccessMethod {
    LPCSTR name;  // the access name, compared case-sensitive
    AccessLoad load;
};

// Results of a protocol load (negative values are failures).
enum : int16_t {
    ACCESS_DELIVERED = 29999,
    ACCESS_REDIRECT = 29998,      // redirectAddress names the new address
    ACCESS_HANDLED = 29997,       // a window was opened or a mail sent: no document
    ACCESS_PAYMENT = 29996,       // payment set up: load again
    ACCESS_AUTHORIZE = 29995,     // authorization set up: load again
    ACCESS_NOT_AVAILABLE = -10,
    ACCESS_SERVER_ERROR = -24,
    ACCESS_BLOCKING_CANCELLED = -10004,
};

// A server may ask for this many passes of one load before the loop gives up.
enum {
    ACCESS_MAX_REDIRECTS = 20,
    ACCESS_MAX_AUTHORIZATIONS = 5,
    ACCESS_MAX_PAYMENTS = 5,
};

// What the load manager calls in modules outside this one; an empty slot
// does nothing (a protocol without a routine is not available).
struct AccessHooks {
    AccessLoad FileAccess_load;
    AccessLoad News_load;
    AccessLoad Gopher_load;
    AccessLoad Http_load;
    AccessLoad Telnet_load;
    AccessLoad Mailto_load;
    AccessLoad News_loadPost;
    // A proxy address ending in '/' for the access name and host (a winmem
    // string the caller frees), or null.
    char* (*ProxyTable_lookup)(LPCSTR access, LPCSTR host);
    // 1 when the main frame exists and its window history is recording.
    int (*windowHistoryRecording)();
    void (*DropWindowHistory)(LPCSTR address);
    // The main frame's active view: 0 when there is none.
    int (*hasActiveView)();
    int (*View_loadToDiskMode)();
    int (*View_LoadDocument)(LPCSTR address, int toDisk);
    // Runs prompt dialog 137 (plain) or 138 (hidden typing); the answer as a
    // winmem string, null after Cancel.
    char* (*PromptDlg_run)(int dialog, LPCSTR message, LPCSTR defaultText);
};
void Access_setHooks(const AccessHooks* hooks);  // null: every slot empty

int Access_loadAddress(LPCSTR address, int16_t forced, LPCSTR forcedName);
int Access_loadToStream(LPCSTR address, int16_t unused, Stream* sink);
int Access_loadDocument(LPCSTR address, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                        LPCSTR forcedName);
int16_t Access_load(LPCSTR address, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName);
int Access_resolvePhysical(LPCSTR address, ParentAnchor* anchor);

void Access_registerProtocols();
void Access_addProtocol(AccessMethod* record);  // to the front; makes an empty table when none exists
// Forgets the table (the records are static); the next resolution registers it again.
void Access_freeProtocols();

int Access_errorTextId(int status, UINT* id);

std::string Access_escapeSearchWords(LPCSTR text);
// Every byte but the safe ones as %XX, blanks included; nothing is cut.
std::string Access_escapeFormText(const std::string& text);
int Access_searchIndex(Anchor* anchor, LPCSTR words);

void Alert_show(LPCSTR text);
void Progress_show(LPCSTR text);
char* Prompt_ask(LPCSTR message, LPCSTR defaultText);
char* Prompt_password(LPCSTR message);
