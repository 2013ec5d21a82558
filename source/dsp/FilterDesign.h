#pragma once

// The filter designer: a band's type, frequency, gain, Q, slope and analog flag into a
// cascade of sections, and that cascade's response. Pure, double precision, any thread.

#include "BandSettings.h"
#include "Biquad.h"
#include "DspCommon.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>

namespace vorant
{

/** The design request of one band, usually filled from a BandSettings (often
    with smoothed frequency, Q and gain). */
struct FilterSpec
{
    int32_t type = bell;  // 0..9, see BandType
    double freq = 1000.0; // Hz
    double gain = 0.0;    // dB
    double q = 1.0;
    int32_t slope = 12;   // dB/oct as stored in BandSettings, 1000 = brickwall
    bool analog = false;  // analog-matched (unwarped) design
};

/** The design request of a band as it stands. */
FilterSpec filterSpecOf (const BandSettings& band) noexcept;

constexpr int maxSections = 8;

/** Up to eight sections in series; sections past count stay the identity.
    A plain value: copy it freely. Its response is the product of sections 0..count-1. */
struct SectionCascade
{
    std::array<BiquadSection, maxSections> sections {};
    int32_t count = 0;

    /** Appends a section unless the cascade is full. Returns false when full. */
    bool append (const BiquadSection& s) noexcept
    {
        if (count >= maxSections)
            return false;
        sections[(size_t) count++] = s;
        return true;
    }
};

// All functions below are pure, double precision, allocation- and lock-free,
// and safe to call from any thread at the same time.

/** Designs the cascade of one band. Never fails: a type outside 0..9 gives an empty
    cascade (response 1). Non-finite freq, gain or q are replaced by the band defaults
    (1000 Hz, 0 dB, 1) before they are limited to their ranges. */
SectionCascade designFilter (FilterSpec spec, double sampleRate) noexcept;

/** What a Bell's design takes from its frequency and Q alone: redesigning a band whose gain
    alone moves (a dynamic band) then skips the trigonometry of the digital Bell, and the
    matching point of the analog-matched one. */
struct PeakTerms
{
    bool analog = false;
    double q = 1.0;
    double c = 1.0, alpha = 0.0;                              // digital
    double w = 0.0, wm = 0.0, phi0 = 1.0, phi1 = 0.0, phi2 = 0.0; // analog-matched
};

/** The terms of a Bell at freq and q, which are sanitised as designFilter does. */
PeakTerms peakTerms (double freq, double q, bool analog, double sampleRate) noexcept;

/** The Bell of those terms with gainDb: bit for bit designFilter's Bell at the same
    frequency, Q, gain and analog flag. */
SectionCascade designPeak (const PeakTerms& terms, double gainDb) noexcept;

/** The one section of designPeak (terms, gainDb). */
BiquadSection designPeakSection (const PeakTerms& terms, double gainDb) noexcept;

/** designPeakSection (*terms[i], gainsDb[i]) into *out[i] for count Bells, bit for bit, the
    analog-matched ones two at a time. */
void designPeakSections (const PeakTerms* const* terms, const double* gainsDb, BiquadSection* const* out, int count) noexcept;

/** Response at w radians per sample (w = 2 pi f / fs). */
std::complex<double> evaluateResponse (const SectionCascade& cascade, double w) noexcept;

/** Response of a single section at w radians per sample. */
std::complex<double> sectionResponse (const BiquadSection& section, double w) noexcept;

/** 20 log10 |H| at min(freqHz, fs / 2), the magnitude floored at 1e-12 (so >= -240 dB). */
double responseDb (const SectionCascade& cascade, double freqHz, double sampleRate) noexcept;

/** freq limited to [1, 0.499 fs]. */
double clampDesignFrequency (double freq, double sampleRate) noexcept;

/** Whether Q changes the response of a band of this type and slope. */
bool bandUsesQ (int type, int slope) noexcept;

/** Low Shelf, High Shelf, Low Cut, High Cut and Tilt Shelf: the types with a slope setting. */
bool slopeApplies (int type) noexcept;

/** Symmetric Hann window, 0 at both ends: w[i] = 0.5 - 0.5 cos(2 pi i / (n - 1)),
    the cosine taken in single precision. n = 0 does nothing; pass n >= 2. */
void fillHannWindow (float* w, size_t n) noexcept;

//==============================================================================
// Section building blocks, exposed for the designers of other stages and for tests.

/** The product of two first-order sections as one biquad. */
BiquadSection multiplySections (const BiquadSection& p, const BiquadSection& q) noexcept;

/** The reciprocal of a section, renormalised so that its a0 is 1. */
BiquadSection invertSection (const BiquadSection& x) noexcept;

/** First-order section matching |(pa s + pb) / (s + pc)| at DC and at Nyquist,
    s in radians per sample. */
BiquadSection matchedFirstOrder (double pa, double pb, double pc) noexcept;

/** |H(jx)|^2 of (B0 s^2 + B1 s + B2) / (s^2 + A1 s + A2). */
double analogMagnitudeSquared (double B0, double B1, double B2, double A1, double A2, double x) noexcept;

/** Biquad matching the magnitude of (B0 s^2 + B1 s + B2) / (s^2 + A1 s + A2) at DC,
    Nyquist and wm (radians per sample), poles by impulse invariance. */
BiquadSection matchedSecondOrder (double B0, double B1, double B2, double A1, double A2, double wm) noexcept;

/** Analog-matched peaking, first- and second-order shelving sections (f in Hz, g in dB).
    Cuts are the exact inverses of the boosts of the same size. */
BiquadSection matchedPeak (double f, double g, double q, double sampleRate) noexcept;
BiquadSection matchedLowShelf1 (double f, double g, double sampleRate) noexcept;
BiquadSection matchedHighShelf1 (double f, double g, double sampleRate) noexcept;
BiquadSection matchedLowShelf2 (double f, double g, double q, double sampleRate) noexcept;
BiquadSection matchedHighShelf2 (double f, double g, double q, double sampleRate) noexcept;

} // namespace vorant
