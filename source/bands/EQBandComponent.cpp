// The band editor's "Band" card: the shown band's controls, their refresh, the card's layout
// and painting. The "Dynamic EQ" card is in EQBandDynamics.cpp, the response view in
// BandCurveView.cpp.

#include "EQBandComponent.h"

#include "EQBandComponentIds.h"

#include "bands/BandEditorRules.h"
#include "dsp/FilterDesign.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

// Builds the card with no band shown. The controls are wired once and serve whichever band setBand
// picks later, so the box and button handlers look up the band when they run and do nothing while
// it is -1.
EQBandComponent::EQBandComponent (EqProcessor& p, BandActions& bandActions)
    : clock ([] { return juce::Time::getMillisecondCounter(); }),
      processor (p),
      actions (bandActions),
      linkedEdit (bandActions),
      onButton (theme::Icon::power, Role::teal),
      soloButton (theme::Icon::headphones, Role::orange),
      previousButton (theme::Icon::previous, Role::textSecondary),
      nextButton (theme::Icon::next, Role::textSecondary),
      deleteButton (theme::Icon::close, Role::red),
      dynamicPanel (*this),
      dynamicSwitch ({}, Role::accent),
      listenButton (theme::Icon::headphones, Role::cyan)
{
    shapeBox.setComponentID (ids::band::shape);
    slopeBox.setComponentID (ids::band::slope);
    placementBox.setComponentID (ids::band::placement);
    onButton.setComponentID (ids::band::on);
    soloButton.setComponentID (ids::band::solo);
    previousButton.setComponentID (ids::band::previous);
    nextButton.setComponentID (ids::band::next);
    deleteButton.setComponentID (ids::band::remove);
    freqKnob.slider.setComponentID (ids::band::freq);
    gainKnob.slider.setComponentID (ids::band::gain);
    qKnob.slider.setComponentID (ids::band::q);
    dynamicSwitch.setComponentID (ids::dynamic::enable);
    sidechainButton.setComponentID (ids::dynamic::sidechain);
    thresholdKnob.slider.setComponentID (ids::dynamic::threshold);
    rangeKnob.slider.setComponentID (ids::dynamic::range);
    attackKnob.slider.setComponentID (ids::dynamic::attack);
    releaseKnob.slider.setComponentID (ids::dynamic::release);
    lowKnob.slider.setComponentID (ids::dynamic::low);
    highKnob.slider.setComponentID (ids::dynamic::high);
    learnButton.setComponentID (ids::dynamic::learn);
    autoButton.setComponentID (ids::dynamic::autoTiming);
    freeButton.setComponentID (ids::dynamic::freeTrigger);
    spectralButton.setComponentID (ids::dynamic::spectral);
    listenButton.setComponentID (ids::dynamic::listen);

    // Item ids start at 1 because a ComboBox reserves 0 for no selection; refresh relies on id =
    // index + 1 when it enables slope entries.
    shapeBox.addItemList (bandTypeNames(), 1);
    slopeBox.addItemList (slopeNames(), 1);
    placementBox.addItemList (placementNames(), 1);
    shapeBox.setTooltip (i18n::translate ("Filter shape"));
    slopeBox.setTooltip (i18n::translate ("Slope of cut and shelf filters"));
    placementBox.setTooltip (i18n::translate ("Which part of the stereo signal this band processes: Stereo, Left, Right, Mid or Side"));

    shapeBox.onChange = [this]
    {
        // The item index is written as the type itself, so the names must stay in the order of the
        // type numbers. An index of -1 means nothing is selected.
        if (band >= 0 && shapeBox.getSelectedItemIndex() >= 0)
            actions.setType (band, shapeBox.getSelectedItemIndex());
    };
    slopeBox.onChange = [this]
    {
        const auto index = slopeBox.getSelectedItemIndex();
        // Unlike shape and placement, the slope is stored as a value, not as a list index.
        // slopeList translates it, so slopeNames must keep the same order; refresh does the
        // reverse lookup.
        if (band >= 0 && index >= 0 && index < (int) slopeList.size())
            actions.setSlope (band, slopeList[(size_t) index]);
    };
    placementBox.onChange = [this]
    {
        if (band >= 0 && placementBox.getSelectedItemIndex() >= 0)
            actions.setPlacement (band, placementBox.getSelectedItemIndex());
    };

    for (auto* b : { &onButton, &soloButton, &previousButton, &nextButton, &deleteButton, &listenButton })
        b->framed = true;
    onButton.setTooltip (i18n::translate ("Band on / off (bypass this band)"));
    soloButton.setTooltip (i18n::translate ("Solo: listen only to the region of this band"));
    previousButton.setTooltip (i18n::translate ("Previous band"));
    nextButton.setTooltip (i18n::translate ("Next band"));
    deleteButton.setTooltip (i18n::translate ("Delete band"));

    onButton.onClick = [this]
    {
        // Flips the parameter's current value, not the button's toggle state, which only follows
        // in refresh.
        if (band >= 0)
            actions.setEnabled (band, ! processor.getBand (band).on);
    };
    soloButton.onClick = [this]
    {
        if (band < 0)
            return;
        actions.toggleSolo (band);
        // Solo is engine state, so the button and the status line are updated at once and do not
        // wait for the next tick.
        refresh();
    };
    previousButton.onClick = [this] { stepBand (-1); };
    nextButton.onClick = [this] { stepBand (1); };
    deleteButton.onClick = [this]
    {
        if (band < 0)
            return;
        actions.deleteBands (band);
        // Asks for no selection after the deletion, so the card does not stay on a band that is
        // now free.
        if (onSelectBand != nullptr)
            onSelectBand (-1);
    };

    wireKnob (freqKnob, "freq", "Frequency of the band. Double-click the value to type it (100, 2k, A4)");
    wireKnob (gainKnob, "gain", "Gain of the band: boost or cut");
    wireKnob (qKnob, "q", "Q: the width of the band, higher is narrower");

    // addChildComponent leaves the controls invisible; setBand shows them once there is a band.
    for (auto* c : std::initializer_list<juce::Component*> { &shapeBox, &slopeBox, &placementBox, &onButton, &soloButton,
                                                             &previousButton, &nextButton, &deleteButton, &freqKnob,
                                                             &gainKnob, &qKnob, &curveView })
        addChildComponent (c);
    wireDynamicsCard();

    ticks.start();
}

// Ends what the card may have left running outside itself, because the processor lives on without
// the editor: an open linked edit is closed, a running Learn is dropped without writing THRESH,
// and trigger listening is switched off for whichever band has it. The knobs then let go of their
// parameters.
EQBandComponent::~EQBandComponent()
{
    stopTimer();
    linkedEdit.end();
    learnThreshold (false);
    processor.engine.setTriggerListenBand (-1);
    for (auto* knob : knobs())
        knob->detach();
}

// The order must match the parameter suffixes in setBand, which pairs the two lists by position.
std::array<ParameterKnob*, 9> EQBandComponent::knobs()
{
    return { &freqKnob, &gainKnob, &qKnob, &thresholdKnob, &rangeKnob, &attackKnob, &releaseKnob, &lowKnob, &highKnob };
}

void EQBandComponent::wireKnob (ParameterKnob& knob, const juce::String& suffix, const juce::String& helpText)
{
    knob.setHelpText (helpText);
    // The band is read when the drag starts, so this wiring stays valid after setBand. The suffix
    // is captured by value because the handlers outlive this call.
    knob.onDragStart = [this, suffix] { linkedEdit.begin (band, { suffix }); };
    knob.onDragValue = [this, suffix] (float value) { linkedEdit.apply (suffix, value); };
    knob.onDragEnd = [this] { linkedEdit.end(); };
}

// Sets every child of both cards alike, including those the layout has no room for. A layout pass
// must therefore follow, as in setBand, where resized hides the step buttons and the curve again
// if they do not fit.
void EQBandComponent::showChildren (bool shown)
{
    for (auto* c : getChildren())
        c->setVisible (shown);
    for (auto* c : dynamicPanel.getChildren())
        c->setVisible (shown);
}

// Moves the card to another band in a fixed order: end what runs on the old band, switch, attach
// the knobs, refresh the values, then lay out and repaint both cards. Showing the same band again
// returns early, so it does not interrupt a running Learn.
void EQBandComponent::setBand (int newBand)
{
    newBand = newBand >= 0 && newBand < numBands ? newBand : -1;
    if (newBand == band)
        return;

    // Must come before band changes: the listen check compares the engine's band with the old one.
    // Listening on a different band is left alone.
    learnThreshold (false);
    if (band >= 0 && processor.engine.getTriggerListenBand() == band)
        processor.engine.setTriggerListenBand (-1);

    band = newBand;
    showChildren (band >= 0);
    // The followers drop what they held for the old band before refresh gives them the new band's
    // choices.
    for (auto* shown : { &shapeShown, &slopeShown, &placementShown })
        shown->forget();

    if (band < 0)
    {
        for (auto* knob : knobs())
            knob->detach();
    }
    else
    {
        // Parallel to knobs(): entry 3, "thr", goes to the THRESH knob, entry 7, "tlo", to LOW.
        const char* const suffixes[] = { "freq", "gain", "q", "thr", "range", "att", "rel", "tlo", "thi" };
        const auto colour = theme::Tint::ofBand (band);
        auto all = knobs();
        for (size_t i = 0; i < all.size(); ++i)
        {
            all[i]->attach (processor, bandParameterId (band, suffixes[i]));
            all[i]->setAccentColour (colour);
        }
        dynamicSwitch.accent = colour;
        refresh();
    }

    // Called directly because the card's size has not changed, while the visibility of the step
    // buttons and the curve also depends on band.
    resized();
    layoutDynamicPanel();
    repaint();
    dynamicPanel.repaint();
}

// Only asks for the neighbour through onSelectBand and leaves band itself alone. With bands 0, 3
// and 7 used, a step of +1 from 7 gives 0 and a step of -1 from 0 gives 7; with no other band used
// nothing is called.
void EQBandComponent::stepBand (int direction)
{
    if (band < 0 || onSelectBand == nullptr)
        return;
    BandSettings bands[numBands];
    processor.getEffectiveBands (bands);
    std::array<bool, numBands> used {};
    for (int i = 0; i < numBands; ++i)
        used[(size_t) i] = bands[i].used;
    if (const auto next = steppedBand (used, band, direction); next >= 0)
        onSelectBand (next);
}

// Reads the processor's state into the controls, on each tick while a card is showing and after
// some clicks. The toggle buttons are set without notification, so following a parameter does not
// count as a click.
void EQBandComponent::refresh()
{
    if (band < 0)
        return;

    const auto b = processor.getBand (band);
    const bool soloed = processor.engine.getSoloBand() == band;

    shapeShown.followIndex (shapeBox, b.type);
    for (size_t i = 0; i < slopeList.size(); ++i)
    {
        // Finds the list index for the stored slope value. A slope missing from the list leaves
        // the box's choice as it is, while the entries are still enabled or disabled for the type.
        if (slopeList[i] == b.slope)
            slopeShown.followIndex (slopeBox, (int) i);
        slopeBox.setItemEnabled ((int) i + 1, slopeItemEnabled (b.type, (int) i));
    }
    placementShown.followIndex (placementBox, b.placement);
    onButton.setToggleState (b.on, juce::dontSendNotification);
    soloButton.setToggleState (soloed, juce::dontSendNotification);
    slopeBox.setEnabled (slopeApplies (b.type));
    slopeBox.setTooltip (slopeTooltip (b.type));

    const auto gainRule = gainKnobRule (b), qRule = qKnobRule (b);
    gainKnob.setActive (gainRule.active, gainRule.reason);
    qKnob.setActive (qRule.active, qRule.reason);

    // Kept ahead of the curve view and the band status, which use liveGainDb and dynamicsActive as
    // they stand at that point.
    refreshDynamics (b);
    curveView.show (processor.getEffectiveBand (band), band, processor.getSampleRate(), liveGainDb);

    const auto newBandStatus = bandStatusText (b, soloed, dynamicsActive);
    // The number of bands an edit of this one reaches. It also drives the delete tooltip, the "+n"
    // pill and the "Editing" text.
    const auto newCount = (int) actions.targetBands (band).size();
    deleteButton.setTooltip (newCount > 1 ? i18n::translate ("Delete the {n} selected bands", { { "n", juce::String (newCount) } })
                                          : i18n::translate ("Delete band"));

    // Most ticks change nothing, so painting is skipped unless the text or the count differs.
    // Active dynamics and a running Learn repaint every time, since their displays move on by
    // themselves.
    if (newBandStatus != bandStatus || newCount != targetCount || dynamicsActive || learningBand == band)
    {
        bandStatus = newBandStatus;
        targetCount = newCount;
        repaint (statusArea);
        // Enlarged because the halo and the "+n" pill reach beyond the disc, the pill by 12 px on
        // the right and 5 px at the top.
        repaint (badgeArea.expanded (24, 8));
        dynamicPanel.repaint (dynamicPanel.getLocalBounds().removeFromBottom (40));
        dynamicPanel.repaint (dynamicTitleArea);
    }
}

void EQBandComponent::languageChanged()
{
    refresh();
}

void EQBandComponent::timerCallback()
{
    // Either card being on screen is enough, because the dynamics panel can be visible while this
    // component is not. With neither showing, refresh is skipped and the ticks are told so.
    const bool shown = band >= 0 && (isShowing() || dynamicPanel.isShowing());
    if (shown)
        refresh();
    ticks.tick (shown);
}

void EQBandComponent::visibilityChanged()
{
    // Without this, a card shown while the ticks run slowly would display old values until the
    // next slow tick.
    if (isShowing() && ticks.isSlow())
    {
        ticks.wake();
        timerCallback();
    }
}

//==============================================================================
void EQBandComponent::resized()
{
    const auto l = bandCardLayout (getWidth(), getHeight());
    // The areas are kept because paint draws into them and refresh repaints only them; the
    // controls take their bounds straight from the layout.
    bandArea = getLocalBounds();
    badgeArea = l.badge;
    statusArea = l.status;
    shapeBox.setBounds (l.shapeBox);
    placementBox.setBounds (l.placementBox);
    slopeBox.setBounds (l.slopeBox);
    soloButton.setBounds (l.soloButton);
    onButton.setBounds (l.onButton);
    deleteButton.setBounds (l.deleteButton);
    previousButton.setBounds (l.previousButton);
    nextButton.setBounds (l.nextButton);
    // Needs both a band and enough room, so this also corrects what showChildren switched on.
    previousButton.setVisible (band >= 0 && l.stepButtonsShown);
    nextButton.setVisible (band >= 0 && l.stepButtonsShown);
    freqKnob.setBounds (l.knobs[0]);
    gainKnob.setBounds (l.knobs[1]);
    qKnob.setBounds (l.knobs[2]);
    curveView.setBounds (l.curve);
    curveView.setVisible (band >= 0 && l.curveShown);
}

//==============================================================================
void EQBandComponent::paint (juce::Graphics& g)
{
    if (band < 0)
    {
        // The two hints meet around the middle with an 8 px gap: at a height of 200 the first ends
        // at 96 and the second starts at 104.
        const auto half = getHeight() / 2;
        g.setColour (theme::readableText (paletteColour (Role::text).withAlpha (0.85f)));
        g.setFont (theme::uiFont (16.0f, juce::Font::bold));
        g.drawText (i18n::translate ("No band selected"), 0, 0, getWidth(), half - 4, juce::Justification::centredBottom, true);
        g.setColour (theme::readableText (Role::textSecondary));
        g.setFont (theme::uiFont (13.0f));
        g.drawText (i18n::translate ("Double-click the graph to add a band, or click a dot to edit it"), 0, half + 4,
                    getWidth(), juce::jmax (0, getHeight() - half - 4), juce::Justification::centredTop, true);
        return;
    }

    const auto b = processor.getBand (band);
    paintBadge (g, b);

    // A working copy: the "Editing" text cuts its width from the left, and the band status gets
    // what remains.
    auto line = statusArea;
    g.setFont (theme::uiFont (12.0f));
    if (targetCount > 1)
    {
        auto editing = i18n::translate ("Editing {n} bands together", { { "n", juce::String (targetCount) } });
        // The dot separates the two texts, so it is added only when a status follows.
        if (bandStatus.isNotEmpty())
            editing << juce::String::fromUTF8 ("  \xc2\xb7");
        g.setColour (theme::readableText (paletteColour (Role::cyan).withAlpha (0.95f)));
        const auto width = juce::roundToInt (theme::textWidth (g.getCurrentFont(), editing)) + 10;
        // Limited to the line's width, so in a narrow card the "Editing" text is shortened and the
        // status may get no room.
        g.drawText (editing, line.removeFromLeft (juce::jmin (width, line.getWidth())), juce::Justification::centredLeft, true);
    }
    g.setColour (theme::readableText (paletteColour (Role::orange).withAlpha (0.9f)));
    // The text may be squeezed to 85 % of its width before it is cut off.
    g.drawFittedText (bandStatus, line, juce::Justification::centredLeft, 1, 0.85f);
}

void EQBandComponent::paintBadge (juce::Graphics& g, const BandSettings& b)
{
    const auto colour = theme::bandColour (band);
    const auto disc = juce::Rectangle<float> (30.0f, 30.0f).withCentre (badgeArea.toFloat().getCentre());
    // The cast selects the 0 to 255 version of withAlpha; 0x40 is about a quarter opaque.
    g.setColour (colour.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (disc.expanded (4.0f));

    const auto [lighter, darker] = theme::bandBadgeShades (band);
    g.setGradientFill (juce::ColourGradient (lighter, disc.getTopLeft(), darker, disc.getBottomRight(), false));
    g.fillEllipse (disc);
    // The number in a deep shade of the band's colour (dim for a band that is off), dark enough
    // to read where the disc's gradient runs under it: white would not on the bright bands.
    const std::vector<juce::Colour> underNumber { lighter.interpolatedWith (darker, 0.3f), lighter.interpolatedWith (darker, 0.7f) };
    g.setColour (theme::readableOnAll (b.on ? colour : paletteColour (Role::textDim), underNumber));
    g.setFont (theme::uiFont (13.5f, juce::Font::bold));
    // Bands count from 0 inside the program and from 1 on screen.
    g.drawText (juce::String (band + 1), disc, juce::Justification::centred, false);

    // Drawn after the disc because it overlaps the disc's upper right. It counts the other bands
    // only: three edited together show "+2".
    if (targetCount > 1)
    {
        const auto pill = juce::Rectangle<float> (disc.getX() + 20.0f, disc.getY() - 5.0f, 22.0f, 15.0f);
        const auto pillFill = paletteColour (Role::cyan).withAlpha (0.9f);
        g.setColour (pillFill);
        g.fillRoundedRectangle (pill, 7.5f);
        g.setColour (theme::readableOnFill (paletteColour (Role::bgBottom), pillFill));
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        g.drawText ("+" + juce::String (targetCount - 1), pill, juce::Justification::centred, false);
    }
}
} // namespace vorant
