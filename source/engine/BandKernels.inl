// The filter recursions of the band processors, built by BandKernels.h for the base instruction
// set (namespace kernelsBase) and for AVX2 with FMA (kernelsFma, and again as kernelsWideTiles
// with AVX-512's wider tiles), which the processor picks at run time. Every path runs the same
// operations in the same order on each channel lane: within one build, a band run on its own, in a
// two-lane wavefront or in a four-lane wavefront gives bit-identical output.
//
// Expects VORANT_KERNELS_NAMESPACE, VORANT_KERNELS_FMA (0 or 1), VORANT_KERNELS_TILE_PAIRS (the
// pairs of sections in one wavefront tile: 4, or up to 6 where 32 vector registers hold their
// states), SectionRef, DetectorRef and DetectorInputs.

namespace VORANT_KERNELS_NAMESPACE
{

#if VORANT_KERNELS_FMA
inline __m128d mulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_fmadd_pd (a, b, c); }
inline __m128d negMulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_fnmadd_pd (a, b, c); }
inline __m256d mulAdd (__m256d a, __m256d b, __m256d c) noexcept { return _mm256_fmadd_pd (a, b, c); }
inline __m256d negMulAdd (__m256d a, __m256d b, __m256d c) noexcept { return _mm256_fnmadd_pd (a, b, c); }
inline __m256d mul (__m256d a, __m256d b) noexcept { return _mm256_mul_pd (a, b); }
inline __m256d sub (__m256d a, __m256d b) noexcept { return _mm256_sub_pd (a, b); }
inline __m256d magnitude (__m256d x) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), x); }
inline __m256d greater (__m256d a, __m256d b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OS); }
inline __m256d select (__m256d mask, __m256d a, __m256d b) noexcept { return _mm256_blendv_pd (b, a, mask); }
inline __m256d maxOf (__m256d a, __m256d b) noexcept { return _mm256_max_pd (a, b); }
#else
inline __m128d mulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
inline __m128d negMulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
#endif
inline __m128d mul (__m128d a, __m128d b) noexcept { return _mm_mul_pd (a, b); }
inline __m128d sub (__m128d a, __m128d b) noexcept { return _mm_sub_pd (a, b); }
inline __m128d magnitude (__m128d x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
inline __m128d greater (__m128d a, __m128d b) noexcept { return _mm_cmpgt_pd (a, b); }
inline __m128d select (__m128d mask, __m128d a, __m128d b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
inline __m128d maxOf (__m128d a, __m128d b) noexcept { return _mm_max_pd (a, b); }

/** One transposed direct form II step of a section: y = b0 x + s1, s1 = b1 x + (s2 - a1 y),
    s2 = b2 x - a2 y, for every lane of the register. */
template <typename V>
inline V sectionStep (V b0, V b1, V b2, V a1, V a2, V& s1, V& s2, V x) noexcept
{
    const V y = mulAdd (b0, x, s1);
    s1 = mulAdd (b1, x, negMulAdd (a1, y, s2));
    s2 = negMulAdd (a2, y, mul (b2, x));
    return y;
}

/** Which of the detector's two sections run: the second is the identity (and skipped, its
    state kept) unless a trigger range needs it; in `mixed`, lanes run it where `second` is set. */
enum class Sections
{
    one,
    two,
    mixed
};

/** The detector of a dynamic band for one frame on every lane: its sections (c holds b0, b1,
    b2, a1, a2 of each, s their s1 and s2), the magnitude, the envelope follower (the attack
    coefficient while the level rises, the release one otherwise) and the peak. The per-band
    runs and the detector pass use these same operations, so a band gives the same bits in
    both. A band-pass first section (bandPass, one section only) has a zero b1, whose product
    adds nothing but the sign of a zero to the state for a finite input, and is left out (an
    infinite input makes the output non-finite, and the engine clears every state then); so is
    the peak where nobody reads it (peaked false). The envelope keeps its bits either way. */
template <Sections sections, bool bandPass = false, bool peaked = true, typename V>
inline void detectorStep (const V* c, V* s, V attack, V release, V& env, V& peak, V x, V second = V {}) noexcept
{
    static_assert (! bandPass || sections == Sections::one);
    if constexpr (bandPass)
    {
        const V y = mulAdd (c[0], x, s[0]);
        s[0] = negMulAdd (c[3], y, s[1]);
        s[1] = negMulAdd (c[4], y, mul (c[2], x));
        x = y;
    }
    else
    {
        x = sectionStep (c[0], c[1], c[2], c[3], c[4], s[0], s[1], x);
    }
    if constexpr (sections == Sections::two)
    {
        x = sectionStep (c[5], c[6], c[7], c[8], c[9], s[2], s[3], x);
    }
    else if constexpr (sections == Sections::mixed)
    {
        V a = s[2], b = s[3];
        x = select (second, sectionStep (c[5], c[6], c[7], c[8], c[9], a, b, x), x);
        s[2] = select (second, a, s[2]);
        s[3] = select (second, b, s[3]);
    }
    const V d = magnitude (x);
    env = mulAdd (sub (d, env), select (greater (d, env), attack, release), env);
    if constexpr (peaked)
        peak = maxOf (d, peak); // a NaN d keeps the peak
}

/** The largest of a peak and the two lanes of a detector's peak register, lane 0 first. */
inline double combinePeak (double peak, __m128d lanes) noexcept
{
    alignas (16) double v[2];
    _mm_store_pd (v, lanes);
    return std::max (std::max (peak, v[0]), v[1]);
}

/** A band's detector over n frames of one channel (lane 1 fed silence, its envelope kept) or
    two. co: both sections as two-lane coefficients (LaneSection), st: their states
    (LaneState); two: whether the second section runs; env: the two envelopes; peak: the
    block peak, or null when not tracked. */
template <bool stereo>
void followDetector (const double* co, double* st, bool two, double attackCoef, double releaseCoef, const double* in0,
                     const double* in1, int n, double* env, double* peak) noexcept
{
    __m128d c[10], s[4];
    for (int k = 0; k < 10; ++k)
        c[k] = _mm_load_pd (co + 2 * k);
    for (int k = 0; k < 4; ++k)
        s[k] = _mm_load_pd (st + 2 * k);
    const __m128d attack = _mm_set1_pd (attackCoef), release = _mm_set1_pd (releaseCoef);
    __m128d e = stereo ? _mm_loadu_pd (env) : _mm_load_sd (env);
    __m128d p = _mm_set1_pd (peak != nullptr ? *peak : 0.0);
    if (two)
        for (int j = 0; j < n; ++j)
            detectorStep<Sections::two> (c, s, attack, release, e, p, stereo ? _mm_set_pd (in1[j], in0[j]) : _mm_set_sd (in0[j]));
    else
        for (int j = 0; j < n; ++j)
            detectorStep<Sections::one> (c, s, attack, release, e, p, stereo ? _mm_set_pd (in1[j], in0[j]) : _mm_set_sd (in0[j]));
    for (int k = 0; k < 4; ++k)
        _mm_store_pd (st + 2 * k, s[k]);
    if (stereo)
        _mm_storeu_pd (env, e);
    else
        _mm_store_sd (env, e);
    if (peak != nullptr)
        *peak = combinePeak (*peak, p);
}

/** What the detector's sections make of n frames of one or two channels: the trigger-listen
    audition. The operations of detectorStep. */
template <bool stereo>
void detectorFilter (const double* co, double* st, bool two, const double* in0, const double* in1, double* out0,
                     double* out1, int n) noexcept
{
    __m128d c[10], s[4];
    for (int k = 0; k < 10; ++k)
        c[k] = _mm_load_pd (co + 2 * k);
    for (int k = 0; k < 4; ++k)
        s[k] = _mm_load_pd (st + 2 * k);
    for (int j = 0; j < n; ++j)
    {
        __m128d x = stereo ? _mm_set_pd (in1[j], in0[j]) : _mm_set_sd (in0[j]);
        x = sectionStep (c[0], c[1], c[2], c[3], c[4], s[0], s[1], x);
        if (two)
            x = sectionStep (c[5], c[6], c[7], c[8], c[9], s[2], s[3], x);
        _mm_store_sd (out0 + j, x);
        if constexpr (stereo)
            _mm_storeh_pd (out1 + j, x);
    }
    for (int k = 0; k < 4; ++k)
        _mm_store_pd (st + 2 * k, s[k]);
}

/** K sections of a cascade over n frames, both channel lanes at once. The states stay
    in registers for the whole run; the coefficient lanes are loaded once. */
template <int K, bool stereo>
void runGroup (const double* co, double* st, const double* inL, const double* inR, double* outL, double* outR, int n) noexcept
{
    __m128d b0[(size_t) K], b1[(size_t) K], b2[(size_t) K], a1[(size_t) K], a2[(size_t) K], s1[(size_t) K], s2[(size_t) K];
    for (int k = 0; k < K; ++k)
    {
        const double* c = co + k * 10;
        b0[k] = _mm_load_pd (c + 0);
        b1[k] = _mm_load_pd (c + 2);
        b2[k] = _mm_load_pd (c + 4);
        a1[k] = _mm_load_pd (c + 6);
        a2[k] = _mm_load_pd (c + 8);
        s1[k] = _mm_load_pd (st + k * 4);
        s2[k] = _mm_load_pd (st + k * 4 + 2);
    }

    for (int j = 0; j < n; ++j)
    {
        __m128d x = stereo ? _mm_set_pd (inR[j], inL[j]) : _mm_set_sd (inL[j]);
        for (int k = 0; k < K; ++k)
            x = sectionStep (b0[k], b1[k], b2[k], a1[k], a2[k], s1[k], s2[k], x);
        _mm_store_sd (outL + j, x);
        if constexpr (stereo)
            _mm_storeh_pd (outR + j, x);
    }

    for (int k = 0; k < K; ++k)
    {
        _mm_store_pd (st + k * 4, s1[k]);
        _mm_store_pd (st + k * 4 + 2, s2[k]);
    }
}

template <bool stereo>
void runSections (const double* co, double* st, int count, const double* inL, const double* inR,
                  double* outL, double* outR, int n) noexcept
{
    // Groups of four sections, then the remainder: the in-flight sections of one sample
    // overlap with the next sample's, and the states fit in the 16 vector registers.
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        runGroup<4, stereo> (co + k * 10, st + k * 4, inL, inR, outL, outR, n);
        inL = outL;
        inR = outR;
    }
    switch (count - k)
    {
        case 3: runGroup<3, stereo> (co + k * 10, st + k * 4, inL, inR, outL, outR, n); break;
        case 2: runGroup<2, stereo> (co + k * 10, st + k * 4, inL, inR, outL, outR, n); break;
        case 1: runGroup<1, stereo> (co + k * 10, st + k * 4, inL, inR, outL, outR, n); break;
        default:
            if (count == 0 && inL != outL)
            {
                std::copy (inL, inL + n, outL);
                if (stereo)
                    std::copy (inR, inR + n, outR);
            }
            break;
    }
}

/** A whole section of a two-lane layout (b0[2], b1[2], b2[2], a1[2], a2[2] at a stride of
    `stride` lanes; s1[2], s2[2] likewise) on the pair of lanes at `carry`, result in `out`. */
inline void laneStep (const double* c, double* s, int stride, const double* in, double* out) noexcept
{
    __m128d s1 = _mm_load_pd (s), s2 = _mm_load_pd (s + stride);
    const __m128d y = sectionStep (_mm_load_pd (c), _mm_load_pd (c + stride), _mm_load_pd (c + 2 * stride),
                                   _mm_load_pd (c + 3 * stride), _mm_load_pd (c + 4 * stride), s1, s2, _mm_load_pd (in));
    _mm_store_pd (s, s1);
    _mm_store_pd (s + stride, s2);
    _mm_store_pd (out, y);
}

/** A few frames (a host calling with a sample or two) through a run of sections, one frame
    at a time through all of them: cheaper than the wavefront's set-up and its ramp in and
    out, or than each band's own cascade call, and the same operations on every lane. */
inline void chain (const SectionRef* refs, int numRefs, double* L, double* R, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        __m128d x = R != nullptr ? _mm_set_pd (R[j], L[j]) : _mm_set_sd (L[j]);
        for (int r = 0; r < numRefs; ++r)
        {
            const double* c = refs[r].co;
            double* s = refs[r].st;
            __m128d s1 = _mm_load_pd (s), s2 = _mm_load_pd (s + 2);
            x = sectionStep (_mm_load_pd (c), _mm_load_pd (c + 2), _mm_load_pd (c + 4), _mm_load_pd (c + 6),
                             _mm_load_pd (c + 8), s1, s2, x);
            _mm_store_pd (s, s1);
            _mm_store_pd (s + 2, s2);
        }
        _mm_store_sd (L + j, x);
        if (R != nullptr)
            _mm_storeh_pd (R + j, x);
    }
}

/** The wavefront of processPlainRun: at step t, section r works on sample t - r, taking
    the value that section r - 1 produced at step t - 1. All sections of one step are
    independent, so their recursions run side by side instead of each waiting for the one
    before; every section still sees exactly its own input sequence. */
#if VORANT_KERNELS_FMA
/** Which sections of a wavefront tile leave their input for a detector: none, some (as head[p]
    says), or every one, the detector of section 2 p + h of the tile being detector
    2 (slot0 + p) + h. */
enum class Heads
{
    none,
    some,
    every
};

/** What heads of pairs p .. p + k - 1 (head[0 .. k - 1]) hold, detectors counted from slot0. */
inline Heads headsOf (const int (*head)[2], int k, int slot0) noexcept
{
    bool any = false, every = true;
    for (int p = 0; p < k; ++p)
        for (int h = 0; h < 2; ++h)
        {
            any = any || head[p][h] >= 0;
            every = every && head[p][h] == 2 * (slot0 + p) + h;
        }
    return every ? Heads::every : (any ? Heads::some : Heads::none);
}

/** One step of a tile of K pairs of sections: pair p takes the upper half of pair p - 1's
    output of the last step (of the input register `in` for pair 0) and the lower half of
    its own, so pair p's lower section works on the output of the section before it and its
    upper section on that of its lower one. With edges, only the sections whose samples lie
    inside the block (lo <= section <= hi) move their state; the others keep it, and their
    outputs go nowhere (no working section reads them). */
template <int K, bool edges, Heads heads>
inline void tileStep (const double (*co)[20], __m256d* s1, __m256d* s2, __m256d* yv, __m256d in, int lo, int hi,
                      const int (*head)[2], DetectorInputs* detectorIn, int slot0, int t) noexcept
{
    for (int p = K - 1; p >= 0; --p)
    {
        if (edges && (2 * p + 1 < lo || 2 * p > hi))
            continue;
        const double* c = co[p];
        const __m256d x = _mm256_permute2f128_pd (p == 0 ? in : yv[p - 1], yv[p], 0x21);
        __m256d a = s1[p], b = s2[p];
        yv[p] = sectionStep (_mm256_load_pd (c), _mm256_load_pd (c + 4), _mm256_load_pd (c + 8), _mm256_load_pd (c + 12),
                             _mm256_load_pd (c + 16), a, b, x);
        const bool lowerIdle = edges && 2 * p < lo, upperIdle = edges && 2 * p + 1 > hi;
        if (lowerIdle)
        {
            a = _mm256_blend_pd (a, s1[p], 0x3);
            b = _mm256_blend_pd (b, s2[p], 0x3);
        }
        else if (upperIdle)
        {
            a = _mm256_blend_pd (a, s1[p], 0xc);
            b = _mm256_blend_pd (b, s2[p], 0xc);
        }
        s1[p] = a;
        s2[p] = b;

        // The first section of a band with a detector leaves its input for the detector pass.
        if constexpr (heads == Heads::every)
        {
            auto* slots = detectorIn->x[slot0 + p];
            if (! lowerIdle)
                _mm_store_pd (slots[t - 2 * p], _mm256_castpd256_pd128 (x));
            if (! upperIdle)
                _mm_store_pd (slots[t - 2 * p - 1] + 2, _mm256_extractf128_pd (x, 1));
        }
        else if constexpr (heads == Heads::some)
        {
            if (const int q = head[p][0]; q >= 0 && ! lowerIdle)
                _mm_store_pd (detectorIn->x[q / 2][t - 2 * p] + (q % 2) * 2, _mm256_castpd256_pd128 (x));
            if (const int q = head[p][1]; q >= 0 && ! upperIdle)
                _mm_store_pd (detectorIn->x[q / 2][t - 2 * p - 1] + (q % 2) * 2, _mm256_extractf128_pd (x, 1));
        }
    }
}

/** A wavefront of K pairs of sections over n frames of L and R (R null: mono, its lane fed
    silence), in place: at step t, section r of the tile works on frame t - r. The states and
    the values passed between sections stay in registers for the whole run. */
template <int K, Heads heads>
void wavefrontTile (const double (*co)[20], double (*st)[8], const int (*head)[2], DetectorInputs* detectorIn, int slot0,
                    double* L, double* R, int n) noexcept
{
    constexpr size_t k_ = (size_t) K;
    __m256d s1[k_], s2[k_], yv[k_];
    for (int p = 0; p < K; ++p)
    {
        s1[p] = _mm256_load_pd (st[p]);
        s2[p] = _mm256_load_pd (st[p] + 4);
        yv[p] = _mm256_setzero_pd();
    }

    constexpr int last = 2 * K - 1;
    auto input = [L, R] (int t) { return _mm256_set_pd (R != nullptr ? R[t] : 0.0, L[t], 0.0, 0.0); };
    auto output = [L, R, &yv] (int j)
    {
        const __m128d v = _mm256_extractf128_pd (yv[K - 1], 1);
        _mm_store_sd (L + j, v);
        if (R != nullptr)
            _mm_storeh_pd (R + j, v);
    };

    // Frame t is read at step t and frame t - last written at step t, so in place is safe.
    int t = 0;
    for (; t < last; ++t) // ramp in (and the start of the ramp out, when n is short)
        tileStep<K, true, heads> (co, s1, s2, yv, t < n ? input (t) : _mm256_setzero_pd(), std::max (0, t - n + 1), t, head,
                                  detectorIn, slot0, t);
    for (; t < n; ++t) // every section working
    {
        tileStep<K, false, heads> (co, s1, s2, yv, input (t), 0, last, head, detectorIn, slot0, t);
        output (t - last);
    }
    for (; t < n + last; ++t) // ramp out
    {
        tileStep<K, true, heads> (co, s1, s2, yv, _mm256_setzero_pd(), t - n + 1, last, head, detectorIn, slot0, t);
        output (t - last);
    }

    for (int p = 0; p < K; ++p)
    {
        _mm256_store_pd (st[p], s1[p]);
        _mm256_store_pd (st[p] + 4, s2[p]);
    }
}

/** A run of sections in the wavefront's layout: two neighbouring sections share one four-lane
    register (lanes: L and R of section 2p, then of 2p+1); an odd count is padded with a
    section that passes its input through exactly. head[p][h]: the detector whose input
    section 2p + h leaves (-1: none). */
struct PairLayout
{
    static constexpr int maxPairs = (numBands * maxSections + 1) / 2;

    alignas (32) double co[maxPairs][20];
    alignas (32) double st[maxPairs][8];
    int head[maxPairs][2];
    int numPairs = 0;
    bool anyHead = false;
};

/** refs into the layout; with heads, the detector of each section as refs hold it. */
inline void loadPairs (PairLayout& layout, const SectionRef* refs, int numRefs, bool heads) noexcept
{
    auto& co = layout.co;
    auto& st = layout.st;
    layout.numPairs = (numRefs + 1) / 2;
    layout.anyHead = false;
    for (int r = 0; r < layout.numPairs * 2; ++r)
    {
        const int p = r / 2, lane = (r % 2) * 2;
        const bool pad = r >= numRefs;
        for (int c = 0; c < 5; ++c)
        {
            const double identity = c == 0 ? 1.0 : 0.0;
            co[p][c * 4 + lane] = pad ? identity : refs[r].co[c * 2];
            co[p][c * 4 + lane + 1] = pad ? identity : refs[r].co[c * 2 + 1];
        }
        st[p][lane] = pad ? 0.0 : refs[r].st[0];
        st[p][lane + 1] = pad ? 0.0 : refs[r].st[1];
        st[p][4 + lane] = pad ? 0.0 : refs[r].st[2];
        st[p][4 + lane + 1] = pad ? 0.0 : refs[r].st[3];
        layout.head[p][r % 2] = pad || ! heads ? -1 : refs[r].detector;
        layout.anyHead = layout.anyHead || layout.head[p][r % 2] >= 0;
    }
}

/** The states of the layout's sections back into refs. */
inline void storePairStates (const PairLayout& layout, const SectionRef* refs, int numRefs) noexcept
{
    for (int r = 0; r < numRefs; ++r)
    {
        const int p = r / 2, lane = (r % 2) * 2;
        refs[r].st[0] = layout.st[p][lane];
        refs[r].st[1] = layout.st[p][lane + 1];
        refs[r].st[2] = layout.st[p][4 + lane];
        refs[r].st[3] = layout.st[p][4 + lane + 1];
    }
}

template <int K>
inline void runPairTileOf (PairLayout& layout, int p0, const int (*head)[2], DetectorInputs* detectorIn, int slot0, double* L,
                           double* R, int n) noexcept
{
    auto* co = layout.co + p0;
    auto* st = layout.st + p0;
    switch (head != nullptr ? headsOf (head, K, slot0) : Heads::none)
    {
        case Heads::every: wavefrontTile<K, Heads::every> (co, st, head, detectorIn, slot0, L, R, n); break;
        case Heads::some: wavefrontTile<K, Heads::some> (co, st, head, detectorIn, slot0, L, R, n); break;
        case Heads::none: wavefrontTile<K, Heads::none> (co, st, head, detectorIn, slot0, L, R, n); break;
    }
}

/** Pairs p0 .. p0 + k - 1 of the layout (k up to the tile size of this build) as one tile of
    the wavefront over n frames, in place, leaving the detectors their inputs when heads are
    given (layout.head + p0, detectors counted from 2 slot0). */
inline void runPairTile (PairLayout& layout, int p0, int k, const int (*head)[2], DetectorInputs* detectorIn, int slot0,
                         double* L, double* R, int n) noexcept
{
    if constexpr (VORANT_KERNELS_TILE_PAIRS > 4)
    {
        if (k > 4)
        {
            if (k == 6)
                runPairTileOf<6> (layout, p0, head, detectorIn, slot0, L, R, n);
            else
                runPairTileOf<5> (layout, p0, head, detectorIn, slot0, L, R, n);
            return;
        }
    }
    switch (k)
    {
        case 4: runPairTileOf<4> (layout, p0, head, detectorIn, slot0, L, R, n); break;
        case 3: runPairTileOf<3> (layout, p0, head, detectorIn, slot0, L, R, n); break;
        case 2: runPairTileOf<2> (layout, p0, head, detectorIn, slot0, L, R, n); break;
        default: runPairTileOf<1> (layout, p0, head, detectorIn, slot0, L, R, n); break;
    }
}

void wavefront (const SectionRef* refs, int numRefs, double* L, double* R, int n, DetectorInputs* detectorIn) noexcept
{
    // The pairs run in tiles of up to four (six with AVX-512's registers), each a wavefront of
    // its own over the whole block with everything in registers, one tile after the other in
    // place.
    constexpr int tilePairs = VORANT_KERNELS_TILE_PAIRS;
    static_assert (tilePairs >= 4 && tilePairs <= 6);
    PairLayout layout;
    loadPairs (layout, refs, numRefs, detectorIn != nullptr);

    for (int p0 = 0; p0 < layout.numPairs; p0 += tilePairs)
        // Frames of a detector's input are counted from the band's own first frame, which
        // is the tile's: the tile restarts the skew at its first section.
        runPairTile (layout, p0, std::min (tilePairs, layout.numPairs - p0), layout.anyHead ? layout.head + p0 : nullptr,
                     detectorIn, p0, L, R, n);

    storePairStates (layout, refs, numRefs);
}
#else
void wavefront (const SectionRef* refs, int numRefs, double* L, double* R, int n, DetectorInputs* detectorIn) noexcept
{
    alignas (16) double carry[(numBands * maxSections + 1) * 2] {};
    const int last = numRefs - 1;

    for (int t = 0; t < n + last; ++t)
    {
        if (t < n)
            _mm_store_pd (carry, R != nullptr ? _mm_set_pd (R[t], L[t]) : _mm_set_sd (L[t]));

        const int hi = std::min (last, t);
        const int lo = std::max (0, t - n + 1);
        for (int r = hi; r >= lo; --r)
        {
            if (const int q = refs[r].detector; q >= 0 && detectorIn != nullptr)
                _mm_store_pd (detectorIn->x[q / 2][t - r] + (q % 2) * 2, _mm_load_pd (carry + 2 * r));
            laneStep (refs[r].co, refs[r].st, 2, carry + 2 * r, carry + 2 * (r + 1));
        }

        if (t >= last)
        {
            const int j = t - last;
            L[j] = carry[2 * numRefs];
            if (R != nullptr)
                R[j] = carry[2 * numRefs + 1];
        }
    }
}
#endif

#if VORANT_KERNELS_FMA
/** Two one-section detectors in the lanes of four-lane registers, the layout of detectorGroups
    kept from one run to the next: lanes (h * 2, h * 2 + 1) belong to detector h. AVX-512's
    wavefront tiles (kernelsWide) pair them with the pairs of sections whose bands they belong
    to. */
struct alignas (32) TileDetectors
{
    double co[5][4], s1[4], s2[4], env[4], peak[4], attack[4], release[4];
    bool any;
    bool bandPass; // every lane's detector, or the identity in its place, has a zero b1
    bool peaked;   // some detector's block peak is read
};

/** detectorStep on the lanes of a TileDetectors, with its band-pass and peak shortcuts. */
template <bool bandPass, bool peaked>
__attribute__ ((always_inline)) inline void detectorStepOf (const TileDetectors& d, __m256d& s1, __m256d& s2, __m256d& env, __m256d& peak, __m256d x) noexcept
{
    const __m256d dc[5] = { _mm256_load_pd (d.co[0]), _mm256_load_pd (d.co[1]), _mm256_load_pd (d.co[2]),
                            _mm256_load_pd (d.co[3]), _mm256_load_pd (d.co[4]) };
    __m256d st[2] = { s1, s2 };
    detectorStep<Sections::one, bandPass, peaked> (dc, st, _mm256_load_pd (d.attack), _mm256_load_pd (d.release), env, peak, x);
    s1 = st[0];
    s2 = st[1];
}

// A section or detector that is not there: the identity (b0 = 1) on both lanes, at rest.
alignas (16) static constexpr double identityLanes[10] = { 1.0, 1.0 };
alignas (16) static constexpr double restLanes[4] = {};

/** One band's detector into lanes (lane, lane + 1) of a tile's detector registers, as the
    tile layouts lay it out (TileDetectors, QuadDetectors); no detector runs a silent identity. */
template <typename Detectors>
inline void loadDetectorLanes (Detectors& t, int lane, const DetectorRef* d, bool stereo) noexcept
{
    const double* dc = d != nullptr ? d->co : identityLanes;
    const double* ds = d != nullptr ? d->st : restLanes;
    for (int k = 0; k < 5; ++k)
        _mm_store_pd (t.co[k] + lane, _mm_load_pd (dc + 2 * k));
    _mm_store_pd (t.s1 + lane, _mm_load_pd (ds));
    _mm_store_pd (t.s2 + lane, _mm_load_pd (ds + 2));
    const __m128d zero = _mm_setzero_pd();
    _mm_store_pd (t.env + lane, d == nullptr ? zero : (stereo ? _mm_loadu_pd (d->env) : _mm_load_sd (d->env)));
    _mm_store_pd (t.peak + lane, d == nullptr ? zero : _mm_set1_pd (*d->peak));
    _mm_store_pd (t.attack + lane, d == nullptr ? zero : _mm_set1_pd (d->attack));
    _mm_store_pd (t.release + lane, d == nullptr ? zero : _mm_set1_pd (d->release));
}

/** A band's detector lanes back into the band: its states, envelopes and block peak. */
template <typename Detectors>
inline void storeDetectorLanes (const Detectors& t, int lane, const DetectorRef& d, bool stereo) noexcept
{
    _mm_store_pd (d.st, _mm_load_pd (t.s1 + lane));
    _mm_store_pd (d.st + 2, _mm_load_pd (t.s2 + lane));
    d.env[0] = t.env[lane];
    if (stereo)
        d.env[1] = t.env[lane + 1];
    *d.peak = combinePeak (*d.peak, _mm_load_pd (t.peak + lane));
}

/** The detector pass of detectorGroups over detectors kept in lanes (TileDetectors), G
    registers side by side, on the inputs of slots slot .. slot + G - 1: the same operations,
    lane for lane, without moving the detectors in and out of their bands on every run. */
template <int G, bool bandPass, bool peaked>
void laneDetectorGroups (TileDetectors* d, const DetectorInputs& in, int slot, int n, bool stereo) noexcept
{
    constexpr size_t g_ = (size_t) G;
    __m256d s1[g_], s2[g_], env[g_], peak[g_];
    for (int g = 0; g < G; ++g)
    {
        s1[g] = _mm256_load_pd (d[g].s1);
        s2[g] = _mm256_load_pd (d[g].s2);
        env[g] = _mm256_load_pd (d[g].env);
        peak[g] = _mm256_load_pd (d[g].peak);
    }
    const __m256d zero = _mm256_setzero_pd();
    for (int j = 0; j < n; ++j)
        for (int g = 0; g < G; ++g)
        {
            __m256d x = _mm256_load_pd (in.x[slot + g][j]);
            if (! stereo) // a mono detector hears silence on its second lane, as on its own
                x = _mm256_blend_pd (x, zero, 0xa);
            detectorStepOf<bandPass, peaked> (d[g], s1[g], s2[g], env[g], peak[g], x);
        }
    for (int g = 0; g < G; ++g)
    {
        _mm256_store_pd (d[g].s1, s1[g]);
        _mm256_store_pd (d[g].s2, s2[g]);
        _mm256_store_pd (d[g].env, env[g]);
        _mm256_store_pd (d[g].peak, peak[g]);
    }
}

template <int G>
void laneDetectorGroupsOf (TileDetectors* d, const DetectorInputs& in, int slot, int n, bool stereo) noexcept
{
    bool bandPass = true, peaked = false;
    for (int g = 0; g < G; ++g)
    {
        bandPass = bandPass && d[g].bandPass;
        peaked = peaked || d[g].peaked;
    }
    if (bandPass && ! peaked)
        laneDetectorGroups<G, true, false> (d, in, slot, n, stereo);
    else if (bandPass)
        laneDetectorGroups<G, true, true> (d, in, slot, n, stereo);
    else if (! peaked)
        laneDetectorGroups<G, false, false> (d, in, slot, n, stereo);
    else
        laneDetectorGroups<G, false, true> (d, in, slot, n, stereo);
}

/** The detector pass over `count` registers of detectors in lanes, groups[g] hearing slot g. */
void runLaneDetectors (TileDetectors* groups, int count, const DetectorInputs& in, int n, bool stereo) noexcept
{
    // Three registers side by side, whose states fit; four go as two and two, so that none is
    // left to run its recursions alone.
    for (int g = 0; g < count;)
    {
        const int left = count - g;
        const int take = left == 4 ? 2 : std::min (3, left);
        if (take == 3)
            laneDetectorGroupsOf<3> (groups + g, in, g, n, stereo);
        else if (take == 2)
            laneDetectorGroupsOf<2> (groups + g, in, g, n, stereo);
        else
            laneDetectorGroupsOf<1> (groups + g, in, g, n, stereo);
        g += take;
    }
}

/** The detectors of a wavefront over the inputs it left, two bands to a four-lane register
    (one to a two-lane register without AVX), G registers side by side so that their
    recursions overlap; the operations of detectorStep, lane for lane. */
template <int G, Sections sections, bool bandPass = false, bool peaked = true>
void detectorGroups (const DetectorRef* dets, int numDets, int firstGroup, const DetectorInputs& in, int n, bool stereo) noexcept
{
    constexpr size_t g_ = (size_t) G;
    alignas (32) double c[g_][10][4], s[g_][4][4], e[g_][4], pk[g_][4], at[g_][4], re[g_][4], two[g_][4];
    for (int g = 0; g < G; ++g)
        for (int h = 0; h < 2; ++h)
        {
            const int q = (firstGroup + g) * 2 + h;
            const DetectorRef* d = q < numDets ? dets + q : nullptr;
            for (int i = 0; i < 2; ++i)
            {
                const int lane = h * 2 + i;
                for (int k = 0; k < 10; ++k)
                    c[g][k][lane] = d != nullptr ? d->co[2 * k + i] : (k % 5 == 0 ? 1.0 : 0.0);
                for (int k = 0; k < 4; ++k)
                    s[g][k][lane] = d != nullptr ? d->st[2 * k + i] : 0.0;
                e[g][lane] = d != nullptr && (i == 0 || stereo) ? d->env[i] : 0.0;
                pk[g][lane] = d != nullptr ? *d->peak : 0.0;
                at[g][lane] = d != nullptr ? d->attack : 0.0;
                re[g][lane] = d != nullptr ? d->release : 0.0;
                two[g][lane] = d != nullptr && d->two ? -1.0 : 0.0; // the sign bit selects
            }
        }

    __m256d state[g_][4], env[g_], peak[g_];
    for (int g = 0; g < G; ++g)
    {
        for (int k = 0; k < 4; ++k)
            state[g][k] = _mm256_load_pd (s[g][k]);
        env[g] = _mm256_load_pd (e[g]);
        peak[g] = _mm256_load_pd (pk[g]);
    }
    const __m256d zero = _mm256_setzero_pd();
    for (int j = 0; j < n; ++j)
        for (int g = 0; g < G; ++g)
        {
            __m256d co[10];
            for (int k = 0; k < 10; ++k)
                co[k] = _mm256_load_pd (c[g][k]);
            __m256d x = _mm256_load_pd (in.x[firstGroup + g][j]);
            if (! stereo) // a mono detector hears silence on its second lane, as on its own
                x = _mm256_blend_pd (x, zero, 0xa);
            detectorStep<sections, bandPass, peaked> (co, state[g], _mm256_load_pd (at[g]), _mm256_load_pd (re[g]), env[g],
                                                      peak[g], x, _mm256_load_pd (two[g]));
        }

    for (int g = 0; g < G; ++g)
    {
        for (int k = 0; k < 4; ++k)
            _mm256_store_pd (s[g][k], state[g][k]);
        _mm256_store_pd (e[g], env[g]);
        _mm256_store_pd (pk[g], peak[g]);
        for (int h = 0; h < 2; ++h)
        {
            const int q = (firstGroup + g) * 2 + h;
            if (q >= numDets)
                continue;
            const DetectorRef& d = dets[q];
            for (int i = 0; i < 2; ++i)
                for (int k = 0; k < 4; ++k)
                    d.st[2 * k + i] = s[g][k][h * 2 + i];
            d.env[0] = e[g][h * 2];
            if (stereo)
                d.env[1] = e[g][h * 2 + 1];
            *d.peak = combinePeak (*d.peak, _mm_load_pd (pk[g] + h * 2));
        }
    }
}

/** detectorGroups of one-section detectors, without what none of them needs. */
template <int G>
void oneSectionGroups (const DetectorRef* dets, int numDets, int firstGroup, const DetectorInputs& in, int n, bool stereo,
                       bool bandPass, bool peaked) noexcept
{
    if (bandPass && ! peaked)
        detectorGroups<G, Sections::one, true, false> (dets, numDets, firstGroup, in, n, stereo);
    else if (bandPass)
        detectorGroups<G, Sections::one, true, true> (dets, numDets, firstGroup, in, n, stereo);
    else if (! peaked)
        detectorGroups<G, Sections::one, false, false> (dets, numDets, firstGroup, in, n, stereo);
    else
        detectorGroups<G, Sections::one> (dets, numDets, firstGroup, in, n, stereo);
}

void runDetectors (const DetectorRef* dets, int numDets, const DetectorInputs& in, int n, bool stereo) noexcept
{
    const int groups = (numDets + 1) / 2;
    for (int g = 0; g < groups;)
    {
        // Three registers side by side for one-section detectors (whose states fit), else two;
        // four groups go as two and two, so that none is left to run its recursions alone.
        int twos = 0, ones = 0;
        bool bandPass = true, peaked = false;
        const auto kind = [&] (int count)
        {
            twos = ones = 0;
            bandPass = true;
            peaked = false;
            for (int q = g * 2; q < std::min (numDets, (g + count) * 2); ++q)
            {
                (dets[q].two ? twos : ones) += 1;
                bandPass = bandPass && dets[q].bandPass;
                peaked = peaked || dets[q].wantsPeak;
            }
            return twos == 0 ? Sections::one : (ones == 0 ? Sections::two : Sections::mixed);
        };
        const int left = groups - g;
        const int count = std::min (left != 4 && kind (3) == Sections::one ? 3 : 2, left);
        switch (count * 3 + (int) kind (count))
        {
            case 3 * 3 + (int) Sections::one: oneSectionGroups<3> (dets, numDets, g, in, n, stereo, bandPass, peaked); break;
            case 2 * 3 + (int) Sections::one: oneSectionGroups<2> (dets, numDets, g, in, n, stereo, bandPass, peaked); break;
            case 2 * 3 + (int) Sections::two: detectorGroups<2, Sections::two> (dets, numDets, g, in, n, stereo); break;
            case 2 * 3 + (int) Sections::mixed: detectorGroups<2, Sections::mixed> (dets, numDets, g, in, n, stereo); break;
            case 1 * 3 + (int) Sections::one: oneSectionGroups<1> (dets, numDets, g, in, n, stereo, bandPass, peaked); break;
            case 1 * 3 + (int) Sections::two: detectorGroups<1, Sections::two> (dets, numDets, g, in, n, stereo); break;
            default: detectorGroups<1, Sections::mixed> (dets, numDets, g, in, n, stereo); break;
        }
        g += count;
    }
}
#else
/** The same, one band to a two-lane register. */
void runDetectors (const DetectorRef* dets, int numDets, const DetectorInputs& in, int n, bool stereo) noexcept
{
    for (int q = 0; q < numDets; ++q)
    {
        const DetectorRef& d = dets[q];
        __m128d c[10], s[4];
        for (int k = 0; k < 10; ++k)
            c[k] = _mm_load_pd (d.co + 2 * k);
        for (int k = 0; k < 4; ++k)
            s[k] = _mm_load_pd (d.st + 2 * k);
        const __m128d attack = _mm_set1_pd (d.attack), release = _mm_set1_pd (d.release);
        __m128d e = stereo ? _mm_loadu_pd (d.env) : _mm_load_sd (d.env);
        __m128d p = _mm_set1_pd (*d.peak);
        for (int j = 0; j < n; ++j)
        {
            const double* x = in.x[q / 2][j] + (q % 2) * 2;
            if (d.two)
                detectorStep<Sections::two> (c, s, attack, release, e, p, stereo ? _mm_load_pd (x) : _mm_load_sd (x));
            else
                detectorStep<Sections::one> (c, s, attack, release, e, p, stereo ? _mm_load_pd (x) : _mm_load_sd (x));
        }
        for (int k = 0; k < 4; ++k)
            _mm_store_pd (d.st + 2 * k, s[k]);
        if (stereo)
            _mm_storeu_pd (d.env, e);
        else
            _mm_store_sd (d.env, e);
        *d.peak = combinePeak (*d.peak, p);
    }
}
#endif

} // namespace VORANT_KERNELS_NAMESPACE
