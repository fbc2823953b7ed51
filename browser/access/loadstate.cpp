/*
 * Defines the one set of globals that loads share; all start as zero or null except
 * http10Requests, so full HTTP/1.0 requests are the default.
 */
#include "loadstate.h"

#include <cstring>

int16_t cancelRequested;
int16_t loadActive;
int16_t usingProxy;
int16_t inlineImageMark;
int32_t contentLength;
char* redirectAddress;
int16_t transferFailure;
int16_t bodyComplete;
FormatAtom* wantedFormat;
int16_t requestMethod;
char* postData;
int16_t http10Requests = 1;
TransferState transferState;

void Transfer_setName(const char* name)
{
    std::strncpy(transferState.name, name ? name : "", sizeof transferState.name - 1);
    transferState.name[sizeof transferState.name - 1] = '\0';
}
