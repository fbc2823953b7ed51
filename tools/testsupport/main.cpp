#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char** argv)
{
    // A crash or a failed load must never wait for a person.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
