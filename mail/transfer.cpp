// Mail transfer: the new-mail check, the download into the inbox, the
// outbox, and the server mailbox with the connection.
#include "maillibs.h"
#include "mailres.h"
#include "storeimpl.h"
#include "transfer.h"

#include <cstring>
#include <memory>

namespace {

const char kInboxMessages[] = "QM_INBOX.MSG";
const char kInboxIndex[] = "QM_INBOX.HDR";
const char kOutboxMessages[] = "QMOUTBOX.MSG";
const char kOutboxIndex[] = "QMOUTBOX.HDR";

// A null name matches nothing, not even another null. Case is ignored, as it is in Windows file
// names.
bool Same(const char* a, const char* b)
{
    return a && b && lstrcmpiA(a, b) == 0;
}

bool CurrentIs(const char* folderFile)
{
    return Same(g_mail.current.folderFile, folderFile);
}

// LOGIN until it works or the log-on dialog is cancelled; a lost
// connection that took a logged-on program offline ends it too.
bool LogOnLoop(HWND window, int statusId)
{
    // Taken before the first attempt because MailReportError can clear loggedOn through
    // MailConnect(0). Without it, a connection lost just now would look the same as a program that
    // was offline all along.
    bool wasOn = g_mail.loggedOn != 0;
    for (;;) {
        MailSetStatusString(statusId);
        int r;
        {
            MailBusyScope busy(1);
            r = Libs().Login(window, &g_mail.logon, &g_mail.session);
        }
        MailSetStatusText("");
        bool online = MailReportError(1, &g_mail.session, r) != 0;
        if (r == 1)
            return true;
        // The dialog edits g_mail.logon, which the next turn of the loop passes to Login again.
        // With no dialog installed, the first failure is final.
        if ((!online && wasOn) || !MailUi().LoginPrompt || !MailUi().LoginPrompt(0, &g_mail.logon))
            return false;
    }
}

void SendQueued()
{
    MailSetStatusString(IDS_SENDINGQUEUED);
    if (MailSendOutbox(g_mail.session) == 1) {
        MailSetStatusString(IDS_QUEUEDSENT);
        if (MailUi().Beep)
            MailUi().Beep();
    } else {
        MailSetStatusText("");
    }
}

void FreeList(STRLIST* list)
{
    // StrListFree releases what the list holds and delete releases the STRLIST itself, so the list
    // must have come from new.
    if (list) {
        StrListFree(list);
        delete list;
    }
}

} // namespace

// Returns 0 only when mode is 1 and the connection is gone; callers in a loop take that as the
// signal to stop. Codes of zero or more pass silently, and other errors show their text and still
// return 1. Mode 0 takes its text from the SMTP library and leaves the POP3 connection alone.
int MailReportError(int mode, int* session, int code)
{
    if (code >= 0)
        return 1;
    const char* text = mode ? Libs().Pop3ErrorMessage(code) : Libs().SmtpErrorMessage(-1, code);
    if (text && *text)
        MailBox(MAIL_OWNER_FRAME, text, MB_ICONEXCLAMATION);
    if (mode == 1 && (code == POP3_NOTCONNECTED || code == POP3_LOST)) {
        // MailConnect(0) returns at once if the program wasn't logged on, so the caller's session
        // number is invalidated separately here. It comes second because MailConnect still needs
        // the old number for its Logoff.
        MailConnect(0);
        if (session)
            *session = -1;
        return 0;
    }
    return 1;
}

// Returns 1 for new mail, 0 for none or when offline, and -1 when the log-on or the download
// fails. In inbox mode 1 the messages stay on the server and only the listing is refreshed; in the
// other modes they are downloaded into the inbox. The outbox is sent after either path unless it
// returned early.
int MailCheckNow(HWND window)
{
    if (!g_mail.loggedOn)
        return 0;
    int newMail = 0;
    if (g_mail.inboxMode == 1) {
        g_mail.minuteCounter = 1;
        int r;
        {
            MailBusyScope busy(1);
            r = ServerMonitor(&g_mail.session, g_mail.mailbox, &g_mail.logon);
        }
        if (r > 0) {
            newMail = r == POP3_NEWMAIL;
            // The view is refilled only while it shows the server mailbox. ServerMonitor may have
            // replaced the listing, so the pointer is read afresh from g_mail.
            if (g_mail.listing && ServerIsCurrent() && MailUi().FillListFromListing)
                MailUi().FillListFromListing(g_mail.listing, newMail);
        } else if (r < 0) {
            MailConnect(0);
        }
    } else {
        // A new session, so that the server shows what arrived since the last one.
        {
            MailBusyScope busy(1);
            Libs().Logoff(g_mail.session, 1);
        }
        // Marks the old session as finished, so that a MailConnect(0) during the log-on below
        // doesn't log it off a second time.
        g_mail.session = -1;
        if (!LogOnLoop(window, IDS_LOGGINGON)) {
            // loggedOn was still set during the new log-on, so this call does the cleanup: it
            // stops the timer and updates the display. If MailReportError has already gone
            // offline, it does nothing.
            MailConnect(0);
            return -1;
        }
        MailSetStatusString(IDS_CHECKING);
        int r;
        {
            MailBusyScope busy(100);
            r = MailDownloadInbox();
        }
        MailSetStatusText("");
        if (r < 0)
            return -1;
        if (r > 0 && MailUi().ShowFolder)
            MailUi().ShowFolder(MailString(IDS_INBOX));
        newMail = r > 0;
    }
    SendQueued();
    return newMail;
}

// Returns the number of messages stored, 0 for an empty mailbox, or -1 on failure. A -1 can follow
// messages that were already stored and deleted from the server, since each one is completed
// before the next begins.
int MailDownloadInbox()
{
    if (g_mail.session == -1)
        return -1;
    STRLIST list;
    if (!StrListInit(&list, 0)) {
        MailOutOfMemory();
        if (g_mail.frame)
            PostMessageA(g_mail.frame, WM_CLOSE, 0, 0);
        return -1;
    }
    int count = 0, r;
    {
        MailBusyScope busy(1);
        r = Libs().ListMail(g_mail.session, g_mail.frame, &count, &list);
    }
    if (r != 1) {
        StrListFree(&list);
        MailReportError(1, &g_mail.session, r);
        return -1;
    }
    if (count <= 0) {
        StrListFree(&list);
        return 0;
    }
    std::string path = StorePath(g_mail.directory, kInboxMessages);
    StoreFile f;
    if (!f.Open(path, StoreOpenWrite)) {
        // Only a missing file is created. Any other open error means the file is there but can't
        // be had, which gets the "in use" message instead.
        bool exists = f.error() != ERROR_FILE_NOT_FOUND;
        if (exists || !f.Open(path, StoreCreateNew)) {
            StrListFree(&list);
            if (exists)
                MailBox(MAIL_OWNER_FRAME, (path + MailString(IDS_FILEINUSE)).c_str(), MB_ICONSTOP);
            else
                MailBoxCaption(MAIL_OWNER_FRAME, MailString(IDS_CANTCREATE), path.c_str(), MB_ICONSTOP);
            return -1;
        }
    }
    // size is the end of the last complete message: the offset of the next one and the point to
    // cut back to. If it is 1000 and a message of 250 bytes is saved, end becomes 1250, the record
    // gets offset 1000 and length 250, and size moves on to 1250.
    int64_t size = 0;
    if (!f.SeekEnd(&size)) {
        StrListFree(&list);
        return -1;
    }
    // The index stays open for the whole download.
    store::IndexWriter index;
    int opened = index.Open(kInboxIndex, g_mail.directory);
    int done = 0;
    // The common exit for failures from here on. It closes the message file and hides the progress
    // display before the box opens, so neither is held while the user reads it.
    auto stop = [&](const std::string& text, UINT icon) {
        StrListFree(&list);
        f.Close();
        MailHideProgress();
        if (!text.empty())
            MailBox(MAIL_OWNER_FRAME, text.c_str(), icon);
        return -1;
    };
    if (opened != STORE_OK)
        return stop(MailString(IDS_INBOXINDEXFAILED), MB_ICONEXCLAMATION);
    for (int i = 1; i <= count; ++i) {
        // The server numbers messages from 1 and the list counts from 0, hence i - 1.
        const char* line = StrListGet(&list, i - 1);
        // A full inbox takes no more: the rest stays on the server.
        if (index.count() >= kIndexNumberLimit)
            return stop(MailFormat(IDS_FOLDERFULL, MailString(IDS_INBOX)), MB_ICONEXCLAMATION);
        {
            MailBusyScope busy(1);
            r = Libs().SaveMail(g_mail.session, g_mail.frame, f.handle(), i);
        }
        int64_t end = 0;
        // The tests run in order and stop at the first failure. If the save fails, end stays 0, so
        // the size test further down can't mistake it for a file that is too big.
        bool kept = r == 1 && f.SeekEnd(&end) && end <= kStoreFileLimit && f.Commit();
        if (!kept) {
            // Nothing of the message stays in the file.
            f.CutBack(size);
            if (r != 1) {
                MailHideProgress();
                MailReportError(1, &g_mail.session, r);
                // Reports completed messages: a failure on the third of five shows 2 and 5.
                return stop(MailFormat(IDS_DOWNLOADFAILED, i - 1, count), MB_ICONSTOP);
            }
            if (end > kStoreFileLimit)
                return stop(MailFormat(IDS_FILETOOBIG, path.c_str()), MB_ICONSTOP);
            return stop(MailFormat(IDS_DOWNLOADFAILED, i - 1, count), MB_ICONSTOP);
        }
        // The record is written before the message leaves the server: a
        // failure here keeps it there and nothing of it in the store.
        int code;
        {
            MailBusyScope busy(100);
            code = index.Append(store::RecordFromListing(size, end - size, line));
        }
        if (code != STORE_OK) {
            // Without this cut the text would stay in the file with no record pointing to it.
            f.CutBack(size);
            return stop(code == STORE_FULL ? MailFormat(IDS_FOLDERFULL, MailString(IDS_INBOX))
                                           : std::string(MailString(IDS_INBOXINDEXFAILED)),
                        MB_ICONEXCLAMATION);
        }
        ++done;
        size = end;
        {
            // Deletion comes last, so an interruption before it leaves the message both in the
            // inbox and on the server rather than in neither.
            MailBusyScope busy(1);
            r = Libs().DeleteMail(g_mail.session, g_mail.frame, i);
        }
        MailShowProgress(IDS_RECEIVING, count, i);
        // Only a lost connection ends the loop. The message just stored is already in done, so the
        // result still counts it.
        if (!MailReportError(1, &g_mail.session, r))
            break;
    }
    MailHideProgress();
    StrListFree(&list);
    return done;
}

// Returns 1 when the last attempted send succeeded and 0 otherwise, including when there was
// nothing to send. Earlier failures don't show in the result: a failure followed by a success
// gives 1, the reverse gives 0.
int MailSendOutbox(int session)
{
    (void)session;  // the program's session: logging on here replaces it
    const char* dir = g_mail.directory;
    if (!StoreExists(StorePath(dir, kOutboxIndex)))
        return 0;
    LoadedIndex* index = IndexLoad(kOutboxIndex, dir);
    if (!index)
        return 0;
    // The count is fixed here, so messages queued during the run wait for the next one; the same
    // number decides at the end whether the files may go.
    int count = index->count;
    int sendOption = MailSettingInt("MAIL", "send_option", 0);
    int saveSent = MailSettingInt("MAIL", "save_to_sent_mail", 0);
    bool loggedHere = false;
    // A nonzero send_option sends through the POP3 session and so needs a log-on; zero sends by
    // SMTP and needs only a relay host.
    if (sendOption != 0 && !g_mail.loggedOn) {
        if (!LogOnLoop(g_mail.frame, IDS_CONNECTING)) {
            IndexFreeBlocks(index);
            return 0;
        }
        loggedHere = true;
        // Set directly rather than through MailConnect, which would also list the mailbox, start
        // the timer and call back into this function. It must be set, because MailConnect(0) does
        // nothing for a lost connection while loggedOn is 0.
        g_mail.loggedOn = 1;
    } else if (sendOption == 0 && g_mail.host[0] && MailSetting("SMTP", "RelayHost", 80).empty()) {
        // The relay the user set stays: the POP host fills only an empty one.
        MailWriteSetting("SMTP", "RelayHost", g_mail.host);
    }
    int last = 0;
    bool allDone = true, sentMailFailed = false;
    {
        MailBusyScope busy(1);
        for (int j = 1; j <= count; ++j) {
            IndexRecord rec;
            if (!IndexGetRecord(index, j, &rec)) {
                MailBox(MAIL_OWNER_FRAME, MailString(IDS_OUTBOXRECORD), MB_ICONEXCLAMATION);
                allDone = false;
                break;
            }
            // Nonzero flags mean the message was dealt with in an earlier run. Skipping it leaves
            // allDone true, so it doesn't keep the files alive.
            if (rec.flags != 0)
                continue;
            long length = IndexRecordLength(rec);
            if (length < 0) {
                allDone = false;
                continue;
            }
            MailSetStatusString(IDS_SENDING);
            int r = sendOption ? Libs().SendMailFromFile(g_mail.session, g_mail.frame, dir, kOutboxMessages,
                                                         rec.offset, (DWORD)length)
                               : Libs().SmtpSendMailFromFile(g_mail.frame, dir, kOutboxMessages, rec.offset,
                                                             (DWORD)length);
            last = r;
            if (r != 1) {
                allDone = false;
                // By SMTP the mode is 0 and the answer is always 1, so one failed message doesn't
                // hold up the rest. By POP3 a lost connection ends the run.
                if (!MailReportError(sendOption ? 1 : 0, &g_mail.session, r))
                    break;
                continue;
            }
            bool moved = false;
            if (saveSent && !sentMailFailed) {
                // The list of record numbers ends with 0, so this moves just record j.
                int numbers[2] = {j, 0};
                moved = MessagesTransfer(g_mail.instance, g_mail.mailbox, numbers, TRANSFER_MOVE, kOutboxFolder,
                                         kSentFolder, MailString(IDS_SENTMAIL))
                        != 0;
                if (!moved) {
                    MailBox(MAIL_OWNER_MAILBOX, MailString(IDS_SENTMAILFAILED), MB_ICONEXCLAMATION);
                    // After one failed move the rest of the run only marks its messages, so the
                    // user sees this box once.
                    sentMailFailed = true;
                }
            }
            // A message that wasn't moved must be marked, or the next run would send it again. If
            // marking fails, the loop stops before more messages get into that state.
            if (!moved && IndexMarkRecord(j, 1, kOutboxIndex, dir) < 0) {
                allDone = false;
                break;
            }
            if (CurrentIs(kOutboxFolder) && MailUi().RemoveListRow)
                MailUi().RemoveListRow(j);
            if (moved && CurrentIs(kSentFolder) && MailUi().ShowFolder)
                MailUi().ShowFolder(MailString(IDS_SENTMAIL));
        }
    }
    // Ends only a log-on made here, and only if a lost connection hasn't already ended it.
    if (loggedHere && g_mail.loggedOn) {
        MailBusyScope busy(1);
        Libs().Logoff(g_mail.session, 1);
        g_mail.session = -1;
        g_mail.loggedOn = 0;
    }
    MailSetStatusText("");
    IndexFreeBlocks(index);
    // Every record is done: the outbox's files go (unless a message was
    // queued meanwhile).
    if (allDone && IndexFileCount(kOutboxIndex, dir) == count) {
        // The index goes first. If the second removal fails, leftover text without an index counts
        // as an empty outbox on the next run; the other order could leave records pointing at
        // missing text.
        if (StoreRemove(StorePath(dir, kOutboxIndex)))
            StoreRemove(StorePath(dir, kOutboxMessages));
    }
    return last == 1 ? 1 : 0;
}

// Goes online for a nonzero argument and offline for zero. Returns 1 if the state changed, and 0
// if it was already as asked or the log-on or listing failed.
int MailConnect(int online)
{
    if (online) {
        if (g_mail.loggedOn)
            return 0;
        if (!LogOnLoop(g_mail.frame, IDS_CONNECTING))
            return 0;
        if (g_mail.inboxMode == 1) {
            // The listing comes before loggedOn is set, so a failure here only has to end the
            // session; no node, timer or display has been touched yet.
            if (!ServerListMailbox(g_mail.session, g_mail.mailbox)) {
                MailBusyScope busy(1);
                Libs().Logoff(g_mail.session, 1);
                g_mail.session = -1;
                return 0;
            }
            ServerHideEmptyInbox(g_mail.tree);
            ServerAddNode(g_mail.tree);
            if (MailUi().ShowFolder)
                MailUi().ShowFolder(MailString(IDS_SERVERMAILBOX));
        }
        // Must precede SendQueued, which would otherwise log on a second time when mail is sent
        // through the POP3 session.
        g_mail.loggedOn = 1;
        if (MailUi().ShowConnection)
            MailUi().ShowConnection(1);
        SendQueued();
        // Sending can lose the connection and take the program offline, so loggedOn is tested
        // again before the timer starts.
        if (g_mail.loggedOn && g_mail.checkInterval > 0) {
            g_mail.minuteCounter = 1;
            MailStartCheckTimer();
        }
        return 1;
    }
    if (!g_mail.loggedOn)
        return 0;
    // Cleared first, so a nested MailConnect(0) from the steps below returns at once.
    g_mail.loggedOn = 0;
    MailStopCheckTimer();
    // The view leaves the server mailbox before its node and listing are removed, so it doesn't go
    // on showing rows that have been freed.
    if (ServerIsCurrent() && MailUi().ShowRoot)
        MailUi().ShowRoot();
    if (g_mail.inboxMode == 1) {
        ServerRemoveNode(g_mail.tree);
        ServerFreeListing(g_mail.mailbox);
    }
    if (MailUi().ShowConnection)
        MailUi().ShowConnection(0);
    if (g_mail.session != -1) {
        MailBusyScope busy(1);
        Libs().Logoff(g_mail.session, 1);
    }
    g_mail.session = -1;
    return 1;
}

// Fetches a complete new listing into g_mail.listing, which owns it; the returned pointer is the
// same object and must not be freed by the caller. On failure the result is null.
STRLIST* ServerListMailbox(int session, HWND mailbox)
{
    std::unique_ptr<STRLIST> list(new (std::nothrow) STRLIST{});
    if (!list || !StrListInit(list.get(), 0)) {
        MailOutOfMemory();
        return nullptr;
    }
    int count = 0, r;
    {
        MailBusyScope busy(1);
        r = Libs().ListMail(session, g_mail.frame, &count, list.get());
    }
    if (r != 1) {
        MailHideProgress();
        // unique_ptr deletes only the STRLIST object, so its contents have to be freed by hand on
        // each early exit.
        StrListFree(list.get());
        MailReportError(1, &g_mail.session, r);
        return nullptr;
    }
    // The old listing is given up only once the new one has arrived.
    ServerFreeListing(mailbox);
    g_mail.listing = list.release();
    return g_mail.listing;
}

void ServerFreeListing(HWND)
{
    FreeList(g_mail.listing);
    // Cleared so that a second call, or a test of the listing elsewhere, doesn't meet a freed
    // pointer.
    g_mail.listing = nullptr;
}

// Brings the listing up to date. A positive result is the library's code and means the listing was
// rebuilt; 0 means that nothing had to change or that the library itself answered 0, which drops
// the listing. Running out of memory leaves the old listing in place.
int ServerMonitor(int* session, HWND mailbox, LOGINREC* logon)
{
    STRLIST* old = g_mail.listing;
    if (!old)
        return SERVER_NOLISTING;
    int deleted = 0, undeleted = 0;
    for (int i = 0; i < StrListCount(old); ++i) {
        const char* line = StrListGet(old, i);
        // A row starting with 'd' is a message marked as deleted. The library is told whether
        // there are such rows and how many others remain.
        if (line && line[0] == 'd')
            deleted = 1;
        else
            ++undeleted;
    }
    std::unique_ptr<STRLIST> answer(new (std::nothrow) STRLIST{});
    if (!answer || !StrListInit(answer.get(), 2048)) {
        MailOutOfMemory();
        return SERVER_NOMEMORY;
    }
    int r;
    {
        MailBusyScope busy(1);
        MailSetStatusString(IDS_CHECKING);
        r = Libs().MonitorMail(g_mail.frame, deleted, logon, &undeleted, answer.get(), session);
        MailSetStatusText("");
    }
    if (r <= 0) {
        StrListFree(answer.get());
        // Asked before the listing is freed, while the state still tells which folder is shown.
        // The error box comes last, when the view has already moved away.
        bool current = ServerIsCurrent();
        ServerFreeListing(mailbox);
        if (current && MailUi().ShowRoot)
            MailUi().ShowRoot();
        MailReportError(1, session, r);
        return r;
    }
    // Called while the old listing is still valid, since the view may need its rows; it is freed
    // further down.
    if (MailUi().ListingChanging)
        MailUi().ListingChanging(old);
    if (r == POP3_NEWMAIL)
        MailSetStatusString(IDS_NEWMAIL);
    if (r != POP3_NEWMAIL && !deleted) {
        StrListFree(answer.get());
        return 0;
    }
    // The new listing is the old rows without the deleted ones, followed by the answer's rows.
    // Four rows with one marked 'd' and two new messages give five. Order matters, because
    // ServerRetrieve takes row n - 1 as message n.
    std::unique_ptr<STRLIST> fresh(new (std::nothrow) STRLIST{});
    bool ok = fresh && StrListInit(fresh.get(), 0);
    for (int i = 0; ok && i < StrListCount(old); ++i) {
        const char* line = StrListGet(old, i);
        if (line && line[0] != 'd')
            ok = StrListAppend(fresh.get(), line) != 0;
    }
    for (int i = 0; ok && i < StrListCount(answer.get()); ++i)
        ok = StrListAppend(fresh.get(), StrListGet(answer.get(), i)) != 0;
    StrListFree(answer.get());
    if (!ok) {
        if (fresh)
            StrListFree(fresh.get());
        MailOutOfMemory();
        return SERVER_NOMEMORY;
    }
    // The swap waits until the new list is complete, so a failed append can't leave half a listing
    // behind.
    ServerFreeListing(mailbox);
    g_mail.listing = fresh.release();
    return r;
}

// Copies or moves server messages into a local folder. numbers holds message numbers from 1 up and
// ends with 0 or a negative value. Returns 1 when all went through and 0 at the first failure;
// messages handled before that stay in the folder.
int ServerRetrieve(const int* numbers, const char* targetFolder, int move)
{
    if (!numbers || !StorePlainName(targetFolder))
        return 0;
    std::string messageFile = StoreSwapExtension(targetFolder, ".MSG");
    std::string indexFile = StoreSwapExtension(targetFolder, ".HDR");
    StoreFile f;
    int64_t size = 0;
    if (!f.OpenOrCreate(StorePath(g_mail.directory, messageFile)) || !f.SeekEnd(&size))
        return 0;
    int count = 0;
    while (numbers[count] > 0)
        ++count;
    MailBusyScope busy(1);
    for (int k = 0; k < count; ++k) {
        int n = numbers[k];
        MAILMSG msg;
        if (!MailMsgInit(&msg)) {
            MailOutOfMemory();
            return 0;
        }
        int r = Libs().ReadMail(g_mail.session, g_mail.frame, n, 0, &msg);
        if (r != 1) {
            MailHideProgress();
            MailReportError(1, &g_mail.session, r);
            MailMsgFree(&msg);
            return 0;
        }
        // Copied now because the failure box below needs it after msg has been freed.
        std::string subject = msg.subject ? std::string(msg.subject).substr(0, 80) : "";
        int64_t end = 0;
        bool ok = MessageWriteDownloaded(&msg, f) && f.SeekEnd(&end) && end <= kStoreFileLimit && f.Commit();
        MailMsgFree(&msg);
        MailShowProgress(move ? IDS_MOVING : IDS_COPYING, count, k + 1);
        const char* line = g_mail.listing ? StrListGet(g_mail.listing, n - 1) : nullptr;
        // The record is written only after the text is committed. A failed write takes the
        // STORE_WRITE code, so both kinds of failure share the same cut back and message.
        int code = ok ? store::AppendFromListing(indexFile.c_str(), g_mail.directory, size, end - size,
                                                 line ? line : "")
                      : STORE_WRITE;
        if (code != STORE_OK) {
            f.CutBack(size);
            MailHideProgress();
            MailBox(MAIL_OWNER_FRAME,
                    MailFormat(move ? IDS_SERVERMOVEFAILED : IDS_SERVERCOPYFAILED, n, subject.c_str()).c_str(),
                    MB_ICONEXCLAMATION);
            return 0;
        }
        size = end;
        // A move is a copy followed by a delete, so the server's message goes only once the local
        // one has its text and record. A delete error other than a lost connection is reported and
        // the loop carries on.
        if (move) {
            r = Libs().DeleteMail(g_mail.session, g_mail.frame, n);
            if (!MailReportError(1, &g_mail.session, r)) {
                MailHideProgress();
                return 0;
            }
        }
    }
    MailHideProgress();
    return 1;
}

// Settles the target folder, from the argument or by asking the user, and checks it before
// ServerRetrieve touches any file.
int ServerRetrieveTo(const int* numbers, const char* targetFolder, int move)
{
    // Thirteen bytes hold an 8.3 file name and its terminator: QM_INBOX.MSG is 12 characters plus
    // the null.
    char file[13] = "", name[33] = "";
    if (targetFolder) {
        StoreCopy(file, sizeof file, targetFolder);
    } else if (!MailUi().ChooseFolder || !MailUi().ChooseFolder(move, file, name)) {
        return 0;
    }
    if (!file[0])
        return 0;
    if (!FolderCheckTarget(g_mail.frame, kServerFolder, file, move ? TRANSFER_MOVE : TRANSFER_COPY))
        return 0;
    return ServerRetrieve(numbers, file, move);
}
