// The browser's engine as it ships: every hook record of the access library,
// the document engine and the shell, filled in one place with the code that
// exists, and the list of every slot with what fills it. The program calls
// Engine_wire at start-up and then fills the slots of its frame, view, logo
// and dialogs; the engine's tests start from the same wiring and replace
// only what they must fake.
#pragma once
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "doccache.h"
#include "file.h"
#include "format.h"
#include "ftp.h"
#include "gopher.h"
#include "http.h"
#include "loadmgr.h"
#include "net.h"
#include "news.h"
#include "payment.h"
#include "smtp.h"
#include "austream.h"
#include "hooks.h"
#include "hotlist.h"
#include "services.h"

#include <cstddef>
#include <vector>

struct EngineHooks {
    AccessHooks access;
    FormatHooks format;
    FileHooks file;
    FtpHooks ftp;
    GopherHooks gopher;
    NewsHooks news;
    MailHooks mail;
    HttpHooks http;
    NetHooks net;
    PaymentHooks payment;
    DocCacheHooks docCache;
    DocumentHooks document;
    DocumentFrameHooks documentFrame;
    SoundHooks sound;
    ShellFrameHooks shellFrame;
    ViewHooks view;
    HotlistManagerHooks hotlists;
    LPCSTR (*gifAddress)();  // the address the GIF progress texts name (Gif_setAddressSource)
};

// Every record as the engine fills it; the slots of parts the engine does not
// hold stay empty (Engine_slots names them).
EngineHooks Engine_wiring();
// Puts every record in place. The conversion, protocol and suffix tables are
// forgotten, so that they are made again from these records and the
// settings file on their next use.
void Engine_install(const EngineHooks& hooks);
// The browser's wiring: Engine_install(Engine_wiring()).
void Engine_wire();
// Every record empty (the state before start-up).
void Engine_unwire();

// One slot of one record.
struct EngineSlot {
    LPCSTR record;    // "AccessHooks"
    LPCSTR slot;      // "Http_load"
    LPCSTR filledBy;  // the engine's function, or the part of the program that fills the slot
    bool engine;      // the engine fills it
    size_t offset;    // of the slot in EngineHooks
};
// Every slot of every record, in record order.
const std::vector<EngineSlot>& Engine_slots();
// Whether the slot holds a function in `hooks`.
bool Engine_isFilled(const EngineHooks& hooks, const EngineSlot& slot);
