// Moving, copying and deleting messages between folders, and the store's
// upkeep when the mailbox window closes.
#include "mailres.h"
#include "storeimpl.h"
#include "transfer.h"

#include <cstring>
#include <vector>

namespace {

bool SameFolder(const char* a, const char* b)
{
    return a && b && _strnicmp(a, b, 12) == 0;
}

} // namespace

int FolderCheckTarget(HWND owner, const char* sourceFolder, const char* targetFolder, int mode)
{
    (void)owner;
    int refusal = 0;
    if (SameFolder(sourceFolder, targetFolder))
        refusal = mode == TRANSFER_COPY ? IDS_COPYTOSOURCE : IDS_TARGETISSOURCE;
    else if (SameFolder(targetFolder, kRootFolder))
        refusal = IDS_TARGETISROOT;
    else if (SameFolder(targetFolder, kOutboxFolder))
        refusal = IDS_TARGETISOUTBOX;
    if (!refusal)
        return 1;
    MailBox(MAIL_OWNER_ACTIVE, MailString(refusal), MB_ICONSTOP);
    return 0;
}

int MessagesTransfer(HINSTANCE, HWND owner, const int* numbers, int mode, const char* sourceFolder,
                     const char* targetFolder, const char* targetName)
{
    const char* dir = g_mail.directory;
    std::string source = sourceFolder ? sourceFolder : g_mail.current.folderFile;
    char target[13] = "", name[33] = "";
    if (!numbers || source.empty())
        return 0;
    // Deleting skips FolderCheckTarget: messages already in the waste basket have it as both
    // source and target, and that check would refuse them.
    if (mode == TRANSFER_DELETE) {
        StoreCopy(target, sizeof target, kWasteFolder);
        StoreCopy(name, sizeof name, MailString(IDS_WASTEBASKET));
    } else {
        bool chosen = !targetFolder;
        if (targetFolder) {
            StoreCopy(target, sizeof target, targetFolder);
            StoreCopy(name, sizeof name, targetName);
        } else if (!MailUi().ChooseFolder || !MailUi().ChooseFolder(mode == TRANSFER_MOVE, target, name)) {
            return 0;
        }
        // Only a folder picked in the chooser must come with a display name; a caller that passes
        // the folder file may leave the name empty.
        if (!target[0] || (chosen && !name[0])) {
            MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_NOTARGET), MB_ICONEXCLAMATION);
            return 0;
        }
        if (!FolderCheckTarget(owner, source.c_str(), target, mode))
            return 0;
    }
    if (std::strcmp(target, kServerFolder) == 0) {
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_TARGETISSERVER), MB_ICONSTOP);
        return 0;
    }
    if (!StorePlainName(source.c_str()) || !StorePlainName(target))
        return 0;
    std::string sourceIndex = StoreSwapExtension(source, ".HDR");
    // Deleting from the waste basket itself copies nothing; the records are just marked further
    // down.
    if (!(mode == TRANSFER_DELETE && SameFolder(source.c_str(), kWasteFolder))) {
        std::string sourcePath = StorePath(dir, StoreSwapExtension(source, ".MSG"));
        std::string targetPath = StorePath(dir, StoreSwapExtension(target, ".MSG"));
        std::string targetIndex = StoreSwapExtension(target, ".HDR");
        StoreFile from, to;
        if (!from.Open(sourcePath, StoreOpenRead)) {
            MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), sourcePath.c_str(), MB_ICONEXCLAMATION);
            return 0;
        }
        if (!to.OpenOrCreate(targetPath)) {
            MailBoxCaption(MAIL_OWNER_ACTIVE, MailString(IDS_CANTOPEN), targetPath.c_str(), MB_ICONEXCLAMATION);
            return 0;
        }
        LoadedIndex* loaded = nullptr;
        const LoadedIndex* index = nullptr;
        // The current folder's index is borrowed, and `loaded` then stays null, so the release
        // after the loop never touches an index that g_mail.current still uses.
        if (SameFolder(source.c_str(), g_mail.current.folderFile) && g_mail.current.index) {
            index = g_mail.current.index;
        } else {
            index = loaded = IndexLoad(sourceIndex.c_str(), dir);
            if (!index) {
                MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_CANTLOADINDEX, sourceIndex.c_str()).c_str(),
                        MB_ICONEXCLAMATION);
                return 0;
            }
        }
        bool ok = true;
        for (const int* n = numbers; ok && *n > 0; ++n) {
            IndexRecord r;
            long length = -1;
            int64_t end = 0;
            // The end of the target is taken before the bytes are appended, because it becomes the
            // copy's offset. With a target of 5000 bytes and a message of 1200, the new record
            // gets offset 5000 and the file grows to 6200; if the record cannot be added, the file
            // is cut back to 5000.
            ok = IndexGetRecord(index, *n, &r) && (length = IndexRecordLength(r)) >= 0 && to.SeekEnd(&end)
                 && FileAppendRange(from, r.offset, length, to);
            if (!ok)
                break;
            r.offset = (uint32_t)end;
            r.flags = 0;
            int code = IndexAppendRecord(targetIndex.c_str(), dir, &r);
            if (code != STORE_OK) {
                // No message without its record.
                to.CutBack(end);
                if (code == STORE_FULL)
                    MailBox(MAIL_OWNER_ACTIVE, MailFormat(IDS_FOLDERFULL, name).c_str(), MB_ICONEXCLAMATION);
                ok = false;
            }
        }
        IndexFreeBlocks(loaded);
        if (!ok)
            return 0;
    }
    if (mode == TRANSFER_COPY)
        return 1;
    // Moving and deleting mark the source only after every copy has succeeded, so a failure part
    // way can leave a message in both folders but not in neither.
    for (const int* n = numbers; *n > 0; ++n)
        if (IndexMarkRecord(*n, 1, sourceIndex.c_str(), dir) < 0)
            return 0;
    return 1;
}

void StoreCloseMaintenance()
{
    // The loaded folder data goes first, since the steps below delete and rewrite folder files.
    MailFreeFolderData();
    const char* dir = g_mail.directory;
    if (MailSettingInt("MAIL", "Empty_Waste_Basket", 0) == 1) {
        FolderEntry* entry = FolderFindEntry(kRootFolder, dir, kWasteFolder);
        // The entry's number is needed for the mark, so the entry is freed only afterwards.
        bool marked = entry && FolderMarkEntry(1, entry->number, kRootFolder, dir) == STORE_OK;
        FolderFree(entry);
        // A waste basket that cannot be made again is entered again at the
        // next start (StoreEnsureSentMail), with its files.
        if (FolderDeleteFiles(kWasteFolder, dir) && marked)
            FolderCreate(kRootFolder, dir, kWasteFolder, MailString(IDS_WASTEBASKET), dir);
    }
    // The counter runs from 0 to 14 and compacting happens at 0: a stored 3 becomes 4, a stored 14
    // becomes 0.
    int counter = (MailSettingInt("MAIL", "Purge_Count", 0) + 1) % 15;
    // A negative setting keeps its sign through the remainder: -5 gives -4, which becomes 11 here.
    if (counter < 0)
        counter += 15;
    if (counter == 0) {
        // No new-mail check and no command while the files are rewritten.
        bool timer = g_mail.timerRunning != 0;
        if (timer)
            MailStopCheckTimer();
        {
            MailBusyScope busy(100);
            void* notice = MailUi().NoticeStart ? MailUi().NoticeStart(MailString(IDS_COMPACTING)) : nullptr;
            FolderCompact(kRootFolder, dir);
            if (MailUi().NoticeEnd)
                MailUi().NoticeEnd(notice);
        }
        if (timer)
            MailStartCheckTimer();
    }
    char text[16];
    wsprintfA(text, "%-d", counter);
    // Saved after compacting, so if the program ends during that work the old count remains and
    // the next close tries again.
    MailWriteSetting("MAIL", "Purge_Count", text);
    if (g_mail.tree) {
        // The nodes are deleted while the window still exists, and the images go last, when no
        // tree is left to draw them.
        OLDELETEALL(g_mail.tree);
        DestroyWindow(g_mail.tree);
        g_mail.tree = nullptr;
        if (MailUi().DeleteTreeImages)
            MailUi().DeleteTreeImages();
    }
}
