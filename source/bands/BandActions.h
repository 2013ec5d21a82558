#pragma once

#include "BandSelection.h"
#include "dsp/BandSettings.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vorant { class EqProcessor; }

namespace vorant
{

/**
    The editor's one band-editing object: every component that changes bands (the frequency
    graph, the band list, the band editor, EQ match, the resonance finder) does it through the
    editor's single BandActions, which also holds the band selection.

    An operation on band b acts on every selected used band when b is selected together with
    others, otherwise on b alone (targetBands). Each operation a user starts records exactly
    one undo step before its first write, and none when it cannot act (the -1 results).
    Every write goes through the parameter tree, so the host sees it and the audio thread
    picks it up with its next block; the solo and trigger-listen bands are the engine's
    atomics, set with single atomic writes.

    Band indices are 0..23. Message thread only.
*/
class BandActions : private juce::ChangeListener
{
public:
    explicit BandActions (EqProcessor& processor);
    ~BandActions() override;

    EqProcessor& processor;
    BandSelection selection;

    /** The clipboard, juce::SystemClipboard unless replaced (tests run without a display). */
    std::function<juce::String()> readClipboard;
    std::function<void (const juce::String&)> writeClipboard;

    /** The bands an operation on this band applies to, ascending: the selected used bands
        when the band is one of several selected, else the band alone (used or not); empty
        outside 0..23. */
    std::vector<int> targetBands (int band) const;

    /** Writes one band parameter ("b" + NN + "_" + suffix) with its plain value; no undo step. */
    void setParameter (int band, const juce::String& suffix, float value);

    /** The band a new band gets at a point: below 30 Hz a Low Cut and above 15000 Hz a High
        Cut (Q 0.7071, 24 dB/oct, 0 dB), otherwise a Bell with the gain (Q 1, 12 dB/oct);
        frequency limited to 10..40000 Hz, gain to -30..30 dB; used and on. A value that is
        not a number takes the default (1000 Hz, 0 dB). Reads no state. */
    static BandSettings defaultBandAt (double frequency, double gain);

    /** The lowest free band, or -1. */
    int firstFreeBand() const;
    int countUsedBands() const;

    /** Writes the band, used forced on, into the first free band; its index, or -1 when all
        24 are used. */
    int addBand (BandSettings band);
    int addBandAt (double frequency, double gain);

    /** A copy of a used band at 1.26 times its frequency (at most 40000 Hz) in the first free
        band; its index, or -1 for a free band or when none is free. */
    int duplicateBand (int band);

    /** A used Stereo band becomes Left (Mid with midSide) and a copy of it Right (Side) in the
        first free band; the copy's index, or -1 when the band is free, not Stereo, or no band
        is free. Only this band, whatever is selected. */
    int splitBand (int band, bool midSide);

    /** Puts a used band on the clipboard as one line holding its "Band" element. */
    void copyBand (int band);

    /** The clipboard's band over band b when b is used, else into the first free band;
        the index written, or -1 when the clipboard holds no band or no band is free. */
    int pasteBand (int band);

    /** Whether the clipboard text begins with "<Band" (after white space) and reads as a band. */
    bool clipboardHoldsBand() const;

    /** Each used target band back to the default band at its frequency, keeping its type. */
    void resetBands (int band);

    /** The target bands become free; a solo or trigger listen on them ends; the selection is
        pruned. Nothing at all for an empty target list. When the next change of the history
        is the undo of this delete, the bands it brings back are selected again, the band
        acted on primary (the selection is no part of the undo state, and the user undoes a
        delete to go on with those bands). */
    void deleteBands (int band);

    /** Every band free, no solo, no trigger listen. The selection is left to the caller. */
    void clearAll();

    /** Writes whole bands in one gesture (EQ match): one undo step, then each listed band in
        list order; a record with used off frees its band (and ends a solo or trigger listen
        on it). An empty list still records its step, so that the next undo takes back this
        gesture and not the one before it. The selection is left to the caller. */
    void writeBands (const std::vector<std::pair<int, BandSettings>>& bands);

    /** Solo on this band, or off when it already is the solo band; returns the previous solo
        band (-1 for none). Records no undo step: soloing is not part of the saved state. */
    int toggleSolo (int band);

    /** Type of the target bands that have another type. Entering or leaving the cuts (Low Cut,
        High Cut) sets Q 0.7071 or 1; moving between two cuts or two other types keeps it.
        A call that changes nothing records no undo step. */
    void setType (int band, int type);

    /** Slope in dB/oct (written as the first slope-list entry not below it, Brickwall above
        1000) of the band and of the other target bands whose type has a slope setting. */
    void setSlope (int band, int slopeDbPerOct);

    void setPlacement (int band, int placement);
    void setEnabled (int band, bool on);

    /** Dynamic on the band and on the other target bands of a gain type. */
    void setDynamic (int band, bool on);
    void setSpectral (int band, bool on);

    /** Free trigger range of the target bands. Switching on a band whose range is still the
        default 200..5000 Hz first sets it to half to twice the band frequency (20..20000 Hz). */
    void setFreeTrigger (int band, bool on);
    void setAutoTiming (int band, bool on);
    void setExternalSidechain (int band, bool on);

    //==============================================================================
    // Learn: the band's processor counts the levels in the band's region while the material
    // plays; from them a threshold for its dynamics. Only the band itself, never the other
    // selected bands.

    /** What a Learn heard: the seconds of audio it counted and, when that was at least
        learnMinimumSeconds and held a level, the threshold it suggests. */
    struct LearnResult
    {
        double seconds = 0.0;
        std::optional<float> thresholdDb;
    };

    /** Starts Learn on the band (its level histogram cleared). Not a parameter: no undo step. */
    void startLearn (int band);
    /** Ends a Learn on the band and says what it heard; writes nothing. */
    LearnResult stopLearn (int band);
    /** THRESH of the band set to a learned threshold and, for a gain type, its dynamics
        switched on: one undo step. */
    void applyLearnedThreshold (int band, float thresholdDb);

private:
    /** What the last delete freed, as it was, and the state manager's change count that its
        undo step left. */
    struct Deleted
    {
        std::vector<std::pair<int, BandSettings>> bands;
        int primary = -1;
        juce::uint32 changes = 0;
    };
    std::optional<Deleted> lastDelete;

    /** The state manager's changes arrive here (on a later turn of the message loop). */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Records the undo step and writes one switch to every target band. */
    void setSwitch (int band, const char* suffix, bool on);
    /** Writes the free band record; "used" goes off first so the band never sounds half-written. */
    void freeBand (int band);
    void pushUndo();

    JUCE_DECLARE_NON_COPYABLE (BandActions)
};

} // namespace vorant
