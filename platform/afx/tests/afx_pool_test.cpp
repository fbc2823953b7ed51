// The small-block pool: blocks never overlap, freed blocks come back, and
// two threads can use it at once.
#include "afx.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Block {
    unsigned char* p;
    size_t size;
    unsigned char mark;
};

void fill(Block& b) { memset(b.p, b.mark, b.size); }
bool intact(const Block& b)
{
    for (size_t i = 0; i < b.size; ++i)
        if (b.p[i] != b.mark)
            return false;
    return true;
}

// Allocates, frees and allocates again blocks of every size around the
// pool's classes and past its limit; every block keeps its own bytes.
void churn(unsigned seed, int rounds)
{
    std::mt19937 random(seed);
    std::vector<Block> live;
    for (int round = 0; round < rounds; ++round) {
        size_t size = 1 + random() % (AFX_POOL_MAX + 64);
        Block b{(unsigned char*)AfxPoolAlloc(size), size, (unsigned char)random()};
        ASSERT_NE(b.p, nullptr);
        fill(b);
        live.push_back(b);
        if (random() % 3 == 0) {
            size_t at = random() % live.size();
            ASSERT_TRUE(intact(live[at])) << "block of " << live[at].size << " bytes overwritten";
            AfxPoolFree(live[at].p, live[at].size);
            live[at] = live.back();
            live.pop_back();
        }
    }
    for (Block& b : live) {
        ASSERT_TRUE(intact(b)) << "block of " << b.size << " bytes overwritten";
        AfxPoolFree(b.p, b.size);
    }
}

TEST(AfxPool, BlocksOfEverySizeKeepTheirBytes) { churn(1, 200000); }

TEST(AfxPool, AFreedBlockIsReusedForItsSizeClass)
{
    void* a = AfxPoolAlloc(40);
    AfxPoolFree(a, 40);
    void* b = AfxPoolAlloc(33);  // same 48-byte class
    EXPECT_EQ(a, b);
    AfxPoolFree(b, 33);
}

DWORD WINAPI churnThread(void* seed)
{
    churn((unsigned)(UINT_PTR)seed, 100000);
    return 0;
}

TEST(AfxPool, TwoThreadsAtOnce)
{
    HANDLE t = CreateThread(nullptr, 0, churnThread, (void*)7, 0, nullptr);
    ASSERT_NE(t, nullptr);
    churn(8, 100000);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

TEST(AfxPool, StringsGrowAndShrinkThroughIt)
{
    CString s;
    for (int i = 0; i < 5000; ++i)
        s += (char)('a' + i % 26);
    EXPECT_EQ(s.GetLength(), 5000);
    EXPECT_EQ(s[4999], 'a' + 4999 % 26);
    CString* copies[100];
    for (int i = 0; i < 100; ++i)
        copies[i] = new CString(s.Left(i));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(copies[i]->GetLength(), i);
        delete copies[i];
    }
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
