#include "Latency.h"

#include <algorithm>
#include <cmath>

namespace vorant
{

namespace
{
    int nextPowerOfTwoAtLeast (double x) noexcept
    {
        int n = 1;
        while (n < x)
            n *= 2;
        return n;
    }
} // namespace

int latencySamplesFor (int mode, int lpres, bool spectral, double sampleRate) noexcept
{
    // Rates of 0, below zero or not finite count as the base rate: ratio 1.
    const double ratio = std::isfinite (sampleRate) ? std::max (sampleRate / 48000.0, 1.0) : 1.0;

    int spectralPart = 0;
    if (spectral)
    {
        spectralPart = 16384;
        for (int size : { 2048, 4096, 8192, 16384 })
        {
            if (size >= ratio * 2048.0 - 0.5)
            {
                spectralPart = size;
                break;
            }
        }
    }

    if (mode <= 0)
        return spectralPart;

    // The phase stage delays by half its kernel plus one partition block.
    const int clampedRes = std::clamp (lpres, 0, 2);
    const double base = mode == 1 ? 2048.0 : 8192.0 * (double) (1 << clampedRes);
    const int kernelLength = nextPowerOfTwoAtLeast (std::ceil (base * ratio));
    const int block = mode == 1 ? 256 : 1024;

    return spectralPart + kernelLength / 2 + block;
}

} // namespace vorant
