// Resource ids of the sample program the tests run.
#pragma once

#define IDR_MAINFRAME        2
#define IDB_BUTTONS          3
#define IDR_MDIFRAME         4
#define IDR_SESSION          5

#define IDD_SETTINGS         100
#define IDD_NOTES            101
#define IDD_OWNERLIST        102
#define IDD_URLBAR           103

// Control ids start above 1000, clear of the small numbers Windows gives IDOK and IDCANCEL.
#define IDC_NAME             1001
#define IDC_ENABLED          1002
#define IDC_MODE             1003
#define IDC_COUNT            1004
#define IDC_HOST             1005
#define IDC_NOTE             1010
#define IDC_ITEMS            1020
#define IDC_URL              1030

#define ID_SAMPLE_APPONLY    32770
#define ID_SAMPLE_NOHANDLER  32771
#define ID_SAMPLE_CHECK      32772
#define ID_SAMPLE_VIEWCMD    32773
#define ID_SAMPLE_DOCCMD     32774
#define ID_SAMPLE_DISABLED   32775
// Stock MFC indicator ids take 0xE700 to 0xE706, so this is the first free number after them.
#define ID_INDICATOR_BUSY    0xE707
