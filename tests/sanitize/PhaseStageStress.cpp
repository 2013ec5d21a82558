// Stress of the kernel hand-over between the audio thread and the builder thread, built
// with ThreadSanitizer and with AddressSanitizer (see CMakeLists.txt beside this file).
// Counts every heap allocation made on the simulated audio thread.

#include "engine/PhaseStage.h"
#include "engine/PhaseStageProbe.h"
#include "support/AllocationCounter.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace vorant
{
namespace
{
std::atomic<long> audioThreadAllocations { 0 };

/** Marks the calling thread as the audio thread for the allocation count. */
struct AudioThreadScope
{
    AudioThreadScope() = default;
    ~AudioThreadScope() { audioThreadAllocations.fetch_add (counter.count()); }
    vorant::test::AllocationCounter counter;
};

/** The band set that a change number stands for: every number gives other settings. */
void bandsFor (int change, BandSettings (&bands)[numBands])
{
    initDefaultBands (bands);
    std::mt19937 rng ((unsigned) change * 2654435761u);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const int count = 4 + change % 21;

    for (int i = 0; i < count; ++i)
    {
        auto& b = bands[i];
        b.used = true;
        b.type = (int32_t) (rng() % numBandTypes);
        b.freq = 20.0f * std::pow (1000.0f, unit (rng));
        b.gain = -18.0f + 36.0f * unit (rng);
        b.q = 0.3f + 4.0f * unit (rng);
        b.slope = slopeList[rng() % slopeList.size()];
        b.placement = (int32_t) (rng() % numPlacements);
    }
}

bool sameKernel (const PartitionedKernel& a, const PartitionedKernel& b)
{
    return a.blockSize == b.blockSize && a.numPartitions == b.numPartitions && a.crossTerms == b.crossTerms
        && a.sharedPaths == b.sharedPaths
        && a.partitions == b.partitions;
}

// The zero-allocation checks below mean something only if this build's counter sees heap calls.
TEST (PhaseStageStress, TheAllocationCounterSeesHeapCalls)
{
    static void* volatile sink = nullptr;
    const vorant::test::AllocationCounter counter;
    sink = std::malloc (32);
    std::free (sink);
    sink = new int (1);
    delete static_cast<int*> (sink);
    EXPECT_EQ (counter.count(), 4);
}

TEST (PhaseStageStress, BandChangesFromAnotherThreadWhileAudioRuns)
{
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 128;

    PhaseStage stage;
    BandSettings bands[numBands];
    bandsFor (0, bands);
    stage.prepare (rate, 2);
    stage.buildKernelNow (ProcessingMode::linearPhase, LinearResolution::low, bands);

    std::atomic<int> latestChange { 0 };
    std::atomic<bool> hammering { true };

    // The "user": changes bands as fast as it can for a while.
    std::thread editor ([&]
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
        int change = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            latestChange.store (++change);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        hammering.store (false);
    });

    std::vector<float> left ((size_t) hostBlock), right ((size_t) hostBlock);
    float* channels[2] = { left.data(), right.data() };
    std::mt19937 noise (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    int requested = 0;   // the change the stage was last told about
    auto mode = ProcessingMode::linearPhase;
    const auto lpres = LinearResolution::low;
    long blocks = 0;

    auto audioCallback = [&]
    {
        AudioThreadScope audio;
        const int change = latestChange.load();

        // Now and then a mode switch, as the engine makes one at its silent point.
        if (++blocks % 400 == 0 && hammering.load())
        {
            mode = mode == ProcessingMode::linearPhase ? ProcessingMode::naturalPhase : ProcessingMode::linearPhase;
            stage.configure (mode, lpres);
            requested = -1;
        }

        if (change != requested)
        {
            BandSettings snapshot[numBands];
            bandsFor (change, snapshot);
            if (stage.requestKernel (snapshot))
                requested = change;
        }

        for (int i = 0; i < hostBlock; ++i)
        {
            left[(size_t) i] = sample (noise);
            right[(size_t) i] = sample (noise);
        }
        stage.process (channels, 2, hostBlock);
        (void) stage.kernelReady();
    };

    while (hammering.load())
        audioCallback();

    editor.join();

    // Once the changes stop, the installed kernel becomes that of the last request and stays.
    BandSettings last[numBands];
    bandsFor (latestChange.load(), last);
    const auto expected = partitionKernel (designKernel (mode, lpres, rate, last, 2));

    auto installedIsLast = [&]
    {
        const auto* k = PhaseStageProbe::current (stage);
        return k != nullptr && k->tag == PhaseStageProbe::generation (stage) && sameKernel (*k, *expected);
    };

    test::pumpUntil ([&] { return requested == latestChange.load() && installedIsLast(); },
                     [&]
                     {
                         audioCallback();
                         std::this_thread::sleep_for (std::chrono::microseconds (500));
                     });

    ASSERT_EQ (requested, latestChange.load());
    EXPECT_TRUE (installedIsLast());

    for (int i = 0; i < 200; ++i)
    {
        audioCallback();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    EXPECT_TRUE (installedIsLast());
    EXPECT_EQ (audioThreadAllocations.load(), 0);
}

TEST (PhaseStageStress, DestroyedWhileTheBuilderDesigns)
{
    BandSettings bands[numBands];
    bandsFor (24, bands);

    for (int round = 0; round < 6; ++round)
    {
        PhaseStage stage;
        stage.prepare (192000.0, 2);
        stage.configure (ProcessingMode::linearPhase, LinearResolution::high);
        {
            AudioThreadScope audio;
            ASSERT_TRUE (stage.requestKernel (bands));
        }
        // Give the builder time to be in the middle of the design for some rounds.
        std::this_thread::sleep_for (std::chrono::milliseconds (round * 4));
    }

    EXPECT_EQ (audioThreadAllocations.load(), 0);
}

TEST (PhaseStageStress, PreparedAgainWhileTheBuilderDesigns)
{
    BandSettings bands[numBands];
    bandsFor (5, bands);
    PhaseStage stage;

    for (int round = 0; round < 5; ++round)
    {
        stage.prepare (round % 2 == 0 ? 96000.0 : 44100.0, 1 + round % 2);
        stage.buildKernelNow (choiceAt<ProcessingMode> (1 + round % 2), choiceAt<LinearResolution> (round % 3), bands);
        ASSERT_TRUE (stage.kernelReady());
        ASSERT_TRUE (stage.requestKernel (bands));
        std::this_thread::sleep_for (std::chrono::milliseconds (round * 3));
    }
}

} // namespace
} // namespace vorant
