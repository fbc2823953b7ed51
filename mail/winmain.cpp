/*
 * Process entry point that passes its arguments to MailMain and returns its result.
 */
#include "mailapp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    return MailMain(instance, commandLine, show);
}
