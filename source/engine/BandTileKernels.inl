// The wavefront with the detectors inside it, for AVX-512 (namespace kernelsWide): with its 32
// vector registers the states of a tile's sections and of their detectors all stay in
// registers, so each detector runs on its section's input in the step that reads it, beside the
// filters, instead of in a pass of its own over inputs stored for it. The same operations, lane
// for lane, as the wavefront and the detector pass, from the same kernels: the same bits. Two
// tile layouts: pairs of sections in four-lane registers (TileSet, for processPlainRun) and four
// sections to an eight-lane register (QuadTiles, for runDetectingChunk).
//
// Included by BandKernels.h only, inside its AVX-512 target region and after the kernelsFma
// build, whose operations it uses.

namespace kernelsWide
{
using kernelsFma::Sections;
using kernelsFma::TileDetectors;
using kernelsFma::detectorStepOf;
using kernelsFma::identityLanes;
using kernelsFma::restLanes;
using kernelsFma::loadDetectorLanes;
using kernelsFma::storeDetectorLanes;

/** One step of a tile of K pairs of sections, as kernelsFma::tileStep, with the detectors of
    the pairs that have any run on the input of their sections. */
template <int K, bool edges, bool mono, bool everyPair, bool bandPass = false, bool peaked = true>
__attribute__ ((always_inline)) inline void tileStepDetecting (const double (*co)[20], __m256d* s1, __m256d* s2, __m256d* yv, __m256d in, int lo, int hi,
                               const TileDetectors* det, __m256d* ds1, __m256d* ds2, __m256d* env, __m256d* peak) noexcept
{
    for (int p = K - 1; p >= 0; --p)
    {
        if (edges && (2 * p + 1 < lo || 2 * p > hi))
            continue;
        const double* c = co[p];
        const __m256d x = _mm256_permute2f128_pd (p == 0 ? in : yv[p - 1], yv[p], 0x21);
        __m256d a = s1[p], b = s2[p];
        yv[p] = kernelsFma::sectionStep (_mm256_load_pd (c), _mm256_load_pd (c + 4), _mm256_load_pd (c + 8),
                                         _mm256_load_pd (c + 12), _mm256_load_pd (c + 16), a, b, x);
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

        if (! everyPair && ! det[p].any)
            continue;
        const TileDetectors& d = det[p];
        __m256d st[2] = { ds1[p], ds2[p] };
        __m256d e = env[p], pk = peak[p];
        // A mono detector hears silence on its second lane, as on its own.
        const __m256d dx = mono ? _mm256_blend_pd (x, _mm256_setzero_pd(), 0xa) : x;
        detectorStepOf<bandPass, peaked> (d, st[0], st[1], e, pk, dx);
        if (lowerIdle)
        {
            st[0] = _mm256_blend_pd (st[0], ds1[p], 0x3);
            st[1] = _mm256_blend_pd (st[1], ds2[p], 0x3);
            e = _mm256_blend_pd (e, env[p], 0x3);
            pk = _mm256_blend_pd (pk, peak[p], 0x3);
        }
        else if (upperIdle)
        {
            st[0] = _mm256_blend_pd (st[0], ds1[p], 0xc);
            st[1] = _mm256_blend_pd (st[1], ds2[p], 0xc);
            e = _mm256_blend_pd (e, env[p], 0xc);
            pk = _mm256_blend_pd (pk, peak[p], 0xc);
        }
        ds1[p] = st[0];
        ds2[p] = st[1];
        env[p] = e;
        peak[p] = pk;
    }
}

template <int K, bool mono, bool everyPair, bool bandPass = false, bool peaked = true>
void tileDetecting (const double (*co)[20], double (*st)[8], TileDetectors* det, double* L, double* R, int n) noexcept
{
    constexpr size_t k_ = (size_t) K;
    __m256d s1[k_], s2[k_], yv[k_], ds1[k_], ds2[k_], env[k_], peak[k_];
    for (int p = 0; p < K; ++p)
    {
        s1[p] = _mm256_load_pd (st[p]);
        s2[p] = _mm256_load_pd (st[p] + 4);
        yv[p] = _mm256_setzero_pd();
        ds1[p] = _mm256_load_pd (det[p].s1);
        ds2[p] = _mm256_load_pd (det[p].s2);
        env[p] = _mm256_load_pd (det[p].env);
        peak[p] = _mm256_load_pd (det[p].peak);
    }

    constexpr int last = 2 * K - 1;
    auto input = [L, R] (int t) { return _mm256_set_pd (mono ? 0.0 : R[t], L[t], 0.0, 0.0); };
    auto output = [L, R, &yv] (int j)
    {
        const __m128d v = _mm256_extractf128_pd (yv[K - 1], 1);
        _mm_store_sd (L + j, v);
        if constexpr (! mono)
            _mm_storeh_pd (R + j, v);
    };

    int t = 0;
    for (; t < last; ++t)
        tileStepDetecting<K, true, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, t < n ? input (t) : _mm256_setzero_pd(), std::max (0, t - n + 1),
                                                     t, det, ds1, ds2, env, peak);
    for (; t < n; ++t)
    {
        tileStepDetecting<K, false, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, input (t), 0, last, det, ds1, ds2, env, peak);
        output (t - last);
    }
    for (; t < n + last; ++t)
    {
        tileStepDetecting<K, true, mono, everyPair, bandPass, peaked> (co, s1, s2, yv, _mm256_setzero_pd(), t - n + 1, last, det, ds1, ds2, env, peak);
        output (t - last);
    }

    for (int p = 0; p < K; ++p)
    {
        _mm256_store_pd (st[p], s1[p]);
        _mm256_store_pd (st[p] + 4, s2[p]);
        _mm256_store_pd (det[p].s1, ds1[p]);
        _mm256_store_pd (det[p].s2, ds2[p]);
        _mm256_store_pd (det[p].env, env[p]);
        _mm256_store_pd (det[p].peak, peak[p]);
    }
}

/** The wavefront with its detectors laid out in tiles: each pair of sections with the
    detectors of the bands they begin. Filled from the bands' own storage, run tile by tile,
    and stored back. */
struct TileSet
{
    static constexpr int maxPairs = (numBands * maxSections + 1) / 2;
    // Three pairs to a tile: the states of four would no longer all fit in the registers.
    static constexpr int tilePairs = 3;

    alignas (32) double co[maxPairs][20];
    alignas (32) double st[maxPairs][8];
    TileDetectors det[maxPairs];
    int owner[maxPairs][2];
    int numPairs = 0;
    bool stereo = false;
};

void loadTiles (TileSet& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets, bool stereo) noexcept
{
    auto& co = tiles.co;
    auto& st = tiles.st;
    auto& det = tiles.det;
    const int numPairs = (numRefs + 1) / 2;
    tiles.numPairs = numPairs;
    tiles.stereo = stereo;
    for (int r = 0; r < numPairs * 2; ++r)
    {
        // Lane pairs move as they are (the two-lane layouts are 16-byte aligned).
        const int p = r / 2, h = r % 2, lane = h * 2;
        const bool pad = r >= numRefs;
        const double* c = pad ? identityLanes : refs[r].co;
        const double* s = pad ? restLanes : refs[r].st;
        for (int k = 0; k < 5; ++k)
            _mm_store_pd (co[p] + k * 4 + lane, _mm_load_pd (c + 2 * k));
        _mm_store_pd (st[p] + lane, _mm_load_pd (s));
        _mm_store_pd (st[p] + 4 + lane, _mm_load_pd (s + 2));

        // As detectorGroups lays out a detector; a half without one runs a silent identity.
        const int q = pad ? -1 : refs[r].detector;
        const DetectorRef* d = q >= 0 ? dets + q : nullptr;
        tiles.owner[p][h] = q;
        auto& t = det[p];
        if (h == 0)
        {
            t.any = false;
            t.bandPass = true;
            t.peaked = false;
        }
        t.any = t.any || d != nullptr;
        t.bandPass = t.bandPass && (d == nullptr || d->bandPass);
        t.peaked = t.peaked || (d != nullptr && d->wantsPeak);
        loadDetectorLanes (t, lane, d, stereo);
    }
}

/** The tile of pairs p0 .. p0 + tilePairs - 1 (fewer at the end) over n frames. */
void runTile (TileSet& tiles, int p0, double* L, double* R, int n) noexcept
{
    constexpr int tilePairs = TileSet::tilePairs;
    auto* co = tiles.co;
    auto* st = tiles.st;
    auto* det = tiles.det;
    const bool stereo = tiles.stereo;
    const int k = std::min (tilePairs, tiles.numPairs - p0);
    bool everyPair = true;
    for (int p = p0; p < p0 + k; ++p)
        everyPair = everyPair && det[p].any;
    // A whole tile, every pair with detectors, on stereo: the common case, without a test
    // per pair; the others test each pair.
    if (k == tilePairs && everyPair && stereo)
    {
        bool bandPass = true, peaked = false;
        for (int p = p0; p < p0 + k; ++p)
        {
            bandPass = bandPass && det[p].bandPass;
            peaked = peaked || det[p].peaked;
        }
        if (bandPass && ! peaked)
            tileDetecting<tilePairs, false, true, true, false> (co + p0, st + p0, det + p0, L, R, n);
        else if (bandPass)
            tileDetecting<tilePairs, false, true, true, true> (co + p0, st + p0, det + p0, L, R, n);
        else if (! peaked)
            tileDetecting<tilePairs, false, true, false, false> (co + p0, st + p0, det + p0, L, R, n);
        else
            tileDetecting<tilePairs, false, true> (co + p0, st + p0, det + p0, L, R, n);
    }
    else if (stereo)
        switch (k)
        {
            case 3: tileDetecting<3, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
            case 2: tileDetecting<2, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
            default: tileDetecting<1, false, false> (co + p0, st + p0, det + p0, L, R, n); break;
        }
    else
        switch (k)
        {
            case 3: tileDetecting<3, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
            case 2: tileDetecting<2, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
            default: tileDetecting<1, true, false> (co + p0, st + p0, det + p0, L, R, n); break;
        }
}

/** A band's detector lanes back into the band: its envelopes, and the block peak. */
inline void storeDetector (const TileSet& tiles, int r, const DetectorRef& d) noexcept
{
    storeDetectorLanes (tiles.det[r / 2], (r % 2) * 2, d, tiles.stereo);
}

void storeTiles (const TileSet& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets) noexcept
{
    for (int r = 0; r < numRefs; ++r)
    {
        const int p = r / 2, h = r % 2, lane = h * 2;
        _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[p] + lane));
        _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[p] + 4 + lane));
        const int q = tiles.owner[p][h];
        if (q >= 0)
            storeDetector (tiles, r, dets[q]);
    }
}

/** kernelsFma::wavefront and then kernelsFma::runDetectors over the inputs it left, in one
    pass, for detectors that all run one section; refs[r].detector indexes dets. */
void wavefrontDetecting (const SectionRef* refs, int numRefs, const DetectorRef* dets, double* L, double* R, int n) noexcept
{
    TileSet tiles;
    loadTiles (tiles, refs, numRefs, dets, R != nullptr);
    for (int p0 = 0; p0 < tiles.numPairs; p0 += TileSet::tilePairs)
        runTile (tiles, p0, L, R, n);
    storeTiles (tiles, refs, numRefs, dets);
}

/** The layout of runDetectingChunk's tiles: four sections to an eight-lane register (lanes
    2 j and 2 j + 1: L and R of section 4 q + j), each with the detector of the band it begins
    in the same lanes of the detector registers. Twice the lanes of TileSet's pairs for each
    operation, and the same operations lane for lane: the same bits. */
struct alignas (64) QuadDetectors
{
    double co[5][8], s1[8], s2[8], env[8], peak[8], attack[8], release[8];
    bool bandPass; // every lane's detector, or the identity in its place, has a zero b1
    bool peaked;   // some detector's block peak is read
};

struct QuadTiles
{
    static constexpr int maxQuads = (numBands * maxSections + 3) / 4;
    // Three registers of four sections to a tile: their states and those of their detectors
    // all stay in the 32 vector registers.
    static constexpr int tileQuads = 3;
    static constexpr int tileSections = tileQuads * 4;

    alignas (64) double co[maxQuads][5][8];
    alignas (64) double st[maxQuads][2][8];
    QuadDetectors det[maxQuads];
    int owner[maxQuads][4];
    int numQuads = 0, numSections = 0;
    bool stereo = false;
};

void loadQuadTiles (QuadTiles& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets, bool stereo) noexcept
{
    const int numQuads = (numRefs + 3) / 4;
    tiles.numQuads = numQuads;
    tiles.numSections = numRefs;
    tiles.stereo = stereo;
    for (int r = 0; r < numQuads * 4; ++r)
    {
        const int q = r / 4, j = r % 4, lane = j * 2;
        const bool pad = r >= numRefs;
        const double* c = pad ? identityLanes : refs[r].co;
        const double* s = pad ? restLanes : refs[r].st;
        for (int k = 0; k < 5; ++k)
            _mm_store_pd (tiles.co[q][k] + lane, _mm_load_pd (c + 2 * k));
        _mm_store_pd (tiles.st[q][0] + lane, _mm_load_pd (s));
        _mm_store_pd (tiles.st[q][1] + lane, _mm_load_pd (s + 2));

        const int qd = pad ? -1 : refs[r].detector;
        const DetectorRef* d = qd >= 0 ? dets + qd : nullptr;
        tiles.owner[q][j] = qd;
        auto& t = tiles.det[q];
        if (j == 0)
        {
            t.bandPass = true;
            t.peaked = false;
        }
        t.bandPass = t.bandPass && (d == nullptr || d->bandPass);
        t.peaked = t.peaked || (d != nullptr && d->wantsPeak);
        loadDetectorLanes (t, lane, d, stereo);
    }
}

void storeQuadTiles (const QuadTiles& tiles, const SectionRef* refs, int numRefs, const DetectorRef* dets) noexcept
{
    for (int r = 0; r < numRefs; ++r)
    {
        const int q = r / 4, j = r % 4, lane = j * 2;
        _mm_store_pd (refs[r].st, _mm_load_pd (tiles.st[q][0] + lane));
        _mm_store_pd (refs[r].st + 2, _mm_load_pd (tiles.st[q][1] + lane));
        const int qd = tiles.owner[q][j];
        if (qd < 0)
            continue;
        storeDetectorLanes (tiles.det[q], lane, dets[qd], tiles.stereo);
    }
}

/** The lanes of register q whose sections have their frame inside the block at this step. */
inline __mmask8 workingLanes (int q, int lo, int hi) noexcept
{
    unsigned m = 0;
    for (int j = 0; j < 4; ++j)
        if (const int r = 4 * q + j; r >= lo && r <= hi)
            m |= 3u << (2 * j);
    return (__mmask8) m;
}

/** One step of a tile of Q registers of sections, as tileStepDetecting: the sections of
    register q take the output of the section before each (for the first, the last section of
    register q - 1, or the input in lanes 6 and 7), then their detectors run on that input. */
template <int Q, bool edges, bool mono, bool bandPass, bool peaked>
__attribute__ ((always_inline)) inline void quadStep (const double (*co)[5][8], const QuadDetectors* det, __m512d* s1, __m512d* s2,
                                                      __m512d* yv, __m512d* ds1, __m512d* ds2, __m512d* env, __m512d* peak,
                                                      __m512d in, int lo, int hi) noexcept
{
    for (int q = Q - 1; q >= 0; --q)
    {
        __mmask8 m = 0xff;
        if constexpr (edges)
        {
            m = workingLanes (q, lo, hi);
            if (m == 0)
                continue;
        }
        const __m512d before = q == 0 ? in : yv[q - 1];
        const __m512d x = _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (yv[q]), _mm512_castpd_si512 (before), 6));
        const double (*c)[8] = co[q];
        const __m512d y = _mm512_fmadd_pd (_mm512_load_pd (c[0]), x, s1[q]);
        const __m512d a = _mm512_fmadd_pd (_mm512_load_pd (c[1]), x, _mm512_fnmadd_pd (_mm512_load_pd (c[3]), y, s2[q]));
        const __m512d b = _mm512_fnmadd_pd (_mm512_load_pd (c[4]), y, _mm512_mul_pd (_mm512_load_pd (c[2]), x));
        yv[q] = y;
        s1[q] = edges ? _mm512_mask_blend_pd (m, s1[q], a) : a;
        s2[q] = edges ? _mm512_mask_blend_pd (m, s2[q], b) : b;

        // The detector: the operations of kernelsFma::detectorStep (detectorStepOf for a
        // band-pass section or an unread peak). A mono detector hears silence on its second lane.
        const QuadDetectors& d = det[q];
        const __m512d dx = mono ? _mm512_mask_blend_pd ((__mmask8) 0xaa, x, _mm512_setzero_pd()) : x;
        const __m512d dy = _mm512_fmadd_pd (_mm512_load_pd (d.co[0]), dx, ds1[q]);
        __m512d da;
        if constexpr (bandPass)
            da = _mm512_fnmadd_pd (_mm512_load_pd (d.co[3]), dy, ds2[q]);
        else
            da = _mm512_fmadd_pd (_mm512_load_pd (d.co[1]), dx, _mm512_fnmadd_pd (_mm512_load_pd (d.co[3]), dy, ds2[q]));
        const __m512d db = _mm512_fnmadd_pd (_mm512_load_pd (d.co[4]), dy, _mm512_mul_pd (_mm512_load_pd (d.co[2]), dx));
        const __m512d mag = _mm512_abs_pd (dy);
        const __mmask8 rising = _mm512_cmp_pd_mask (mag, env[q], _CMP_GT_OS);
        const __m512d coef = _mm512_mask_blend_pd (rising, _mm512_load_pd (d.release), _mm512_load_pd (d.attack));
        const __m512d e = _mm512_fmadd_pd (_mm512_sub_pd (mag, env[q]), coef, env[q]);
        if constexpr (edges)
        {
            ds1[q] = _mm512_mask_blend_pd (m, ds1[q], da);
            ds2[q] = _mm512_mask_blend_pd (m, ds2[q], db);
            env[q] = _mm512_mask_blend_pd (m, env[q], e);
            if constexpr (peaked)
                peak[q] = _mm512_mask_blend_pd (m, peak[q], _mm512_max_pd (mag, peak[q]));
        }
        else
        {
            ds1[q] = da;
            ds2[q] = db;
            env[q] = e;
            if constexpr (peaked)
                peak[q] = _mm512_max_pd (mag, peak[q]); // a NaN magnitude keeps the peak
        }
    }
}

/** A tile of Q registers of sections (numSections of them, the rest padding) with their
    detectors over n frames of L and R (mono: R unused), in place. */
template <int Q, bool mono, bool bandPass, bool peaked>
bool quadTile (const double (*co)[5][8], double (*st)[2][8], QuadDetectors* det, int numSections, double* L, double* R, int n) noexcept
{
    constexpr size_t q_ = (size_t) Q;
    __m512d s1[q_], s2[q_], yv[q_], ds1[q_], ds2[q_], env[q_], peak[q_];
    for (int q = 0; q < Q; ++q)
    {
        s1[q] = _mm512_load_pd (st[q][0]);
        s2[q] = _mm512_load_pd (st[q][1]);
        yv[q] = _mm512_setzero_pd();
        ds1[q] = _mm512_load_pd (det[q].s1);
        ds2[q] = _mm512_load_pd (det[q].s2);
        env[q] = _mm512_load_pd (det[q].env);
        peak[q] = _mm512_load_pd (det[q].peak);
    }

    const int last = numSections - 1;
    // The output is the last real section's, in lanes ol and ol + 1 of the last register.
    const int ol = (last % 4) * 2;
    const __m512i pick = _mm512_set_epi64 (0, 0, 0, 0, 0, 0, ol + 1, ol);
    auto input = [L, R] (int t)
    {
        const __m128d v = mono ? _mm_set_sd (L[t]) : _mm_set_pd (R[t], L[t]);
        return _mm512_castps_pd (_mm512_insertf32x4 (_mm512_setzero_ps(), _mm_castpd_ps (v), 3));
    };
    auto output = [L, R, &yv, pick] (int j)
    {
        const __m128d v = _mm512_castpd512_pd128 (_mm512_permutexvar_pd (pick, yv[Q - 1]));
        _mm_store_sd (L + j, v);
        if constexpr (! mono)
            _mm_storeh_pd (R + j, v);
    };

    int t = 0;
    for (; t < last; ++t)
        quadStep<Q, true, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak,
                                                   t < n ? input (t) : _mm512_setzero_pd(), std::max (0, t - n + 1), t);
    for (; t < n; ++t)
    {
        quadStep<Q, false, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak, input (t), 0, last);
        output (t - last);
    }
    for (; t < n + last; ++t)
    {
        quadStep<Q, true, mono, bandPass, peaked> (co, det, s1, s2, yv, ds1, ds2, env, peak, _mm512_setzero_pd(), t - n + 1, last);
        output (t - last);
    }

    // Finite on the exponent bits: adding one to the lowest of them carries into the sign bit
    // only from all ones (NaN and Inf).
    const __m512i exponent = _mm512_set1_epi64 (0x7ff0000000000000ll), lowest = _mm512_set1_epi64 (0x0010000000000000ll);
    __m512i carried = _mm512_setzero_si512();
    for (int q = 0; q < Q; ++q)
    {
        _mm512_store_pd (st[q][0], s1[q]);
        _mm512_store_pd (st[q][1], s2[q]);
        _mm512_store_pd (det[q].s1, ds1[q]);
        _mm512_store_pd (det[q].s2, ds2[q]);
        _mm512_store_pd (det[q].env, env[q]);
        _mm512_store_pd (det[q].peak, peak[q]);
        for (const __m512d v : { s1[q], s2[q] })
            carried = _mm512_or_si512 (carried, _mm512_add_epi64 (_mm512_and_si512 (_mm512_castpd_si512 (v), exponent), lowest));
    }
    return _mm512_test_epi64_mask (carried, _mm512_set1_epi64 ((long long) 0x8000000000000000ull)) == 0;
}

template <int Q, bool mono>
bool quadTileOf (QuadTiles& tiles, int q0, int numSections, double* L, double* R, int n) noexcept
{
    bool bandPass = true, peaked = false;
    for (int q = q0; q < q0 + Q; ++q)
    {
        bandPass = bandPass && tiles.det[q].bandPass;
        peaked = peaked || tiles.det[q].peaked;
    }
    auto* co = tiles.co + q0;
    auto* st = tiles.st + q0;
    auto* det = tiles.det + q0;
    if (bandPass && ! peaked)
        return quadTile<Q, mono, true, false> (co, st, det, numSections, L, R, n);
    if (bandPass)
        return quadTile<Q, mono, true, true> (co, st, det, numSections, L, R, n);
    if (! peaked)
        return quadTile<Q, mono, false, false> (co, st, det, numSections, L, R, n);
    return quadTile<Q, mono, false, true> (co, st, det, numSections, L, R, n);
}

/** The tile of registers q0 .. q0 + tileQuads - 1 (fewer at the end) over n frames: whether
    its section states, padding too, are all still finite. */
bool runQuadTile (QuadTiles& tiles, int q0, double* L, double* R, int n) noexcept
{
    const int k = std::min (QuadTiles::tileQuads, tiles.numQuads - q0);
    const int sections = std::min (QuadTiles::tileSections, tiles.numSections - q0 * 4);
    static_assert (QuadTiles::tileQuads == 3);
    if (tiles.stereo)
        switch (k)
        {
            case 3: return quadTileOf<3, false> (tiles, q0, sections, L, R, n);
            case 2: return quadTileOf<2, false> (tiles, q0, sections, L, R, n);
            default: return quadTileOf<1, false> (tiles, q0, sections, L, R, n);
        }
    else
        switch (k)
        {
            case 3: return quadTileOf<3, true> (tiles, q0, sections, L, R, n);
            case 2: return quadTileOf<2, true> (tiles, q0, sections, L, R, n);
            default: return quadTileOf<1, true> (tiles, q0, sections, L, R, n);
        }
}
} // namespace kernelsWide
