// String ids of the document engine's own string table (document.rc).
#pragma once

#define IDS_COMMENT_NOT_ENDED 41
