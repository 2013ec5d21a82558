/*
 * Carries out editing commands on the equaliser's bands by writing their parameters. Most setters
 * first widen the given band to the selection through targetBands, push one undo step for the
 * whole command and then write, so the step must come before the first write. Adding, duplicating,
 * splitting, pasting and learning work on a single band instead. Solo and trigger listening live
 * in the engine rather than in the parameters, so code that frees bands has to release them
 * separately. A delete also remembers what it freed, and the state manager's change callback uses
 * that to select the bands again when the delete is undone.
 */
#include "BandActions.h"

#include "BandEditorRules.h"
#include "dsp/FilterDesign.h"
#include "presets/PresetXml.h"
#include "processor/EqProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <utility>

namespace vorant
{

namespace
{
    constexpr double cutQ = 0.7071;
    constexpr double duplicateRatio = 1.26;
    constexpr double lowCutBelowHz = 30.0;
    constexpr double highCutAboveHz = 15000.0;
    constexpr float defaultRangeToleranceHz = 0.5f;

    constexpr bool inRange (int band) noexcept { return band >= 0 && band < numBands; }
    constexpr bool isCut (int type) noexcept { return type == lowCut || type == highCut; }
    constexpr float bit (bool on) noexcept { return on ? 1.0f : 0.0f; }
} // namespace

// The clipboard is reached through two replaceable functions, which are tested for being set
// before each call.
BandActions::BandActions (EqProcessor& p)
    : processor (p),
      readClipboard ([] { return juce::SystemClipboard::getTextFromClipboard(); }),
      writeClipboard ([] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); })
{
    processor.stateManager.addChangeListener (this);
}

// Unregisters, so that the state manager cannot call an object that is gone.
BandActions::~BandActions()
{
    processor.stateManager.removeChangeListener (this);
}

// Selects deleted bands again once their delete is undone. It compares change counts: if the
// delete was recorded at 7, a callback at 7 is its own, one at 8 may be its undo, and one at 9
// comes too late.
void BandActions::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! lastDelete.has_value())
        return;

    const auto& history = processor.stateManager;
    const auto moved = history.changeCount() - lastDelete->changes;
    if (moved == 0)
        return; // the delete's own step

    // One chance: only the change right after the delete, an undo that brought back exactly
    // the bands it freed (a redo is left behind by an undo alone).
    const auto deleted = std::move (*lastDelete);
    lastDelete.reset();
    if (moved != 1 || ! history.canRedo())
        return;

    std::vector<int> bands;
    for (const auto& [band, settings] : deleted.bands)
    {
        // Each freed band must read back exactly as it was before the delete; a single difference
        // means some other change, and the selection stays as it is.
        if (! (readBand (processor.parameters, band) == settings))
            return;
        bands.push_back (band);
    }
    selection.set (bands, deleted.primary);
}

// The bands a command on band applies to. A band outside the selection, or selected alone, stands
// for itself, used or not; one in a multiple selection stands for the selected bands in use. With
// 2, 5 and 7 selected and 5 free, a command on 2 reaches 2 and 7. The result is empty for an index
// out of range.
std::vector<int> BandActions::targetBands (int band) const
{
    if (! inRange (band))
        return {};

    if (! selection.contains (band) || ! selection.isMultiple())
        return { band };

    std::vector<int> targets;
    for (const int selected : selection.selected())
        if (isBandUsed (processor, selected))
            targets.push_back (selected);

    return targets;
}

void BandActions::setParameter (int band, const juce::String& suffix, float value)
{
    if (inRange (band))
        setParameterValue (processor.parameters, bandParameterId (band, suffix.toRawUTF8()), value);
}

// Chooses a new band's type by its frequency: a low cut below 30 Hz, a high cut above 15 kHz, a
// bell between. A cut ignores the gain, so 20 Hz with 6 dB gives a low cut at 0 dB. The choice
// uses the frequency as given, not the limited one: 5 Hz gives a low cut at 10 Hz.
BandSettings BandActions::defaultBandAt (double frequency, double gain)
{
    BandSettings band;
    band.used = true;
    band.on = true;

    // Limiting would let a NaN through, so a frequency that is not finite falls back to the
    // default of BandSettings.
    if (! std::isfinite (frequency))
        frequency = band.freq;

    band.freq = (float) juce::jlimit (10.0, 40000.0, frequency);

    if (frequency < lowCutBelowHz || frequency > highCutAboveHz)
    {
        band.type = frequency < lowCutBelowHz ? lowCut : highCut;
        band.q = (float) cutQ;
        band.slope = 24;
        band.gain = 0.0f;
    }
    else
    {
        band.type = bell;
        band.q = 1.0f;
        band.slope = 12;
        band.gain = std::isfinite (gain) ? (float) juce::jlimit (-30.0, 30.0, gain) : 0.0f;
    }

    return band;
}

// The lowest free index, or -1 when all bands are in use; the callers check for -1 before they
// push an undo step.
int BandActions::firstFreeBand() const
{
    for (int band = 0; band < numBands; ++band)
        if (! isBandUsed (processor, band))
            return band;

    return -1;
}

int BandActions::countUsedBands() const
{
    int used = 0;
    for (int band = 0; band < numBands; ++band)
        used += isBandUsed (processor, band) ? 1 : 0;

    return used;
}

// Returns the new band's index, or -1 without an undo step when no band is free.
int BandActions::addBand (BandSettings band)
{
    const int index = firstFreeBand();
    if (index < 0)
        return -1;

    // Set whatever the caller passed, since a band written as unused would leave its slot free.
    band.used = true;
    pushUndo();
    writeBand (processor.parameters, index, band);
    return index;
}

int BandActions::addBandAt (double frequency, double gain)
{
    return addBand (defaultBandAt (frequency, gain));
}

// The copy keeps every setting but the frequency, which moves up by duplicateRatio: 1000 Hz gives
// 1260 Hz, and 35000 Hz stops at the limit of 40000 Hz.
int BandActions::duplicateBand (int band)
{
    if (! isBandUsed (processor, band))
        return -1;

    auto copy = readBand (processor.parameters, band);
    copy.freq = (float) juce::jlimit (10.0, 40000.0, copy.freq * duplicateRatio);

    const int index = firstFreeBand();
    if (index < 0)
        return -1;

    pushUndo();
    writeBand (processor.parameters, index, copy);
    return index;
}

// Splits a stereo band in two with equal settings: the original becomes mid or left, the new one
// side or right. A band with another placement is refused, as is a split with no free band. Both
// writes share one undo step.
int BandActions::splitBand (int band, bool midSide)
{
    if (! isBandUsed (processor, band))
        return -1;

    auto copy = readBand (processor.parameters, band);
    const int index = firstFreeBand();

    if (copy.placement != placeStereo || index < 0)
        return -1;

    pushUndo();
    setParameter (band, "place", (float) (midSide ? placeMid : placeLeft));
    copy.placement = midSide ? placeSide : placeRight;
    writeBand (processor.parameters, index, copy);
    return index;
}

void BandActions::copyBand (int band)
{
    if (isBandUsed (processor, band) && writeClipboard)
        writeClipboard (bandText (readBand (processor.parameters, band)));
}

// Overwrites band if it is in use; otherwise the pasted band goes to the first free slot, so the
// returned index can differ from the one given. Text that holds no band gives -1 and changes
// nothing.
int BandActions::pasteBand (int band)
{
    const auto element = parsePresetText (readClipboard ? readClipboard() : juce::String());
    if (element == nullptr)
        return -1;

    const auto pasted = bandFromXml (*element);
    if (! pasted.has_value())
        return -1;

    if (isBandUsed (processor, band))
    {
        pushUndo();
        writeBand (processor.parameters, band, *pasted);
        return band;
    }

    return addBand (*pasted);
}

bool BandActions::clipboardHoldsBand() const
{
    return readClipboard && isBandText (readClipboard());
}

// Puts the target bands back to default settings but keeps their type and frequency, the latter
// within 10 to 40000 Hz.
void BandActions::resetBands (int band)
{
    bool recorded = false;

    for (const int target : targetBands (band))
    {
        const auto current = readBand (processor.parameters, target);
        if (! current.used)
            continue;

        auto reset = defaultBandAt (current.freq, 0.0);
        // defaultBandAt chose a type by frequency alone, so the band's own type is put back and
        // the Q set to match it.
        reset.type = current.type;
        reset.q = isCut (current.type) ? (float) cutQ : 1.0f;

        // The step is pushed at the first band that is really reset, so there is one for all of
        // them and none when no target is in use.
        if (! std::exchange (recorded, true))
            pushUndo();

        writeBand (processor.parameters, target, reset);
    }
}

// Frees the target bands in one undo step. Their settings are read before the loop that frees
// them, because changeListenerCallback later compares against them.
void BandActions::deleteBands (int band)
{
    const auto targets = targetBands (band);
    if (targets.empty())
        return;

    pushUndo();

    Deleted deleted;
    deleted.primary = band;
    // Read after pushUndo, so that the step just pushed counts as the delete's own and not as the
    // change that follows it.
    deleted.changes = processor.stateManager.changeCount();
    for (const int target : targets)
        deleted.bands.emplace_back (target, readBand (processor.parameters, target));
    lastDelete = std::move (deleted);

    for (const int target : targets)
    {
        // Solo and trigger listening are released first, or the engine would go on pointing at a
        // freed band.
        if (processor.engine.getSoloBand() == target)
            processor.engine.setSoloBand (-1);
        if (processor.engine.getTriggerListenBand() == target)
            processor.engine.setTriggerListenBand (-1);

        freeBand (target);
    }

    selection.prune (processor);
}

// Frees all bands in one undo step. It leaves no lastDelete record, so undoing it does not bring
// back a selection.
void BandActions::clearAll()
{
    processor.engine.setSoloBand (-1);
    processor.engine.setTriggerListenBand (-1);
    pushUndo();

    for (int band = 0; band < numBands; ++band)
        freeBand (band);
}

// Returns the band that was soloed before, or -1. With 3 soloed, a toggle of 5 solos 5 and returns
// 3; a second toggle of 5 ends the solo and returns 5.
int BandActions::toggleSolo (int band)
{
    // Only the message thread writes the solo band, so reading it first and then setting
    // it cannot lose a change; the audio thread only reads it.
    const int previous = processor.engine.getSoloBand();
    processor.engine.setSoloBand (previous == band ? -1 : band);
    return previous;
}

// Writes several bands as one undo step. An entry whose settings are unused frees its band,
// releasing solo and trigger listening as deleteBands does; an index out of range is skipped.
void BandActions::writeBands (const std::vector<std::pair<int, BandSettings>>& bands)
{
    pushUndo();
    for (const auto& [band, settings] : bands)
    {
        if (! inRange (band))
            continue;

        if (settings.used)
        {
            writeBand (processor.parameters, band, settings);
            continue;
        }

        if (processor.engine.getSoloBand() == band)
            processor.engine.setSoloBand (-1);
        if (processor.engine.getTriggerListenBand() == band)
            processor.engine.setTriggerListenBand (-1);
        freeBand (band);
    }
}

// Bands that already have the type are left alone, and if that is all of them, no undo step is
// pushed.
void BandActions::setType (int band, int type)
{
    if (type < 0 || type >= numBandTypes)
        return;

    bool recorded = false;

    for (const int target : targetBands (band))
    {
        const int previous = readBand (processor.parameters, target).type;
        if (previous == type)
            continue;

        if (! std::exchange (recorded, true))
            pushUndo();

        setParameter (target, "type", (float) type);

        // The Q is replaced only when a band changes between cut and other types: a bell with a Q
        // of 4 turned into a high cut gets 0.7071, while a low cut turned into a high cut keeps
        // its Q.
        if (isCut (previous) != isCut (type))
            setParameter (target, "q", isCut (type) ? (float) cutQ : 1.0f);
    }
}

// The parameter stores an index into the slopes, not the dB value. The band given gets it in any
// case, the other targets only if their type uses a slope.
void BandActions::setSlope (int band, int slopeDbPerOct)
{
    const auto targets = targetBands (band);
    if (targets.empty())
        return;

    pushUndo();
    const auto index = (float) slopeIndexFor (slopeDbPerOct);

    for (const int target : targets)
        if (target == band || slopeApplies (readBand (processor.parameters, target).type))
            setParameter (target, "slope", index);
}

void BandActions::setPlacement (int band, int placement)
{
    const auto targets = targetBands (band);
    if (targets.empty() || placement < 0 || placement >= numPlacements)
        return;

    pushUndo();
    for (const int target : targets)
        setParameter (target, "place", (float) placement);
}

void BandActions::setEnabled (int band, bool on) { setSwitch (band, "on", on); }
void BandActions::setSpectral (int band, bool on) { setSwitch (band, "spec", on); }
void BandActions::setAutoTiming (int band, bool on) { setSwitch (band, "auto", on); }
void BandActions::setExternalSidechain (int band, bool on) { setSwitch (band, "sc", on); }

// As with setSlope, the band given is switched in any case, the other targets only if their type
// has a gain.
void BandActions::setDynamic (int band, bool on)
{
    const auto targets = targetBands (band);
    if (targets.empty())
        return;

    pushUndo();
    for (const int target : targets)
        if (target == band || isGainType (readBand (processor.parameters, target).type))
            setParameter (target, "dyn", bit (on));
}

// Switching on with the trigger range still at its default sets it to an octave on either side of
// the band's frequency: 1000 Hz gives 500 to 2000 Hz, and 30 Hz gives 20 to 60 Hz because of the
// lower limit. A range changed before is kept, and switching off leaves the range alone.
void BandActions::setFreeTrigger (int band, bool on)
{
    const auto targets = targetBands (band);
    if (targets.empty())
        return;

    pushUndo();

    for (const int target : targets)
    {
        const auto b = readBand (processor.parameters, target);
        const BandSettings defaults;
        const bool rangeUntouched = std::abs (b.triggerLow - defaults.triggerLow) <= defaultRangeToleranceHz
                                 && std::abs (b.triggerHigh - defaults.triggerHigh) <= defaultRangeToleranceHz;

        if (on && rangeUntouched)
        {
            setParameter (target, "tlo", juce::jlimit (20.0f, 20000.0f, b.freq * 0.5f));
            setParameter (target, "thi", juce::jlimit (20.0f, 20000.0f, b.freq * 2.0f));
        }

        setParameter (target, "tfree", bit (on));
    }
}

void BandActions::startLearn (int band)
{
    if (inRange (band))
        processor.engine.getBandProcessor (band).startLearn();
}

// Ends the learning and reports its length, with a threshold only if one was found and at least
// learnMinimumSeconds were heard. No parameter changes here; applyLearnedThreshold writes the
// value.
BandActions::LearnResult BandActions::stopLearn (int band)
{
    LearnResult result;
    if (! inRange (band))
        return result;

    auto& bandProcessor = processor.engine.getBandProcessor (band);
    bandProcessor.stopLearn();
    result.seconds = bandProcessor.learnedSeconds();
    if (const auto threshold = bandProcessor.learnedThreshold(); threshold.has_value() && result.seconds >= learnMinimumSeconds)
        result.thresholdDb = threshold;
    return result;
}

// Applies to this band alone, even within a multiple selection. Dynamics are switched on only for
// a type that has a gain.
void BandActions::applyLearnedThreshold (int band, float thresholdDb)
{
    if (! inRange (band))
        return;

    pushUndo();
    setParameter (band, "thr", thresholdDb);
    if (isGainType (readBand (processor.parameters, band).type))
        setParameter (band, "dyn", 1.0f);
}

// Writes the same value to all targets rather than flipping each, so a mixed selection ends up
// uniform.
void BandActions::setSwitch (int band, const char* suffix, bool on)
{
    const auto targets = targetBands (band);
    if (targets.empty())
        return;

    pushUndo();
    for (const int target : targets)
        setParameter (target, suffix, bit (on));
}

// Pushes no undo step, so the caller must do that first. The band is marked unused before its
// other settings return to their defaults.
void BandActions::freeBand (int band)
{
    setParameter (band, "used", 0.0f);
    writeBand (processor.parameters, band, BandSettings {});
}

void BandActions::pushUndo()
{
    processor.stateManager.pushUndo();
}

} // namespace vorant
