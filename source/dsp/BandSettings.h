#pragma once

// One band and the engine's global settings as every layer exchanges them: the plain
// records, the band types, placements and slopes, and what a band's type allows.

#include "EngineChoices.h"

#include <array>
#include <cstdint>

namespace vorant
{

/** Band types, in parameter order. */
enum BandType : int32_t
{
    bell = 0,
    lowShelf,
    highShelf,
    lowCut,
    highCut,
    notch,
    bandPass,
    tiltShelf,
    allPass,
    flatTilt,
    numBandTypes
};

/** Which signal a band acts on. Mid is (L+R)/2, Side is (L-R)/2. */
enum Placement : int32_t
{
    placeStereo = 0,
    placeLeft,
    placeRight,
    placeMid,
    placeSide,
    numPlacements
};

constexpr int numBands = 24;
constexpr int brickwallSlope = 1000;

/** The slope list in dB/oct; the band parameter "slope" is an index into it. */
constexpr std::array<int32_t, 13> slopeList { 3, 6, 9, 12, 15, 18, 24, 30, 36, 48, 72, 96, brickwallSlope };

/** One EQ band as every part of the system passes it around: a plain, trivially
    copyable value. It does not clamp; readBand and the preset reader produce
    values inside the documented ranges. */
struct BandSettings
{
    bool used = false;
    bool on = true;
    int32_t type = bell;
    float freq = 1000.0f;      // Hz, 10..40000
    float gain = 0.0f;         // dB, -30..30
    float q = 1.0f;            // 0.025..40
    int32_t slope = 12;        // dB/oct, one of slopeList
    int32_t placement = placeStereo;
    bool dynamic = false;
    float threshold = -30.0f;  // dB, -80..0
    float range = -6.0f;       // dB, -30..30
    float attack = 10.0f;      // ms, 0.1..500
    float release = 150.0f;    // ms, 5..5000
    bool sidechain = false;
    bool autoTiming = false;
    bool freeTrigger = false;
    float triggerLow = 200.0f;   // Hz, 20..20000
    float triggerHigh = 5000.0f; // Hz, 20..20000
    bool spectral = false;
    bool analog = false;
};

/** Field by field, floats with ordinary equality: a NaN never compares equal, 0 equals -0. */
bool operator== (const BandSettings& a, const BandSettings& b) noexcept;
inline bool operator!= (const BandSettings& a, const BandSettings& b) noexcept { return ! (a == b); }

/** Global settings handed to the engine once per block. */
struct EngineGlobals
{
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    bool bypass = false;
    bool autoGain = false;
    bool invert = false;
    bool levelMatch = false;
    ProcessingMode mode = ProcessingMode::zeroLatency;
    LinearResolution lpres = LinearResolution::medium;
    Character character = Character::clean;
};

/** Bell, Low Shelf, High Shelf, Tilt Shelf and Flat Tilt: the types that carry gain. Only they
    are scaled by gain scale, enter the automatic gain and may be dynamic or spectral. */
constexpr bool isGainType (int type) noexcept
{
    return type == bell || type == lowShelf || type == highShelf || type == tiltShelf || type == flatTilt;
}

/** A band whose dynamics the spectral dynamics stage runs: a gain type with Dynamic and
    Spectral on. Whether it is used or on is for the caller to add. */
constexpr bool isSpectralDynamicBand (const BandSettings& b) noexcept
{
    return b.dynamic && b.spectral && isGainType (b.type);
}

/** A band whose dynamics its time-domain band processor runs: a gain type with Dynamic on
    and Spectral off. Whether it is used or on is for the caller to add. */
constexpr bool isTimeDomainDynamicBand (const BandSettings& b) noexcept
{
    return b.dynamic && ! b.spectral && isGainType (b.type);
}

/** Sets all 24 records to the defaults (no band used). */
void initDefaultBands (BandSettings (&bands)[numBands]) noexcept;

/** The slope a shelf uses: a multiple of 6 in 6..96. */
int32_t quantiseSlope (int32_t slope) noexcept;

} // namespace vorant
