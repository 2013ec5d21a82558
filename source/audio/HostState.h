#pragma once

#include <juce_core/juce_core.h>

namespace vorant
{

/** Brings a saved "PARAMETERS" element to the current slope numbering and parameter set, in place. */
void migrateParameterState (juce::XmlElement& parametersXml);

/** A value rounded to 5 significant digits, halves away from zero; 0 and non-finite values unchanged. */
double roundToSignificantDigits (double value) noexcept;

} // namespace vorant
