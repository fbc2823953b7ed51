// String ids of the web access library's own texts.
#pragma once

#define IDS_NO_VIEWER 33
