// A band's response on a list of frequencies, and a cascade's at one (BandResponse.h).

#include "BandResponse.h"

#include "DspCommon.h"

#include <algorithm>

namespace vorant
{

double bandResponseDb (const SectionCascade& cascade, double freqHz, double sampleRate) noexcept
{
    const double fs = sanitiseSampleRate (sampleRate);
    return responseDb (cascade, std::min (freqHz, responseLimitOfRate * fs), fs);
}

void bandResponse (const BandSettings& band, double gainDb, const std::vector<double>& frequencies, double sampleRate,
                   std::vector<float>& out)
{
    auto spec = filterSpecOf (band);
    spec.gain = gainDb;
    const auto cascade = designFilter (spec, sampleRate);

    out.resize (frequencies.size());
    for (size_t k = 0; k < frequencies.size(); ++k)
        out[k] = (float) bandResponseDb (cascade, frequencies[k], sampleRate);
}

} // namespace vorant
