// Reply and forward: the source message from the active view window or the
// mailbox list, read for the command, and a compose window set up on it.
#include "compose.h"

#include "attachwin.h"
#include "commands.h"
#include "maillibs.h"
#include "settingsdlg.h"
#include "store.h"
#include "transfer.h"
#include "viewer.h"


namespace {

// The source message of the mailbox's first selected row, read whole or
// only its header; null when the command ends.
MAILMSG* ReadSelected(HWND frame, int method)
{
    HWND list = MailListWindow();
    int row = -1;
    if (!list || MailListSelection(list, &row, 1) < 1 || row < 0)
        return nullptr;
    MailListItem* item = MailListGetItem(list, row);
    if (!item)
        return nullptr;
    MAILMSG* msg = MailNewRecord();
    if (!msg) {
        MailOutOfMemory();
        return nullptr;
    }
    bool server = ServerIsCurrent() != 0;
    bool whole = true;
    if (server) {
        whole = method != COMPOSE_REPLY && method != COMPOSE_REPLY_ALL;
        MailSetStatusString(IDS_READING);
        int r;
        {
            MailBusyScope busy(1);
            r = whole ? Libs().ReadMail(g_mail.session, frame, item->number, 1, msg)
                      : Libs().ReadMailHeader(g_mail.session, frame, item->number, msg);
        }
        MailSetStatusText("");
        MailReportError(1, &g_mail.session, r);
        if (r != 1) {
            MailFreeRecord(msg);
            return nullptr;
        }
    } else if (!MailReadStoredRow(item, msg)) {
        MailFreeRecord(msg);
        return nullptr;
    }
    if (whole) {
        MailSetStatusString(IDS_DECODING);
        {
            MailBusyScope busy(100);
            AttachDecodeAll(nullptr, msg->attachCount, msg->attachments, &g_app.bintxt);
        }
        MailSetStatusText("");
        // The row may have moved while the message was read.
        MailMarkRead(list, row, server ? 1 : 0);
    }
    return msg;
}

} // namespace

void MailReplyCommand(HWND frame, UINT command)
{
    HWND active = g_app.mdiClient ? (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0) : nullptr;
    bool fromView = IsViewWindow(active);
    if (!active || (!fromView && active != g_mail.mailbox))
        return;
    if (!MailEnoughResources())
        return;
    int method = COMPOSE_FORWARD;
    if (command == IDM_REPLY) {
        if (MailSettingInt("MAIL", "confirm_reply_method", 1) != 0) {
            method = MailReplyMethodDialog(frame);
            if (method == 0)
                return;
        } else {
            method = MailSettingInt("MAIL", "replymethod", 1);
        }
        if (method < COMPOSE_REPLY || method > COMPOSE_REPLY_ALL_QUOTE)
            method = COMPOSE_REPLY;
    }
    MAILMSG* msg = fromView ? (MAILMSG*)ViewWordGet(active, VIEW_RECORD) : ReadSelected(frame, method);
    if (!msg)
        return;
    MailOpenCompose(frame, command == IDM_REPLY ? IDS_REPLYTITLE : IDS_FORWARDTITLE, method, msg);
    if (fromView) {
        if (command == IDM_FORWARD && IsWindow(active))
            SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)active, 0);
    } else {
        MailFreeRecord(msg);
    }
}
