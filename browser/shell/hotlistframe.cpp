// The frame's side of the hotlists: the Hotlists window it keeps, the
// hotlist menus on its menu bar and their commands, the menu import, and
// what the Hotlists window needs of the program.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "app.h"
#include "document.h"
#include "hotlist.h"
#include "hotlistmenu.h"
#include "hotlistmgr.h"
#include "mainfrm.h"
#include "menuimportdlg.h"
#include "qorvdlres.h"
#include "view.h"
#include "wiring.h"

#include <new>

namespace {

CWinvindeView* activeView()
{
    CMainFrame* frame = CMainFrame::Main();
    return frame ? frame->ActiveView() : nullptr;
}

CWinvindeDoc* activeDocument()
{
    CWinvindeView* view = activeView();
    return view ? view->GetDocument() : nullptr;
}

} // namespace

HotlistManagerHooks Browser_hotlistHooks()
{
    HotlistManagerHooks hooks{};
    hooks.hasActiveView = [] { return (BOOL)(activeView() != nullptr); };
    hooks.loadDocument = [](LPCSTR url) {
        if (CWinvindeView* view = activeView())
            view->LoadDocument(url, FALSE, FALSE, 0, nullptr);
    };
    hooks.currentDocument = [](std::string* title, std::string* url) {
        CWinvindeDoc* doc = activeDocument();
        if (!doc)
            return FALSE;
        *title = (LPCSTR)doc->GetTitle();
        *url = doc->GetAddress() ? doc->GetAddress() : "";
        return TRUE;
    };
    hooks.rebuildMenus = [] {
        if (CMainFrame* frame = CMainFrame::Main()) {
            frame->RemoveHotlistMenus();
            frame->BuildHotlistMenus();
        }
    };
    hooks.help = [](DWORD context) {
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(context, HELP_CONTEXT);
    };
    hooks.setHelpContext = [](DWORD context) {
        if (CQorVindelApp* app = Browser_app())
            app->SetDialogHelpContext(context);
    };
    hooks.askText = HotlistManager_textEntry;
    return hooks;
}

void CMainFrame::CreateHotlistManager()
{
    // The hotlists are read at once, for the menu bar; their window is made
    // when it is first needed (every window made at start-up is a wait).
    HotlistRegistry_loadSettings();
}

HotlistManagerDialog* CMainFrame::HotlistManager()
{
    if (m_hotlistManager || !m_hWnd)
        return m_hotlistManager;
    HWND focus = ::GetFocus();
    m_hotlistManager = new (std::nothrow) HotlistManagerDialog;
    if (m_hotlistManager && !m_hotlistManager->Create(this)) {
        delete m_hotlistManager;
        m_hotlistManager = nullptr;
    }
    // The window is made hidden: the keys stay where the user had them.
    if (focus && ::IsWindow(focus) && ::GetFocus() != focus)
        ::SetFocus(focus);
    return m_hotlistManager;
}

// The frame's end is the program's: the hotlists go with their window.
void CMainFrame::DeleteHotlistManager()
{
    delete m_hotlistManager;
    m_hotlistManager = nullptr;
    HotlistRegistry_deleteAll();
}

void CMainFrame::BuildHotlistMenus()
{
    // In kiosk mode the frame has no menu.
    if (m_kiosk || !m_hWnd)
        return;
    HMENU fresh = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    if (!fresh)
        return;
    BuildHotlistPopups(fresh);
    HMENU old = ::GetMenu(m_hWnd);
    ::SetMenu(m_hWnd, fresh);
    if (old && old != m_hMenuDefault)
        ::DestroyMenu(old);
    ::DrawMenuBar(m_hWnd);
}

void CMainFrame::RemoveHotlistMenus()
{
    ClearHotlistSlots();
    if (!m_hWnd)
        return;
    HMENU current = ::GetMenu(m_hWnd);
    if (current && current != m_hMenuDefault) {
        ::SetMenu(m_hWnd, m_kiosk ? nullptr : m_hMenuDefault);
        ::DestroyMenu(current);
        ::DrawMenuBar(m_hWnd);
    }
}

void CMainFrame::OnHotlistCommand(UINT id)
{
    HotlistItem* entry = HotlistMenu_entryForCommand(id);
    CWinvindeView* view = ActiveView();
    if (entry && view) {
        std::string url = entry->url;  // the load may rebuild the menus
        view->LoadDocument(url.c_str(), FALSE, FALSE, 0, nullptr);
    }
}

void CMainFrame::OnHotlists()
{
    HotlistManagerDialog* manager = HotlistManager();
    if (!manager)
        return;
    manager->ShowWindow(SW_SHOWNORMAL);
    manager->BringWindowToTop();
    manager->m_list.SetFocus();
}

void CMainFrame::OnAddToHotlist()
{
    CWinvindeDoc* doc = activeDocument();
    if (doc && doc->GetAddress() && *doc->GetAddress())
        if (HotlistManagerDialog* manager = HotlistManager())
            manager->HotlistManager_addEntry(FALSE, TRUE);
}

void CMainFrame::OnUpdateAddToHotlist(CCmdUI* pCmdUI)
{
    CWinvindeDoc* doc = activeDocument();
    pCmdUI->Enable(doc && doc->GetAddress() && *doc->GetAddress());
}

void CMainFrame::OnMenuImport()
{
    MenuImportDialog dialog(HotlistManager(), this);
    dialog.DoModal();
}
