// Resource ids of printing (print.rc).
#pragma once

// Print code loads its strings and dialog by these numbers, which the resource script shares.
#define IDS_MARGINS_DO_NOT_FIT 40
#define IDS_NO_DEFAULT_PRINTER 43

#define IDD_PRINT_MARGINS      229
#define IDC_LEFT_MARGIN        197
#define IDC_RIGHT_MARGIN       198
#define IDC_TOP_MARGIN         199
#define IDC_BOTTOM_MARGIN      200
