/*
 * Numbers the two dialog templates and the controls the code addresses.
 */
#pragma once
#define IDD_TOOLBARSTYLE  100
#define IDD_ABOUT         101
#define IDC_STYLE_FIRST   110   /* + style */
#define IDC_ABOUT_BITMAP  120
#define IDC_ABOUT_TITLE   121
#define IDC_ABOUT_VERSION 122
