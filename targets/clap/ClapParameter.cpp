#include "ClapParameter.h"
#include "ClapClient.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorant::clap
{

clap_id clapIdForIdentifier (const juce::String& identifier) noexcept
{
    // 32-bit FNV-1a (offset basis 2166136261, prime 16777619).
    uint32_t hash = 2166136261u;

    for (auto* c = identifier.toRawUTF8(); *c != 0; ++c)
    {
        hash ^= (uint8_t) *c;
        hash *= 16777619u;
    }

    return hash == clapInvalidId ? hash - 1 : hash;
}

HostParameter HostParameter::describe (juce::AudioProcessorParameter& parameter, bool isBypass)
{
    HostParameter p;
    p.parameter = &parameter;
    p.ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);

    if (p.ranged != nullptr)
    {
        const auto& range = p.ranged->getNormalisableRange();
        p.minValue = range.start;
        p.maxValue = range.end;
        p.defaultValue = p.reading (p.ranged->getDefaultValue());
    }
    else
    {
        p.defaultValue = parameter.getDefaultValue();
    }

    if (parameter.isAutomatable())
        p.flags |= clapParamIsAutomatable;

    if (parameter.isDiscrete() || parameter.isBoolean())
        p.flags |= clapParamIsStepped;

    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
        p.flags |= clapParamIsEnum;

    if (isBypass)
        p.flags |= clapParamIsBypass;

    return p;
}

float HostParameter::normalised (double plainValue) const noexcept
{
    const auto clamped = juce::jlimit (minValue, maxValue, plainValue);
    return ranged != nullptr ? ranged->convertTo0to1 ((float) clamped) : (float) clamped;
}

double HostParameter::plain (float normalisedValue) const noexcept
{
    return ranged != nullptr ? (double) ranged->convertFrom0to1 (normalisedValue) : (double) normalisedValue;
}

namespace
{
// Nine significant digits tell every float apart.
constexpr int maxReadingDigits = 9;

// The double nearest to the decimal `digits` x 10^exponent, as a host reading the text back gets it.
double decimal (long long digits, int exponent) noexcept
{
    char text[48];
    auto end = std::to_chars (text, text + 24, digits).ptr;
    *end++ = 'e';
    end = std::to_chars (end, text + sizeof (text), exponent).ptr;
    double value = 0.0;
    std::from_chars (text, end, value);
    return value;
}
} // namespace

double HostParameter::reading (float normalisedValue) const noexcept
{
    const auto exact = plain (normalisedValue);

    if (ranged == nullptr || ! std::isfinite (exact))
        return exact;

    const auto takesBack = [&] (double v) { return v >= minValue && v <= maxValue && normalised (v) == normalisedValue; };

    if (takesBack (0.0))
        return 0.0;

    if (exact == 0.0)
        return exact;

    // With d significant digits the candidates are the decimals on either side of the exact
    // value and the nearest; the span of plain values that give one normalised value may lie on
    // one side of it.
    const int magnitude = (int) std::floor (std::log10 (std::abs (exact)));

    for (int d = 1; d <= maxReadingDigits; ++d)
    {
        const int exponent = magnitude - d + 1;
        const double scaled = exact / std::pow (10.0, exponent);

        for (const double k : { std::round (scaled), std::floor (scaled), std::ceil (scaled) })
            if (const auto v = decimal ((long long) k, exponent); takesBack (v))
                return v;
    }

    return exact;
}

juce::String HostParameter::text (float normalisedValue) const
{
    auto result = parameter->getText (normalisedValue, 1024);
    const auto label = parameter->getLabel();

    if (label.isEmpty() || result.endsWith (label))
        return result;

    if (result.length() > 1 && result.getLastCharacter() == 'k' && juce::CharacterFunctions::isDigit (result[result.length() - 2]))
        return result.dropLastCharacters (1) + " k" + label;

    return result + " " + label;
}

namespace
{
juce::String squashed (const juce::String& text)
{
    return text.removeCharacters (" ").toLowerCase();
}
} // namespace

// Whether `typed` is the text the parameter shows for this value, with its unit or without.
bool HostParameter::showsAs (float normalisedValue, const juce::String& typed) const
{
    const auto t = squashed (typed);
    return squashed (text (normalisedValue)) == t || squashed (parameter->getText (normalisedValue, 1024)) == t;
}

// The normalised grid cannot hold every value a text names (10.0 kHz lands on 9999.999, which
// reads "10.00 kHz"). A neighbour a few steps away that, once the host has sent it back, still
// reads as the text typed is taken instead: a text comes back as itself.
float HostParameter::faithfulNormalised (float n, const juce::String& typed) const
{
    const auto faithful = [&] (float c)
    { return c >= 0.0f && c <= 1.0f && showsAs (c, typed) && showsAs (normalised (plain (c)), typed); };

    if (faithful (n))
        return n;

    float up = n, down = n;

    for (int i = 0; i < 16; ++i)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        if (faithful (up))
            return up;

        if (faithful (down))
            return down;
    }

    return n;
}

bool HostParameter::valueForText (const juce::String& typedText, double& plainValue) const
{
    const auto typed = typedText.trim();
    auto input = typed;
    const auto label = parameter->getLabel();

    if (label.isNotEmpty() && input.endsWithIgnoreCase (label))
        input = input.dropLastCharacters (label.length()).trim();

    const bool number = input.containsAnyOf ("0123456789");
    float n = 0.0f;

    if ((flags & clapParamIsStepped) != 0)
    {
        // A stepped parameter reads one of its own value texts, or its value as a number.
        if (number && input.containsOnly ("0123456789.-+ "))
        {
            n = normalised (input.getDoubleValue());
        }
        else
        {
            n = parameter->getValueForText (input);

            if (! showsAs (n, typed) && ! showsAs (n, input))
                return false;
        }
    }
    else
    {
        // Numbers and note names carry a digit; a text without one names no value.
        if (! number)
            return false;

        n = faithfulNormalised (parameter->getValueForText (input), typed);
    }

    if (! std::isfinite (n))
        return false;

    plainValue = plain (n);
    return std::isfinite (plainValue);
}

} // namespace vorant::clap
