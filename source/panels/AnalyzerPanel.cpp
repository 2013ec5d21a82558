/*
 * Moves choices between a row of controls and the processor's uiState tree. A user's action runs a
 * handler set in the constructor, which writes one property. In the other direction
 * timerCallback() calls refresh(), which sets the controls without notification, so a value read
 * from the tree never starts a write. resized() measures the texts, has analyzerPanelGeometry()
 * place everything and keeps the result, because paint() draws the column labels from it.
 */
#include "AnalyzerPanel.h"

#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/Skins.h"

namespace vorant
{
namespace
{
using theme::paletteColour;
using theme::Role;

} // namespace

AnalyzerPanel::AnalyzerPanel (EqProcessor& p) : processor (p)
{
    modeControl.setComponentID ("analyzer.mode");
    modeControl.setTooltip ("Spectrum before the EQ (Pre), after it (Post), or both");
    // The segment's index is cast straight to the enum, so the order of the captions Off, Pre,
    // Post, Both has to match the values of ui::AnalyzerMode.
    modeControl.onChange = [this] (int index)
    { ui::write (processor.uiState, ui::analyzerMode, static_cast<ui::AnalyzerMode> (index)); };
    addAndMakeVisible (modeControl);

    setupCombo (resolutionBox, "analyzer.resolution", { "2048", "4096", "8192", "16384" }, ui::analyzerRes,
                "FFT size: higher shows more low-frequency detail but reacts slower");
    setupCombo (speedBox, "analyzer.speed", { "Slow", "Medium", "Fast" }, ui::analyzerSpeed, "How fast the spectrum falls");
    setupCombo (rangeBox, "analyzer.range", { "60 dB", "90 dB", "120 dB" }, ui::analyzerRange,
                "Level range shown by the analyzer");

    setupSwitch (holdSwitch, "analyzer.hold", ui::analyzerHold, "Peak hold line");
    setupSwitch (tiltSwitch, "analyzer.tilt", ui::analyzerTilt,
                 "Display tilt of 4.5 dB/oct around 1 kHz, so that typical music looks flat (display only)");
    setupSwitch (sidechainSwitch, "analyzer.sidechain", ui::analyzerSC,
                 "Show the spectrum of the external sidechain input (red), when one is routed");
    applyRoles();

    // Filled before the ticks start, so the controls show the stored values at once instead of
    // after the first interval.
    refresh();
    ticks.start();
}

AnalyzerPanel::~AnalyzerPanel()
{
    // Stopped while the controls still exist: the Timer base is destroyed only after the members
    // that timerCallback() reaches.
    stopTimer();
}

// Item n of the list stands for the enum value n, so items must be given in the order of Choice.
// The handler keeps references to box and property; both have to outlive it, which is why property
// must not be a temporary.
template <typename Choice>
void AnalyzerPanel::setupCombo (juce::ComboBox& box, const char* componentId, const juce::StringArray& items,
                                const ui::Choice<Choice>& property, const char* tooltip)
{
    box.setComponentID (componentId);
    // IDs start at 1 because a JUCE combo box reserves 0 for "nothing selected". The rest of the
    // class works with indices, which start at 0.
    box.addItemList (items, 1);
    box.setTooltip (tooltip);
    box.onChange = [this, &box, &property]
    {
        // The index is -1 while nothing is selected, as after refresh() met a stored value outside
        // the items. That must not reach the tree as an enum value.
        const int index = box.getSelectedItemIndex();
        if (index >= 0)
            ui::write (processor.uiState, property, static_cast<Choice> (index));
    };
    addAndMakeVisible (box);
}

void AnalyzerPanel::setupSwitch (theme::ToggleSwitch& toggle, const char* componentId, const ui::Flag& property,
                                 const char* tooltip)
{
    toggle.setComponentID (componentId);
    toggle.setTooltip (tooltip);
    // As in setupCombo(), the handler holds references, so property has to live as long as the
    // switch.
    toggle.onClick = [this, &toggle, &property] { ui::write (processor.uiState, property, toggle.getToggleState()); };
    addAndMakeVisible (toggle);
}

void AnalyzerPanel::applyRoles()
{
    modeControl.accent = Role::blue;
    holdSwitch.accent = Role::cyan;
    tiltSwitch.accent = Role::cyan;
    sidechainSwitch.accent = Role::red;
}

void AnalyzerPanel::lookAndFeelChanged()
{
    applyRoles();
    repaint();
}

void AnalyzerPanel::languageChanged()
{
    // Called directly because a new language leaves the bounds as they are, and JUCE calls
    // resized() only when the size changes. The text widths have to be measured again.
    resized();
    repaint();
}

void AnalyzerPanel::timerCallback()
{
    refresh();
}

void AnalyzerPanel::refresh()
{
    // This local has the same name as the namespace. In front of :: the compiler ignores
    // variables, so ui::read still means the namespace while a plain ui is the tree.
    const auto& ui = processor.uiState;
    modeControl.setSelectedIndex (static_cast<int> (ui::read (ui, ui::analyzerMode)), juce::dontSendNotification);
    // A stored index that names no item shows no selection (and is not written back).
    const auto show = [&ui] (juce::ComboBox& box, const auto& property)
    {
        // Used twice: as the value of a property the tree does not hold, and as the replacement
        // for one that is not a finite number. With three items, a stored 2.7 shows item 2 and a
        // stored 7 clears the selection.
        const int fallback = static_cast<int> (property.fallback);
        box.setSelectedItemIndex (shownItemIndex (ui.getProperty (property.id, fallback), fallback, box.getNumItems()),
                                  juce::dontSendNotification);
    };
    show (resolutionBox, ui::analyzerRes);
    show (speedBox, ui::analyzerSpeed);
    show (rangeBox, ui::analyzerRange);
    holdSwitch.setToggleState (ui::read (ui, ui::analyzerHold), juce::dontSendNotification);
    tiltSwitch.setToggleState (ui::read (ui, ui::analyzerTilt), juce::dontSendNotification);
    sidechainSwitch.setToggleState (ui::read (ui, ui::analyzerSC), juce::dontSendNotification);
}

void AnalyzerPanel::resized()
{
    const auto widest = [] (const juce::ComboBox& box)
    {
        // The font follows from the box height, so the texts are measured at the size that height
        // gives. A box without items yields 0.
        const auto font = theme::uiFont (theme::comboBoxFontHeight (analyzerBoxHeight));
        float w = 0.0f;
        for (int i = 0; i < box.getNumItems(); ++i)
            w = juce::jmax (w, theme::textWidth (font, box.getItemText (i)));
        return w;
    };
    const auto caption = [] (const juce::Button& b) { return theme::textWidth (theme::uiFont (13.0f), b.getButtonText()); };
    // The six widths fill AnalyzerTextWidths by position: resolution, speed, range, hold, tilt,
    // sidechain. Swapping two would compile and give the wrong control the room.
    geometry = analyzerPanelGeometry (getWidth(), getHeight(),
                                      { widest (resolutionBox), widest (speedBox), widest (rangeBox), caption (holdSwitch),
                                        caption (tiltSwitch), caption (sidechainSwitch) });
    modeControl.setBounds (geometry.mode);
    resolutionBox.setBounds (geometry.resolution);
    speedBox.setBounds (geometry.speed);
    rangeBox.setBounds (geometry.range);
    holdSwitch.setBounds (geometry.hold);
    tiltSwitch.setBounds (geometry.tilt);
    sidechainSwitch.setBounds (geometry.sidechain);
}

void AnalyzerPanel::paint (juce::Graphics& g)
{
    theme::drawSectionLabel (g, "Analyzer", geometry.title.toFloat(), theme::readableText (Role::textSecondary));

    g.setFont (theme::uiFont (10.5f));
    g.setColour (theme::readableText (Role::textDim));
    // The band editor's knob RANGE stays English; this column's RANGE is translated in its context.
    const std::pair<juce::String, juce::Rectangle<int>> labels[] = { { i18n::translate ("RESOLUTION"), geometry.resolutionLabel },
                                                                     { i18n::translate ("SPEED"), geometry.speedLabel },
                                                                     { i18n::translateIn ("analyzer column", "RANGE"), geometry.rangeLabel } };
    // The 4 px inset is capped at the column's width, so in a very narrow panel the left edge does
    // not pass the right one.
    for (const auto& [text, area] : labels)
        g.drawText (text, area.withTrimmedLeft (juce::jmin (4, area.getWidth())), juce::Justification::centredLeft, true);
}
} // namespace vorant
