/*
 * Connects a mode box, three switches and a painted status line to the processor. The switches
 * follow their parameters through JUCE attachments. The box stands for two parameters at once, so
 * modeChosen() writes them and refresh() reads them back by hand. timerCallback() calls refresh()
 * when the settings count, sample rate or sidechain flag differs from the last values seen;
 * refresh() keeps the status texts as strings and repaints when one of them changes.
 */
#include "ProcessingPanel.h"

#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
using theme::paletteColour;
using theme::Role;

// Returns null for an unknown id, which leaves the button unbound. The last attachment argument is
// the undo manager; none is given, so these switches register nothing with a juce::UndoManager.
std::unique_ptr<juce::ButtonParameterAttachment> attachSwitch (EqProcessor& processor, const char* id, juce::Button& button)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        return std::make_unique<juce::ButtonParameterAttachment> (*parameter, button, nullptr);
    return nullptr;
}

float rawValue (EqProcessor& processor, const char* id)
{
    // An unknown id reads as 0 instead of failing.
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}
} // namespace

// The invert switch's name holds a character outside ASCII, so it goes through fromUTF8;
// juce::String's plain char constructor expects ASCII.
ProcessingPanel::ProcessingPanel (EqProcessor& p)
    : processor (p), invertSwitch (juce::String::fromUTF8 ("Phase invert \xc3\x98"), Role::blue)
{
    modeBox.setComponentID ("processing.mode");
    // Names and ids come from the same table that modeChosen() and refresh() look up, so a new
    // entry there reaches all three.
    for (const auto& item : processingModeItems())
        modeBox.addItem (item.name, item.id);
    modeBox.setTooltip ("Zero Latency: minimum-phase filters, no delay.\n"
                        "Natural Phase: half of the phase shift of the filters is taken back (about 27 ms delay).\n"
                        "Linear Phase: no phase shift for static bands; Low / Medium / High trade delay (about 107 / 192 / 363 ms) "
                        "for accuracy in the lowest octaves. Dynamic bands stay minimum-phase. The DAW compensates the delay.");
    modeBox.onChange = [this] { modeChosen(); };

    invertSwitch.setComponentID ("processing.invert");
    invertSwitch.setTooltip ("Invert the polarity of the output (click-free)");
    analogSwitch.setComponentID ("processing.analog");
    analogSwitch.setTooltip ("Analog curves: bells and shelves keep their analog shape up to 20 kHz instead of being squeezed "
                             "near the top of the spectrum (on by default; projects from older versions open with it off)");
    gainQSwitch.setComponentID ("processing.gainQ");
    gainQSwitch.setTooltip ("Gain-Q interaction: bells get narrower as their gain grows (x1.4 at 12 dB, x2 at 24 dB), like many "
                            "analog equalisers. The Q knob keeps showing the value you set.");
    applyRoles();

    // Each attachment sets its button to the parameter's current value when it is created and
    // follows it from then on, which is why refresh() leaves the switches alone.
    invertAttachment = attachSwitch (processor, "invert", invertSwitch);
    analogAttachment = attachSwitch (processor, "analog", analogSwitch);
    gainQAttachment = attachSwitch (processor, "gainQ", gainQSwitch);

    addAndMakeVisible (modeBox);
    addAndMakeVisible (invertSwitch);
    addAndMakeVisible (analogSwitch);
    addAndMakeVisible (gainQSwitch);

    refresh();
    ticks.start();
}

ProcessingPanel::~ProcessingPanel()
{
    // The timer base outlives the members, so it stops first. The attachments refer to the buttons
    // and are released while those still exist.
    stopTimer();
    gainQAttachment.reset();
    analogAttachment.reset();
    invertAttachment.reset();
}

void ProcessingPanel::applyRoles()
{
    invertSwitch.accent = Role::blue;
    analogSwitch.accent = Role::accent;
    gainQSwitch.accent = Role::magenta;
}

void ProcessingPanel::lookAndFeelChanged()
{
    applyRoles();
    repaint();
}

void ProcessingPanel::languageChanged()
{
    // The status texts are composed here; the walk that called this translated the rest.
    latency.clear();
    // refresh() stores and repaints only texts that differ from the kept ones. Emptying them makes
    // the comparison fail, so the line is redrawn even though no value has moved.
    sampleRate.clear();
    sidechain.clear();
    refresh();
}

void ProcessingPanel::modeChosen()
{
    // No entry belongs to id 0 (nothing selected), so that case ends before an undo step is
    // pushed.
    const auto item = processingModeItemFor (modeBox.getSelectedId());
    if (! item.has_value())
        return;

    // One step covers both writes below, so mode and resolution are not split into two undo steps.
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "mode", (float) choiceIndex (item->mode));
    // Entries without a resolution leave "lpres" as it was. Choosing Linear Phase - High and then
    // Zero Latency changes only "mode" the second time, and "lpres" stays at high.
    if (item->resolution.has_value())
        setParameterValue (processor.parameters, "lpres", (float) choiceIndex (*item->resolution));
    refresh();
}

void ProcessingPanel::timerCallback()
{
    // Everything refresh shows follows the parameters, the sample rate and the sidechain.
    const auto settings = processor.settingsChangeCount();
    const double rate = processor.getSampleRate();
    const bool sidechainOn = processor.sidechainActive.load();
    const bool moved = settings != settingsSeen || rate != rateSeen || sidechainOn != sidechainSeen;
    // Comes before the early return so that quiet polls are reported too.
    ticks.tick (moved);
    if (! moved)
        return;

    // Remembers the values that led to this refresh, so the next poll compares against them and
    // stays idle if they hold.
    settingsSeen = settings;
    rateSeen = rate;
    sidechainSeen = sidechainOn;
    refresh();
}

void ProcessingPanel::refresh()
{
    const double fs = processor.getSampleRate();
    const auto rateText = sampleRateText (fs);

    // Without dontSendNotification this would run modeChosen(), which pushes an undo step and
    // writes the parameters back.
    modeBox.setSelectedId (processingModeId (rawValue (processor, "mode"), rawValue (processor, "lpres")),
                           juce::dontSendNotification);

    // Compares the finished text and not the sample count, so a latency change that vanishes in
    // the rounding causes no repaint.
    const auto latencyNow = latencyText (processor.computeLatency(), fs);
    if (latencyNow != latency)
    {
        latency = latencyNow;
        repaint();
    }

    const auto sidechainNow = sidechainText (processor.sidechainActive.load());
    if (rateText != sampleRate || sidechainNow != sidechain)
    {
        sampleRate = rateText;
        sidechain = sidechainNow;
        repaint();
    }
}

juce::String ProcessingPanel::getStatusText() const
{
    // Joins the strings kept by the last refresh() and does not ask the processor itself.
    return processingStatusLine (latency, sampleRate, sidechain);
}

void ProcessingPanel::resized()
{
    geometry = processingPanelGeometry (getWidth(), getHeight());
    modeBox.setBounds (geometry.mode);
    analogSwitch.setBounds (geometry.analog);
    gainQSwitch.setBounds (geometry.gainQ);
    invertSwitch.setBounds (geometry.invert);
}

void ProcessingPanel::paint (juce::Graphics& g)
{
    theme::drawSectionLabel (g, "Processing", geometry.title.toFloat(), theme::readableText (Role::textSecondary));

    // Works on a copy, since removeFromTop() alters the rectangle and paint() can run many times
    // per layout.
    auto status = geometry.status;
    status.removeFromTop (juce::jmin (2, status.getHeight()));
    g.setFont (theme::uiFont (12.0f));
    g.setColour (theme::readableText (Role::textSecondary));
    // The text takes at most 17 px of height however tall the area is, and ends in an ellipsis
    // when it is too wide.
    g.drawText (getStatusText(), status.withHeight (juce::jmin (17, status.getHeight())), juce::Justification::centredLeft, true);
}
} // namespace vorant
