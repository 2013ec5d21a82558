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
#else
inline __m128d mulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
inline __m128d negMulAdd (__m128d a, __m128d b, __m128d c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
#endif
inline __m128d mul (__m128d a, __m128d b) noexcept { return _mm_mul_pd (a, b); }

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
    }
}
#else
void wavefront (const SectionRef* refs, int numRefs, double* L, double* R, int n) noexcept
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
            laneStep (refs[r].co, refs[r].st, 2, carry + 2 * r, carry + 2 * (r + 1));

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

} // namespace VORANT_KERNELS_NAMESPACE
