#pragma once

#include "GraphPanelLayout.h"
#include "LevelMeter.h"
#include "LoudnessView.h"
#include "bands/BandActions.h"
#include "graph/FrequencyGraph.h"
#include "tools/ResonanceTool.h"
#include "theme/ChoiceFollower.h"
#include "theme/IconButton.h"
#include "theme/SegmentedControl.h"
#include "theme/Skins.h"
#include "theme/VBlankTicks.h"

#include <functional>

namespace vorant { class EqProcessor; }

namespace vorant
{
/**
    The large area above the module rows: the frequency graph, the toolbar above it (vertical
    range, analyser source, Freeze, Piano, Full range, Match, Sketch, Tracks in the plug-ins,
    Resonances, full screen, and the processing mode and latency in what is left), and on the
    right the IN and OUT level meters and the loudness view. It owns the resonance finder
    and shows its texts as the graph's notice.

    The toolbar's settings live in the "UI" tree; a 100 ms timer keeps the controls in step
    with it and with the graph, at rest as well (in a window the ticks ride its vertical
    blank, theme::VBlankTicks), so the panel stores nothing of its own; a tick that finds
    nothing moved repaints nothing. It paints no background: the editor
    frames it. Message thread.
*/
class GraphPanel : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 100;

    GraphPanel (EqProcessor& processor, BandActions& bandActions);
    ~GraphPanel() override;

    /** The full-screen button was clicked (the button is passed). */
    std::function<void (juce::Component*)> onFullScreen;
    /** The Match button: open or collapse the EQ Match card. */
    std::function<void()> onToggleMatch;
    /** Whether the EQ Match card is open, for the Match button's state. */
    std::function<bool()> isMatchOpen;

    /** A toolbar text button whose "on" colour is a palette role, looked up when it paints. */
    class ToolButton : public juce::TextButton
    {
    public:
        ToolButton (const juce::String& caption, theme::Role role, float alpha);

        theme::Role onRole;
        float onAlpha;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void colourChanged() override {}
    };

    FrequencyGraph& getGraph() noexcept { return graph; }
    LevelMeter& getInputMeter() noexcept { return inMeter; }
    LevelMeter& getOutputMeter() noexcept { return outMeter; }
    LoudnessView& getLoudnessView() noexcept { return loudnessView; }
    ResonanceTool& getResonanceTool() noexcept { return resonanceTool; }
    const GraphPanelLayout& getLayout() const noexcept { return layout; }
    const theme::VBlankTicks& getTicks() const noexcept { return ticks; }
    /** The status text in full (translated); the toolbar draws the longest of its forms
        that fits the status area (fittedGraphStatusText). */
    juce::String statusText() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    /** The "mode" parameter's value, rounded (0 when it is missing). */
    int modeIndex() const;
    /** What the status text is made of, as values that move with every change. */
    struct StatusInputs
    {
        juce::uint32 settings = 0;
        double sampleRate = 0.0;
        int language = -1;

        bool operator!= (const StatusInputs& other) const noexcept
        {
            return settings != other.settings || sampleRate != other.sampleRate || language != other.language;
        }
    };

    EqProcessor& processor;
    FrequencyGraph graph;
    LevelMeter inMeter, outMeter;
    LoudnessView loudnessView;
    ResonanceTool resonanceTool;

    theme::SegmentedControl rangeControl { { "3 dB", "6 dB", "12 dB", "30 dB" } };
    juce::ComboBox analyzerModeBox;
    theme::ChoiceFollower analyzerModeShown;
    ToolButton freezeButton { "Freeze", theme::Role::cyan, 1.0f };
    ToolButton pianoButton { "Piano", theme::Role::accent, 0.7f };
    ToolButton fullRangeButton { "Full range", theme::Role::accent, 0.7f };
    ToolButton matchButton { "Match", theme::Role::accent, 0.7f };
    ToolButton sketchButton { "Sketch", theme::Role::cyan, 0.6f };
    ToolButton tracksButton { "Tracks", theme::Role::red, 0.55f };
    ToolButton resonancesButton { "Resonances", theme::Role::orange, 0.6f };
    theme::IconButton fullScreenButton;

    GraphPanelLayout layout;
    /** The status last drawn; the status area is repainted when it reads otherwise. */
    juce::String lastStatus;
    StatusInputs statusInputs;
    theme::VBlankTicks ticks { *this, *this, timerIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphPanel)
};
} // namespace vorant
