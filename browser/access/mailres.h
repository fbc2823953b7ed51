// String ids of the mail sender's texts.
#pragma once

#define IDS_SMTP_NO_SERVER    26
#define IDS_SMTP_LOOKUP       27
#define IDS_SMTP_CONNECT      28
#define IDS_SMTP_SERVER_ERROR 30
