#include "GraphPanel.h"

#include "processor/EqProcessor.h"
#include "processor/UiState.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"

namespace vorant
{
using theme::Role;

namespace
{
    constexpr double fullRangeLowHz = 10.0, fullRangeHighHz = 40000.0;
    constexpr int statusMinimumWidth = 150;   // narrower status areas show nothing
} // namespace

GraphPanel::ToolButton::ToolButton (const juce::String& caption, theme::Role role, float alpha)
    : juce::TextButton (caption), onRole (role), onAlpha (alpha)
{
}

void GraphPanel::ToolButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The look-and-feel reads the "on" colour from the button: set from the role now, so a
    // skin change shows at the next paint. colourChanged does not repaint for it.
    setColour (buttonOnColourId, theme::paletteColour (onRole, onAlpha));
    juce::TextButton::paintButton (g, highlighted, down);
}

//==============================================================================
GraphPanel::GraphPanel (EqProcessor& p, BandActions& bandActions)
    : processor (p),
      graph (p, bandActions),
      inMeter (p.inputMeter, "IN"),
      outMeter (p.outputMeter, "OUT"),
      loudnessView (p.loudnessMeter),
      resonanceTool (p, bandActions),
      fullScreenButton (theme::Icon::fullScreen, Role::textSecondary)
{
    outMeter.outputStyle = true;
    fullScreenButton.framed = true;

    analyzerModeBox.addItem ("Off", 1);
    analyzerModeBox.addItem ("Pre", 2);
    analyzerModeBox.addItem ("Post", 3);
    analyzerModeBox.addItem ("Pre + Post", 4);

    rangeControl.setTooltip ("Vertical range of the EQ scale (expands automatically while dragging a band past the edge)");
    analyzerModeBox.setTooltip ("Spectrum analyzer: before the EQ (Pre), after it (Post), or both. More options in the Analyzer panel.");
    freezeButton.setTooltip ("Freeze: the spectrum stops falling and builds up its maximum");
    pianoButton.setTooltip ("Piano keys under the graph: see which note a band sits on");
    fullRangeButton.setTooltip ("Show the full frequency range again (Ctrl+wheel on the graph zooms, dragging the scale pans)");
    matchButton.setTooltip ("EQ Match: make this track sound like a reference (opens the EQ Match panel)");
    sketchButton.setTooltip ("EQ Sketch: draw the curve you want on the graph; bands are added to follow it. Click again to stop.");
    resonancesButton.setTooltip ("Resonances: play the material; after 8 s (or a second click) narrow cuts are added where single "
                                 "frequencies stick out. One undo step. Tip: switch them to Dynamic to cut only when they ring.");
    tracksButton.setTooltip ("Other VORANT instances in this project: show their spectrum and EQ curve here, and where they collide "
                             "with this track");
    fullScreenButton.setTooltip ("Full screen (F11); click again to return");

    rangeControl.setComponentID ("graph.range");
    analyzerModeBox.setComponentID ("graph.analyzerMode");
    freezeButton.setComponentID ("graph.freeze");
    pianoButton.setComponentID ("graph.piano");
    fullRangeButton.setComponentID ("graph.fullRange");
    matchButton.setComponentID ("graph.match");
    sketchButton.setComponentID ("graph.sketch");
    tracksButton.setComponentID ("graph.tracks");
    resonancesButton.setComponentID ("graph.resonances");
    fullScreenButton.setComponentID ("graph.fullScreen");
    inMeter.setComponentID ("meters.in");
    outMeter.setComponentID ("meters.out");
    loudnessView.setComponentID ("meters.loudness");

    for (auto* c : std::initializer_list<juce::Component*> { &graph, &inMeter, &outMeter, &loudnessView, &rangeControl,
                                                            &analyzerModeBox, &freezeButton, &fullScreenButton, &pianoButton,
                                                            &fullRangeButton, &matchButton, &sketchButton, &tracksButton,
                                                            &resonancesButton })
        addAndMakeVisible (*c);
    tracksButton.setVisible (! processor.isStandalone);

    rangeControl.onChange = [this] (int index)
    {
        ui::write (processor.uiState, ui::displayRange, static_cast<ui::DisplayRange> (index));
        graph.repaint();
    };
    analyzerModeBox.onChange = [this]
    {
        const int index = analyzerModeBox.getSelectedItemIndex();
        if (index >= 0)
            ui::write (processor.uiState, ui::analyzerMode, static_cast<ui::AnalyzerMode> (index));
    };
    freezeButton.onClick = [this]
    {
        ui::write (processor.uiState, ui::analyzerFreeze, ! ui::read (processor.uiState, ui::analyzerFreeze));
        timerCallback();
    };
    pianoButton.onClick = [this]
    {
        graph.setPianoVisible (! graph.isPianoVisible());
        timerCallback();
    };
    fullRangeButton.onClick = [this]
    {
        graph.setZoom (fullRangeLowHz, fullRangeHighHz);
        timerCallback();
    };
    matchButton.onClick = [this]
    {
        if (onToggleMatch)
            onToggleMatch();
        timerCallback();
    };
    sketchButton.onClick = [this]
    {
        graph.setSketchMode (! graph.isSketchMode());
        timerCallback();
    };
    tracksButton.onClick = [this] { graph.showInstanceMenu (tracksButton); };
    resonancesButton.onClick = [this] { resonanceTool.toggle(); };
    fullScreenButton.onClick = [this]
    {
        if (onFullScreen)
            onFullScreen (&fullScreenButton);
    };

    resonanceTool.onStatus = [this] (const juce::String& text)
    {
        graph.notice = text;
        graph.noticeTime = juce::Time::getMillisecondCounter();
        graph.repaint();
    };
    resonanceTool.onStateChanged = [this]
    { resonancesButton.setToggleState (resonanceTool.isCollecting(), juce::dontSendNotification); };

    rangeControl.setSelectedIndex (static_cast<int> (ui::read (processor.uiState, ui::displayRange)), juce::dontSendNotification);
    fullRangeButton.setVisible (false);
    timerCallback();
    ticks.start();
}

GraphPanel::~GraphPanel()
{
    stopTimer();
}

int GraphPanel::modeIndex() const
{
    const auto* mode = processor.parameters.getRawParameterValue ("mode");
    return mode != nullptr ? juce::roundToInt (mode->load()) : 0;
}

juce::String GraphPanel::statusText() const
{
    return graphStatusText (modeIndex(), processor.hasSpectralDynamicBand(), processor.computeLatency(), processor.getSampleRate());
}

void GraphPanel::timerCallback()
{
    // The status reads only parameters, the sample rate and the language; it is built
    // again only when one of them moved. The text itself is compared: a new sample rate can
    // change the milliseconds while the latency in samples stays.
    const StatusInputs inputs { processor.settingsChangeCount(), processor.getSampleRate(), i18n::currentLanguageIndex() };
    if (inputs != statusInputs)
    {
        statusInputs = inputs;
        if (auto status = statusText(); status != lastStatus)
        {
            lastStatus = status;
            repaint (layout.status);
        }
    }

    const int range = static_cast<int> (ui::read (processor.uiState, ui::displayRange));
    if (range != rangeControl.selectedIndex)
        rangeControl.setSelectedIndex (range, juce::dontSendNotification);

    analyzerModeShown.follow (analyzerModeBox, static_cast<int> (ui::read (processor.uiState, ui::analyzerMode)) + 1);

    const auto show = [] (juce::Button& button, bool on)
    {
        if (button.getToggleState() != on)
            button.setToggleState (on, juce::dontSendNotification);
    };
    show (freezeButton, ui::read (processor.uiState, ui::analyzerFreeze));
    show (pianoButton, graph.isPianoVisible());
    show (matchButton, isMatchOpen ? isMatchOpen() : false);
    show (sketchButton, graph.isSketchMode());
    show (tracksButton, graph.isShowingCollisions() || ! graph.getShownInstances().empty());
    show (resonancesButton, resonanceTool.isCollecting());

    const bool zoomed = graph.getZoomLow() > 10.1 || graph.getZoomHigh() < 39600.0;
    if (zoomed != fullRangeButton.isVisible())
    {
        fullRangeButton.setVisible (zoomed);
        resized();
    }
}

void GraphPanel::resized()
{
    const auto before = layout;
    layout = graphPanelLayout (getWidth(), getHeight(), fullRangeButton.isVisible(), tracksButton.isVisible(),
                               analyzerCaptionWidth());

    // The caption and the status are painted here, not by a child: a toolbar laid out anew
    // in a panel of the same size (Full range came or went) paints them again where they
    // were and where they go, or pieces of the old caption would stay between the buttons.
    if (! sameToolbar (before, layout))
        repaint (before.toolbar.getUnion (layout.toolbar));

    rangeControl.setBounds (layout.range);
    fullScreenButton.setBounds (layout.fullScreen);
    freezeButton.setBounds (layout.freeze);
    analyzerModeBox.setBounds (layout.analyzerBox);
    pianoButton.setBounds (layout.piano);
    sketchButton.setBounds (layout.sketch);
    matchButton.setBounds (layout.match);
    resonancesButton.setBounds (layout.resonances);
    tracksButton.setBounds (layout.tracks);
    fullRangeButton.setBounds (layout.fullRange);

    graph.setBounds (layout.graph);
    inMeter.setBounds (layout.inMeter);
    outMeter.setBounds (layout.outMeter);
    loudnessView.setBounds (layout.loudness);
}

void GraphPanel::paint (juce::Graphics& g)
{
    const auto status = layout.status;
    if (status.getWidth() > statusMinimumWidth)
    {
        const float cy = (float) status.getCentreY();
        g.setColour (theme::paletteColour (Role::teal, 0.3f));
        g.fillEllipse ((float) status.getX() - 1.0f, cy - 7.0f, 14.0f, 14.0f);
        g.setColour (theme::paletteColour (Role::teal));
        g.fillEllipse ((float) status.getX() + 2.0f, cy - 4.0f, 8.0f, 8.0f);

        const auto font = theme::uiFont (12.5f);
        const auto textArea = status.withTrimmedLeft (std::min (status.getWidth(), 18));
        g.setFont (font);
        g.setColour (theme::readableText (Role::textSecondary));
        g.drawText (fittedGraphStatusText (modeIndex(), processor.hasSpectralDynamicBand(), processor.computeLatency(),
                                           processor.getSampleRate(), (float) textArea.getWidth(), font),
                    textArea, juce::Justification::centredLeft, true);
    }

    if (! layout.analyzerLabel.isEmpty())
    {
        g.setFont (theme::uiFont (analyzerCaptionFontHeight));
        g.setColour (theme::readableText (Role::textSecondary));
        g.drawFittedText (i18n::translate ("Analyzer"), analyzerCaptionArea (layout), juce::Justification::centredRight, 1, 0.75f);
    }
}
} // namespace vorant
