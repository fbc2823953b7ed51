// Sending a 10 MB attachment from the compose window beside a peer.
#include "compose_bench.h"

#include <cstdio>

bool ComposeSendFigures()
{
    std::printf("send_10mb_s: not built\n");
    return false;
}
