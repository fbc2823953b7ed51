// Ids of the strings the mail client takes from its language module
// QORMAILR.NLS. The store and transfer reach the texts through MailString.
#pragma once

enum MailStringId {
    IDS_APPTITLE = 1,            // caption of every box and of the frame
    IDS_ROOTFOLDER = 35,         // display names of the default folders
    IDS_INBOX = 36,
    IDS_OUTBOX = 37,
    IDS_WASTEBASKET = 38,
    IDS_SENTMAIL = 39,
    IDS_SERVERMAILBOX = 40,
    IDS_CONNECT = 45,            // menu item 1012 while offline
    IDS_DISCONNECT = 46,         // and while logged on

    IDS_MOVING = 1002,           // status and meter of a move, a copy
    IDS_COPYING = 1003,
    IDS_MOVED = 1004,
    IDS_MOVECOPYDONE = 1005,
    IDS_LOGGINGON = 1006,
    IDS_CHECKING = 1007,
    IDS_SENDINGQUEUED = 1008,
    IDS_QUEUEDSENT = 1009,
    IDS_RECEIVING = 1012,        // meter of a download
    IDS_SENDING = 1014,
    IDS_NEWMAIL = 1015,
    IDS_CONNECTING = 1016,

    IDS_CANTOPEN = 1100,         // the caption is the file's path
    IDS_CANTCREATE = 1101,
    IDS_FILEINUSE = 1212,        // after the path
    IDS_DOWNLOADFAILED = 1229,   // %d messages of %d were received
    IDS_OUTBOXRECORD = 1230,
    IDS_SENTMAILFAILED = 1231,
    IDS_INBOXINDEXFAILED = 1235,

    IDS_TARGETISSOURCE = 1303,
    IDS_TARGETISROOT = 1304,
    IDS_TARGETISOUTBOX = 1305,
    IDS_NOTARGET = 1408,
    IDS_COPYTOSOURCE = 1409,
    IDS_TARGETISSERVER = 1410,
    IDS_CANTLOADINDEX = 1411,    // %s: the index file
    IDS_COMPACTING = 1412,
    IDS_SERVERMOVEFAILED = 1430, // %d, %s: number and subject
    IDS_SERVERCOPYFAILED = 1431,

    // The store's own refusals.
    IDS_FOLDERFULL = 1440,       // %s: the folder's display name; it holds 32,767 messages
    IDS_FILETOOBIG = 1441,       // %s: a message file would pass 2 GB
    IDS_NOTSTORED = 1442,        // %s: the message file; an outgoing message was not stored

    IDS_OUTOFMEMORY = 23005,
};
