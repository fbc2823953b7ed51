#include "loadstate.h"

#include <cstring>

int16_t cancelRequested;
int16_t inlineImageMark;
int32_t contentLength;
TransferState transferState;

void Transfer_setName(const char* name)
{
    std::strncpy(transferState.name, name ? name : "", sizeof transferState.name - 1);
    transferState.name[sizeof transferState.name - 1] = '\0';
}
