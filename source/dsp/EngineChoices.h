#pragma once

#include <cstdint>

namespace vorant
{

// The choices of the global settings as the code passes them around. Their values are the
// indices of the parameters "mode", "lpres" and "character" (and of the stored state);
// convert at that boundary with choiceAt and choiceIndex, nowhere else.

/** The processing mode: IIR filters only, IIR plus a phase-correcting FIR stage, or an FIR stage alone. */
enum class ProcessingMode : int32_t
{
    zeroLatency = 0,
    naturalPhase = 1,
    linearPhase = 2
};

/** The FIR kernel length of Linear Phase. */
enum class LinearResolution : int32_t
{
    low = 0,
    medium = 1,
    high = 2
};

/** The saturation stage after the bands. */
enum class Character : int32_t
{
    clean = 0,
    subtle = 1,
    warm = 2
};

/** What the standalone application sends through the equaliser. */
enum class InputSource : int32_t
{
    filePlayer = 0,
    liveInput = 1
};

/** The choice at a list index; an index outside the three entries takes the nearest end.
    For ProcessingMode, LinearResolution and Character. */
template <typename Choice>
constexpr Choice choiceAt (int index) noexcept
{
    return static_cast<Choice> (index < 0 ? 0 : (index > 2 ? 2 : index));
}

/** The list index of a choice. */
template <typename Choice>
constexpr int choiceIndex (Choice choice) noexcept
{
    return static_cast<int> (choice);
}

} // namespace vorant
