// The real FFT through FFTW (RealFft.h): plans made once, their creation kept off the
// audio thread, transforms that neither allocate nor lock.

#include "RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <mutex>
#include <vector>

#if JUCE_DSP_USE_STATIC_FFTW
 #include <fftw3.h>

// FFTW's own entry for the hooks it calls around every plan creation and destruction (what
// fftwf_make_planner_thread_safe installs its mutex with); its public header leaves it out.
extern "C" void fftwf_set_planner_hooks (void (*before) (void), void (*after) (void));
#endif

namespace vorant
{

#if JUCE_DSP_USE_STATIC_FFTW

namespace
{
// The plans FFTW's measuring planner chose for the phase stage's transforms (256 and 1024
// points, real and complex, forward and inverse, out of place on FFTW's own aligned buffers), taken once from
// FFTW 3.3.10's float library. Planning from them rather than by measuring keeps the choice,
// and so every output bit, the same in every run: a measuring planner picks by timing, which
// changes from run to run. Where the library or the processor cannot use them (another FFTW
// build, no AVX), the transforms are planned by estimate instead, as every other size is.
constexpr const char* measuredWisdom = R"((fftw-3.3.10 fftwf_wisdom #x9e7d4dee #xdb14fed1 #x34bf76a4 #xeb6e8fdf
  (fftwf_codelet_n2fv_64_avx 0 #x11bdd #x11bdd #x0 #x60f7dd6b #xe5962c71 #x960dc0f4 #x2fbec2ab)
  (fftwf_codelet_r2cfII_2 2 #x11bdd #x11bdd #x0 #x78aa2edd #x9920177e #x55c86af7 #xf9c4659a)
  (fftwf_codelet_r2cf_2 2 #x11bdd #x11bdd #x0 #x52d4cebb #x3d61daaa #x6b7f5c22 #x0a343c15)
  (fftwf_codelet_n2bv_8_avx 0 #x10bdd #x10bdd #x0 #xbd7ff304 #x3b08865b #x47962b2b #xd1189ffa)
  (fftwf_codelet_t2fv_8_avx 0 #x11bdd #x11bdd #x0 #xfeec02f8 #xbbf06357 #xb26e7a2b #xf7b9dcb8)
  (fftwf_codelet_t2fv_16_avx 0 #x11bdd #x11bdd #x0 #x8f86ac3f #x7cc3d8db #xc7865ecc #xea8b825e)
  (fftwf_codelet_r2cbIII_2 2 #x10bdd #x10bdd #x0 #x01a5171a #xacba19d0 #xc2d82daa #x54b1dcc3)
  (fftwf_codelet_t2fv_32_avx 0 #x11bdd #x11bdd #x0 #x2c50659a #x343a7df7 #xd727540d #xacfea1f9)
  (fftwf_codelet_n2fv_16_avx 0 #x11bdd #x11bdd #x0 #xf246dd1d #x433be1dd #x669fbc87 #xe433ec82)
  (fftwf_codelet_r2cb_2 2 #x10bdd #x10bdd #x0 #x6ca4f32d #x29172dca #x83ff648b #xa2fc9877)
  (fftwf_codelet_r2cbIII_2 2 #x10bdd #x10bdd #x0 #xf99977a6 #x2562f752 #xa5b49120 #x0b313dd4)
  (fftwf_codelet_t2bv_64_avx 0 #x10bdd #x10bdd #x0 #x71b35416 #x033191ee #x08427f48 #x060813e0)
  (fftwf_codelet_hc2cbdftv_2_sse2 0 #x10bdd #x10bdd #x0 #xd9d6a831 #xbe5a39ac #x2e0f46d1 #xfe02dec6)
  (fftwf_codelet_t2bv_64_avx 0 #x11bdd #x11bdd #x0 #xd86f0fcc #x804581bb #x5ccfdfba #x14108c49)
  (fftwf_codelet_r2cf_2 2 #x11bdd #x11bdd #x0 #x1317ebd7 #x743067ee #xcc1b5cfc #x05fb616a)
  (fftwf_codelet_hc2cfdftv_2_sse2 0 #x11bdd #x11bdd #x0 #x3f67885c #x1d118905 #x1b4c027b #x7ecffc87)
  (fftwf_codelet_n2fv_8_avx 0 #x11bdd #x11bdd #x0 #xa65d78bf #x28c8422e #x8fef6075 #xac0aeb71)
  (fftwf_codelet_t2bv_32_avx 0 #x11bdd #x11bdd #x0 #xb070d958 #x23f0478f #x95da449c #x52df1d59)
  (fftwf_codelet_t2fv_64_avx 0 #x11bdd #x11bdd #x0 #xc6ca45ce #xf08c5f4a #x61a53ade #xe5e374c8)
  (fftwf_codelet_r2cfII_2 2 #x11bdd #x11bdd #x0 #x0f9bbec4 #xaf177e66 #xae9fc9cb #x69add438)
  (fftwf_codelet_t2bv_16_avx 0 #x10bdd #x10bdd #x0 #xdecbd8fc #x48c91b31 #x1e3d2434 #xc732f759)
  (fftwf_codelet_hc2cfdftv_2_sse2 0 #x11bdd #x11bdd #x0 #x4bb69ce7 #x4599107c #x14ecc846 #x282ba2c3)
  (fftwf_codelet_n2bv_16_avx 0 #x11bdd #x11bdd #x0 #x09828f7b #x31d0c35d #xa617d809 #x4ccb96bd)
  (fftwf_codelet_r2cb_2 2 #x10bdd #x10bdd #x0 #x87fbdeeb #xf9c66fd5 #x6ca0eba9 #x25f0fb86)
  (fftwf_codelet_n2bv_8_avx 0 #x11bdd #x11bdd #x0 #x017d7382 #xbd6f3d64 #x1cc0b76d #x12cff5e6)
  (fftwf_codelet_hc2cbdftv_2_sse2 0 #x10bdd #x10bdd #x0 #x33b55dab #xe700b258 #x1523ad42 #x1ea71b18)
  (fftwf_codelet_n2fv_8_avx 0 #x11bdd #x11bdd #x0 #x6af30f58 #x888f2b57 #xe7e2a33a #x9ba6b982)
  (fftwf_codelet_n2bv_8_avx 0 #x10bdd #x10bdd #x0 #x3c3f5102 #xa27b92c3 #x235c75ee #x2fe6d6a2)
))";

// The one lock of FFTW's planner, held around every plan made or destroyed (FFTW takes it
// through the hooks) and around the import of the kept plans, which changes the planner's
// tables just as planning does but calls no hook. FFTW is a shared library that outlives this
// module when a host unloads the plug-in while something else in the process still uses FFTW,
// so the hooks are taken away again as this module is unloaded: left in place, FFTW's next
// plan would call into code that is gone. The mutex is a member, so it outlives the hooks.
struct PlannerLock
{
    PlannerLock() noexcept { fftwf_set_planner_hooks (lock, unlock); }
    ~PlannerLock() { fftwf_set_planner_hooks (nullptr, nullptr); }

    static void lock();
    static void unlock();

    std::mutex mutex;
};

PlannerLock& plannerLock() noexcept
{
    static PlannerLock instance;
    return instance;
}

void PlannerLock::lock() { plannerLock().mutex.lock(); }
void PlannerLock::unlock() { plannerLock().mutex.unlock(); }

std::mutex& plannerMutex() noexcept { return plannerLock().mutex; }

bool measuredWisdomImported() noexcept
{
    static const bool imported = []
    {
        RealFft::makePlannerThreadSafe();
        const std::lock_guard<std::mutex> lock (plannerMutex());
        return fftwf_import_wisdom_from_string (measuredWisdom) != 0;
    }();
    return imported;
}

fftwf_plan planForward (int n, float* in, fftwf_complex* out) noexcept
{
    fftwf_plan plan = nullptr;
    if (measuredWisdomImported())
        plan = fftwf_plan_dft_r2c_1d (n, in, out, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    return plan != nullptr ? plan : fftwf_plan_dft_r2c_1d (n, in, out, FFTW_ESTIMATE);
}

fftwf_plan planInverse (int n, fftwf_complex* in, float* out) noexcept
{
    fftwf_plan plan = nullptr;
    if (measuredWisdomImported())
        plan = fftwf_plan_dft_c2r_1d (n, in, out, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    return plan != nullptr ? plan : fftwf_plan_dft_c2r_1d (n, in, out, FFTW_ESTIMATE);
}

fftwf_plan planComplex (int n, fftwf_complex* in, fftwf_complex* out, int sign) noexcept
{
    fftwf_plan plan = nullptr;
    if (measuredWisdomImported())
        plan = fftwf_plan_dft_1d (n, in, out, sign, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    return plan != nullptr ? plan : fftwf_plan_dft_1d (n, in, out, sign, FFTW_ESTIMATE);
}
} // namespace

// Out-of-place plans on the engine's own aligned buffers: none of the solvers FFTW picks for
// them needs scratch memory while it runs.
struct RealFft::Engine
{
    explicit Engine (int n)
        : timeBuffer (fftwf_alloc_real ((size_t) n)),
          binBuffer (fftwf_alloc_complex ((size_t) n / 2 + 1)),
          forwardPlan (planForward (n, timeBuffer, binBuffer)),
          inversePlan (planInverse (n, binBuffer, timeBuffer))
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
    std::complex<float>* bins() noexcept { return reinterpret_cast<std::complex<float>*> (binBuffer); }
    void forward() noexcept { fftwf_execute (forwardPlan); }
    void inverse() noexcept { fftwf_execute (inversePlan); }

    float* timeBuffer;
    fftwf_complex* binBuffer;
    fftwf_plan forwardPlan, inversePlan;
};

struct ComplexFft::Engine
{
    explicit Engine (int n)
        : timeBuffer (fftwf_alloc_complex ((size_t) n)),
          binBuffer (fftwf_alloc_complex ((size_t) n)),
          forwardPlan (planComplex (n, timeBuffer, binBuffer, FFTW_FORWARD)),
          inversePlan (planComplex (n, binBuffer, timeBuffer, FFTW_BACKWARD))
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

    std::complex<float>* time() noexcept { return reinterpret_cast<std::complex<float>*> (timeBuffer); }
    std::complex<float>* bins() noexcept { return reinterpret_cast<std::complex<float>*> (binBuffer); }
    void forward() noexcept { fftwf_execute (forwardPlan); }
    void inverseUnscaled() noexcept { fftwf_execute (inversePlan); }

    fftwf_complex* timeBuffer;
    fftwf_complex* binBuffer;
    fftwf_plan forwardPlan, inversePlan;
};

void RealFft::makePlannerThreadSafe() noexcept
{
    plannerLock();
}

namespace
{
// As the library is loaded, before any code of it can plan on another thread: a hook
// installed while a plan is being made would be released without having been taken.
[[maybe_unused]] const bool plannerHooksInstalled = []
{
    RealFft::makePlannerThreadSafe();
    return true;
}();
} // namespace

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

struct ComplexFft::Engine
{
    explicit Engine (int n)
        : fft (juce::roundToInt (std::log2 ((double) n))), size (n), timeBuffer ((size_t) n), binBuffer ((size_t) n)
    {
    }

    std::complex<float>* time() noexcept { return timeBuffer.data(); }
    std::complex<float>* bins() noexcept { return binBuffer.data(); }
    void forward() noexcept { fft.perform (timeBuffer.data(), binBuffer.data(), false); }

    void inverseUnscaled() noexcept
    {
        // JUCE's complex inverse scales by 1 / size itself.
        fft.perform (binBuffer.data(), timeBuffer.data(), true);
        for (auto& v : timeBuffer)
            v *= (float) size;
    }

    juce::dsp::FFT fft;
    int size;
    std::vector<std::complex<float>> timeBuffer, binBuffer;
};

void RealFft::makePlannerThreadSafe() noexcept {}

#endif

RealFft::RealFft (int order) : size (1 << order)
{
    makePlannerThreadSafe();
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

//==============================================================================
ComplexFft::ComplexFft (int order) : size (1 << order)
{
    RealFft::makePlannerThreadSafe();
    engine = std::make_unique<Engine> (size);
    time = engine->time();
    bins = engine->bins();
}

ComplexFft::~ComplexFft() = default;

void ComplexFft::forward() noexcept
{
    engine->forward();
}

void ComplexFft::inverseUnscaled() noexcept
{
    engine->inverseUnscaled();
}

} // namespace vorant
