#pragma once

#include "AnalyzerSettings.h"
#include "GraphCoordinates.h"
#include "GraphSpectrum.h"
#include "LinkedEdit.h"
#include "ResponseCurves.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VorantAudioProcessor;

namespace vorant
{

class BandActions;

/**
    The interactive equaliser display in the graph panel's body: the response curves over a
    logarithmic frequency axis, the analyser spectra behind them and the strips below.

    It keeps the geometry (GraphCoordinates), the curves (ResponseCurves) and three analyser
    engines (GraphSpectrum) current on a 33 ms timer, and writes the zoom and piano switches to
    the "UI" tree. It changes the sound only through BandActions and the band parameters.

    Message thread only. The engine values it reads (live gains, spectral gains, the sample
    rate) are the processor's atomics; it is the only reader of the pre-EQ, post-EQ and
    sidechain taps and switches their enabled flags.
*/
class FrequencyGraph : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;

    FrequencyGraph (VorantAudioProcessor& processor, BandActions& bandActions);
    ~FrequencyGraph() override;

    /** Called with the primary band (-1 for none) after every change of the selection. */
    std::function<void (int)> onSelectionChanged;
    /** Lowest level of the analyser display (the bottom of the plot), dB. */
    float analyzerFloorDb = -90.0f;
    /** Called with a band index after a double-click on its handle. */
    std::function<void (int)> onBandDoubleClicked;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;

    /** The visible frequency range; at least an octave, 10 Hz to 40 kHz. */
    void setZoom (double low, double high);
    double getZoomLow() const noexcept { return zoom.low; }
    double getZoomHigh() const noexcept { return zoom.high; }

    /** Areas, frequency grid and every curve, anew. */
    void updateLayout();
    void setPianoVisible (bool on);
    bool isPianoVisible() const noexcept { return pianoVisible; }
    void setSketchMode (bool on);
    bool isSketchMode() const noexcept { return sketchMode; }

    /** Recomputes what changed (everything when forced) and repaints when anything did. */
    void updateCurves (bool force);
    /** Reads the analyser's "UI" properties into the engines and switches the taps. */
    void syncAnalyzerSettings();

    /** The maps between values and pixels as they stand (the display range read now). */
    GraphCoordinates coordinates() const;
    double displayRangeDb() const;
    juce::Point<float> handlePosition (int band) const;
    /** Selects exactly that band when it is used, else nothing. */
    void selectBand (int band);

    juce::Rectangle<float> getPlotArea() const noexcept { return layout.plot; }
    juce::Rectangle<float> getPianoArea() const noexcept { return layout.piano; }
    juce::Rectangle<float> getFrequencyScaleArea() const noexcept { return layout.frequencyScale; }
    const ResponseCurves& getCurves() const noexcept { return curves; }
    const AnalyzerSettings& getAnalyzerSettings() const noexcept { return analyzer; }
    const GraphSpectrum& getPreSpectrum() const noexcept { return preSpectrum; }
    const GraphSpectrum& getPostSpectrum() const noexcept { return postSpectrum; }
    const GraphSpectrum& getSidechainSpectrum() const noexcept { return sidechainSpectrum; }

    /** A short notice over the plot; the graph panel sets it, with the time it was set. */
    juce::String notice;
    juce::uint32 noticeTime = 0;

private:
    void paintAnalyzer (juce::Graphics& g);
    juce::Path spectrumPath (const GraphSpectrum& engine, bool holdLine) const;

    VorantAudioProcessor& processor;
    BandActions& bandActions;
    ProcessorCurveSource curveSource { processor };

    GraphLayout layout;
    ResponseCurves curves;
    GraphSpectrum preSpectrum, postSpectrum, sidechainSpectrum;
    AnalyzerSettings analyzer;
    LinkedEdit linkedEdit;

    ZoomRange zoom;
    bool pianoVisible = false;
    bool sketchMode = false;
    bool sketching = false;
    std::vector<juce::Point<float>> sketchPoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraph)
};

} // namespace vorant
