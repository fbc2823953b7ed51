// Resource ids of the document engine's own resources (document.rc).
#pragma once

#define IDS_COMMENT_NOT_ENDED 41
// Loads refused by the view.
#define IDS_ALREADY_LOADING 10
#define IDS_EXIT_PREVIEW 42

// Placeholders of pictures: a fetch that failed, a picture not loaded yet.
#define IDB_BROKEN_PICTURE 111
#define IDB_PENDING_PICTURE 112
// Bullets of list levels 1, 2 and 3.
#define IDI_BULLET1 142
#define IDI_BULLET2 145
#define IDI_BULLET3 147
