#pragma once

// The real FFT the audio thread and the kernel builder use, on aligned buffers of its own.

#include <complex>
#include <memory>

namespace vorant
{

/** A real FFT of one power-of-two size for the audio thread, between buffers of its own:
    forward from getTime() into getBins(), inverse back, neither allocating, locking or
    freeing. juce::dsp::FFT's real transforms run FFTW in place on unaligned data, and
    FFTW's plans for that take scratch memory from the heap on every call.

    Construction and destruction allocate and plan (not on the audio thread); forward and
    inverse run on one thread at a time. */
class RealFft
{
public:
    /** size = 2^order real samples, size / 2 + 1 bins. */
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    /** size real samples, the forward input and the inverse output. */
    float* getTime() noexcept { return time; }

    /** size / 2 + 1 bins, the forward output and the inverse input. */
    std::complex<float>* getBins() noexcept { return bins; }

    /** getTime() to getBins(), unscaled. */
    void forward() noexcept;

    /** getBins() to getTime(), scaled by 1 / size so that it undoes forward. The bins are not kept. */
    void inverse() noexcept;

    /** getBins() to getTime() without the 1 / size scaling, for callers that fold it into
        their spectra. The bins are not kept. */
    void inverseUnscaled() noexcept;

    /** Makes FFTW's planner safe for concurrent use from every thread in the process (other
        plug-ins and the host share it): one process-wide mutex, which FFTW takes around every
        plan it makes or destroys, and which the import of the kept plans takes too. Once per
        process, before the first plan: the library calls it as it is loaded, and the
        constructor again. */
    static void makePlannerThreadSafe() noexcept;

private:
    struct Engine;

    int size;
    float* time = nullptr;
    std::complex<float>* bins = nullptr;
    std::unique_ptr<Engine> engine;
};

/** A complex FFT of one power-of-two size, between buffers of its own, for two real signals
    at once: the phase stage puts one channel in the real parts and the other in the imaginary
    ones, which costs FFTW less than two real transforms. The same rules as RealFft: planned on
    construction (not on the audio thread), forward and inverse allocate, lock and free nothing. */
class ComplexFft
{
public:
    /** size = 2^order points. */
    explicit ComplexFft (int order);
    ~ComplexFft();

    ComplexFft (const ComplexFft&) = delete;
    ComplexFft& operator= (const ComplexFft&) = delete;

    int getSize() const noexcept { return size; }

    /** size points, the forward input and the inverse output. */
    std::complex<float>* getTime() noexcept { return time; }

    /** size bins, the forward output and the inverse input. */
    std::complex<float>* getBins() noexcept { return bins; }

    /** getTime() to getBins(), unscaled. */
    void forward() noexcept;

    /** getBins() to getTime() without the 1 / size scaling. The bins are not kept. */
    void inverseUnscaled() noexcept;

private:
    struct Engine;

    int size;
    std::complex<float>* time = nullptr;
    std::complex<float>* bins = nullptr;
    std::unique_ptr<Engine> engine;
};

} // namespace vorant
