/* Templates, controls and strings of the host book: the resource fragment
   hostbook.rc, included by the FTP language module and the Telnet program. */
#ifndef HOSTBOOKRES_H
#define HOSTBOOKRES_H

/* Dialog templates are looked up by these names in the module handed to HostBookInit as its third
   argument. */
#define HOSTBOOK_EDIT_HOSTS "EDIT_HOSTS"
#define HOSTBOOK_EDIT_HOST  "EDIT_HOST"

/* EDIT_HOSTS */
#define IDC_HB_EDIT        135
/* Numbers from 135 to 139 belong to EDIT_HOSTS, so the label ids of EDIT_HOST jump from 134 to
   141. */
#define IDC_HB_NEW         136
#define IDC_HB_DELETE      137
#define IDC_HB_HEADER      138
#define IDC_HB_LIST        139
/* Same value as IDOK. */
#define IDC_HB_CLOSE       1
#define IDC_HB_HELP        3

/* EDIT_HOST */
#define IDC_HB_NAME        122
#define IDC_HB_ADDRESS     123
#define IDC_HB_DESCRIPTION 124
#define IDC_HB_PORT        128
#define IDC_HB_HOSTTYPE    129
#define IDC_HB_ACCOUNT     130
#define IDC_HB_USER        131
#define IDC_HB_PASSWORD    132
/* The labels have ids of their own so that a build can hide a label together with its field. */
#define IDC_HB_PORT_LABEL     133
#define IDC_HB_USER_LABEL     134
#define IDC_HB_PASSWORD_LABEL 141
#define IDC_HB_ACCOUNT_LABEL  142
#define IDC_HB_HOSTTYPE_LABEL 143
#define IDC_HB_GROUP       144

/* Strings */
#define IDS_HB_NAMEBLANK     1
#define IDS_HB_BADADDRESS    2
#define IDS_HB_NAMEEXISTS    3
#define IDS_HB_EDITTITLE     4
#define IDS_HB_BADPORT       5
#define IDS_HB_NEWTITLE      6
#define IDS_HB_DELETEASK     7
#define IDS_HB_DELETETITLE   8
#define IDS_HB_NAMECOMMA     9
#define IDS_HB_NAMEEMPTY     10
#define IDS_HB_APPLICATION   11
/* One text serves description, user name and account; the caption of the box names the field. */
#define IDS_HB_FIELDCOMMA    12

/* Help contexts */
#define HELP_HB_EDIT_HOSTS      49204
#define HELP_HB_NEW_HOST        49215
#define HELP_HB_EXISTING_HOST   49216
/* The Telnet build gives this context from both dialogs. */
#define HELP_HB_TELNET          49163
#define HOSTBOOK_TELNET_HELPFILE "qortel.hlp"

#endif
