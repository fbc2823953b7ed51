// The store's and the transfer's hooks as the program fills them.
#include "mailapp.h"
#include "maillibs.h"
#include "viewer.h"
#include "maillist.h"
#include "folderops.h"

#include "funnel.h"

namespace {

HWND OwnerWindow(int owner)
{
    // Both special owners end at the frame when their window is missing: the mailbox before it
    // exists, and the active window when GetActiveWindow gives null.
    if (owner == MAIL_OWNER_MAILBOX && g_mail.mailbox)
        return g_mail.mailbox;
    if (owner == MAIL_OWNER_ACTIVE) {
        HWND active = GetActiveWindow();
        if (active)
            return active;
    }
    return g_mail.frame;
}

int Box(int owner, const char* text, const char* caption, UINT type)
{
    return Funnel_MessageBox(OwnerWindow(owner), text, caption, type);
}

void StatusText(const char* text)
{
    // This is the overload with a field number. The one-argument MailSetStatusText calls this
    // hook, so using that one here would recurse without end.
    MailSetStatusText(1, text);
}

void Progress(const char* caption, long range, long position)
{
    MailShowProgress(g_mail.frame, caption, (int)range, (int)position);
}

void Beep()
{
    MessageBeep(MB_OK);
}

int Login(int offlineAllowed, LOGINREC* logon)
{
    return LoginPrompt(g_mail.frame, offlineAllowed, logon);
}

// The view windows' server numbers follow the listing as it changes.
void ListingChanging(STRLIST* old)
{
    // The old listing travels as a bare pointer in the message, so it must still be alive while
    // the view windows handle it.
    if (g_app.mdiClient)
        MailSendToChildren(g_app.mdiClient, MAIL_VIEW_CLASS, MCM_RENUMBER, 0, (LPARAM)old);
}

} // namespace

void MailWireProgram(MailUiHooks* hooks)
{
    *hooks = MailUiHooks{};
    hooks->String = MailModuleString;
    hooks->MessageBox = Box;
    hooks->SetStatusText = StatusText;
    hooks->ShowProgress = Progress;
    hooks->BusyChanged = MailBusyChanged;
    hooks->Beep = Beep;
    hooks->LoginPrompt = Login;
    hooks->ChooseFolder = FolderChooseTarget;
    hooks->ShowConnection = MailShowConnectionState;
    hooks->ShowFolder = MailShowFolderHook;
    hooks->ShowRoot = MailShowRootHook;
    hooks->FillListFromListing = MailFillFromListingHook;
    hooks->RemoveListRow = MailRemoveListRowHook;
    hooks->TreeImage = MailTreeImage;
    hooks->DeleteTreeImages = MailDeleteTreeImages;
    hooks->ListingChanging = ListingChanging;
    // MailUi_set copies the table, so the caller's hooks need not outlive this call, but a slot
    // changed afterwards has no effect until the table is set again.
    MailUi_set(hooks);
    MailLibs_set(nullptr);
}
