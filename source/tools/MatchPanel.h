#pragma once

#include "MatchSession.h"
#include "ReferenceAnalyser.h"
#include "bands/BandActions.h"
#include "theme/Retranslation.h"
#include "theme/VBlankTicks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorant { class EqProcessor; }

namespace vorant
{
/**
    EQ match, the content of the "EQ Match" card. The user sets a reference (an audio file,
    audio learned from the equaliser's input or sidechain, or a genre target), learns the
    track being mixed from the input, and presses Match: the correction between the two
    spectra becomes bell bands in free slots, in one undo step; the preview draws the
    correction. In the standalone application the reference track of the standalone bar
    becomes the reference by itself (referenceTrack).

    What it decides lives in MatchSession; this class lays out, paints and wires the
    controls. A reference file is analysed on the ReferenceAnalyser's worker thread, so the
    interface goes on while a long file is read. A 50 ms timer drains the match taps while
    learning, follows the sidechain and the standalone reference track. Message thread only.
*/
class MatchPanel : public juce::Component,
                   public i18n::Translatable,
                   public juce::Timer
{
public:
    /** At most this much of a reference file is analysed. */
    static constexpr double maxReferenceSeconds = 600.0;

    MatchPanel (EqProcessor& processor, BandActions& bandActions);
    ~MatchPanel() override;

    /** The millisecond clock of the learning progress; juce::Time::getMillisecondCounter unless replaced. */
    std::function<juce::uint32()> clock;

    /** The standalone application's reference track: the file its reference player holds (an
        empty File for none). Also switches the Input button's tooltip to the standalone one. */
    void setReferenceTrackSource (std::function<juce::File()> source);

    /** The standalone application's input file (an empty File for none): the reference file
        chooser opens in its folder until a reference file was read here. */
    std::function<juce::File()> inputFile;

    /** The decoders for reference files; JUCE's basic formats unless the owner registers its
        own before the first file is read. */
    juce::AudioFormatManager& getFormatManager() noexcept { return formats; }

    /** Input, SC and Learn: stop their own mode when it runs, else learn in it. */
    void toggleLearning (LearnMode mode);
    void startLearning (LearnMode mode);
    void stopLearning();

    /** The file chooser for a reference file, opened in referenceChooserFolder. */
    void chooseReferenceFile();
    /** Where the reference file chooser opens, as the other audio file choosers do: the folder
        of the reference file last read here, else of the input file, else the music folder,
        else home (audioChooserFolder). */
    juce::File referenceChooserFolder() const;
    /** Analyses file in the background; meanwhile the reference status says the file is being
        read and Match waits. The file becomes the reference when it reads, else its error shows
        as the reference status. A standalone reference track shows as "REF track". */
    void loadReferenceFile (const juce::File& file, bool isReferenceTrack = false);
    bool isAnalysingReference() const noexcept { return analyser.isBusy(); }

    void showGenreMenu();
    void setGenreTarget (int genre);

    /** The Match button: the number of bands written. */
    int match();

    /** The preview's curve: the correction times the amount, empty without both spectra. */
    const std::vector<float>& matchCorrection() const noexcept { return correction; }

    MatchSession& getSession() noexcept { return session; }
    juce::Rectangle<int> getPreviewArea() const noexcept { return previewArea; }
    juce::Rectangle<int> getReferenceStatusArea() const noexcept { return referenceStatusArea; }
    juce::Rectangle<int> getCurrentStatusArea() const noexcept { return currentStatusArea; }

    void timerCallback() override;
    void visibilityChanged() override;
    void languageChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateButtons();
    void updateCorrection();
    void spectraChanged();
    void referenceAnalysed (const ReferenceAnalysis& result, bool isReferenceTrack);
    /** Gives up the file being read, if any: its result never arrives, the status before it comes back. */
    void cancelReading();
    void updateSidechainButton();
    void setBandCountTexts();
    juce::String sidechainTooltip() const;

    EqProcessor& processor;
    BandActions& actions;

    juce::TextButton fileButton { "File..." }, inputButton { "Input" }, sidechainButton { "SC" },
        genreButton { "Genre..." }, learnButton { "Learn" }, matchButton { "Match" }, replaceButton { "Replace" };
    juce::ComboBox bandCountBox;
    juce::Slider amountSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };

    MatchSession session;
    std::vector<float> correction;
    juce::String lastReferenceTrack;
    std::function<juce::File()> referenceTrack;
    /** The reference file last read here (not the standalone reference track). */
    juce::File lastReferenceFile;

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::FileChooser> chooser;
    ReferenceAnalyser analyser;
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) };

    juce::Rectangle<int> titleArea, referenceLabelArea, referenceStatusArea, currentLabelArea, currentStatusArea,
        previewArea;

    /** Full rate while the panel shows or learns; hidden, it only watches the reference track, slowly. */
    theme::VBlankTicks ticks { *this, *this, 50, 250, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchPanel)
};
} // namespace vorant
