/*
 * Connects one card's controls to the processor. The three knobs attach themselves to their
 * parameters; the character box and the two switches are driven by hand, so their handlers write
 * to the processor and refresh() reads the result back into them. timerCallback() compares the
 * settings count and both corrections with the previous poll and calls refresh() when one differs.
 * Placement and wording come from the free functions of GlobalPanelRules.h, and resized() keeps
 * the geometry that paint() needs later.
 */
#include "GlobalPanel.h"

#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "settings/Translations.h"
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

constexpr const char* scaleHelp
    = "Gain scale: scales the gain of every Bell, Shelf and Tilt band (100 % = as set, 0 % = flat)";

float rawValue (EqProcessor& processor, const char* id)
{
    // An unknown id gives a null pointer and reads as 0, which the switches here show as off.
    const auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}
} // namespace

GlobalPanel::GlobalPanel (EqProcessor& p) : processor (p)
{
    characterBox.setComponentID ("global.character");
    // Item ids are the parameter's list index plus one, because a ComboBox uses id 0 for "nothing
    // selected". characterChosen() takes the one off again.
    characterBox.addItem ("Clean", 1);
    characterBox.addItem ("Subtle", 2);
    characterBox.addItem ("Warm", 3);
    characterBox.setTooltip ("Character: Clean (no coloration), Subtle (gentle saturation, mostly odd harmonics) or Warm "
                             "(asymmetric, adds even harmonics). Only louder signals are coloured; quiet ones pass unchanged.");
    characterBox.onChange = [this] { characterChosen(); };

    inKnob.slider.setComponentID ("global.in");
    inKnob.attach (processor, "inputGain");
    inKnob.setHelpText ("Input gain before the EQ");
    outKnob.slider.setComponentID ("global.out");
    outKnob.attach (processor, "outputGain");
    outKnob.setHelpText ("Output gain after the EQ");
    scaleKnob.slider.setComponentID ("global.scale");
    scaleKnob.attach (processor, "gainScale");
    scaleKnob.setHelpText (scaleHelp);

    // The switches show the state the timer reads; a click only asks for the change.
    autoGainSwitch.setComponentID ("global.autoGain");
    autoGainSwitch.setClickingTogglesState (false);
    autoGainSwitch.setTooltip ("Auto gain: compensates the loudness change of the gain bands (an estimate from the EQ curve)");
    autoGainSwitch.onClick = [this] { toggleAutoGain(); };
    levelMatchSwitch.setComponentID ("global.levelMatch");
    levelMatchSwitch.setClickingTogglesState (false);
    levelMatchSwitch.setTooltip ("Level Match: keeps the output as loud as the input (measured, K-weighted), so Bypass and A/B "
                                 "compare the sound and not the level. A listening aid: switch it off before you bounce or export.");
    levelMatchSwitch.onClick = [this] { toggleLevelMatch(); };
    applyRoles();

    addAndMakeVisible (characterBox);
    addAndMakeVisible (inKnob);
    addAndMakeVisible (outKnob);
    addAndMakeVisible (scaleKnob);
    addAndMakeVisible (autoGainSwitch);
    addAndMakeVisible (levelMatchSwitch);

    // Fills the texts and states before the first tick, so the panel does not open with blank
    // values.
    refresh();
    ticks.start();
}

GlobalPanel::~GlobalPanel()
{
    // The juce::Timer base is destroyed after the members, so it is stopped here while everything
    // timerCallback() touches still exists.
    stopTimer();
    inKnob.detach();
    outKnob.detach();
    scaleKnob.detach();
}

void GlobalPanel::applyRoles()
{
    // Called from the constructor and again on each look-and-feel change, so keep it free of
    // one-time setup.
    inKnob.setAccentColour (Role::green);
    outKnob.setAccentColour (Role::cyan);
    scaleKnob.setAccentColour (Role::orange);
    autoGainSwitch.accent = Role::teal;
    levelMatchSwitch.accent = Role::magenta;
}

void GlobalPanel::lookAndFeelChanged()
{
    applyRoles();
    repaint();
}

void GlobalPanel::languageChanged()
{
    // refresh() composes the switch texts in the new language. resized() has to follow because the
    // split of the bottom row depends on the translated caption widths.
    refresh();
    resized();
}

void GlobalPanel::toggleAutoGain()
{
    // The undo step comes before the write; pushed afterwards, the state at that moment would
    // already contain the change. The refresh() below then shows the new state without waiting for
    // a tick.
    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "autoGain", rawValue (processor, "autoGain") < 0.5f ? 1.0f : 0.0f);
    refresh();
}

void GlobalPanel::toggleLevelMatch()
{
    // Level match is a flag of the processor and not a parameter, so it is flipped directly and
    // pushes no undo step.
    processor.setLevelMatch (! processor.levelMatchEnabled.load());
    refresh();
}

void GlobalPanel::characterChosen()
{
    // Id 0 means no selection and would turn into index -1, so it leaves before an undo step is
    // pushed. Warm has id 3 and writes 2.
    const int id = characterBox.getSelectedId();
    if (id < 1)
        return;

    processor.stateManager.pushUndo();
    setParameterValue (processor.parameters, "character", (float) (id - 1));
}

void GlobalPanel::timerCallback()
{
    const auto settings = processor.settingsChangeCount();
    const float autoGain = processor.engine.getAutoGainDb(), levelMatch = processor.engine.getLevelMatchDb();
    // polledOnce forces a refresh on the first poll, when the remembered values are only their
    // initial zeros and could match the processor by chance. The corrections are compared exactly,
    // so a change too small to alter the displayed decimal still counts as movement.
    const bool moved = ! polledOnce || settings != settingsSeen || autoGain != autoGainSeen || levelMatch != levelMatchSeen;
    polledOnce = true;
    settingsSeen = settings;
    autoGainSeen = autoGain;
    levelMatchSeen = levelMatch;
    if (moved)
        refresh();
    // Reports quiet polls as well as busy ones, since the tick rate depends on how long nothing
    // has moved.
    ticks.tick (moved);
}

void GlobalPanel::refresh()
{
    const bool autoGainOn = rawValue (processor, "autoGain") >= 0.5f;
    // Set without notification: this only mirrors the processor and must not count as a user's
    // change.
    autoGainSwitch.setToggleState (autoGainOn, juce::dontSendNotification);
    autoGainSwitch.setButtonText (autoGainText (autoGainOn, processor.engine.getAutoGainDb()));

    characterShown.follow (characterBox, characterBoxId (rawValue (processor, "character")));

    const bool matching = processor.levelMatchEnabled.load();
    levelMatchSwitch.setToggleState (matching, juce::dontSendNotification);
    levelMatchSwitch.setButtonText (levelMatchText (matching, processor.engine.getLevelMatchDb()));

    // Gathers the settings of every band slot first, because gainScaleAffectsAnyBand() takes a
    // reference to an array of exactly numBands elements.
    BandSettings bands[numBands];
    for (int band = 0; band < numBands; ++band)
        bands[band] = processor.getBand (band);
    scaleKnob.setActive (gainScaleAffectsAnyBand (bands),
                         i18n::translate ("Gain scale affects Bell, Shelf and Tilt bands. There are none at the moment."));
}

void GlobalPanel::resized()
{
    // The switches share their row by the widest text each can show, so a new value never
    // moves them and never runs into the other.
    const auto captionWidth = [] (const juce::String& text) { return theme::textWidth (theme::uiFont (13.0f), text); };
    const float autoGainCaption = juce::jmax (captionWidth (autoGainText (false, 0.0f)), captionWidth (widestAutoGainText()));
    // The off text is measured too: "Level Match" and "Match {db}" are translated separately, so
    // either can be the wider one in a given language.
    const float levelMatchCaption = juce::jmax (captionWidth (levelMatchText (false, 0.0f)), captionWidth (widestLevelMatchText()));
    geometry = globalPanelGeometry (getWidth(), getHeight(), autoGainCaption, levelMatchCaption);
    characterBox.setBounds (geometry.character);
    inKnob.setBounds (geometry.in);
    outKnob.setBounds (geometry.out);
    scaleKnob.setBounds (geometry.scale);
    autoGainSwitch.setBounds (geometry.autoGain);
    levelMatchSwitch.setBounds (geometry.levelMatch);
}

void GlobalPanel::paint (juce::Graphics& g)
{
    // The title is painted and not a child component. It uses the rectangle from the last
    // resized(), which is empty until then.
    theme::drawSectionLabel (g, "Global", geometry.title.toFloat(), theme::readableText (Role::textSecondary));
}
} // namespace vorant
