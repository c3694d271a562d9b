#include "engine/shared_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace twinfold {
namespace {

// Each job hands over its two halves when it can, as the folder scan does with folder pairs.
void Split(SharedWork& work, int depth, std::atomic<int>& leaves) {
    if (depth == 0) {
        leaves += 1;
        return;
    }
    SharedWork::Job halves[2];
    bool offered[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        halves[i].run = [&work, depth, &leaves] { Split(work, depth - 1, leaves); };
        offered[i] = work.Offer(halves[i]);
        if (!offered[i]) halves[i].run();
    }
    for (int i = 0; i < 2; ++i) {
        if (offered[i]) work.Wait(halves[i]);
    }
}

TEST(SharedWork, EveryJobOfATreeRunsOnceAndTheWaitsEnd) {
    for (int round = 0; round < 20; ++round) {
        SharedWork work;
        std::thread helper([&work] { work.Serve(); });
        std::atomic<int> leaves{0};
        Split(work, 12, leaves);
        work.Stop();
        helper.join();
        EXPECT_EQ(leaves.load(), 1 << 12);
    }
}

}  // namespace
}  // namespace twinfold
