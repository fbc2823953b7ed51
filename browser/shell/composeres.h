// Resource ids of the compose window (compose.rc) and its strings (shell.rc).
// Plain defines only: resource scripts include this file too.
#pragma once

#define IDD_COMPOSE              230
#define IDC_COMPOSE_SEND         126
#define IDC_COMPOSE_CANCEL       127
#define IDC_COMPOSE_FROM         128
#define IDC_COMPOSE_SUBJECT      129
#define IDC_COMPOSE_BODY         130
#define IDC_COMPOSE_RECIPIENT    131
#define IDC_COMPOSE_COPY_TO      132
#define IDC_COMPOSE_BODY_LABEL   189
#define IDC_COMPOSE_RECIPIENT_LABEL 198
#define IDC_COMPOSE_COPY_TO_LABEL 199
#define IDC_COMPOSE_TYPE         200

#define IDS_MAIL_PROBLEM         13
#define IDS_NEWS_POST_ERROR      35
#define IDS_MAIL_SENT            36
#define IDS_MAIL_FEEDBACK        37
#define IDS_NEWS_POSTED          38
#define IDS_NEWS_FEEDBACK        39
