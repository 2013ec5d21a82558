// The bands' summed response on the match grid (MatchGrid.h).

#include "MatchGrid.h"

#include "BandResponse.h"

namespace vorant
{

std::array<float, matchGridSize> bandsResponse (const BandSettings* bands, size_t count, double sampleRate) noexcept
{
    // The sum is kept in double and narrowed once at the end, so rounding to float does not build
    // up band by band.
    std::array<double, matchGridSize> sum {};
    const double fs = sanitiseSampleRate (sampleRate);

    // A null list counts as empty whatever count says, which leaves the zeros.
    for (size_t b = 0; bands != nullptr && b < count; ++b)
    {
        const auto& band = bands[b];
        const auto cascade = designFilter (filterSpecOf (band), fs);

        for (int j = 0; j < matchGridSize; ++j)
            sum[(size_t) j] += bandResponseDb (cascade, matchGridFrequency (j), fs);
    }

    std::array<float, matchGridSize> out {};
    for (size_t j = 0; j < out.size(); ++j)
        out[j] = (float) sum[j];
    return out;
}

} // namespace vorant
