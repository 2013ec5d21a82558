// The filter recursions of the band processors, compiled twice by BandProcessor.cpp: once
// for the base instruction set (namespace kernelsBase) and once for AVX2 with FMA (namespace
// kernelsFma), which the processor picks at run time. Every path runs the same operations
// in the same order on each channel lane: within one build, a band run on its own, in a
// two-lane wavefront or in a four-lane wavefront gives bit-identical output.
//
// Expects VORANT_KERNELS_NAMESPACE, VORANT_KERNELS_FMA (0 or 1) and SectionRef.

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

/** The detector of a dynamic band for one frame on every lane: its two sections (the second
    the identity unless a trigger range needs it; c holds b0, b1, b2, a1, a2 of each, s their
    s1 and s2), the magnitude, the envelope follower (the attack coefficient while the level
    rises, the release one otherwise) and the peak. The per-band runs and the wavefront use
    these same operations, so a band gives the same bits in both. */
template <typename V>
inline void detectorStep (const V* c, V* s, V attack, V release, V& env, V& peak, V x) noexcept
{
    x = sectionStep (c[0], c[1], c[2], c[3], c[4], s[0], s[1], x);
    x = sectionStep (c[5], c[6], c[7], c[8], c[9], s[2], s[3], x);
    const V d = magnitude (x);
    env = mulAdd (sub (d, env), select (greater (d, env), attack, release), env);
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
    (LaneState); env: the two envelopes; peak: the block peak, or null when not tracked. */
template <bool stereo>
void followDetector (const double* co, double* st, double attackCoef, double releaseCoef, const double* in0,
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
    for (int j = 0; j < n; ++j)
        detectorStep (c, s, attack, release, e, p, stereo ? _mm_set_pd (in1[j], in0[j]) : _mm_set_sd (in0[j]));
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
void detectorFilter (const double* co, double* st, const double* in0, const double* in1, double* out0, double* out1,
                     int n) noexcept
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

/** The wavefront of processPlainRun: at step t, section r works on sample t - r, taking
    the value that section r - 1 produced at step t - 1. All sections of one step are
    independent, so their recursions run side by side instead of each waiting for the one
    before; every section still sees exactly its own input sequence. */
#if VORANT_KERNELS_FMA
void wavefront (const SectionRef* refs, int numRefs, double* L, double* R, int n) noexcept
{
    // Two neighbouring sections share one four-lane register (lanes: L and R of section 2p,
    // then of 2p+1); an odd count is padded with a section that passes its input through
    // exactly. y[p + 1] holds pair p's outputs of the last step and y[0] the input sample
    // in its upper half, so pair p's input is the upper half of y[p] and the lower half of
    // y[p + 1]: whole-register loads of whole-register stores, which the CPU forwards.
    // At the edges of the wavefront a pair may have one section idle; its state is kept
    // and its output goes nowhere (no working section reads it).
    constexpr int maxPairs = (numBands * maxSections + 1) / 2;
    alignas (32) double co[maxPairs][20];
    alignas (32) double st[maxPairs][8];
    alignas (32) double y[maxPairs + 1][4] {};

    const int numPairs = (numRefs + 1) / 2;
    const int sections = numPairs * 2;
    for (int r = 0; r < sections; ++r)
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
    }

    // The detectors of dynamic bands ride on their bands' first sections: a pair holding one
    // runs a four-lane detector on the pair's own input x. Lanes of a section without a
    // detector run an identity one whose results are dropped.
    alignas (32) double dco[numBands][10][4];
    alignas (32) double dst[numBands][4][4];
    alignas (32) double denv[numBands][4], dpeak[numBands][4], datt[numBands][4], drel[numBands][4];
    int detIndex[maxPairs];
    int numDetectors = 0;
    for (int p = 0; p < numPairs; ++p)
        detIndex[p] = -1;
    for (int r = 0; r < numRefs; ++r)
    {
        const auto* d = refs[r].det;
        const int p = r / 2, lane = (r % 2) * 2;
        if (d == nullptr || (detIndex[p] < 0 && numDetectors == numBands))
            continue;
        if (detIndex[p] < 0)
        {
            const int q = detIndex[p] = numDetectors++;
            for (int k = 0; k < 10; ++k)
                for (int i = 0; i < 4; ++i)
                    dco[q][k][i] = k % 5 == 0 ? 1.0 : 0.0;
            for (int i = 0; i < 4; ++i)
            {
                for (int k = 0; k < 4; ++k)
                    dst[q][k][i] = 0.0;
                denv[q][i] = dpeak[q][i] = datt[q][i] = drel[q][i] = 0.0;
            }
        }
        const int q = detIndex[p];
        for (int i = 0; i < 2; ++i)
        {
            for (int k = 0; k < 10; ++k)
                dco[q][k][lane + i] = d->co[2 * k + i];
            for (int k = 0; k < 4; ++k)
                dst[q][k][lane + i] = d->st[2 * k + i];
            dpeak[q][lane + i] = *d->peak;
            datt[q][lane + i] = d->attack;
            drel[q][lane + i] = d->release;
        }
        denv[q][lane] = d->env[0];
        denv[q][lane + 1] = R != nullptr ? d->env[1] : 0.0;
    }

    const int last = sections - 1;
    for (int t = 0; t < n + last; ++t)
    {
        if (t < n)
            _mm256_store_pd (y[0], _mm256_set_pd (R != nullptr ? R[t] : 0.0, L[t], 0.0, 0.0));

        const int hi = std::min (last, t);
        const int lo = std::max (0, t - n + 1);
        for (int p = hi / 2; p >= lo / 2; --p)
        {
            const double* c = co[p];
            double* s = st[p];
            const __m256d x = _mm256_permute2f128_pd (_mm256_load_pd (y[p]), _mm256_load_pd (y[p + 1]), 0x21);
            __m256d s1 = _mm256_load_pd (s), s2 = _mm256_load_pd (s + 4);
            const __m256d s1Old = s1, s2Old = s2;
            _mm256_store_pd (y[p + 1], sectionStep (_mm256_load_pd (c), _mm256_load_pd (c + 4), _mm256_load_pd (c + 8),
                                                    _mm256_load_pd (c + 12), _mm256_load_pd (c + 16), s1, s2, x));
            if (2 * p < lo) // the lower section has finished its samples
            {
                s1 = _mm256_blend_pd (s1, s1Old, 0x3);
                s2 = _mm256_blend_pd (s2, s2Old, 0x3);
            }
            else if (2 * p + 1 > hi) // the upper section has not started yet
            {
                s1 = _mm256_blend_pd (s1, s1Old, 0xc);
                s2 = _mm256_blend_pd (s2, s2Old, 0xc);
            }
            _mm256_store_pd (s, s1);
            _mm256_store_pd (s + 4, s2);

            if (const int q = detIndex[p]; q >= 0)
            {
                __m256d dc[10], ds[4], dsOld[4];
                for (int k = 0; k < 10; ++k)
                    dc[k] = _mm256_load_pd (dco[q][k]);
                for (int k = 0; k < 4; ++k)
                    ds[k] = dsOld[k] = _mm256_load_pd (dst[q][k]);
                __m256d env = _mm256_load_pd (denv[q]), peak = _mm256_load_pd (dpeak[q]);
                const __m256d envOld = env, peakOld = peak;
                detectorStep (dc, ds, _mm256_load_pd (datt[q]), _mm256_load_pd (drel[q]), env, peak, x);
                if (2 * p < lo || 2 * p + 1 > hi) // as above: an idle section's detector keeps its state
                {
                    const __m256d keep = 2 * p < lo ? _mm256_castsi256_pd (_mm256_set_epi64x (0, 0, -1, -1))
                                                    : _mm256_castsi256_pd (_mm256_set_epi64x (-1, -1, 0, 0));
                    for (int k = 0; k < 4; ++k)
                        ds[k] = select (keep, dsOld[k], ds[k]);
                    env = select (keep, envOld, env);
                    peak = select (keep, peakOld, peak);
                }
                for (int k = 0; k < 4; ++k)
                    _mm256_store_pd (dst[q][k], ds[k]);
                _mm256_store_pd (denv[q], env);
                _mm256_store_pd (dpeak[q], peak);
            }
        }

        if (t >= last)
        {
            const int j = t - last;
            L[j] = y[numPairs][2];
            if (R != nullptr)
                R[j] = y[numPairs][3];
        }
    }

    for (int r = 0; r < numRefs; ++r)
    {
        const int p = r / 2, lane = (r % 2) * 2;
        refs[r].st[0] = st[p][lane];
        refs[r].st[1] = st[p][lane + 1];
        refs[r].st[2] = st[p][4 + lane];
        refs[r].st[3] = st[p][4 + lane + 1];

        const auto* d = refs[r].det;
        if (d == nullptr || detIndex[p] < 0)
            continue;
        const int q = detIndex[p];
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 4; ++k)
                d->st[2 * k + i] = dst[q][k][lane + i];
        d->env[0] = denv[q][lane];
        if (R != nullptr)
            d->env[1] = denv[q][lane + 1];
        *d->peak = combinePeak (*d->peak, _mm_load_pd (dpeak[q] + lane));
    }
}
#else
void wavefront (const SectionRef* refs, int numRefs, double* L, double* R, int n) noexcept
{
    alignas (16) double carry[(numBands * maxSections + 1) * 2] {};
    alignas (16) double env[numBands][2], peak[numBands][2];
    int detIndex[numBands * maxSections];
    int numDetectors = 0;
    for (int r = 0; r < numRefs; ++r)
    {
        detIndex[r] = -1;
        if (const auto* d = refs[r].det; d != nullptr && numDetectors < numBands)
        {
            const int q = detIndex[r] = numDetectors++;
            env[q][0] = d->env[0];
            env[q][1] = R != nullptr ? d->env[1] : 0.0;
            peak[q][0] = peak[q][1] = *d->peak;
        }
    }
    const int last = numRefs - 1;

    for (int t = 0; t < n + last; ++t)
    {
        if (t < n)
            _mm_store_pd (carry, R != nullptr ? _mm_set_pd (R[t], L[t]) : _mm_set_sd (L[t]));

        const int hi = std::min (last, t);
        const int lo = std::max (0, t - n + 1);
        for (int r = hi; r >= lo; --r)
        {
            if (const int q = detIndex[r]; q >= 0)
            {
                const auto* d = refs[r].det;
                __m128d c[10], s[4];
                for (int k = 0; k < 10; ++k)
                    c[k] = _mm_load_pd (d->co + 2 * k);
                for (int k = 0; k < 4; ++k)
                    s[k] = _mm_load_pd (d->st + 2 * k);
                __m128d e = _mm_load_pd (env[q]), pk = _mm_load_pd (peak[q]);
                detectorStep (c, s, _mm_set1_pd (d->attack), _mm_set1_pd (d->release), e, pk, _mm_load_pd (carry + 2 * r));
                for (int k = 0; k < 4; ++k)
                    _mm_store_pd (d->st + 2 * k, s[k]);
                _mm_store_pd (env[q], e);
                _mm_store_pd (peak[q], pk);
            }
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

    for (int r = 0; r < numRefs; ++r)
        if (const int q = detIndex[r]; q >= 0)
        {
            const auto* d = refs[r].det;
            d->env[0] = env[q][0];
            if (R != nullptr)
                d->env[1] = env[q][1];
            *d->peak = combinePeak (*d->peak, _mm_load_pd (peak[q]));
        }
}
#endif

} // namespace VORANT_KERNELS_NAMESPACE
