#pragma once

#include "engine/PhaseStage.h"

#include <memory>

namespace vorant
{

/** Test access to the hand-over state of a PhaseStage: publishes kernels as the builder
    would, and reads what the audio thread holds. Call only from the thread that runs
    the stage's audio (or while no audio runs). */
struct PhaseStageProbe
{
    static void publish (PhaseStage& s, std::unique_ptr<PartitionedKernel> kernel)
    {
        delete s.pendingKernel.exchange (kernel.release());
    }

    static bool hasPending (const PhaseStage& s) { return s.pendingKernel.load() != nullptr; }
    static const PartitionedKernel* current (const PhaseStage& s) { return s.currentKernel; }
    static const PartitionedKernel* previous (const PhaseStage& s) { return s.previousKernel; }
    static int generation (const PhaseStage& s) { return s.generation.load(); }
    static int retireQueued (const PhaseStage& s) { return s.numRetiredWaiting(); }
    static int held (const PhaseStage& s) { return PhaseStage::heldKernelSlots - s.numFreeHeldSlots(); }
    static int requestCount (const PhaseStage& s) { return s.requestCounter.load(); }
    static void setRequestLock (PhaseStage& s, bool held) { s.requestLock.store (held ? 1 : 0); }
    static bool builderRunning (const PhaseStage& s) { return s.isBuilderRunning(); }
    static void stopBuilder (PhaseStage& s) { s.stopBuilder(); }
    static void startBuilder (PhaseStage& s) { s.startBuilder(); }
};

} // namespace vorant
