// String ids of the FTP client's texts.
#pragma once

#define IDS_FTP_CONNECTING    6
