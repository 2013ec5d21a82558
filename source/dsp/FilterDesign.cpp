// The filter designer's formulas (FilterDesign.h): cookbook sections, Butterworth cuts,
// analog-matched corrections, shelves and tilts.

#include "FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vorant
{

namespace
{
// Also the Q of a second-order Butterworth section, which is why butterworthSections divides by
// it, and the ratio of zero to pole in the 3 dB/oct stages.
constexpr double sqrtHalf = 0.70710678118654757;
constexpr double sqrtTwo = 1.4142135623730951;

enum class ShelfKind { low, high };
enum class PassKind { highPass, lowPass };

/** Values shared by the cookbook formulas of one design at w = 2 pi f / fs. */
struct Trig
{
    double c, s, alpha;

    // q divides here, so it must not be zero; the design entry points clamp it to at least 0.025
    // first.
    Trig (double w, double q) noexcept : c (std::cos (w)), s (std::sin (w)), alpha (std::sin (w) / (2.0 * q)) {}
};

/** The amplitude A = 10^(gainDb / 40) of a Bell, through exp, which costs a fraction of pow:
    a dynamic Bell takes it in nearly every sub-block. Every Bell design uses it. */
double bellAmplitude (double gainDb) noexcept
{
    // A is the square root of the linear gain, because a Bell applies it twice, once in the
    // numerator and once in the denominator. At 12 dB, A is about 1.995 and A * A about 3.98,
    // which is 12 dB.
    constexpr double nepersPerDb = 2.302585092994045684 / 40.0; // ln 10 / 40
    return std::exp (gainDb * nepersPerDb);
}

// RBJ audio-EQ-cookbook sections, normalised so that a0 = 1.
BiquadSection cookbookPeak (const Trig& t, double gainDb) noexcept
{
    const double A = bellAmplitude (gainDb);
    // Alpha is multiplied by A above and divided by A below, so the gain at w is A * A. At 0 dB, A
    // is 1, both polynomials are equal and the section passes the signal unchanged.
    const double m = 1.0 / (1.0 + t.alpha / A);
    return { (1.0 + t.alpha * A) * m, -2.0 * t.c * m, (1.0 - t.alpha * A) * m, -2.0 * t.c * m, (1.0 - t.alpha / A) * m };
}

BiquadSection cookbookNotch (const Trig& t) noexcept
{
    // Equal b0 and b2 put the zeros on the unit circle at w, so the response there is zero
    // whatever the Q; Q sets the width alone.
    const double n = 1.0 / (1.0 + t.alpha);
    return { n, -2.0 * t.c * n, n, -2.0 * t.c * n, (1.0 - t.alpha) * n };
}

BiquadSection cookbookBandPass (const Trig& t) noexcept
{
    // b1 = 0 and b2 = -b0 give zeros at DC and at Nyquist, and the gain at w is 1 for any Q.
    const double n = 1.0 / (1.0 + t.alpha);
    return { t.alpha * n, 0.0, -t.alpha * n, -2.0 * t.c * n, (1.0 - t.alpha) * n };
}

BiquadSection cookbookAllPass (const Trig& t) noexcept
{
    // The numerator is the denominator with its coefficients reversed, which makes the magnitude 1
    // at every frequency; changing one side without the other would lose that.
    const double n = 1.0 / (1.0 + t.alpha);
    return { (1.0 - t.alpha) * n, -2.0 * t.c * n, 1.0, -2.0 * t.c * n, (1.0 - t.alpha) * n };
}

BiquadSection cookbookPass (PassKind kind, double w, double q) noexcept
{
    // A low pass comes out with gain 1 at DC and a high pass with gain 1 at Nyquist; the gain at w
    // equals q. The cascades below rely on this, since they multiply sections without rescaling
    // each one.
    const Trig t (w, q);
    const double n = 1.0 / (1.0 + t.alpha);
    BiquadSection s;
    if (kind == PassKind::lowPass)
    {
        s.b0 = s.b2 = (1.0 - t.c) * 0.5 * n;
        s.b1 = (1.0 - t.c) * n;
    }
    else
    {
        s.b0 = s.b2 = (1.0 + t.c) * 0.5 * n;
        s.b1 = -(1.0 + t.c) * n;
    }
    s.a1 = -2.0 * t.c * n;
    s.a2 = (1.0 - t.alpha) * n;
    return s;
}

BiquadSection cookbookShelf (ShelfKind kind, const Trig& t, double gainDb) noexcept
{
    // The shelf end reaches A * A, the full gain, the other end stays at 1, and the gain at w is
    // A, half the decibels. That midpoint is what lets Tilt Shelf pivot at its frequency.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * t.alpha;
    const double c = t.c;
    if (kind == ShelfKind::low)
    {
        const double a0 = (A + 1.0) + (A - 1.0) * c + beta;
        return { A * ((A + 1.0) - (A - 1.0) * c + beta) / a0,
                 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0,
                 A * ((A + 1.0) - (A - 1.0) * c - beta) / a0,
                 -2.0 * ((A - 1.0) + (A + 1.0) * c) / a0,
                 ((A + 1.0) + (A - 1.0) * c - beta) / a0 };
    }
    const double a0 = (A + 1.0) - (A - 1.0) * c + beta;
    return { A * ((A + 1.0) + (A - 1.0) * c + beta) / a0,
             -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
             A * ((A + 1.0) + (A - 1.0) * c - beta) / a0,
             2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
             ((A + 1.0) - (A - 1.0) * c - beta) / a0 };
}

// First-order bilinear shelf, prewarped to f.
BiquadSection bilinearShelf1 (ShelfKind kind, double f, double gainDb, double sampleRate) noexcept
{
    // f must lie below Nyquist, where the tangent goes to infinity; clampDesignFrequency sees to
    // that. Low and high variants both give A * A at the shelf end, 1 at the other and A at f.
    const double t = std::tan (pi * f / sampleRate);
    const double A = std::pow (10.0, gainDb / 40.0);
    BiquadSection s;
    if (kind == ShelfKind::low)
    {
        const double u = 1.0 / (t / A + 1.0);
        s.b0 = (t * A + 1.0) * u;
        s.b1 = (t * A - 1.0) * u;
        s.a1 = (t / A - 1.0) * u;
    }
    else
    {
        const double v = 1.0 / (1.0 / A + t);
        s.b0 = (t + A) * v;
        s.b1 = (t - A) * v;
        s.a1 = (t - 1.0 / A) * v;
    }
    return s;
}

void designShelfCascade (SectionCascade& out, ShelfKind kind, double f, double G, double Q, int order,
                         bool analog, double sampleRate) noexcept
{
    // The gain is shared in decibels per filter order: a first-order stage takes g, a biquad 2 g.
    // With G = 10 and order 5, g is 2, so the stages give 2 + 4 + 4 = 10 dB. order must be at
    // least 1, which quantiseSlope guarantees.
    const double g = G / order;

    // At order 1 this is the whole shelf and Q plays no part, in agreement with bandUsesQ.
    if ((order & 1) != 0)
    {
        if (analog)
            out.append (kind == ShelfKind::low ? matchedLowShelf1 (f, g, sampleRate) : matchedHighShelf1 (f, g, sampleRate));
        else
            out.append (bilinearShelf1 (kind, f, g, sampleRate));
    }

    // The biquads share f and Q, so the terms are computed once for the loop.
    const Trig t (2.0 * pi * f / sampleRate, Q);
    for (int k = 0; k < order / 2; ++k)
    {
        if (analog)
            out.append (kind == ShelfKind::low ? matchedLowShelf2 (f, 2.0 * g, Q, sampleRate)
                                               : matchedHighShelf2 (f, 2.0 * g, Q, sampleRate));
        else
            out.append (cookbookShelf (kind, t, 2.0 * g));
    }
}

void butterworthSections (SectionCascade& out, PassKind kind, double f, double Q, int N, double sampleRate) noexcept
{
    // The band's Q relative to the Butterworth value: a Q of 0.7071 gives 1 and leaves the
    // response maximally flat.
    const double Qr = Q / sqrtHalf;
    const double w = 2.0 * pi * f / sampleRate;

    if ((N & 1) != 0)
    {
        // An odd order has one real pole, which no biquad of the loop below covers. Its gain is 1
        // in the pass band, like that of the biquads.
        const double t = std::tan (pi * f / sampleRate);
        const double h = 1.0 / (t + 1.0);
        BiquadSection s;
        if (kind == PassKind::highPass) { s.b0 = h; s.b1 = -h; }
        else                            { s.b0 = s.b1 = t * h; }
        s.a1 = (t - 1.0) * h;
        out.append (s);
    }

    const int pairs = N / 2;
    for (int k = 1; k <= pairs; ++k)
    {
        // The angle of a pole pair from the negative real axis, which depends on whether a real
        // pole exists. For N = 4 the angles are pi/8 and 3 pi/8, giving Q values of about 0.541
        // and 1.307. For N = 2 the single Q is 0.7071, and after Qr it equals the band's own Q.
        const double theta = (N & 1) != 0 ? k * pi / N : (2 * k - 1) * pi / (2.0 * N);
        double Qk = 1.0 / (2.0 * std::cos (theta));
        if (k == pairs)
            Qk *= Qr; // the last stage has the highest Q; only it follows the band's Q
        out.append (cookbookPass (kind, w, Qk));
    }
}

// About 3 dB/oct from first-order shelving stages one octave apart, paired into biquads.
void halfSlopeSections (SectionCascade& out, PassKind kind, double f, double sampleRate) noexcept
{
    BiquadSection stages[6];
    int numStages = 0;

    if (kind == PassKind::highPass)
    {
        // Each stage falls from 1 at the top to about 0.707 at the bottom, roughly 3 dB, and the
        // poles step down an octave at a time from f to f / 32. Below the last stage the response
        // levels off at about -18 dB.
        for (int k = 0; k < 6; ++k)
        {
            const double fp = f * std::pow (2.0, -k);
            const double fz = sqrtHalf * fp;
            const double tp = std::tan (pi * fp / sampleRate), tz = std::tan (pi * fz / sampleRate);
            stages[numStages++] = { (tz + 1.0) / (tp + 1.0), (tz - 1.0) / (tp + 1.0), 0.0, (tp - 1.0) / (tp + 1.0), 0.0 };
        }
    }
    else
    {
        // Keeps the tangents finite and positive near Nyquist. At 48 kHz the limit is 23520 Hz:
        // with f = 10 kHz the poles at 10 and 20 kHz are kept, 40 kHz ends the loop, and the
        // second zero is held at 23520 instead of 28284 Hz.
        const double limit = 0.49 * sampleRate;
        for (int k = 0; k < 6; ++k)
        {
            const double fp = f * std::pow (2.0, k);
            if (! (fp < limit))
                break;
            const double fz = std::min (limit, sqrtTwo * fp);
            const double tp = std::tan (pi * fp / sampleRate), tz = std::tan (pi * fz / sampleRate);
            // Scales the stage to gain 1 at DC, so the pass band below f keeps its level.
            const double r = tp / tz;
            stages[numStages++] = { (tz + 1.0) * r / (tp + 1.0), (tz - 1.0) * r / (tp + 1.0), 0.0, (tp - 1.0) / (tp + 1.0), 0.0 };
        }
    }

    // Two first-order stages fit in one biquad, so six stages take three sections. With an odd
    // number the last stage is appended alone, and a refused append ends the loop.
    for (int i = 0; i < numStages; i += 2)
    {
        const bool ok = i + 1 < numStages ? out.append (multiplySections (stages[i], stages[i + 1]))
                                          : out.append (stages[i]);
        if (! ok)
            break;
    }
}

// 16th-order Chebyshev type I, 0.1 dB ripple, f the edge of the ripple band.
void brickwallSections (SectionCascade& out, PassKind kind, double f, double sampleRate) noexcept
{
    // The ripple factor for 0.1 dB, sqrt (10^(0.1 / 10) - 1), about 0.153.
    const double eps = std::sqrt (std::pow (10.0, 0.01) - 1.0);
    const double v = std::asinh (1.0 / eps) / 16.0;
    const double t = std::tan (pi * f / sampleRate);
    // The level correction after the loop must hit the first section added here, wherever the
    // cascade stood on entry.
    const int first = out.count;

    for (int k = 1; k <= 8; ++k)
    {
        // One angle for each of the eight pole pairs. The first lies closest to the imaginary axis
        // and has the highest Q, about 32; the last has about 0.59.
        const double theta = (2 * k - 1) * pi / 32.0;
        const double sigma = std::sinh (v) * std::sin (theta);
        const double omega = std::cosh (v) * std::cos (theta);
        const double r = std::sqrt (sigma * sigma + omega * omega);
        const double Qk = r / (2.0 * sigma);
        // The high pass is the low pass with frequency inverted, so the pole radius divides
        // instead of multiplying. cookbookPass expects a digital frequency, hence the arctangent
        // that undoes its built-in warping.
        const double analogue = kind == PassKind::lowPass ? t * r : t / r;
        out.append (cookbookPass (kind, 2.0 * std::atan (analogue), Qk));
    }

    // An even-order Chebyshev response sits at the bottom of its ripple at DC (or Nyquist).
    const double scale = 1.0 / std::sqrt (1.0 + eps * eps);
    // Each section has gain 1 at DC (or Nyquist), so without this factor of about 0.989 the ripple
    // would rise to +0.1 dB instead of peaking at 0 dB. Scaling one section of a series scales the
    // whole.
    auto& s0 = out.sections[(size_t) first];
    s0.b0 *= scale;
    s0.b1 *= scale;
    s0.b2 *= scale;
}

void designCutCascade (SectionCascade& out, PassKind kind, double f, double Q, int slope, double sampleRate) noexcept
{
    // The band's Q is not used on this path, because the ripple alone fixes the Q of each section.
    if (slope >= brickwallSlope)
    {
        brickwallSections (out, kind, f, sampleRate);
        return;
    }

    // Integer division leaves the 3 dB/oct part for the step below: a slope of 15 gives N = 2 and
    // a remainder of 3, a slope of 3 gives N = 0.
    const int N = std::clamp (slope / 6, 0, 16);
    if (N > 0)
        butterworthSections (out, kind, f, Q, N, sampleRate);

    if (slope - 6 * (slope / 6) == 3)
        halfSlopeSections (out, kind, f, sampleRate);

    // Gives the caller at least one section. This happens for a 3 dB/oct high cut at or above 0.49
    // of the sample rate, where no stage fits, and for slopes under 6 other than 3.
    if (out.count == 0)
        out.append (BiquadSection {});
}

void flatTiltSections (SectionCascade& out, double f, double G, double sampleRate) noexcept
{
    for (int i = 0; i < 8; ++i)
    {
        // Eight shelves 1.25 octaves apart cover ten octaves from 20 Hz, each with an eighth of G:
        // 8 dB gives 1 dB per shelf, or 0.8 dB per octave. The cap holds centres below Nyquist at
        // low sample rates; at 48 kHz the highest is about 13.3 kHz and is not affected.
        const double fi = std::min (0.45 * sampleRate, 20.0 * std::pow (2.0, (i + 0.5) * 1.25));
        out.append (matchedHighShelf1 (fi, G * 1.25 / 10.0, sampleRate));
    }

    // The shelves alone would leave the low end at 0 dB. Dividing by the magnitude at f moves the
    // 0 dB point there, so f shifts the level and not the slope.
    const double pivot = std::min (0.49 * sampleRate, f);
    const double mag = std::abs (evaluateResponse (out, 2.0 * pi * pivot / sampleRate));
    const double norm = std::max (1e-9, mag);
    // b2 needs no scaling, since a first-order shelf has b2 = 0, inverted or not.
    out.sections[0].b0 /= norm;
    out.sections[0].b1 /= norm;
}

struct Prototype2
{
    // Coefficients of (B0 s^2 + B1 s + B2) / (s^2 + A1 s + A2), with s in radians per sample, so
    // the sample rate is already divided out.
    double B0, B1, B2, A1, A2;
};

BiquadSection matched (const Prototype2& p, double wm) noexcept
{
    return matchedSecondOrder (p.B0, p.B1, p.B2, p.A1, p.A2, wm);
}

} // namespace

//==============================================================================
double clampDesignFrequency (double freq, double sampleRate) noexcept
{
    // A NaN passes both comparisons unchanged, so callers replace it first. The upper limit comes
    // last and wins over the 1 Hz floor; at 48 kHz, 40000 Hz becomes 23952 Hz.
    double f = freq < 1.0 ? 1.0 : freq;
    const double upper = 0.499 * sampleRate;
    if (f > upper)
        f = upper;
    return f;
}

bool slopeApplies (int type) noexcept
{
    return type == lowShelf || type == highShelf || type == lowCut || type == highCut || type == tiltShelf;
}

bool bandUsesQ (int type, int slope) noexcept
{
    switch (type)
    {
        case flatTilt:  return false;
        case lowCut:
        // Below 12 dB/oct a cut has no biquad that could take the Q, and brickwallSlope, 1000,
        // sets its own.
        case highCut:   return slope >= 12 && slope <= 999;
        case lowShelf:
        case highShelf:
        // Shelves design with the quantised slope, so the test must use it too; above 6 means
        // order 2 or more and therefore at least one biquad.
        case tiltShelf: return quantiseSlope (slope) > 6;
        default:        return true;
    }
}

void fillHannWindow (float* w, size_t n) noexcept
{
    if (w == nullptr || n == 0)
        return;
    // A single point would divide zero by zero below.
    if (n == 1)
    {
        w[0] = 0.0f;
        return;
    }
    constexpr float piF = 3.14159274f;
    // Dividing by n - 1 makes the window symmetric with zeros at both ends: five points give 0,
    // 0.5, 1, 0.5, 0.
    const float denom = (float) (n - 1);
    for (size_t i = 0; i < n; ++i)
    {
        const float arg = 2.0f * piF * (float) i / denom;
        w[i] = (float) (0.5 - 0.5 * (double) std::cos (arg));
    }
}

//==============================================================================
std::complex<double> sectionResponse (const BiquadSection& s, double w) noexcept
{
    return sectionResponseAt (s, unitDelaysAt (w));
}

std::complex<double> evaluateResponse (const SectionCascade& cascade, double w) noexcept
{
    // Keeps a count outside the array bounds from reading past the sections; an empty cascade
    // counts as unity gain.
    const int count = std::clamp ((int) cascade.count, 0, maxSections);
    if (count == 0)
        return { 1.0, 0.0 };

    return cascadeResponseAt (cascade.sections.data(), count, unitDelaysAt (w));
}

double responseDb (const SectionCascade& cascade, double freqHz, double sampleRate) noexcept
{
    const double fs = sanitiseSampleRate (sampleRate);
    // Above Nyquist the curve holds its Nyquist value instead of showing the mirrored response.
    const double f = std::min (freqHz, fs * 0.5);
    const double mag = std::abs (evaluateResponse (cascade, 2.0 * pi * f / fs));
    // The floor is -240 dB. The comparison is false for a NaN, so a NaN magnitude also reads as
    // -240 dB.
    return 20.0 * std::log10 (mag > 1e-12 ? mag : 1e-12);
}

//==============================================================================
BiquadSection multiplySections (const BiquadSection& p, const BiquadSection& q) noexcept
{
    // Correct for first-order sections alone: b2 and a2 of both inputs are ignored, and the
    // products of the first-order terms fill those places in the result.
    return { p.b0 * q.b0, p.b0 * q.b1 + p.b1 * q.b0, p.b1 * q.b1, p.a1 + q.a1, p.a1 * q.a1 };
}

BiquadSection invertSection (const BiquadSection& x) noexcept
{
    // Swaps numerator and denominator and divides by b0 to bring the leading denominator term back
    // to 1. b0 must not be zero, and the zeros of x become the poles, so they must lie inside the
    // unit circle for a stable result.
    return { 1.0 / x.b0, x.a1 / x.b0, x.a2 / x.b0, x.b1 / x.b0, x.b2 / x.b0 };
}

BiquadSection matchedFirstOrder (double pa, double pb, double pc) noexcept
{
    // The prototype is (pa s + pb) / (s + pc), its pole mapped to exp (-pc). m is the required b0
    // + b1, from the gain at DC, and r the required b0 - b1, from the magnitude at Nyquist, so
    // half their sum and difference give the coefficients. pc must not be zero.
    const double p = std::exp (-pc);
    const double m = (std::abs (pb) / std::abs (pc)) * (1.0 - p);
    const double r = (std::sqrt (pb * pb + (pi * pa) * (pi * pa)) / std::sqrt (pc * pc + pi * pi)) * (1.0 + p);
    return { (r + m) * 0.5, (m - r) * 0.5, 0.0, -p, 0.0 };
}

double analogMagnitudeSquared (double B0, double B1, double B2, double A1, double A2, double x) noexcept
{
    // Substituting s = jx makes the s^2 terms real and negative and the s terms imaginary. The
    // squared magnitude avoids a root, and the matching works on squares anyway.
    const double x2 = x * x;
    const double nr = B2 - B0 * x2, ni = B1 * x;
    const double dr = A2 - x2, di = A1 * x;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

namespace
{
/** The frequency at which a matched section meets its prototype, and the weights there. */
struct MatchPoint
{
    double wm, phi0, phi1, phi2;
};

MatchPoint matchPoint (double wm) noexcept
{
    // phi2 equals sin^2 (wm) and is a divisor later, so wm must stay away from 0 and pi. The upper
    // limit is 0.98 pi; a Bell above it is still centred at its own frequency but matched at the
    // limit.
    wm = std::clamp (wm, 0.0001, 3.078760800517997);
    const double sh = std::sin (wm * 0.5);
    const double phi1 = sh * sh, phi0 = 1.0 - phi1;
    return { wm, phi0, phi1, 4.0 * phi0 * phi1 };
}

BiquadSection matchedSecondOrderAt (double B0, double B1, double B2, double A1, double A2, const MatchPoint& m) noexcept;

/** The matched Bell of gain g >= 0 at W radians per sample, meeting its prototype at m. */
BiquadSection matchedPeakAt (double W, double g, double q, const MatchPoint& m) noexcept
{
    const double A = bellAmplitude (g);
    // B2 = A2 and B0 = 1 give gain 1 far below and above W, and at W the ratio of the middle terms
    // is A * A. Callers handle a cut by inverting the boost, so equal boost and cut cancel.
    return matchedSecondOrderAt (1.0, A * W / q, W * W, W / (A * q), W * W, m);
}
} // namespace

// Magnitude-matched biquad after M. Vicanek, "Matched Second Order Digital Filters" (2016).
BiquadSection matchedSecondOrder (double B0, double B1, double B2, double A1, double A2, double wm) noexcept
{
    return matchedSecondOrderAt (B0, B1, B2, A1, A2, matchPoint (wm));
}

namespace
{
BiquadSection matchedSecondOrderAt (double B0, double B1, double B2, double A1, double A2, const MatchPoint& m) noexcept
{
    const double w0 = std::sqrt (A2);
    // Damping of the poles. From 1 upwards they are real and the cosine below turns into a
    // hyperbolic cosine; a Bell at 0 dB with Q = 0.25 has a damping of 2.
    const double zeta = A1 / (2.0 * w0);
    BiquadSection s;
    // The pole radius once: a2 is its square.
    const double radius = std::exp (-zeta * w0);
    s.a2 = radius * radius;
    s.a1 = zeta < 1.0 ? -2.0 * radius * std::cos (w0 * std::sqrt (1.0 - zeta * zeta))
                      : -2.0 * radius * std::cosh (w0 * std::sqrt (zeta * zeta - 1.0));

    const double wm = m.wm, phi0 = m.phi0, phi1 = m.phi1, phi2 = m.phi2;
    // Squared denominator at DC and at Nyquist. Multiplied by the prototype's squared magnitude
    // they give R0 and R1, the squares of b0 + b1 + b2 and b0 - b1 + b2.
    const double P0 = (1.0 + s.a1 + s.a2) * (1.0 + s.a1 + s.a2);
    const double P1 = (1.0 - s.a1 + s.a2) * (1.0 - s.a1 + s.a2);

    const double R0 = analogMagnitudeSquared (B0, B1, B2, A1, A2, 0.0) * P0;
    const double R1 = analogMagnitudeSquared (B0, B1, B2, A1, A2, pi) * P1;
    const double sR0 = std::sqrt (R0), sR1 = std::sqrt (R1);
    // Here W is b0 + b2, not a frequency.
    const double W = (sR0 + sR1) * 0.5;

    const double Mm = analogMagnitudeSquared (B0, B1, B2, A1, A2, wm);
    // The bracket with P0 and P1 is the squared denominator at wm. Solving the same expression for
    // the numerator yields -4 b0 b2, and adding W * W turns it into (b0 - b2)^2.
    double X = (Mm * (P0 * phi0 + P1 * phi1 - 4.0 * s.a2 * phi2) - R0 * phi0 - R1 * phi1) / phi2 + W * W;
    // A negative value has no real solution; zero gives b0 = b2, the nearest one, and keeps the
    // root from producing a NaN.
    if (X < 0.0)
        X = 0.0;
    // K is b0 - b2, taken as the positive root so that b0 is the larger of the two, as the
    // inversion of a cut needs.
    const double K = std::sqrt (X);

    s.b0 = (K + W) * 0.5;
    s.b1 = (sR0 - sR1) * 0.5;
    s.b2 = W - s.b0;
    return s;
}
} // namespace

BiquadSection matchedPeak (double f, double g, double q, double sampleRate) noexcept
{
    const double W = 2.0 * pi * f / sampleRate;
    const auto m = matchPoint (W);
    return g < 0.0 ? invertSection (matchedPeakAt (W, -g, q, m)) : matchedPeakAt (W, g, q, m);
}

BiquadSection matchedLowShelf1 (double f, double g, double sampleRate) noexcept
{
    // A cut is the exact inverse of the boost of the same size. The recursion goes one level deep,
    // since -g is positive.
    if (g < 0.0)
        return invertSection (matchedLowShelf1 (f, -g, sampleRate));
    const double W = 2.0 * pi * f / sampleRate;
    const double A = std::pow (10.0, g / 40.0);
    return matchedFirstOrder (1.0, A * W, W / A);
}

BiquadSection matchedHighShelf1 (double f, double g, double sampleRate) noexcept
{
    // The other way round from the low shelf: the cut is designed directly and a boost is its
    // inverse.
    if (g > 0.0)
        return invertSection (matchedHighShelf1 (f, -g, sampleRate));
    const double W = 2.0 * pi * f / sampleRate;
    const double A = std::pow (10.0, g / 40.0);
    return matchedFirstOrder (A * A, A * W, A * W);
}

BiquadSection matchedLowShelf2 (double f, double g, double q, double sampleRate) noexcept
{
    if (g < 0.0)
        return invertSection (matchedLowShelf2 (f, -g, q, sampleRate));
    const double W = 2.0 * pi * f / sampleRate;
    const double A = std::pow (10.0, g / 40.0);
    const double sA = std::sqrt (A);
    // B2 / A2 is A * A, the full gain at DC, while B0 = 1 leaves the top at unity. At W the
    // magnitude is A, half the decibels, as with cookbookShelf.
    return matched ({ 1.0, sA * W / q, A * W * W, W / (sA * q), W * W / A }, W);
}

BiquadSection matchedHighShelf2 (double f, double g, double q, double sampleRate) noexcept
{
    if (g > 0.0)
        return invertSection (matchedHighShelf2 (f, -g, q, sampleRate));
    const double W = 2.0 * pi * f / sampleRate;
    const double A = std::pow (10.0, g / 40.0);
    const double sA = std::sqrt (A);
    // Mirrors the low shelf: B0 = A * A sets the gain at the top and B2 = A2 keeps DC at unity.
    return matched ({ A * A, A * sA * W / q, A * W * W, sA * W / q, A * W * W }, W);
}

//==============================================================================
SectionCascade designFilter (FilterSpec spec, double sampleRate) noexcept
{
    SectionCascade out;
    if (spec.type < 0 || spec.type >= numBandTypes)
        return out;

    const double fs = sanitiseSampleRate (sampleRate);
    const BandSettings defaults;
    // Non-finite values must be replaced before clamping, because a NaN would pass through the
    // clamp. They become the defaults of BandSettings: 1000 Hz, Q 1 and 0 dB.
    const double f = clampDesignFrequency (finiteOr (spec.freq, defaults.freq), fs);
    // The lower limit is the float 0.025 widened to double, so a Q of 0.025 gives the same design
    // whether or not it has been through a float record.
    const double Q = std::clamp (finiteOr (spec.q, defaults.q), (double) 0.025f, 40.0);
    const double G = std::clamp (finiteOr (spec.gain, defaults.gain), -60.0, 60.0);
    // For shelves alone. Cuts receive the raw slope, since quantising would lose the 3 dB/oct
    // steps and the brickwall value.
    const int order = quantiseSlope (spec.slope) / 6;
    const double w = 2.0 * pi * f / fs;
    const Trig t (w, Q);

    switch (spec.type)
    {
        case bell:
            out.append (spec.analog ? matchedPeak (f, G, Q, fs) : cookbookPeak (t, G));
            break;
        case lowShelf:
            designShelfCascade (out, ShelfKind::low, f, G, Q, order, spec.analog, fs);
            break;
        case highShelf:
            designShelfCascade (out, ShelfKind::high, f, G, Q, order, spec.analog, fs);
            break;
        case lowCut:
            designCutCascade (out, PassKind::highPass, f, Q, spec.slope, fs);
            break;
        case highCut:
            designCutCascade (out, PassKind::lowPass, f, Q, spec.slope, fs);
            break;
        case notch:
            out.append (cookbookNotch (t));
            break;
        case bandPass:
            out.append (cookbookBandPass (t));
            break;
        case tiltShelf:
        {
            designShelfCascade (out, ShelfKind::high, f, G, Q, order, spec.analog, fs);
            // Shift the whole shelf down by G/2 so it pivots: -G/2 at the low end, +G/2 at the top.
            const double k = std::pow (10.0, -G / 40.0);
            // One section carries the shift for the series. It exists because the order is at
            // least 1; with G = 6 the ends sit at -3 and +3 dB.
            auto& s0 = out.sections[0];
            s0.b0 *= k;
            s0.b1 *= k;
            s0.b2 *= k;
            break;
        }
        case allPass:
            out.append (cookbookAllPass (t));
            break;
        case flatTilt:
            flatTiltSections (out, f, G, fs);
            break;
        default:
            break;
    }
    return out;
}

PeakTerms peakTerms (double freq, double q, bool analog, double sampleRate) noexcept
{
    const double fs = sanitiseSampleRate (sampleRate);
    const BandSettings defaults;
    const double f = clampDesignFrequency (finiteOr (freq, defaults.freq), fs);
    // The limits and fallbacks repeat those of designFilter and must stay equal to them, or a
    // dynamic Bell would differ from the static one with the same settings.
    const double Q = std::clamp (finiteOr (q, defaults.q), (double) 0.025f, 40.0);
    PeakTerms terms;
    terms.analog = analog;
    terms.q = Q;
    // Just the fields of the chosen design are filled, so designPeakSection has to branch on the
    // same flag.
    if (analog)
    {
        terms.w = 2.0 * pi * f / fs;
        const auto m = matchPoint (terms.w);
        terms.wm = m.wm;
        terms.phi0 = m.phi0;
        terms.phi1 = m.phi1;
        terms.phi2 = m.phi2;
    }
    else
    {
        const Trig t (2.0 * pi * f / fs, Q);
        terms.c = t.c;
        terms.alpha = t.alpha;
    }
    return terms;
}

BiquadSection designPeakSection (const PeakTerms& terms, double gainDb) noexcept
{
    const BandSettings defaults;
    const double G = std::clamp (finiteOr (gainDb, defaults.gain), -60.0, 60.0);
    if (terms.analog)
    {
        const MatchPoint m { terms.wm, terms.phi0, terms.phi1, terms.phi2 };
        return G < 0.0 ? invertSection (matchedPeakAt (terms.w, -G, terms.q, m)) : matchedPeakAt (terms.w, G, terms.q, m);
    }
    // The arguments are placeholders that spare a sine and cosine of the real frequency;
    // cookbookPeak reads c and alpha, both overwritten here, and not s.
    Trig t (0.0, 1.0);
    t.c = terms.c;
    t.alpha = terms.alpha;
    return cookbookPeak (t, G);
}

namespace
{
/** matchedPeakAt and then invertSection for a cut, for two Bells at once, lane by lane the
    same operations in the same order as for one: the same bits. The exponentials and the
    cosine come from the same library functions, lane by lane. */
void matchedPeakPair (const PeakTerms& t0, const PeakTerms& t1, double G0, double G1, BiquadSection& out0,
                      BiquadSection& out1) noexcept
{
    // Both terms must be analog-matched and both gains already finite and clamped;
    // designPeakSections takes care of this.
    const bool cut0 = G0 < 0.0, cut1 = G1 < 0.0;
    const double g0 = cut0 ? -G0 : G0, g1 = cut1 ? -G1 : G1;
    constexpr double nepersPerDb = 2.302585092994045684 / 40.0; // as bellAmplitude
    // _mm_set_pd takes the high lane first, so the second Bell is named first and lane 0 belongs
    // to t0 throughout.
    const __m128d A = _mm_set_pd (std::exp (g1 * nepersPerDb), std::exp (g0 * nepersPerDb));
    const __m128d W = _mm_set_pd (t1.w, t0.w), q = _mm_set_pd (t1.q, t0.q);
    const __m128d one = _mm_set1_pd (1.0), zero = _mm_setzero_pd(), half = _mm_set1_pd (0.5);

    // The prototype (matchedPeakAt): B0 = 1, B1 = A W / Q, B2 = W^2, A1 = W / (A Q), A2 = W^2.
    const __m128d B1 = _mm_div_pd (_mm_mul_pd (A, W), q);
    const __m128d B2 = _mm_mul_pd (W, W);
    const __m128d A1 = _mm_div_pd (W, _mm_mul_pd (A, q));
    const __m128d A2 = B2;

    // matchedSecondOrderAt
    const __m128d w0 = _mm_sqrt_pd (A2);
    const __m128d zeta = _mm_div_pd (A1, _mm_mul_pd (_mm_set1_pd (2.0), w0));
    alignas (16) double e[2], z[2], w0s[2];
    // Flipping the sign bit is the exact counterpart of the scalar unary minus.
    _mm_store_pd (e, _mm_mul_pd (_mm_xor_pd (zeta, _mm_set1_pd (-0.0)), w0));
    _mm_store_pd (z, zeta);
    _mm_store_pd (w0s, w0);
    const __m128d radius = _mm_set_pd (std::exp (e[1]), std::exp (e[0]));
    double turn[2];
    // The lanes are computed separately because one Bell may have complex poles and the other real
    // ones.
    for (int i = 0; i < 2; ++i)
        turn[i] = z[i] < 1.0 ? std::cos (w0s[i] * std::sqrt (1.0 - z[i] * z[i]))
                             : std::cosh (w0s[i] * std::sqrt (z[i] * z[i] - 1.0));
    const __m128d a2 = _mm_mul_pd (radius, radius);
    const __m128d a1 = _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (-2.0), radius), _mm_set_pd (turn[1], turn[0]));

    const __m128d wm = _mm_set_pd (t1.wm, t0.wm);
    const __m128d phi0 = _mm_set_pd (t1.phi0, t0.phi0), phi1 = _mm_set_pd (t1.phi1, t0.phi1), phi2 = _mm_set_pd (t1.phi2, t0.phi2);
    const __m128d p0 = _mm_add_pd (_mm_add_pd (one, a1), a2), p1 = _mm_add_pd (_mm_sub_pd (one, a1), a2);
    const __m128d P0 = _mm_mul_pd (p0, p0), P1 = _mm_mul_pd (p1, p1);

    auto magnitudeSquared = [&] (__m128d x) // analogMagnitudeSquared with B0 = 1
    {
        const __m128d x2 = _mm_mul_pd (x, x);
        // Multiplying by one stands for B0 and keeps the step in line with the scalar formula.
        const __m128d nr = _mm_sub_pd (B2, _mm_mul_pd (one, x2)), ni = _mm_mul_pd (B1, x);
        const __m128d dr = _mm_sub_pd (A2, x2), di = _mm_mul_pd (A1, x);
        return _mm_div_pd (_mm_add_pd (_mm_mul_pd (nr, nr), _mm_mul_pd (ni, ni)), _mm_add_pd (_mm_mul_pd (dr, dr), _mm_mul_pd (di, di)));
    };
    const __m128d R0 = _mm_mul_pd (magnitudeSquared (zero), P0);
    const __m128d R1 = _mm_mul_pd (magnitudeSquared (_mm_set1_pd (pi)), P1);
    const __m128d sR0 = _mm_sqrt_pd (R0), sR1 = _mm_sqrt_pd (R1);
    const __m128d Wm = _mm_mul_pd (_mm_add_pd (sR0, sR1), half);

    const __m128d Mm = magnitudeSquared (wm);
    const __m128d weights = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (P0, phi0), _mm_mul_pd (P1, phi1)),
                                        _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (4.0), a2), phi2));
    __m128d X = _mm_add_pd (_mm_div_pd (_mm_sub_pd (_mm_sub_pd (_mm_mul_pd (Mm, weights), _mm_mul_pd (R0, phi0)), _mm_mul_pd (R1, phi1)), phi2),
                            _mm_mul_pd (Wm, Wm));
    // The comparison is false for a NaN, as in the scalar test; _mm_max_pd (X, zero) would turn a
    // NaN into 0 and the results would differ.
    const __m128d negative = _mm_cmplt_pd (X, zero); // a NaN stays
    X = _mm_andnot_pd (negative, X);
    const __m128d K = _mm_sqrt_pd (X);

    const __m128d b0 = _mm_mul_pd (_mm_add_pd (K, Wm), half);
    const __m128d b1 = _mm_mul_pd (_mm_sub_pd (sR0, sR1), half);
    const __m128d b2 = _mm_sub_pd (Wm, b0);

    // invertSection for a cut
    const __m128d ib0 = _mm_div_pd (one, b0), ib1 = _mm_div_pd (a1, b0), ib2 = _mm_div_pd (a2, b0);
    const __m128d ia1 = _mm_div_pd (b1, b0), ia2 = _mm_div_pd (b2, b0);
    // Rows 0 to 4 hold the boost's coefficients and rows 5 to 9 the inverse, both in the field
    // order of BiquadSection; the column is the Bell.
    alignas (16) double v[10][2];
    _mm_store_pd (v[0], b0);
    _mm_store_pd (v[1], b1);
    _mm_store_pd (v[2], b2);
    _mm_store_pd (v[3], a1);
    _mm_store_pd (v[4], a2);
    _mm_store_pd (v[5], ib0);
    _mm_store_pd (v[6], ib1);
    _mm_store_pd (v[7], ib2);
    _mm_store_pd (v[8], ia1);
    _mm_store_pd (v[9], ia2);
    // The inverse is computed for both lanes, and the offset picks per Bell. If the first is a cut
    // and the second a boost, out0 reads rows 5 to 9 of column 0 and out1 rows 0 to 4 of column 1.
    const int o0 = cut0 ? 5 : 0, o1 = cut1 ? 5 : 0;
    out0 = { v[o0][0], v[o0 + 1][0], v[o0 + 2][0], v[o0 + 3][0], v[o0 + 4][0] };
    out1 = { v[o1][1], v[o1 + 1][1], v[o1 + 2][1], v[o1 + 3][1], v[o1 + 4][1] };
}
} // namespace

void designPeakSections (const PeakTerms* const* terms, const double* gainsDb, BiquadSection* const* out, int count) noexcept
{
    const BandSettings defaults;
    // Bells pair up across cookbook ones in between: if 0, 2 and 3 are analog and 1 is not, 1 is
    // designed at once, 0 goes with 2, and 3 is left for the end. Each result goes to its own
    // index, so pairing does not change the order.
    int waiting = -1; // an analog-matched Bell waiting for a second one
    double waitingGain = 0.0;
    for (int i = 0; i < count; ++i)
    {
        if (! terms[i]->analog)
        {
            *out[i] = designPeakSection (*terms[i], gainsDb[i]);
            continue;
        }
        const double G = std::clamp (finiteOr (gainsDb[i], defaults.gain), -60.0, 60.0);
        if (waiting < 0)
        {
            waiting = i;
            waitingGain = G;
            continue;
        }
        matchedPeakPair (*terms[waiting], *terms[i], waitingGain, G, *out[waiting], *out[i]);
        waiting = -1;
    }
    // The raw gain is passed, as designPeakSection limits it in the same way; the section has the
    // same bits as from a pair.
    if (waiting >= 0)
        *out[waiting] = designPeakSection (*terms[waiting], gainsDb[waiting]);
}

SectionCascade designPeak (const PeakTerms& terms, double gainDb) noexcept
{
    SectionCascade out;
    out.append (designPeakSection (terms, gainDb));
    return out;
}

FilterSpec filterSpecOf (const BandSettings& band) noexcept
{
    // Values are widened but not limited here, which designFilter does. The used and on flags are
    // not looked at, so skipping a band is up to the caller.
    FilterSpec spec;
    spec.type = band.type;
    spec.freq = (double) band.freq;
    spec.gain = (double) band.gain;
    spec.q = (double) band.q;
    spec.slope = band.slope;
    spec.analog = band.analog;
    return spec;
}

} // namespace vorant
