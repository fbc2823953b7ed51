// String ids of the news texts (the strings are in access.rc: they share its block of ids).
#pragma once

#define IDS_NEWS_ERROR        34
