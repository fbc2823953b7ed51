// The browser's engine wiring.
#include "engine.h"
#include "document.h"
#include "htmlstream.h"
#include "imagestreams.h"
#include "gifdecode.h"
#include "mime.h"
#include "plaintext.h"
#include "proxy.h"
#include "telnet.h"
#include "view.h"
#include "winmem.h"

#include <cstring>

// Every slot, with what fills it. FILL slots get the engine's own code here.
// LEAVE slots belong to parts of the program that the engine does not hold;
// the program fills them after Engine_wire, and until then each module does
// the least harmful thing an empty slot allows (no window, no box, no history):
//   frame        CMainFrame: the main window, the status bar, the window
//                history, the search bar, the document its view shows, and
//                the busy look, history and caption of a load.
//   logo         CLogoWnd: the animation the copy loops and page readers step.
//   view loads   CWinvindeView::LoadDocument and its load state: the
//                referring address, Load To Disk Mode, the address being
//                loaded and whether a load runs.
//   application  CQorVindelApp: the options (e-mail address, Extended News
//                Parsing, 8-bit sound), the list of temporary files and the
//                timing log.
//   dialog       the small dialogs: prompt and password (137, 138), FTP
//                login, Payment Required, and the save-file dialog with the
//                application's help context.
//   compose      CComposeDlg, the mail and news compose window.
//   forms        CInputForm: the fields of a page and a pending submission.
//   audio window the audio control window of a playing clip.
#define ENGINE_SLOTS(FILL, LEAVE)                                                                   \
    FILL(access, AccessHooks, FileAccess_load, FileAccess_load)                                     \
    FILL(access, AccessHooks, News_load, News_load)                                                 \
    FILL(access, AccessHooks, Gopher_load, Gopher_load)                                             \
    FILL(access, AccessHooks, Http_load, Http_load)                                                 \
    FILL(access, AccessHooks, Telnet_load, Telnet_load)                                             \
    FILL(access, AccessHooks, Mailto_load, Mailto_load)                                             \
    FILL(access, AccessHooks, News_loadPost, News_loadPost)                                         \
    FILL(access, AccessHooks, ProxyTable_lookup, ProxyTable_lookupCopy)                             \
    LEAVE(access, AccessHooks, windowHistoryRecording, "frame")                                     \
    LEAVE(access, AccessHooks, DropWindowHistory, "frame")                                          \
    LEAVE(access, AccessHooks, hasActiveView, "frame")                                              \
    LEAVE(access, AccessHooks, View_loadToDiskMode, "view loads")                                         \
    LEAVE(access, AccessHooks, View_LoadDocument, "view loads")                                           \
    LEAVE(access, AccessHooks, PromptDlg_run, "dialog")                                             \
    FILL(format, FormatHooks, MIMEParser_new, MIMEParser_new)                                       \
    FILL(format, FormatHooks, HTTPStreamer_new, HTTPStreamer_new)                                   \
    FILL(format, FormatHooks, FileAccess_saveToFile, FileAccess_saveToFile)                         \
    FILL(format, FormatHooks, InlineImageWriter, InlineImageWriter_new)                             \
    FILL(format, FormatHooks, XBMImageWriter, XBMImageWriter_new)                                   \
    FILL(format, FormatHooks, InlineJPEGStream, InlineJPEGStream_new)                               \
    FILL(format, FormatHooks, AuStream, AuStream_new)                                               \
    FILL(format, FormatHooks, Html_toC, Html_toC)                                                   \
    FILL(format, FormatHooks, Html_toPlain, Html_toPlain)                                           \
    FILL(format, FormatHooks, Html_toPresent, Html_toPresent)                                       \
    FILL(format, FormatHooks, PlainToHtml_new, PlainToHtml_new)                                     \
    FILL(format, FormatHooks, PlainText_present, PlainText_present)                                 \
    FILL(format, FormatHooks, Viewer_saveAndRun, Viewer_saveAndRun)                                 \
    FILL(format, FormatHooks, LoadError_report, LoadError_report)                                   \
    LEAVE(format, FormatHooks, logoNextFrame, "logo")                                               \
    LEAVE(format, FormatHooks, logoStopAnimation, "logo")                                           \
    FILL(file, FileHooks, Html_newPresentation, Html_newPresentation)                               \
    FILL(file, FileHooks, FtpAccess_load, FtpAccess_load)                                           \
    LEAVE(file, FileHooks, saveFileDialog, "view loads")                                                \
    LEAVE(file, FileHooks, rememberTempFile, "application")                                         \
    FILL(file, FileHooks, tempDirectory, Viewer_tempDirectory)                                      \
    FILL(ftp, FtpHooks, Html_newPresentation, Html_newPresentation)                                 \
    FILL(ftp, FtpHooks, Html_appendIcon, Html_appendIcon)                                           \
    LEAVE(ftp, FtpHooks, loginDialog, "dialog")                                                     \
    LEAVE(ftp, FtpHooks, logoNextFrame, "logo")                                                     \
    FILL(gopher, GopherHooks, Html_newPresentation, Html_newPresentation)                           \
    FILL(gopher, GopherHooks, Html_appendIcon, Html_appendIcon)                                     \
    LEAVE(gopher, GopherHooks, logoNextFrame, "logo")                                               \
    FILL(news, NewsHooks, Html_toPresent, Html_toPresent)                                           \
    LEAVE(news, NewsHooks, extendedNews, "application")                                             \
    LEAVE(news, NewsHooks, viewAddress, "frame")                                                     \
    LEAVE(news, NewsHooks, Compose_new, "compose")                                                  \
    LEAVE(news, NewsHooks, Compose_SetBody, "compose")                                              \
    LEAVE(news, NewsHooks, Compose_SetSender, "compose")                                            \
    LEAVE(news, NewsHooks, Compose_SetRecipient, "compose")                                         \
    LEAVE(news, NewsHooks, Compose_CreateWindowed, "compose")                                       \
    LEAVE(mail, MailHooks, openCompose, "compose")                                                  \
    LEAVE(mail, MailHooks, pendingForm, "forms")                                                    \
    LEAVE(http, HttpHooks, emailAddress, "application")                                             \
    LEAVE(http, HttpHooks, referringAddress, "view loads")                                                \
    FILL(net, NetHooks, gethostbyname, ws11_gethostbyname)                                          \
    LEAVE(net, NetHooks, viewLoading, "view loads")                                                       \
    LEAVE(payment, PaymentHooks, runDialog, "dialog")                                               \
    LEAVE(payment, PaymentHooks, emailAddress, "application")                                       \
    FILL(payment, PaymentHooks, hostName, Payment_hostName)                                         \
    FILL(payment, PaymentHooks, random, Payment_random)                                             \
    FILL(docCache, DocCacheHooks, newDocument, CWinvindeDoc::CacheHooks()->newDocument)             \
    FILL(docCache, DocCacheHooks, deleteDocument, CWinvindeDoc::CacheHooks()->deleteDocument)       \
    FILL(docCache, DocCacheHooks, GetAddress, CWinvindeDoc::CacheHooks()->GetAddress)               \
    FILL(docCache, DocCacheHooks, findLoadedImage, CWinvindeDoc::CacheHooks()->findLoadedImage)     \
    FILL(docCache, DocCacheHooks, freeSpace, winmem_freeSpace)                                      \
    LEAVE(document, DocumentHooks, mainWindow, "frame")                                             \
    LEAVE(documentFrame, DocumentFrameHooks, AddWindowHistory, "frame")                             \
    LEAVE(documentFrame, DocumentFrameHooks, ShowSearchBar, "frame")                                \
    LEAVE(documentFrame, DocumentFrameHooks, BeginForm, "forms")                                    \
    LEAVE(documentFrame, DocumentFrameHooks, AddFormField, "forms")                                 \
    LEAVE(documentFrame, DocumentFrameHooks, PutFieldCharacter, "forms")                            \
    LEAVE(documentFrame, DocumentFrameHooks, ActiveView, "frame")                                   \
    LEAVE(documentFrame, DocumentFrameHooks, SetDialogHelpContext, "application")                   \
    LEAVE(sound, SoundHooks, mainWindow, "frame")                                                   \
    LEAVE(sound, SoundHooks, eightBitSound, "application")                                          \
    LEAVE(sound, SoundHooks, stopPlaying, "audio window")                                           \
    LEAVE(sound, SoundHooks, showPlaying, "audio window")                                           \
    FILL(sound, SoundHooks, play, Sound_play)                                                       \
    LEAVE(shellFrame, ShellFrameHooks, mainWindow, "frame")                                         \
    LEAVE(shellFrame, ShellFrameHooks, setStatusText, "frame")                                      \
    LEAVE(view, ViewHooks, inPrintPreview, "frame")                                                 \
    LEAVE(view, ViewHooks, showBusy, "frame")                                                       \
    LEAVE(view, ViewHooks, historyLoadStarts, "frame")                                              \
    LEAVE(view, ViewHooks, historyLoadEnded, "frame")                                               \
    LEAVE(view, ViewHooks, DropWindowHistory, "frame")                                              \
    LEAVE(view, ViewHooks, UrlHistory_noteVisit, "frame")                                           \
    LEAVE(view, ViewHooks, ResetCaption, "frame")                                                   \
    LEAVE(view, ViewHooks, validateFrame, "frame")                                                  \
    LEAVE(view, ViewHooks, laidOut, "application")                                                 \
    LEAVE(hotlists, HotlistManagerHooks, hasActiveView, "view loads")                               \
    LEAVE(hotlists, HotlistManagerHooks, loadDocument, "view loads")                                \
    LEAVE(hotlists, HotlistManagerHooks, currentDocument, "frame")                                  \
    LEAVE(hotlists, HotlistManagerHooks, rebuildMenus, "frame")                                     \
    LEAVE(hotlists, HotlistManagerHooks, help, "application")                                       \
    LEAVE(hotlists, HotlistManagerHooks, setHelpContext, "application")                             \
    LEAVE(hotlists, HotlistManagerHooks, askText, "dialog")                                         \
    LEAVE(view, ViewHooks, stopLogo, "logo")

// Builds a fresh set of records on each call by turning each FILL line of ENGINE_SLOTS into one
// assignment. The result is an independent value and nothing is installed yet, so a caller can
// replace single slots in it before passing it to Engine_install. A new slot needs just one more
// line in ENGINE_SLOTS: this function and Engine_slots both expand that list.
EngineHooks Engine_wiring()
{
    // The empty braces set every function pointer to null. The LEAVE slots depend on this, because
    // nothing below writes to them and Engine_isFilled takes null to mean empty.
    EngineHooks hooks = {};
// Carries its own semicolon because the lines of ENGINE_SLOTS have no separators. For example,
// FILL(access, AccessHooks, Http_load, Http_load) becomes hooks.access.Http_load = Http_load; the
// record type goes unused here and serves the offsets in Engine_slots.
#define ENGINE_FILL(member, type, slot, function) hooks.member.slot = function;
// Expands to nothing. The last argument of a LEAVE line is a string naming a part of the program,
// not a function, so there is nothing to assign.
#define ENGINE_LEAVE(member, type, slot, owner)
    // The compiler checks each assignment, so a function whose signature differs from its slot's
    // does not build. The names may differ, as with ProxyTable_lookup, which gets
    // ProxyTable_lookupCopy. The four CWinvindeDoc::CacheHooks() lines are calls made at run time,
    // so those pointers are read anew on each call.
    ENGINE_SLOTS(ENGINE_FILL, ENGINE_LEAVE)
#undef ENGINE_FILL
#undef ENGINE_LEAVE
    return hooks;
}

// Gives each module its own record first and drops the tables built from earlier records last.
// Null slots are passed on as they are; nothing here checks them.
void Engine_install(const EngineHooks& hooks)
{
    // The setters receive pointers into hooks, so hooks must live at least until these calls are
    // over. A record added to EngineHooks also needs its own line here, otherwise Engine_slots can
    // list it while its module never receives it.
    Access_setHooks(&hooks.access);
    Format_setHooks(&hooks.format);
    // Html_newPresentation is a separate slot in the file, FTP and Gopher records. A caller that
    // replaces it for all three loaders has to set it three times, once in each record.
    FileAccess_setHooks(&hooks.file);
    FtpAccess_setHooks(&hooks.ftp);
    Gopher_setHooks(&hooks.gopher);
    News_setHooks(&hooks.news);
    // All the slots listed for mail and HTTP are LEAVE slots. After Engine_wire both records are
    // therefore empty until the program supplies the compose window, the pending form and the two
    // addresses.
    Mail_setHooks(&hooks.mail);
    Http_setHooks(&hooks.http);
    Net_setHooks(&hooks.net);
    // PaymentHooks and HttpHooks each have an emailAddress slot of their own. Filling one leaves
    // the other null.
    Payment_setHooks(&hooks.payment);
    // The one record whose listed slots are all FILL slots, so the document cache needs nothing
    // further from the program after Engine_wire.
    DocCache_setHooks(&hooks.docCache);
    // The document engine takes two records: this one asks for the main window, the next one for
    // history, search bar, forms, active view and help context. Their listed slots are all LEAVE
    // slots.
    Document_setHooks(&hooks.document);
    Document_setFrameHooks(&hooks.documentFrame);
    // The mainWindow slot exists in the document, sound and shell frame records, and each copy
    // must be filled separately.
    Sound_setHooks(&hooks.sound);
    Shell_setFrameHooks(&hooks.shellFrame);
    View_setHooks(&hooks.view);
    // The hasActiveView slot here is listed under the view loads, while the one of the same name
    // in AccessHooks is listed under the frame. They are two pointers with two owners.
    HotlistManager_setHooks(&hooks.hotlists);
    // This is a bare function pointer and not a record, so it is passed by value. ENGINE_SLOTS has
    // no line for it, which is why Engine_wiring leaves it null and Engine_slots adds it by hand.
    Gif_setAddressSource(hooks.gifAddress);
    // The tables copy the converters and routines when they are made.
    Format_freeConversions(0);
    // The tables are dropped after the setters have run. A table rebuilt before its record was in
    // place would go on holding the earlier functions.
    Access_freeProtocols();
    FileAccess_freeSuffixes();
}

// Belongs before the program fills its own slots. Called again later, it passes records in which
// all LEAVE slots are null, and the program would have to fill them once more.
void Engine_wire()
{
    // The record set is a temporary that is destroyed when this statement ends, so pointers into
    // it are valid only while Engine_install runs.
    Engine_install(Engine_wiring());
}

void Engine_unwire()
{
    // A value-initialised EngineHooks has null in every slot, so the functions supplied by the
    // program go together with the engine's own. The tables are dropped on this path too, so that
    // none keeps a routine of the earlier wiring.
    Engine_install(EngineHooks{});
}

// Describes the slots by expanding the same list that Engine_wiring assigns from, so the two
// cannot drift apart. The entries tell where a slot lies and who fills it, not whether it is
// filled at the moment; Engine_isFilled answers that for a given set of records.
const std::vector<EngineSlot>& Engine_slots()
{
// The # operator takes the arguments as they are spelled, so filledBy holds the source text, such
// as "CWinvindeDoc::CacheHooks()->newDocument". The offset is the sum of two: where the record
// starts in EngineHooks and where the slot starts in the record.
#define ENGINE_FILL(member, type, slot, function) \
    {#type, #slot, #function, true, offsetof(EngineHooks, member) + offsetof(type, slot)},
// The owner is already a string literal, so it goes in without #, which would add a second pair of
// quotes to the text.
#define ENGINE_LEAVE(member, type, slot, owner) \
    {#type, #slot, owner, false, offsetof(EngineHooks, member) + offsetof(type, slot)},
    // Built on the first call and kept until the program ends, so the returned reference stays
    // usable. The entries point to string literals, which need no freeing.
    static const std::vector<EngineSlot> slots = {
        ENGINE_SLOTS(ENGINE_FILL, ENGINE_LEAVE)
        {"Gif_setAddressSource", "address", "view loads", false, offsetof(EngineHooks, gifAddress)},
    };
#undef ENGINE_FILL
#undef ENGINE_LEAVE
    return slots;
}

// Looks at the records it is given and not at what the modules currently hold. To check a running
// program, the caller needs a set of records that reflects it.
bool Engine_isFilled(const EngineHooks& hooks, const EngineSlot& slot)
{
    // The slots have many different signatures. This type only carries the pointer's bits for the
    // comparison with null, and the function is never called through it.
    void (*function)() = nullptr;
    // Rejects an entry whose pointer would end beyond the records. With 8-byte pointers, the last
    // offset accepted is sizeof hooks - 8.
    if (slot.offset + sizeof function > sizeof hooks)
        return false;
    // Copying the bytes avoids reading the slot through a pointer to the wrong function type.
    std::memcpy(&function, (const char*)&hooks + slot.offset, sizeof function);
    return function != nullptr;
}
