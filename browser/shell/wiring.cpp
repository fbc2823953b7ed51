// Before windows.h: the engine brings in winsock2.h.
#include "wiring.h"
#include "app.h"
#include "dialogs.h"
#include "forms.h"
#include "history.h"
#include "mainfrm.h"
#include "options.h"
#include "view.h"

#include <cstring>

namespace {

// Looked up on every call and never kept, so a hook sees the main frame as it is at that moment;
// the result can be null.
CMainFrame* frame()
{
    return CMainFrame::Main();
}

HWND mainWindow()
{
    CMainFrame* f = frame();
    return f ? f->m_hWnd : nullptr;
}

CWinvindeView* activeView()
{
    CMainFrame* f = frame();
    return f ? f->ActiveView() : nullptr;
}

// Null also when the frame exists but its logo has no window yet or no longer, so the two
// functions below do nothing then.
CLogoWnd* logo()
{
    CMainFrame* f = frame();
    return f && f->m_logo.m_hWnd ? &f->m_logo : nullptr;
}

void logoNextFrame()
{
    if (CLogoWnd* l = logo())
        l->NextFrame();
}

void logoStopAnimation()
{
    if (CLogoWnd* l = logo())
        l->StopAnimation();
}

// The pointer belongs to the string in browserOptions and is good only until that string changes;
// a caller that needs it longer must copy it.
LPCSTR emailAddress()
{
    return browserOptions.emailAddress.c_str();
}

} // namespace

// An exact, case-sensitive comparison, so "Logo" gives false; part must not be null. The list is
// kept by hand and has to follow what Browser_wiring fills.
bool Browser_fillsPart(LPCSTR part)
{
    for (LPCSTR filled : {"frame", "logo", "view loads", "application", "dialog", "audio window", "forms"})
        if (std::strcmp(part, filled) == 0)
            return true;
    return false;
}

EngineHooks Browser_wiring()
{
    // This has to come first: the assignments below overwrite single slots, and a slot they leave
    // out keeps the engine's value.
    EngineHooks hooks = Engine_wiring();

    // The frame.
    hooks.access.windowHistoryRecording = [] { return frame() && frame()->m_recordHistory ? 1 : 0; };
    hooks.access.DropWindowHistory = [](LPCSTR address) {
        if (CMainFrame* f = frame())
            f->DropWindowHistory(address);
    };
    hooks.access.hasActiveView = [] { return activeView() ? 1 : 0; };
    // Null when the chain from frame to view to document breaks at any link.
    hooks.news.viewAddress = []() -> LPCSTR {
        CWinvindeView* view = activeView();
        CWinvindeDoc* doc = view ? view->GetDocument() : nullptr;
        return doc ? doc->GetAddress() : nullptr;
    };
    hooks.document.mainWindow = mainWindow;
    hooks.sound.mainWindow = mainWindow;
    hooks.shellFrame.mainWindow = mainWindow;
    hooks.shellFrame.setStatusText = [](LPCSTR text) {
        if (CMainFrame* f = frame())
            f->SetStatusText(text);
    };
    hooks.documentFrame.AddWindowHistory = [](LPCSTR address) {
        if (CMainFrame* f = frame())
            f->AddWindowHistory(address);
    };
    hooks.documentFrame.ShowSearchBar = [](BOOL show) {
        CMainFrame* f = frame();
        return f ? f->ShowSearchBar(show) : FALSE;
    };
    hooks.view.inPrintPreview = [] { return frame() ? frame()->m_inPreview : FALSE; };
    hooks.view.showBusy = [](BOOL busy) {
        if (CMainFrame* f = frame())
            f->ShowBusy(busy);
    };
    hooks.view.historyLoadStarts = [](LPCSTR address) {
        if (CMainFrame* f = frame())
            f->HistoryLoadStarts(address);
    };
    hooks.view.historyLoadEnded = [] {
        if (CMainFrame* f = frame())
            f->HistoryLoadEnded();
    };
    // Copies the slot set above, so it must stay after that assignment; placed earlier it would
    // take over Engine_wiring's value instead.
    hooks.view.DropWindowHistory = hooks.access.DropWindowHistory;
    hooks.view.UrlHistory_noteVisit = UrlHistory_noteVisit;
    // Unlike its neighbours this passes the frame on untested, so ResetCaption itself receives the
    // null when there is none.
    hooks.view.ResetCaption = [] { CMainFrame::ResetCaption(frame()); };
    // Calls the paint handler directly, not through a WM_PAINT message, so it has run by the time
    // the hook returns.
    hooks.view.validateFrame = [] {
        if (CMainFrame* f = frame())
            f->OnPaint();
    };

    // The view's loads.
    hooks.access.View_loadToDiskMode = [] { return (int)loadToDiskMode; };
    // The engine chooses only the address and toDisk; the other arguments are fixed here. Without
    // an active view nothing is loaded and the result is 0.
    hooks.access.View_LoadDocument = [](LPCSTR address, int toDisk) {
        CWinvindeView* view = activeView();
        return view ? (int)view->LoadDocument(address, toDisk, FALSE, 0, nullptr) : 0;
    };
    hooks.http.referringAddress = [] { return referringAddress; };
    hooks.file.saveFileDialog = View_saveFileDialog;
    hooks.net.viewLoading = [] { return (int)loadBusy; };
    hooks.gifAddress = View_loadingAddress;

    // The dialogs.
    hooks.access.PromptDlg_run = Dialogs_prompt;
    hooks.ftp.loginDialog = Dialogs_ftpLogin;
    hooks.payment.runDialog = Dialogs_payment;
    // With a frame the stop goes through the audio window's own handler; without one the sound is
    // still stopped directly.
    hooks.sound.stopPlaying = [] {
        if (CMainFrame* f = frame())
            f->m_audioDlg.OnStop();
        else
            Sound_stop();
    };
    hooks.sound.showPlaying = [] {
        if (CMainFrame* f = frame())
            f->m_audioDlg.ShowPlaying();
    };

    // The logo.
    hooks.format.logoNextFrame = logoNextFrame;
    hooks.format.logoStopAnimation = logoStopAnimation;
    hooks.ftp.logoNextFrame = logoNextFrame;
    hooks.view.stopLogo = logoStopAnimation;
    hooks.gopher.logoNextFrame = logoNextFrame;

    // The application: options, temporary files, the timing log.
    hooks.http.emailAddress = emailAddress;
    hooks.payment.emailAddress = emailAddress;
    // The flag is tested at each call, so a changed option counts from the next call on.
    hooks.news.extendedNews = [] { return (browserOptions.flags & OPT_EXTENDED_NEWS) ? 1 : 0; };
    hooks.sound.eightBitSound = [] { return (browserOptions.flags & OPT_8BIT_SOUND) != 0; };
    hooks.file.rememberTempFile = [](LPCSTR name) {
        if (CQorVindelApp* app = Browser_app())
            app->RememberTempFile(name);
    };
    hooks.documentFrame.SetDialogHelpContext = [](DWORD context) {
        if (CQorVindelApp* app = Browser_app())
            app->SetDialogHelpContext(context);
    };
    // A layout without a document is still logged, with a null address.
    hooks.view.laidOut = [](CWinvindeDoc* doc) {
        if (CQorVindelApp* app = Browser_app())
            app->LogTiming("layout", doc ? doc->GetAddress() : nullptr);
    };

    // The forms of a page.
    hooks.documentFrame.BeginForm = Forms_beginForm;
    hooks.documentFrame.AddFormField = Forms_addFormField;
    hooks.documentFrame.PutFieldCharacter = Forms_putFieldCharacter;
    hooks.documentFrame.ActiveView = activeView;
    hooks.mail.pendingForm = Forms_pendingForm;

    // The Hotlists window's needs of the frame, the view and the application.
    hooks.hotlists = Browser_hotlistHooks();
    return hooks;
}

void Browser_wire()
{
    // Static, so the record outlives this call and its address stays valid; a second call refills
    // the same object.
    static EngineHooks hooks;
    hooks = Browser_wiring();
    Engine_install(hooks);
}
