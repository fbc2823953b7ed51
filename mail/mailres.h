// Every resource id of the mail client: what QORMAILR.NLS holds (strings,
// menu, accelerators, dialog templates, icons, bitmaps, cursors), the
// command ids of the menu and the toolbars, and the controls of the
// templates (template number x 100 + n). Plain #defines: the resource
// compiler reads this file too.
#pragma once

// ---- Strings -------------------------------------------------------------
#define IDS_APPTITLE           1     // caption of every box and of the frame
#define IDS_NEWMESSAGE         12    // compose window titles
#define IDS_REPLYTITLE         13
#define IDS_FORWARDTITLE       14
#define IDS_MAILBOXTITLE       15
#define IDS_CHOOSEDIRECTORY    29    // title of the directory chooser
#define IDS_ROOTFOLDER         35    // display names of the default folders
#define IDS_INBOX              36
#define IDS_OUTBOX             37
#define IDS_WASTEBASKET        38
#define IDS_SENTMAIL           39
#define IDS_SERVERMAILBOX      40
#define IDS_CONNECT            45    // menu item 1012 while offline
#define IDS_DISCONNECT         46    // and while logged on
#define IDS_SORTASCENDING      50    // menu item 1308 while the list is sorted descending
#define IDS_SORTDESCENDING     51    // and while it is sorted ascending
#define IDS_TOOLBARTEXTS       60    // captions of the text toolbar, each ending with ';'

// Help texts of the menu items and toolbar buttons (shown in the status bar).
#define IDS_HELP_OPEN          101
#define IDS_HELP_SAVE          102
#define IDS_HELP_MOVE          103
#define IDS_HELP_COPY          104
#define IDS_HELP_DELETE        105
#define IDS_HELP_PRINT         106
#define IDS_HELP_REPLY         107
#define IDS_HELP_FORWARD       108
#define IDS_HELP_NEW           109
#define IDS_HELP_SENDQUEUED    110
#define IDS_HELP_NEWFOLDER     111
#define IDS_HELP_MOVEFOLDER    112
#define IDS_HELP_DELETEFOLDER  113
#define IDS_HELP_DISCONNECT    114
#define IDS_HELP_CONNECT       115
#define IDS_HELP_EXIT          199
#define IDS_HELP_PREVIOUS      201
#define IDS_HELP_NEXT          202
#define IDS_HELP_CUT           211
#define IDS_HELP_COPYTEXT      212
#define IDS_HELP_PASTE         213
#define IDS_HELP_INSERTFILE    221
#define IDS_HELP_FIND          231
#define IDS_HELP_FINDNEXT      232
#define IDS_HELP_CHECKMAIL     301
#define IDS_HELP_SPLIT         302
#define IDS_HELP_STANDARDCOLS  311
#define IDS_HELP_CUSTOMCOLS    312
#define IDS_HELP_SORTSENDER    321
#define IDS_HELP_SORTDATE      322
#define IDS_HELP_SORTSIZE      323
#define IDS_HELP_SORTSUBJECT   324
#define IDS_HELP_SORTREVERSE   325
#define IDS_HELP_TOOLBAR       331
#define IDS_HELP_STATUSBAR     332
#define IDS_HELP_LOGONSETTINGS 401
#define IDS_HELP_PREFERENCES   402
#define IDS_HELP_VIEWHEADERS   403
#define IDS_HELP_TOOLBARSTYLE  404
#define IDS_HELP_FONT          405
#define IDS_HELP_CONFIRMATIONS 406
#define IDS_HELP_EMPTYWASTE    407
#define IDS_HELP_TILE          501
#define IDS_HELP_CASCADE       502
#define IDS_HELP_ARRANGE       503
#define IDS_HELP_INDEX         601
#define IDS_HELP_ABOUT         602

// Status texts.
#define IDS_READING            1000
#define IDS_MOVING             1002  // status and meter of a move, a copy
#define IDS_COPYING            1003
#define IDS_MOVED              1004
#define IDS_MOVECOPYDONE       1005
#define IDS_LOGGINGON          1006
#define IDS_CHECKING           1007
#define IDS_SENDINGQUEUED      1008
#define IDS_QUEUEDSENT         1009
#define IDS_RECEIVING          1012  // meter of a download
#define IDS_SENDING            1014
#define IDS_NEWMAIL            1015
#define IDS_CONNECTING         1016
#define IDS_MESSAGECOUNT       1050  // %d: status field 2

// Boxes of the store and the transfer.
#define IDS_CANTOPEN           1100  // the caption is the file's path
#define IDS_CANTCREATE         1101
#define IDS_FILEINUSE          1212  // after the path
#define IDS_DOWNLOADFAILED     1229  // %d messages of %d were received
#define IDS_OUTBOXRECORD       1230
#define IDS_SENTMAILFAILED     1231
#define IDS_DISCONNECTQUESTION 1227  // OK/Cancel before logging off
#define IDS_INBOXINDEXFAILED   1235
#define IDS_TARGETISSOURCE     1303
#define IDS_TARGETISROOT       1304
#define IDS_TARGETISOUTBOX     1305
#define IDS_COLUMNSENDER       1340  // the list's column titles, 1340 + column
#define IDS_COLUMNDATE         1341
#define IDS_COLUMNSIZE         1342
#define IDS_COLUMNSUBJECT      1343

// The frame's log-on and close.
#define IDS_OTHERUSERDOWNLOAD  1360  // Yes/No: the server user is not the stored one (download mode)
#define IDS_OTHERUSERSERVER    1361  // the same in server-mailbox mode
#define IDS_OFFLINEOTHERUSER   1362
#define IDS_OFFLINEBADPASSWORD 1363
#define IDS_NOMAILBOXWINDOW    1364
#define IDS_CALLRUNNING        1365
#define IDS_COMPOSEOPEN        1367  // Yes/No

// The mail directory.
#define IDS_NODIRECTORY        1380
#define IDS_BADDRIVE           1381  // %c: the drive letter
#define IDS_CANTMAKEDIRECTORY  1382  // %s: the path

#define IDS_CANTCREATESTORE    1400
#define IDS_NOTARGET           1408
#define IDS_COPYTOSOURCE       1409
#define IDS_TARGETISSERVER     1410
#define IDS_CANTLOADINDEX      1411  // %s: the index file
#define IDS_COMPACTING         1412
#define IDS_CANTCREATESENT     1414
#define IDS_SERVERMOVEFAILED   1430  // %d, %s: number and subject
#define IDS_SERVERCOPYFAILED   1431
// The store's own refusals.
#define IDS_FOLDERFULL         1440  // %s: the folder's display name; it holds 32,767 messages
#define IDS_FILETOOBIG         1441  // %s: a message file would pass 2 GB
#define IDS_NOTSTORED          1442  // %s: the message file; an outgoing message was not stored

#define IDS_OUTOFMEMORY        23005

// ---- Menu 1 and the commands -------------------------------------------------
#define IDM_MAINMENU           1
#define MAIL_WINDOWMENU_POS    4     // the window menu is submenu 4 of the bar
#define MAIL_FIRSTCHILD        1700  // MDI window list ids

#define IDM_OPEN               1000
#define IDM_NEW                1001
#define IDM_SAVE               1002
#define IDM_MOVE               1003
#define IDM_COPY               1004
#define IDM_DELETE             1005
#define IDM_FORWARD            1006
#define IDM_REPLY              1007
#define IDM_PRINT              1008
#define IDM_EXIT               1009
#define IDM_SENDQUEUED         1011
#define IDM_CONNECT            1012
#define IDM_SWITCHFOCUS        1097
#define IDM_CONTEXTDELETE      1098
#define IDM_CONTEXTOPEN        1099
#define IDM_NEWFOLDER          1101
#define IDM_DELETEFOLDER       1102
#define IDM_MOVEFOLDER         1103
#define IDM_CUT                1200
#define IDM_COPYTEXT           1201
#define IDM_PASTE              1202
#define IDM_INSERTFILE         1203
#define IDM_FIND               1206
#define IDM_FINDNEXT           1207
#define IDM_STANDARDCOLUMNS    1300
#define IDM_CUSTOMCOLUMNS      1301
#define IDM_TOOLBAR            1302
#define IDM_STATUSBAR          1303
#define IDM_SORTSENDER         1304
#define IDM_SORTDATE           1305
#define IDM_SORTSIZE           1306
#define IDM_SORTSUBJECT        1307
#define IDM_SORTREVERSE        1308
#define IDM_SPLIT              1309
#define IDM_CHECKMAIL          1310
#define IDM_PREVIOUS           1311
#define IDM_NEXT               1312
#define IDM_LOGONSETTINGS      1400
#define IDM_PREFERENCES        1402
#define IDM_VIEWHEADERS        1403
#define IDM_FONT               1404
#define IDM_CONFIRMATIONS      1407
#define IDM_TOOLBARSTYLE       1408
#define IDM_EMPTYWASTE         1409
#define IDM_HELPINDEX          1500
#define IDM_ABOUT              1502
#define IDM_TILE               1600
#define IDM_CASCADE            1601
#define IDM_ARRANGE            1602
#define IDM_CLOSECHILD         1603
#define IDM_ADDRESSBOOK        1604
#define IDM_DISCONNECTBUTTON   10013 // toolbar: shown while logged on
#define IDM_CONNECTBUTTON      10014 // toolbar: shown while offline
// Commands of the compose window, forwarded by the frame.
#define IDM_COMPOSE_SEND       13001
#define IDM_COMPOSE_HEADER     13003
#define IDM_COMPOSE_ATTACHMENTS 13004
#define IDM_COMPOSE_OPTIONS    13005
#define IDM_COMPOSE_INSERTFILE 13006
#define IDM_COMPOSE_TO         13101
#define IDM_COMPOSE_CC         13103
#define IDM_COMPOSE_BCC        13104
#define IDM_COMPOSE_ADDFILE    13201
#define IDM_COMPOSE_REMOVEFILE 13202

// ---- Accelerator tables --------------------------------------------------------
#define IDA_COMPOSE            10000
#define IDA_MAILBOX            10001
#define IDA_VIEW               10002

// ---- Child windows of the frame ---------------------------------------------------
#define IDC_TOOLBAR            100
#define IDC_STATUSBAR          101

// ---- Dialog templates and their controls --------------------------------------
#define IDD_LOGIN              102
#define IDC_LOGIN_HOST         10201
#define IDC_LOGIN_USER         10202
#define IDC_LOGIN_PASSWORD     10203
#define IDC_LOGIN_OFFLINE      10204
#define IDC_LOGIN_REMEMBER     10205

#define IDD_NEWMAIL            113
#define IDC_NEWMAIL_ICON       11301

#define IDD_STATUSBAR          124
#define IDC_STATUS_TEXT        10101
#define IDC_STATUS_COUNT       10102
#define IDC_STATUS_METER       10103

// The mailbox window's find dialog.
#define IDD_FIND               134
#define IDC_FIND_TEXT          13401

#define IDD_DIRECTORY          135
// The controls of the old-style file dialog that template 135 reshapes.
#define IDC_DIR_TEXT           1088  // the current directory
#define IDC_DIR_FILES          1120
#define IDC_DIR_LIST           1121
#define IDC_DIR_TYPES          1136
#define IDC_DIR_DRIVES         1137
#define IDC_DIR_NAME           1152

// ---- The viewer and the message commands ----------------------------------------
#define IDS_SAVETITLE          26    // title of the save dialog
#define IDS_SAVEFILTER         82    // filters, each part ending with the last character
#define IDS_SAVEEXTENSION      90
#define IDS_PRINTFILTER        92    // where a job for the FILE: port goes (91 is the address book's)
#define IDS_SAVED              1001  // %s: the path
#define IDS_DECODING           1010
#define IDS_ATTACHSAVEFAILED   1102  // %s: the file's title
#define IDS_CANTREAD           1210
#define IDS_NOVIEWWINDOW       1211
#define IDS_EMPTYBODY          1213
#define IDS_CANTPRINT          1214
#define IDS_PRINTINGTEXT       1216
#define IDS_DELETEOFFLINE      1217
#define IDS_DELETENONUMBER     1218
#define IDS_NONUMBER           1219
#define IDS_DELETEFAILED       1220
#define IDS_DELETESFAILED      1221
#define IDS_STEPOFFLINE        1222
#define IDS_OTHERFOLDER        1223
#define IDS_NOTFOUND           1228  // %s: the find text
#define IDS_NORESOURCES        1236
#define IDS_NOBINTXT           1450
#define IDS_NOUUENCODE         1451
#define IDS_NOUUDECODE         1452
#define IDS_ENCODEFAILED       1453  // %s: the file
#define IDS_DECODEFAILED       1454  // %s: the temporary file

#define IDD_CONFIRMDELETE      107
#define IDC_DELETE_YESTOALL    10701
#define IDC_DELETE_TEXT        10702
#define IDC_DELETE_ICON        10703
#define IDD_CONFIRMOVERWRITE   109
#define IDC_OVERWRITE_REPLACE  10901
#define IDC_OVERWRITE_APPEND   10902
#define IDC_OVERWRITE_ICON     10903
#define IDD_PRINTABORT         110
#define IDD_COMPACTABORT       111
#define IDC_ABORT_TEXT         11001
#define IDD_ATTACHPANEL        133
#define IDC_ATTACH_SAVE        13301
#define IDC_ATTACH_WIN         13302

// ---- Icons, bitmaps, cursors ---------------------------------------------------------
#define IDI_FRAME              10300 // the frame, normally
#define IDI_MINIMIZED          10301 // after minimizing; the mailbox window's class icon
#define IDI_NEWMAIL            10302 // new mail arrived while minimized
#define IDI_VIEW               10303
#define IDI_MSG_READ           10304 // 'r'
#define IDI_MSG_UNREAD         10305 // 'n' and any other
#define IDI_MSG_READATTACH     10306 // 'R'
#define IDI_MSG_UNREADATTACH   10307 // 'N', 'U'
#define IDI_ADDRESS            10308
#define IDI_COMPOSE            10309
#define IDI_MSG_REPLYREQ       10310 // 'p'
#define IDI_MSG_REPLYREQATTACH 10311 // 'P'

#define IDB_ABOUT              10200
#define IDB_TOOLBAR_B          "TOOLBAR_B"  // pictures with captions, 45 x 29 each
#define IDB_TOOLBAR_P          "TOOLBAR_P"  // pictures, 16 x 16 each
// Folder images (16 colours, 20 x 15; the first pixel's colour is replaced).
#define IDB_FOLDER_CURRENT     9961
#define IDB_FOLDER_CURRENTSUBS 9962
#define IDB_FOLDER_CURRENTOPEN 9963
#define IDB_FOLDER             9971
#define IDB_FOLDER_SUBS        9972
#define IDB_FOLDER_OPEN        9973
#define IDB_SERVER             10201
#define IDB_SERVER_CURRENT     10202

// Folder commands: refusals and the question.
#define IDS_FOLDERNAMETAKEN    1284
#define IDS_FOLDERNAMERESERVED 1286
#define IDS_FOLDERTOOUTBOX     1306
#define IDS_ROOTISFIXED        1404
#define IDS_FOLDERISFIXED      1405
#define IDS_DELETEFOLDER       1407  // after "'<name>' "
#define IDS_FOLDERINTOITSELF   1413
#define IDS_FOLDERCREATEFAILED 1224
#define IDS_FOLDERDELETEFAILED 1225
#define IDS_FOLDERMOVEFAILED   1226
#define IDS_FOLDERTREEFAILED   1280  // a folder's sub-folders cannot be read
#define IDS_NOFOLDERCHOSEN     1281
#define IDS_NOFOLDERNAME       1283
#define IDS_NOFOLDERFILE       1285  // no new folder file name can be made
#define IDS_MOVEFOLDERTITLE    1300  // the folder chooser's titles
#define IDS_MOVEMESSAGESTITLE  1301
#define IDS_COPYMESSAGESTITLE  1302
#define IDS_FOLDERPARTMISSING  1401
// The folder dialogs.
#define IDD_CREATEFOLDER       "DIALOG_CR_FLDR"
#define IDC_CRFLDR_TREE        8912
#define IDC_CRFLDR_NAME        8923
#define IDD_CHOOSEFOLDER       "DIALOG_MV_MSG"
#define IDC_MVMSG_TREE         8902
#define IDC_MVMSG_LABEL        8904
// ---- The settings dialogs ---------------------------------------------------------
#define IDD_REPLYOPTION        104
#define IDC_REPLY_FIRST        10401 // options 10401 to 10404: reply methods 1 to 4
#define IDC_REPLY_LAST         10404
#define IDC_REPLY_HELP         10405
#define IDD_CONFIRMATION       108
#define IDC_CONFIRM_DELETE     10801
#define IDC_CONFIRM_REPLY      10802
#define IDD_LOGINSETTING       114
#define IDC_LOGINSET_HOST      11401
#define IDC_LOGINSET_USER      11402

// ---- The address book ------------------------------------------------------------
#define IDS_ADDRBOOKTITLE      11    // the dialog's title and the file dialog's
#define IDS_ADDRBOOKFILTER     81
#define IDS_ADDRBOOKEXTENSION  91
#define IDS_ADDRBOOKSAVE       1200  // Yes/No on Cancel after a change
#define IDS_ADDRBOOKEDITONE    1201
#define IDS_ADDRBOOKREADONLY   1202  // after the title
#define IDS_ADDRBOOKNAME       1320  // column titles
#define IDS_ADDRBOOKADDRESS    1321
#define IDD_ADDRBOOK           10601 // MAIL_ALIASFILE
#define IDC_ADDRBOOK_HEADER    102
#define IDC_ADDRBOOK_LIST      10602
#define IDC_ADDRBOOK_OPEN      10603
#define IDC_ADDRBOOK_ADD       10604
#define IDC_ADDRBOOK_DELETE    10605
#define IDC_ADDRBOOK_EDIT      10606
#define IDC_ADDRBOOK_FIND      10608
#define IDC_ADDRBOOK_ALL       10609
#define IDD_ADDRBOOKENTRY      112   // MAIL_ALIASADD
#define IDC_ADDRENTRY_NAME     11203
#define IDC_ADDRENTRY_ADDRESS  11205
#define IDC_ADDRENTRY_PASTE    11206
// Preferences, inbox choice, list columns and header lines.
#define IDS_INBOXDOWNLOAD      78    // what 14010 shows for inbox 0
#define IDS_INBOXSERVER        79    // and for inbox 1
#define IDS_RELOADHEADERS      1263  // Yes/No: show the new header lines in the open view windows
#define IDS_BADWRAPCOLUMN      1264  // %d, %d: the wrap column's range
#define IDR_VIEWHEADERNAMES    21    // RCDATA: the header names offered, each NUL-ended, then an empty one
#define IDR_INBOXDOWNLOADTEXT  1260  // RCDATA: the explanation beside option 14101
#define IDR_INBOXSERVERTEXT    1261  // RCDATA: the explanation beside option 14102
#define IDD_LISTSETTING        115
#define IDC_LIST_DATE          11501
#define IDC_LIST_SIZE          11502
#define IDD_PREFERENCES        140
#define IDC_PREF_VIASERVER     14001 // send through the POP3 server
#define IDC_PREF_VIARELAY      14002 // send through the SMTP relay
#define IDC_PREF_RETURNADDRESS 14003
#define IDC_PREF_RETURNLABEL   14004
#define IDC_PREF_INBOX         14005 // runs dialog 141
#define IDC_PREF_SAVEDIR       14006
#define IDC_PREF_AUTOATTACH    14007
#define IDC_PREF_CHECKMINUTE   14008
#define IDC_PREF_HELP          14009
#define IDC_PREF_INBOXMODE     14010 // string 78 or 79
#define IDC_PREF_SAVESENT      14011
#define IDC_PREF_SENDCOLUMN    14012
#define IDD_CHOOSEINBOX        141
#define IDC_INBOX_DOWNLOAD     14101
#define IDC_INBOX_SERVER       14102
#define IDC_INBOX_DOWNLOADTEXT 14103
#define IDC_INBOX_SERVERTEXT   14104
#define IDC_INBOX_HELP         14105
#define IDD_VIEWHEADERS        142
#define IDC_HEADERS_ALL        14201
#define IDC_HEADERS_NONE       14202
#define IDC_HEADERS_SELECTION  14203
#define IDC_HEADERS_LIST       14204
#define IDC_HEADERS_HELP       14205
// ---- The compose window ------------------------------------------------------------
#define IDS_COMPOSETOOLBAR     61    // captions of the compose toolbar, each ending with ';'
#define IDS_ENCODING           1011
#define IDS_QUEUED             1013
#define IDS_SENDEMPTY          1240  // Yes/No
#define IDS_UNBALANCED         1241  // %s: the field's prefix
#define IDS_DISCARD            1243  // Yes/No
#define IDS_FIELDFULL          1244
#define IDS_NOATTACHPANEL      1245
#define IDS_NOCOMPOSE          1246
#define IDS_AUTOATTACHBIG      1247  // %s: the file
#define IDS_ADDRESSROOM        1248
#define IDS_INSERTBIG          1249  // %s: the file
#define IDS_INCLUDECUT         1250
#define IDD_COMPOSEHEADER      131
#define IDD_COMPOSEATTACH      132
#define IDC_COMPOSE_ATTACHWIN  13203
#define IDD_SENDINGOPTION      143
#define IDC_SENDOPT_RECEIPT    14301
#define IDC_SENDOPT_REPLY      14302
#define IDC_COMPOSE_TO         13111 // the header edits, in field order
#define IDC_COMPOSE_SUBJECT    13112
#define IDC_COMPOSE_CC         13113
#define IDC_COMPOSE_BCC        13114
#define IDC_COMPOSE_BODY       1002
#define IDM_COMPOSE_HIDEHEADER 13007
#define IDM_COMPOSE_HIDEFILES  13008
