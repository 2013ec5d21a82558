/*
 * Turns real samples into size / 2 + 1 complex bins and back, with one of two engines chosen at
 * compile time. The caller fills time and calls forward to get bins, or fills bins and calls an
 * inverse to get time; both pointers look straight into the engine's buffers. The engines scale
 * their inverse differently, so the two inverse methods correct for that and give the same levels
 * in either build.
 */
#include "RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

#if JUCE_DSP_USE_STATIC_FFTW
 #include <fftw3.h>
#endif

namespace vorant
{

#if JUCE_DSP_USE_STATIC_FFTW

// Out-of-place plans on the engine's own aligned buffers: none of the solvers FFTW picks for
// them needs scratch memory while it runs.
struct RealFft::Engine
{
    explicit Engine (int n)
        : timeBuffer (fftwf_alloc_real ((size_t) n)),
          binBuffer (fftwf_alloc_complex ((size_t) n / 2 + 1)),
          forwardPlan (fftwf_plan_dft_r2c_1d (n, timeBuffer, binBuffer, FFTW_ESTIMATE)),
          inversePlan (fftwf_plan_dft_c2r_1d (n, binBuffer, timeBuffer, FFTW_ESTIMATE))
    {
        jassert (forwardPlan != nullptr && inversePlan != nullptr);
    }

    ~Engine()
    {
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
        fftwf_free (binBuffer);
        fftwf_free (timeBuffer);
    }

    float* time() noexcept { return timeBuffer; }
    // fftwf_complex is two floats, real then imaginary, the same layout as std::complex<float>, so
    // the cast needs no copy.
    std::complex<float>* bins() noexcept { return reinterpret_cast<std::complex<float>*> (binBuffer); }
    void forward() noexcept { fftwf_execute (forwardPlan); }
    // FFTW's complex-to-real transform may overwrite its input, so bins must be filled again
    // before another inverse.
    void inverse() noexcept { fftwf_execute (inversePlan); }

    // The buffers stay declared before the plans: members are initialised in this order, and
    // planning needs both pointers.
    float* timeBuffer;
    fftwf_complex* binBuffer;
    fftwf_plan forwardPlan, inversePlan;
};

void RealFft::makePlannerThreadSafe() noexcept
{
    // A local static is initialised once, even when several threads construct their first RealFft
    // together.
    static const bool done = []
    {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    juce::ignoreUnused (done);
}

#else

// Without FFTW: JUCE's own FFT, which works in place in a buffer of 2 x size floats.
struct RealFft::Engine
{
    explicit Engine (int n)
        : fft (juce::roundToInt (std::log2 ((double) n))), work ((size_t) n * 2, 0.0f),
          timeBuffer ((size_t) n, 0.0f), binBuffer ((size_t) n / 2 + 1)
    {
    }

    float* time() noexcept { return timeBuffer.data(); }
    std::complex<float>* bins() noexcept { return binBuffer.data(); }

    void forward() noexcept
    {
        std::copy (timeBuffer.begin(), timeBuffer.end(), work.begin());
        fft.performRealOnlyForwardTransform (work.data(), true);
        // Bins are interleaved pairs: size 8 gives 5 bins, so 10 of the 16 floats in work are
        // copied.
        std::copy_n (work.data(), binBuffer.size() * 2, reinterpret_cast<float*> (binBuffer.data()));
    }

    void inverse() noexcept
    {
        std::copy_n (reinterpret_cast<const float*> (binBuffer.data()), binBuffer.size() * 2, work.data());
        fft.performRealOnlyInverseTransform (work.data());
        std::copy_n (work.data(), timeBuffer.size(), timeBuffer.data());
    }

    juce::dsp::FFT fft;
    std::vector<float> work, timeBuffer;
    std::vector<std::complex<float>> binBuffer;
};

void RealFft::makePlannerThreadSafe() noexcept {}

#endif

RealFft::RealFft (int order) : size (1 << order)
{
    makePlannerThreadSafe();
    // Creating the engine makes the FFTW plans, so the planner must be thread safe by now.
    engine = std::make_unique<Engine> (size);
    time = engine->time();
    bins = engine->bins();
}

RealFft::~RealFft() = default;

void RealFft::forward() noexcept
{
    engine->forward();
}

void RealFft::inverse() noexcept
{
    engine->inverse();

   #if JUCE_DSP_USE_STATIC_FFTW
    // FFTW's forward and inverse together multiply by size: at order 10 a sample of 1 returns as
    // 1024, and this brings it back to 1.
    juce::FloatVectorOperations::multiply (time, 1.0f / (float) size, size);
   #endif
}

void RealFft::inverseUnscaled() noexcept
{
    engine->inverse();

   #if ! JUCE_DSP_USE_STATIC_FFTW
    // JUCE's own real inverse scales by 1 / size itself.
    juce::FloatVectorOperations::multiply (time, (float) size, size);
   #endif
}

} // namespace vorant
