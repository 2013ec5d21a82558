// The split-spectrum arithmetic of the partitioned convolution (SplitSpectrum.h), one
// build for each vector path.

#include "SplitSpectrum.h"

#include "VectorPath.h"

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace vorant
{

namespace
{
    /** acc += sum over g < count of x[g] h[g], over n bins (a multiple of eight) of split
        spectra: each pointer is the real parts, followed stride floats later by the
        imaginary ones. */
    void multiplyAccumulatePlain (float* __restrict acc, const float* const* x, const float* const* h,
                                  int count, int n, int stride) noexcept
    {
        // Real and imaginary parts lie the same distance apart in acc, x and h, so one stride
        // serves them all. It has to be at least n, or a spectrum's real bins would run into its
        // imaginary ones.
        float* accIm = acc + stride;
        for (int g = 0; g < count; ++g)
        {
            const float* __restrict xr = x[g];
            const float* __restrict xi = x[g] + stride;
            const float* __restrict hr = h[g];
            const float* __restrict hi = h[g] + stride;
            for (int k = 0; k < n; ++k)
            {
                // The complex product by parts. With x = 1 + 2i and h = 3 + 4i, acc gains 3 - 8 =
                // -5 and accIm gains 4 + 6 = 10. The restrict pointers promise that acc overlaps
                // no input; breaking that is undefined behaviour.
                acc[k] += xr[k] * hr[k] - xi[k] * hi[k];
                accIm[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
        }
    }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 // Defined only where the compiler knows the target attribute. Elsewhere #if reads the missing
 // name as 0 and the public functions below keep just their plain loops.
 #define VORANT_PHASE_AVX2 1
    // The group is the inner loop here, where the plain version goes spectrum by spectrum: eight
    // bins of acc are loaded and stored once for all count products. As a template argument, count
    // gives that loop a fixed length. There is no remainder loop, so n must be a multiple of
    // eight; n = 12 would also touch bins 12 to 15. A processor without AVX2 and FMA cannot run
    // this, so the path is checked before the call.
    template <int count>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulateAvx2 (float* acc, const float* const* x, const float* const* h, int n, int stride) noexcept
    {
        float* accIm = acc + stride;
        for (int k = 0; k < n; k += 8)
        {
            __m256 ar = _mm256_loadu_ps (acc + k), ai = _mm256_loadu_ps (accIm + k);
            for (int g = 0; g < count; ++g)
            {
                const __m256 xr = _mm256_loadu_ps (x[g] + k), xi = _mm256_loadu_ps (x[g] + stride + k);
                const __m256 hr = _mm256_loadu_ps (h[g] + k), hi = _mm256_loadu_ps (h[g] + stride + k);
                // xr hr is added first and xi hi then taken away, with one rounding each. The
                // plain loop forms the difference before adding it to acc, so its last bits can
                // differ. The pair and AVX-512 versions keep this order, and must go on doing so
                // for their sums to match these bit for bit.
                ar = _mm256_fnmadd_ps (xi, hi, _mm256_fmadd_ps (xr, hr, ar));
                ai = _mm256_fmadd_ps (xi, hr, _mm256_fmadd_ps (xr, hi, ai));
            }
            _mm256_storeu_ps (acc + k, ar);
            _mm256_storeu_ps (accIm + k, ai);
        }
    }

    /** The same for two accumulators at once, which share either their kernel (acc0 += x0 h0,
        acc1 += x1 h0: two channels through one kernel) or their input (acc0 += x0 h0,
        acc1 += x0 h1: one input into both outputs); what they share is read once for both. */
    template <int count, bool sharedInput>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulatePairAvx2 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                     const float* const* h0, const float* const* h1, int n, int stride) noexcept
    {
        for (int k = 0; k < n; k += 8)
        {
            __m256 a0r = _mm256_loadu_ps (acc0 + k), a0i = _mm256_loadu_ps (acc0 + stride + k);
            __m256 a1r = _mm256_loadu_ps (acc1 + k), a1i = _mm256_loadu_ps (acc1 + stride + k);
            for (int g = 0; g < count; ++g)
            {
                const __m256 x0r = _mm256_loadu_ps (x0[g] + k), x0i = _mm256_loadu_ps (x0[g] + stride + k);
                const __m256 h0r = _mm256_loadu_ps (h0[g] + k), h0i = _mm256_loadu_ps (h0[g] + stride + k);
                // The flag is settled at compile time and the side not chosen is not evaluated, so
                // x1 goes unread with a shared input and h1 with a shared kernel.
                const __m256 x1r = sharedInput ? x0r : _mm256_loadu_ps (x1[g] + k);
                const __m256 x1i = sharedInput ? x0i : _mm256_loadu_ps (x1[g] + stride + k);
                const __m256 h1r = sharedInput ? _mm256_loadu_ps (h1[g] + k) : h0r;
                const __m256 h1i = sharedInput ? _mm256_loadu_ps (h1[g] + stride + k) : h0i;
                a0r = _mm256_fnmadd_ps (x0i, h0i, _mm256_fmadd_ps (x0r, h0r, a0r));
                a0i = _mm256_fmadd_ps (x0i, h0r, _mm256_fmadd_ps (x0r, h0i, a0i));
                a1r = _mm256_fnmadd_ps (x1i, h1i, _mm256_fmadd_ps (x1r, h1r, a1r));
                a1i = _mm256_fmadd_ps (x1i, h1r, _mm256_fmadd_ps (x1r, h1i, a1i));
            }
            _mm256_storeu_ps (acc0 + k, a0r);
            _mm256_storeu_ps (acc0 + stride + k, a0i);
            _mm256_storeu_ps (acc1 + k, a1r);
            _mm256_storeu_ps (acc1 + stride + k, a1i);
        }
    }

    // Turns the run-time count into the template argument. The default takes everything but 1, 2
    // and 3 as 4, so a count of 0 must not arrive here; multiplyAccumulatePair checks the range
    // first.
    template <bool sharedInput>
    __attribute__ ((target ("avx2,fma")))
    void multiplyAccumulatePairAvx2 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                     const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
    {
        switch (count)
        {
            case 1: multiplyAccumulatePairAvx2<1, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 2: multiplyAccumulatePairAvx2<2, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 3: multiplyAccumulatePairAvx2<3, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            default: multiplyAccumulatePairAvx2<4, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
        }
    }

    // A comparison by order, so it also holds on the AVX-512 path. Where both are asked about,
    // useAvx512 has to be tested first or nested inside this one, as separateSpectra does.
    bool useAvx2() noexcept { return vectorPath() >= VectorPath::avx2; }

    // The same multiply-accumulates on sixteen bins to a register where AVX-512 is there: each
    // chain of dependent FMAs then carries twice the bins, and the sums are the same, bin for
    // bin and operation for operation (eight-bin remainders run as in AVX2).
    template <int count>
    __attribute__ ((target ("avx2,fma,avx512f")))
    void multiplyAccumulateAvx512 (float* acc, const float* const* x, const float* const* h, int n, int stride) noexcept
    {
        float* accIm = acc + stride;
        int k = 0;
        // With n = 24 this takes one step and leaves k = 16. As n is a multiple of eight, what
        // remains is either nothing or exactly eight bins, which the AVX2 version takes in one
        // step.
        for (; k + 16 <= n; k += 16)
        {
            __m512 ar = _mm512_loadu_ps (acc + k), ai = _mm512_loadu_ps (accIm + k);
            for (int g = 0; g < count; ++g)
            {
                const __m512 xr = _mm512_loadu_ps (x[g] + k), xi = _mm512_loadu_ps (x[g] + stride + k);
                const __m512 hr = _mm512_loadu_ps (h[g] + k), hi = _mm512_loadu_ps (h[g] + stride + k);
                ar = _mm512_fnmadd_ps (xi, hi, _mm512_fmadd_ps (xr, hr, ar));
                ai = _mm512_fmadd_ps (xi, hr, _mm512_fmadd_ps (xr, hi, ai));
            }
            _mm512_storeu_ps (acc + k, ar);
            _mm512_storeu_ps (accIm + k, ai);
        }
        if (k < n)
        {
            // Moving a real pointer on by k moves its imaginary part as well, since stride is
            // counted from the real pointer. The local lists hold maxAccumulateGroup entries, so
            // count must not exceed that.
            const float* xs[maxAccumulateGroup];
            const float* hs[maxAccumulateGroup];
            for (int g = 0; g < count; ++g)
            {
                xs[g] = x[g] + k;
                hs[g] = h[g] + k;
            }
            multiplyAccumulateAvx2<count> (acc + k, xs, hs, n - k, stride);
        }
    }

    // Each accumulator gets the operations of multiplyAccumulateAvx512 in the same order, so a
    // pair gives the same bits as two single calls. Both accumulators are loaded before the
    // group's products and stored after them, so they must overlap neither each other nor an
    // input.
    template <int count, bool sharedInput>
    __attribute__ ((target ("avx2,fma,avx512f")))
    void multiplyAccumulatePairAvx512 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                       const float* const* h0, const float* const* h1, int n, int stride) noexcept
    {
        int k = 0;
        for (; k + 16 <= n; k += 16)
        {
            __m512 a0r = _mm512_loadu_ps (acc0 + k), a0i = _mm512_loadu_ps (acc0 + stride + k);
            __m512 a1r = _mm512_loadu_ps (acc1 + k), a1i = _mm512_loadu_ps (acc1 + stride + k);
            for (int g = 0; g < count; ++g)
            {
                const __m512 x0r = _mm512_loadu_ps (x0[g] + k), x0i = _mm512_loadu_ps (x0[g] + stride + k);
                const __m512 h0r = _mm512_loadu_ps (h0[g] + k), h0i = _mm512_loadu_ps (h0[g] + stride + k);
                const __m512 x1r = sharedInput ? x0r : _mm512_loadu_ps (x1[g] + k);
                const __m512 x1i = sharedInput ? x0i : _mm512_loadu_ps (x1[g] + stride + k);
                const __m512 h1r = sharedInput ? _mm512_loadu_ps (h1[g] + k) : h0r;
                const __m512 h1i = sharedInput ? _mm512_loadu_ps (h1[g] + stride + k) : h0i;
                a0r = _mm512_fnmadd_ps (x0i, h0i, _mm512_fmadd_ps (x0r, h0r, a0r));
                a0i = _mm512_fmadd_ps (x0i, h0r, _mm512_fmadd_ps (x0r, h0i, a0i));
                a1r = _mm512_fnmadd_ps (x1i, h1i, _mm512_fmadd_ps (x1r, h1r, a1r));
                a1i = _mm512_fmadd_ps (x1i, h1r, _mm512_fmadd_ps (x1r, h1i, a1i));
            }
            _mm512_storeu_ps (acc0 + k, a0r);
            _mm512_storeu_ps (acc0 + stride + k, a0i);
            _mm512_storeu_ps (acc1 + k, a1r);
            _mm512_storeu_ps (acc1 + stride + k, a1i);
        }
        if (k < n)
        {
            const float* xs0[maxAccumulateGroup];
            const float* xs1[maxAccumulateGroup];
            const float* hs0[maxAccumulateGroup];
            const float* hs1[maxAccumulateGroup];
            // All four lists are read here whichever one is shared, so x1 and h1 must both hold
            // count valid pointers, even though the sums ignore one of them.
            for (int g = 0; g < count; ++g)
            {
                xs0[g] = x0[g] + k;
                xs1[g] = x1[g] + k;
                hs0[g] = h0[g] + k;
                hs1[g] = h1[g] + k;
            }
            multiplyAccumulatePairAvx2<count, sharedInput> (acc0 + k, acc1 + k, xs0, xs1, hs0, hs1, n - k, stride);
        }
    }

    template <bool sharedInput>
    void multiplyAccumulatePairAvx512 (float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                                       const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
    {
        switch (count)
        {
            case 1: multiplyAccumulatePairAvx512<1, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 2: multiplyAccumulatePairAvx512<2, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            case 3: multiplyAccumulatePairAvx512<3, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
            default: multiplyAccumulatePairAvx512<4, sharedInput> (acc0, acc1, x0, x1, h0, h1, n, stride); return;
        }
    }

    bool useAvx512() noexcept { return vectorPath() >= VectorPath::avx512; }

    // Interleaved bins to split form and back, and the separation and joining of two spectra,
    // eight bins a step with AVX2: the operations of the plain loops lane for lane, as the
    // AVX-512 ones below with half their width. Within each 128-bit half the shuffles take the
    // even or odd floats of two registers; a swap of 64-bit quarters puts the halves in order.
    __attribute__ ((target ("avx2,fma")))
    inline __m256 evenOf (__m256 a, __m256 b) noexcept
    {
        // For a0 .. a7 and b0 .. b7 the shuffle gives a0 a2 b0 b2 a4 a6 b4 b6. Control 0xd8 takes
        // the 64-bit quarters in the order 0, 2, 1, 3, which makes it a0 a2 a4 a6 b0 b2 b4 b6. The
        // casts change the type, not the bits.
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0))), 0xd8));
    }

    __attribute__ ((target ("avx2,fma")))
    inline __m256 oddOf (__m256 a, __m256 b) noexcept
    {
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (_mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1))), 0xd8));
    }

    /** Stores the eight bins (r[i], i[i]) interleaved at `out`. */
    __attribute__ ((target ("avx2,fma")))
    inline void storeInterleaved (float* out, __m256 r, __m256 i) noexcept
    {
        // The unpacks work within 128-bit halves too: lo holds bins 0, 1, 4, 5 and hi bins 2, 3,
        // 6, 7. Control 0x20 joins the lower halves into bins 0 to 3, and 0x31 the upper ones into
        // bins 4 to 7.
        const __m256 lo = _mm256_unpacklo_ps (r, i), hi = _mm256_unpackhi_ps (r, i);
        _mm256_storeu_ps (out, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (out + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }

    // Turns all eight lanes round, across the 128-bit halves. The mirrored loops need it because
    // bin n - k falls as k rises.
    __attribute__ ((target ("avx2,fma")))
    inline __m256 reversed (__m256 v) noexcept
    {
        return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }

    // Returns the first bin it did not convert, where the caller's plain loop carries on: 129 bins
    // return 128, and fewer than eight return 0 with nothing written.
    __attribute__ ((target ("avx2,fma")))
    int splitBinsAvx2 (const float* bins, float* re, float* im, int numBins) noexcept
    {
        int k = 0;
        for (; k + 8 <= numBins; k += 8)
        {
            const __m256 a = _mm256_loadu_ps (bins + 2 * k), b = _mm256_loadu_ps (bins + 2 * k + 8);
            _mm256_storeu_ps (re + k, evenOf (a, b));
            _mm256_storeu_ps (im + k, oddOf (a, b));
        }
        return k;
    }

    __attribute__ ((target ("avx2,fma")))
    int joinBinsAvx2 (const float* re, const float* im, float* bins, int numBins) noexcept
    {
        int k = 0;
        for (; k + 8 <= numBins; k += 8)
            storeInterleaved (bins + 2 * k, _mm256_loadu_ps (re + k), _mm256_loadu_ps (im + k));
        return k;
    }

    // Returns the first bin not done, which is from itself when fewer than eight bins are asked
    // for. from must be at least 1: the mirrored block ends at bin n - k, and for k = 0 that is
    // one past the end of z.
    __attribute__ ((target ("avx2,fma")))
    int separatePairAvx2 (const float* z, int n, int from, int to, float* re0, float* im0, float* re1, float* im1) noexcept
    {
        const __m256 half = _mm256_set1_ps (0.5f);
        int k = from;
        for (; k + 8 <= to; k += 8)
        {
            // Bins k .. k + 7, and n - k - 7 .. n - k turned round to meet them.
            const float* a = z + 2 * k;
            const float* b = z + 2 * (n - k - 7);
            const __m256 a0 = _mm256_loadu_ps (a), a1 = _mm256_loadu_ps (a + 8);
            const __m256 b0 = _mm256_loadu_ps (b), b1 = _mm256_loadu_ps (b + 8);
            const __m256 zr = evenOf (a0, a1), zi = oddOf (a0, a1);
            const __m256 wr = reversed (evenOf (b0, b1)), wi = reversed (oddOf (b0, b1));
            _mm256_storeu_ps (re0 + k, _mm256_mul_ps (_mm256_add_ps (zr, wr), half));
            _mm256_storeu_ps (im0 + k, _mm256_mul_ps (_mm256_sub_ps (zi, wi), half));
            _mm256_storeu_ps (re1 + k, _mm256_mul_ps (_mm256_add_ps (zi, wi), half));
            _mm256_storeu_ps (im1 + k, _mm256_mul_ps (_mm256_sub_ps (wr, zr), half));
        }
        return k;
    }

    // Writes bins of first + i second: i (re1 + i im1) is -im1 + i re1, hence the real part re0 -
    // im1 and the imaginary part im0 + re1.
    __attribute__ ((target ("avx2,fma")))
    int joinPairAvx2 (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int from, int to) noexcept
    {
        int k = from;
        for (; k + 8 <= to; k += 8)
            storeInterleaved (z + 2 * k, _mm256_sub_ps (_mm256_loadu_ps (re0 + k), _mm256_loadu_ps (im1 + k)),
                              _mm256_add_ps (_mm256_loadu_ps (im0 + k), _mm256_loadu_ps (re1 + k)));
        return k;
    }

    // Writes the upper bins, which follow from the lower ones because a real signal's bin n - k is
    // the conjugate of its bin k. Conjugating both spectra before joining them gives re0 + im1 and
    // re1 - im0. from must be at least 1, since bin 0 would land on bin n.
    __attribute__ ((target ("avx2,fma")))
    int joinPairMirrorAvx2 (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int n,
                            int from, int to) noexcept
    {
        int k = from;
        for (; k + 8 <= to; k += 8)
            // Bins k .. k + 7 go to n - k .. n - k - 7: turned round, they fill n - k - 7 upwards.
            storeInterleaved (z + 2 * (n - k - 7), reversed (_mm256_add_ps (_mm256_loadu_ps (re0 + k), _mm256_loadu_ps (im1 + k))),
                              reversed (_mm256_sub_ps (_mm256_loadu_ps (re1 + k), _mm256_loadu_ps (im0 + k))));
        return k;
    }


    // Interleaved bins to split form and back, sixteen bins a step; pure moves, so the values
    // are those of the plain loops.
    __attribute__ ((target ("avx2,fma,avx512f")))
    int splitBinsAvx512 (const float* bins, float* re, float* im, int numBins) noexcept
    {
        // Indices below 16 pick from the permute's first register and the others from its second,
        // so one permute gathers sixteen real parts in order, without the second step evenOf
        // needs.
        const __m512i even = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odd = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        int k = 0;
        for (; k + 16 <= numBins; k += 16)
        {
            const __m512 a = _mm512_loadu_ps (bins + 2 * k), b = _mm512_loadu_ps (bins + 2 * k + 16);
            _mm512_storeu_ps (re + k, _mm512_permutex2var_ps (a, even, b));
            _mm512_storeu_ps (im + k, _mm512_permutex2var_ps (a, odd, b));
        }
        return k;
    }

    __attribute__ ((target ("avx2,fma,avx512f")))
    int joinBinsAvx512 (const float* re, const float* im, float* bins, int numBins) noexcept
    {
        // low weaves lanes 0 to 7 into r0 i0 .. r7 i7, and high does the same for lanes 8 to 15.
        const __m512i low = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i high = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        int k = 0;
        for (; k + 16 <= numBins; k += 16)
        {
            const __m512 r = _mm512_loadu_ps (re + k), i = _mm512_loadu_ps (im + k);
            _mm512_storeu_ps (bins + 2 * k, _mm512_permutex2var_ps (r, low, i));
            _mm512_storeu_ps (bins + 2 * k + 16, _mm512_permutex2var_ps (r, high, i));
        }
        return k;
    }

    // The separation of two real channels' spectra from one complex transform, and the joining
    // of two spectra into one, sixteen bins a step from bin `from` up to below `to`; the
    // operations of the plain loops in forwardPair and inversePair, lane for lane.
    __attribute__ ((target ("avx2,fma,avx512f")))
    inline __m512 reversed (__m512 v) noexcept
    {
        return _mm512_permutexvar_ps (_mm512_setr_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
    }

    __attribute__ ((target ("avx2,fma,avx512f")))
    int separatePairAvx512 (const float* z, int n, int from, int to, float* re0, float* im0, float* re1, float* im1) noexcept
    {
        const __m512i even = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odd = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        const __m512 half = _mm512_set1_ps (0.5f);
        int k = from;
        for (; k + 16 <= to; k += 16)
        {
            // Bins k .. k + 15, and n - k - 15 .. n - k turned round to meet them.
            const float* a = z + 2 * k;
            // With n = 256 the last step has k = 113 and starts here at bin 128. The blocks 113 ..
            // 128 and 128 .. 143 then share bin 128, which is its own partner.
            const float* b = z + 2 * (n - k - 15);
            const __m512 a0 = _mm512_loadu_ps (a), a1 = _mm512_loadu_ps (a + 16);
            const __m512 b0 = _mm512_loadu_ps (b), b1 = _mm512_loadu_ps (b + 16);
            const __m512 zr = _mm512_permutex2var_ps (a0, even, a1), zi = _mm512_permutex2var_ps (a0, odd, a1);
            const __m512 wr = reversed (_mm512_permutex2var_ps (b0, even, b1));
            const __m512 wi = reversed (_mm512_permutex2var_ps (b0, odd, b1));
            _mm512_storeu_ps (re0 + k, _mm512_mul_ps (_mm512_add_ps (zr, wr), half));
            _mm512_storeu_ps (im0 + k, _mm512_mul_ps (_mm512_sub_ps (zi, wi), half));
            _mm512_storeu_ps (re1 + k, _mm512_mul_ps (_mm512_add_ps (zi, wi), half));
            _mm512_storeu_ps (im1 + k, _mm512_mul_ps (_mm512_sub_ps (wr, zr), half));
        }
        return k;
    }

    __attribute__ ((target ("avx2,fma,avx512f")))
    int joinPairAvx512 (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int from, int to) noexcept
    {
        const __m512i low = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i high = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        int k = from;
        for (; k + 16 <= to; k += 16)
        {
            const __m512 r = _mm512_sub_ps (_mm512_loadu_ps (re0 + k), _mm512_loadu_ps (im1 + k));
            const __m512 i = _mm512_add_ps (_mm512_loadu_ps (im0 + k), _mm512_loadu_ps (re1 + k));
            _mm512_storeu_ps (z + 2 * k, _mm512_permutex2var_ps (r, low, i));
            _mm512_storeu_ps (z + 2 * k + 16, _mm512_permutex2var_ps (r, high, i));
        }
        return k;
    }

    __attribute__ ((target ("avx2,fma,avx512f")))
    int joinPairMirrorAvx512 (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int n,
                              int from, int to) noexcept
    {
        const __m512i low = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i high = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        int k = from;
        for (; k + 16 <= to; k += 16)
        {
            // Bins k .. k + 15 go to n - k .. n - k - 15: turned round, they fill n - k - 15 upwards.
            const __m512 r = reversed (_mm512_add_ps (_mm512_loadu_ps (re0 + k), _mm512_loadu_ps (im1 + k)));
            // Real and imaginary parts are turned round before they are woven together; reversing
            // the interleaved floats instead would swap the two parts of every bin.
            const __m512 i = reversed (_mm512_sub_ps (_mm512_loadu_ps (re1 + k), _mm512_loadu_ps (im0 + k)));
            float* out = z + 2 * (n - k - 15);
            _mm512_storeu_ps (out, _mm512_permutex2var_ps (r, low, i));
            _mm512_storeu_ps (out + 16, _mm512_permutex2var_ps (r, high, i));
        }
        return k;
    }
#endif
} // namespace

void splitBins (const float* bins, float* re, float* im, int numBins) noexcept
{
    // k is the first bin still to do. The vector functions return where they stopped and the plain
    // loop finishes from there, or does everything when no vector path applies. An AVX-512
    // remainder of up to fifteen bins goes straight to the plain loop.
    int k = 0;
#if VORANT_PHASE_AVX2
    if (useAvx512())
        k = splitBinsAvx512 (bins, re, im, numBins);
    else if (useAvx2())
        k = splitBinsAvx2 (bins, re, im, numBins);
#endif
    for (; k < numBins; ++k)
    {
        re[k] = bins[2 * k];
        im[k] = bins[2 * k + 1];
    }
}

void joinBins (const float* re, const float* im, float* bins, int numBins) noexcept
{
    int k = 0;
#if VORANT_PHASE_AVX2
    if (useAvx512())
        k = joinBinsAvx512 (re, im, bins, numBins);
    else if (useAvx2())
        k = joinBinsAvx2 (re, im, bins, numBins);
#endif
    for (; k < numBins; ++k)
    {
        bins[2 * k] = re[k];
        bins[2 * k + 1] = im[k];
    }
}

// Adds to acc without clearing it, so the caller sets its starting value. A count outside 1 to 4
// falls out of the switch to the plain loops, which take any length; 0 leaves acc as it was.
void multiplyAccumulate (float* acc, const float* const* x, const float* const* h, int count, int n, int stride) noexcept
{
#if VORANT_PHASE_AVX2
    if (useAvx512())
    {
        switch (count)
        {
            case 1: multiplyAccumulateAvx512<1> (acc, x, h, n, stride); return;
            case 2: multiplyAccumulateAvx512<2> (acc, x, h, n, stride); return;
            case 3: multiplyAccumulateAvx512<3> (acc, x, h, n, stride); return;
            case 4: multiplyAccumulateAvx512<4> (acc, x, h, n, stride); return;
            default: break;
        }
    }
    else if (useAvx2())
    {
        switch (count)
        {
            case 1: multiplyAccumulateAvx2<1> (acc, x, h, n, stride); return;
            case 2: multiplyAccumulateAvx2<2> (acc, x, h, n, stride); return;
            case 3: multiplyAccumulateAvx2<3> (acc, x, h, n, stride); return;
            case 4: multiplyAccumulateAvx2<4> (acc, x, h, n, stride); return;
            default: break;
        }
    }
#endif
    multiplyAccumulatePlain (acc, x, h, count, n, stride);
}

void multiplyAccumulatePair (bool sharedInput, float* acc0, float* acc1, const float* const* x0, const float* const* x1,
                             const float* const* h0, const float* const* h1, int count, int n, int stride) noexcept
{
#if VORANT_PHASE_AVX2
    // The range check protects the helpers' fixed-size lists and their switch default. Any other
    // count, zero included, goes on to the two plain calls at the end.
    if (useAvx512() && count >= 1 && count <= maxAccumulateGroup)
    {
        // The list that plays no part is replaced by its twin, because the AVX-512 remainder reads
        // all four. The caller's x1 is therefore ignored with a shared input, and its h1 with a
        // shared kernel.
        if (sharedInput)
            multiplyAccumulatePairAvx512<true> (acc0, acc1, x0, x0, h0, h1, count, n, stride);
        else
            multiplyAccumulatePairAvx512<false> (acc0, acc1, x0, x1, h0, h0, count, n, stride);
        return;
    }
    if (useAvx2() && count >= 1 && count <= maxAccumulateGroup)
    {
        if (sharedInput)
            multiplyAccumulatePairAvx2<true> (acc0, acc1, x0, x0, h0, h1, count, n, stride);
        else
            multiplyAccumulatePairAvx2<false> (acc0, acc1, x0, x1, h0, h0, count, n, stride);
        return;
    }
#endif
    multiplyAccumulatePlain (acc0, x0, h0, count, n, stride);
    multiplyAccumulatePlain (acc1, sharedInput ? x0 : x1, sharedInput ? h1 : h0, count, n, stride);
}

// z holds the n interleaved bins of a complex transform whose input had one real signal in the
// real parts and another in the imaginary ones. With W the conjugate of bin n - k, the first
// signal's bin k is (Z + W) / 2 and the second's is (Z - W) / 2i. Bins 0 to n / 2 are written for
// each, so every output needs n / 2 + 1 floats.
void separateSpectra (const float* z, int n, float* re0, float* im0, float* re1, float* im1) noexcept
{
    const int l = n / 2;
    int k = 0;
#if VORANT_PHASE_AVX2
    if (useAvx2())
    {
        // Bin 0 meets itself; from bin 1 on, bins meet from both ends.
        k = useAvx512() ? separatePairAvx512 (z, n, 1, l + 1, re0, im0, re1, im1)
                        : separatePairAvx2 (z, n, 1, l + 1, re0, im0, re1, im1);
        // The vector functions start at bin 1 and return at least 1, so the plain loop will not
        // reach bin 0 and it has to be written here. This is the plain arithmetic with w equal to
        // z; for finite input both imaginary parts come out as zero.
        const float zr = z[0], zi = z[1];
        re0[0] = (zr + zr) * 0.5f;
        im0[0] = (zi - zi) * 0.5f;
        re1[0] = (zi + zi) * 0.5f;
        im1[0] = (zr - zr) * 0.5f;
    }
#endif
    for (; k <= l; ++k)
    {
        // The mask wraps bin n to bin 0 and needs n to be a power of two. For n = 8, bin 3 meets
        // bin 5, while bin 0 gives 8 & 7 = 0 and meets itself, as does bin 4.
        const int m = (n - k) & (n - 1);
        const float zr = z[2 * k], zi = z[2 * k + 1], wr = z[2 * m], wi = z[2 * m + 1];
        // With Z = 3 + 4i at bin 1 of 8 and 1 + 2i at bin 7, the first signal gets 2 + 1i and the
        // second 3 - 1i.
        re0[k] = (zr + wr) * 0.5f;
        im0[k] = (zi - wi) * 0.5f;
        re1[k] = (zi + wi) * 0.5f;
        im1[k] = (wr - zr) * 0.5f;
    }
}

// Undoes separateSpectra up to rounding: 2 + 1i and 3 - 1i at bin 1 of 8 give back 3 + 4i there
// and 1 + 2i at bin 7. All n bins are filled from n / 2 + 1 of each spectrum, so an inverse
// complex transform returns the first signal in the real parts and the second in the imaginary
// ones.
void joinSpectra (const float* re0, const float* im0, const float* re1, const float* im1, float* z, int n) noexcept
{
    const int l = n / 2;
    // Two separate positions, as the lower and upper bins are written by different loops that stop
    // at different places. mirrored counts source bins and starts at 1, because bin 0 has no
    // mirror.
    int k = 0, mirrored = 1;
#if VORANT_PHASE_AVX2
    if (useAvx512())
    {
        k = joinPairAvx512 (re0, im0, re1, im1, z, 0, l + 1);
        // Stops below l, as bin n / 2 is its own mirror and belongs to the lower bins. For n = 256
        // the lower call returns 128 and leaves one bin; this one returns 113 and leaves bins 113
        // to 127 to the last loop.
        mirrored = joinPairMirrorAvx512 (re0, im0, re1, im1, z, n, 1, l);
    }
    else if (useAvx2())
    {
        k = joinPairAvx2 (re0, im0, re1, im1, z, 0, l + 1);
        mirrored = joinPairMirrorAvx2 (re0, im0, re1, im1, z, n, 1, l);
    }
#endif
    for (; k <= l; ++k)
    {
        z[2 * k] = re0[k] - im1[k];
        z[2 * k + 1] = im0[k] + re1[k];
    }
    // Fills bins n / 2 + 1 to n - 1, so together with the loop above each bin of z is written
    // exactly once.
    for (int j = mirrored; j < l; ++j)
    {
        z[2 * (n - j)] = re0[j] + im1[j];
        z[2 * (n - j) + 1] = re1[j] - im0[j];
    }
}

} // namespace vorant
