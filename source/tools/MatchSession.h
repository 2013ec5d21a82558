#pragma once

#include "dsp/BandSettings.h"
#include "meters/SpectrumAccumulator.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorant
{
class BandActions;
class SampleFifo;

/** A status line of EQ match, kept in English and put into the current language when it is
    shown: the text is translated, its one placeholder is then filled with the value (itself
    translated first when valueIsEnglish), and the suffix is appended as it is. */
struct MatchStatus
{
    juce::String english;
    juce::String placeholder, value;
    bool valueIsEnglish = false;
    juce::String suffix;

    /** The line in the current language. */
    juce::String shown() const;

    static MatchStatus text (juce::String englishText) { return { std::move (englishText), {}, {}, false, {} }; }
    static MatchStatus filled (juce::String englishText, juce::String name, juce::String filledIn, bool translateValue = false)
    {
        return { std::move (englishText), std::move (name), std::move (filledIn), translateValue, {} };
    }

    bool operator== (const MatchStatus& other) const
    {
        return english == other.english && placeholder == other.placeholder && value == other.value
            && valueIsEnglish == other.valueIsEnglish && suffix == other.suffix;
    }
};

/** What EQ match learns from: nothing, the reference from the equaliser's input or from its
    sidechain, or the track being mixed from the input. */
enum class LearnMode : int { idle = 0, referenceFromInput, referenceFromSidechain, currentFromInput };

/**
    The state of EQ match apart from its controls: the reference and current spectra with
    their status lines, the learning from the processor's two match taps, and the bands the
    last Match wrote. The match panel drives it from its buttons and its 50 ms timer; tests
    drive it with their own clock (every call that needs the time takes it, in ms of JUCE's
    millisecond counter).

    Learning enables one tap (with an atomic store), drains it into a SpectrumAccumulator
    through a scratch buffer allocated once, and disables both taps when it ends; the taps
    are single-producer, single-consumer queues of which this is the only reader.
    Message thread only.
*/
class MatchSession
{
public:
    /** One band written by the last Match, as it read back right after the write. */
    struct MatchRecord
    {
        int band = -1;
        BandSettings settings;
    };

    struct MatchOptions
    {
        /** On: every used band goes first. Off: the bands stay and only what they do not yet
            provide is fitted. */
        bool replace = true;
        /** Bells the fit may use (at least 1 counts). */
        int bandCount = 8;
        /** 100 % is the full difference. */
        double amountPercent = 100.0;
    };

    /** The correction's limit before the amount, dB either way. */
    static constexpr double correctionLimitDb = 12.0;
    /** Shorter learning keeps the spectrum it had. */
    static constexpr double minimumLearnSeconds = 1.0;
    /** Without new samples for longer than this the status says so. */
    static constexpr juce::uint32 silenceMs = 1500;

    MatchSession (SampleFifo& inputTap, SampleFifo& sidechainTap);
    /** Stops learning (both taps disabled). */
    ~MatchSession();

    /** Ends any learning first (with its result), then learns in mode from now on: the tap
        is emptied of what it held, enabled, and the accumulator reset to sampleRate. */
    void startLearning (LearnMode mode, double sampleRate, juce::uint32 nowMs);

    /** Both taps off, the last samples taken, back to idle. With at least one frame and one
        second the spectrum becomes the reference (modes 1, 2) or the current track's
        (mode 3) with the learned length as its status; otherwise that side keeps its
        spectrum and says "too short: play at least 1 s". Nothing while idle. */
    void stopLearning();

    /** The timer's step while learning: drains the tap and sets the status of the side
        being learned to the progress, or to the silence text when nothing new came for
        more than 1.5 s. Nothing while idle. */
    void updateLearning (juce::uint32 nowMs);

    /** Reads the learning tap empty into the accumulator. */
    void pullLearning();

    LearnMode getLearnMode() const noexcept { return learnMode; }
    bool isLearning() const noexcept { return learnMode != LearnMode::idle; }
    bool isLearningReference() const noexcept
    {
        return learnMode == LearnMode::referenceFromInput || learnMode == LearnMode::referenceFromSidechain;
    }

    void setReference (std::vector<float> spectrum, MatchStatus status);
    void setCurrent (std::vector<float> spectrum, MatchStatus status);
    /** A new status line for the reference, its spectrum unchanged (a failed file). */
    void setReferenceStatus (MatchStatus status) { referenceStatus = std::move (status); }

    /** A reference file is being read: the reference status says so ("reading {file}...") and
        Match waits for the result; the reference spectrum stays as it was meanwhile. */
    void startReadingReference (const juce::String& fileName);
    /** The read ended; the caller sets what it gave (a spectrum, or a failure's status). */
    void finishReadingReference() noexcept { readingReference = false; }
    /** The read was given up: the status it replaced comes back. */
    void cancelReadingReference();
    bool isReadingReference() const noexcept { return readingReference; }

    /** Ends learning a reference (learning the current track goes on) and makes the genre's
        target curve the reference, status "Target: {genre}". */
    void setGenreTarget (int genre);

    const std::vector<float>& getReferenceSpectrum() const noexcept { return referenceSpectrum; }
    const std::vector<float>& getCurrentSpectrum() const noexcept { return currentSpectrum; }
    const MatchStatus& getReferenceStatus() const noexcept { return referenceStatus; }
    const MatchStatus& getCurrentStatus() const noexcept { return currentStatus; }

    /** Both spectra are there, and no reference file is being read. */
    bool canMatch() const noexcept { return ! readingReference && ! referenceSpectrum.empty() && ! currentSpectrum.empty(); }

    /** matchCurve of the two spectra (limit 12 dB) times amount / 100; empty unless both
        spectra are there. */
    std::vector<float> correction (double amountPercent) const;

    /**
        Fits bells to the correction and writes them into free band slots, as one undo step
        through actions (also when it writes nothing): first the bells of the last Match that
        still read exactly as written go, then with replace every used band; without replace
        the response of the used bands that are on is taken off the correction. At most
        min (bandCount, free slots) bells, written in the lowest free slots and then selected.
        Returns how many were written; nothing happens without both spectra or while a
        reference file is being read.
    */
    int match (BandActions& actions, const MatchOptions& options);

    const std::vector<MatchRecord>& getLastMatch() const noexcept { return lastMatch; }

private:
    SampleFifo& tapFor (LearnMode mode) noexcept;
    MatchStatus& statusFor (LearnMode mode) noexcept;

    SampleFifo& inputTap;
    SampleFifo& sidechainTap;
    std::vector<float> referenceSpectrum, currentSpectrum;
    MatchStatus referenceStatus = MatchStatus::text ("not set");
    MatchStatus currentStatus = MatchStatus::text ("not learned");
    MatchStatus statusBeforeReading;
    bool readingReference = false;
    LearnMode learnMode = LearnMode::idle;
    SpectrumAccumulator accumulator;
    std::vector<float> learnBuffer;
    std::vector<MatchRecord> lastMatch;
    double learnedSeconds = 0.0;
    juce::uint32 lastProgressTime = 0;

    JUCE_DECLARE_NON_COPYABLE (MatchSession)
};

/** Seconds with one decimal, as the status lines show them. */
juce::String secondsText (double seconds);

} // namespace vorant
