/*
 * Shows and edits one band on two surfaces, the component itself and dynamicPanel, which has child
 * controls of its own. setBand picks the band (-1 for none) and attaches the knobs to its
 * parameters; most of the other controls send their edits through actions. A timer calls refresh,
 * which reads the parameters and the engine back into the controls, so a change made elsewhere
 * shows up just like one made here. Learning and trigger listening run in the engine under a band
 * number, so changing the band or destroying the component has to end them.
 */
#include "EQBandComponent.h"

#include "audio/BandResponse.h"
#include "audio/FilterDesign.h"
#include "audio/ParameterLayout.h"
#include "audio/ValueTexts.h"
#include "audio/EqProcessor.h"
#include "graph/BandEditorRules.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

#include <algorithm>
#include <cmath>

namespace vorant
{
using theme::paletteColour;

namespace
{
constexpr juce::uint32 messageShownMs = 8000;
const juce::Colour stepColour (0xff9ba1c8);

juce::Colour buttonOnColour() { return paletteColour (14).withAlpha ((juce::uint8) 0xb2); }
} // namespace

// The panel sends its painting and layout back to the owner, which holds the band, the areas and
// the status text they use.
EQBandComponent::DynamicPanel::DynamicPanel (EQBandComponent& o) : owner (o) {}
void EQBandComponent::DynamicPanel::paint (juce::Graphics& g) { owner.paintDynamicPanel (g); }
void EQBandComponent::DynamicPanel::resized() { owner.layoutDynamicPanel(); }

// The callbacks are wired once, for the life of the component. They read band when they run, not
// when they are made, so setBand has nothing to rewire, but each has to cope with band being -1.
EQBandComponent::EQBandComponent (EqProcessor& p, BandActions& bandActions)
    : clock ([] { return juce::Time::getMillisecondCounter(); }),
      processor (p),
      actions (bandActions),
      linkedEdit (bandActions),
      onButton (theme::Icon::power, paletteColour (17)),
      soloButton (theme::Icon::headphones, paletteColour (18)),
      previousButton (theme::Icon::previous, stepColour),
      nextButton (theme::Icon::next, stepColour),
      deleteButton (theme::Icon::close, paletteColour (20)),
      dynamicPanel (*this),
      dynamicSwitch ({}, paletteColour (14)),
      listenButton (theme::Icon::headphones, paletteColour (16))
{
    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected". The callbacks below
    // work with the index, which is one less than the id.
    shapeBox.addItemList (bandTypeNames(), 1);
    slopeBox.addItemList (slopeNames(), 1);
    placementBox.addItemList (placementNames(), 1);
    shapeBox.setTooltip (i18n::translate ("Filter shape"));
    slopeBox.setTooltip (i18n::translate ("Slope of cut and shelf filters"));
    placementBox.setTooltip (i18n::translate ("Which part of the stereo signal this band processes: Stereo, Left, Right, Mid or Side"));

    shapeBox.onChange = [this]
    {
        if (band >= 0 && shapeBox.getSelectedItemIndex() >= 0)
            actions.setType (band, shapeBox.getSelectedItemIndex());
    };
    // The item index is translated through slopeList into the slope's own value, so slopeNames and
    // slopeList must keep the same order. The index is -1 while nothing is selected.
    slopeBox.onChange = [this]
    {
        const auto index = slopeBox.getSelectedItemIndex();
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

    // The new state is the opposite of the parameter, not of the button, whose picture may lag
    // behind a change from elsewhere until the next refresh.
    onButton.onClick = [this]
    {
        if (band >= 0)
            actions.setEnabled (band, ! readBand (processor.parameters, band).on);
    };
    soloButton.onClick = [this]
    {
        if (band < 0)
            return;
        // Refreshing at once lights the button without waiting for the timer.
        actions.toggleSolo (band);
        refresh();
    };
    previousButton.onClick = [this] { stepBand (-1); };
    nextButton.onClick = [this] { stepBand (1); };
    deleteButton.onClick = [this]
    {
        if (band < 0)
            return;
        // The deletion needs band, so the owner is asked to select nothing only after it.
        actions.deleteBands (band);
        if (onSelectBand != nullptr)
            onSelectBand (-1);
    };

    // The suffix given here is the one a linked edit uses; setBand attaches the same knob through
    // its own list of suffixes. The two must agree, or dragging a knob would edit a different
    // parameter from the one it shows.
    wireKnob (freqKnob, "freq", "Frequency of the band. Double-click the value to type it (100, 2k, A4)");
    wireKnob (gainKnob, "gain", "Gain of the band: boost or cut");
    wireKnob (qKnob, "q", "Q: the width of the band, higher is narrower");
    wireKnob (thresholdKnob, "thr", "Threshold: the level in the band's region where the dynamics start to act");
    wireKnob (rangeKnob, "range", "Range: the most the dynamics change the gain; negative turns the band down, positive turns it up");
    wireKnob (attackKnob, "att", "Attack: how fast the dynamics react when the level goes over the threshold");
    wireKnob (releaseKnob, "rel", "Release: how fast the gain comes back when the level falls");
    wireKnob (lowKnob, "tlo", "Lowest frequency the dynamics listen to (free trigger range)");
    wireKnob (highKnob, "thi", "Highest frequency the dynamics listen to (free trigger range)");

    dynamicSwitch.setTooltip (i18n::translate ("Dynamic EQ: the gain of this band follows the level in its frequency region"));
    sidechainButton.setTooltip (i18n::translate ("Trigger the dynamics from the plugin's sidechain input instead of the band's own signal"));
    learnButton.setButtonText (learnCaption (false, 0.0));
    learnButton.setTooltip (i18n::translate ("Learn: play the material for a few seconds; THRESH is then set halfway between its typical level and its loudest moments, so the band reacts to the louder passages. Click again to finish early."));
    autoButton.setTooltip (i18n::translate ("Auto timing: fast attack, and a release that follows the material: short peaks recover quickly, sustained loud passages recover slowly. ATTACK and RELEASE are not used."));
    freeButton.setTooltip (i18n::translate ("Free trigger range: the dynamics react to the frequencies between LOW and HIGH instead of the band's own region"));
    spectralButton.setTooltip (i18n::translate ("Spectral dynamics: only the frequencies inside the band that pass THRESH are turned down (or up), not the whole band. Tames single resonances. Adds 43 ms of latency (at 48 kHz) while a band uses it."));
    listenButton.setTooltip (i18n::translate ("Listen to the trigger: hear what the dynamics of this band react to"));
    for (auto* b : { &learnButton, &autoButton, &freeButton, &spectralButton })
        b->setColour (juce::TextButton::buttonOnColourId, buttonOnColour());

    // The switches show the parameters: only refresh sets their toggle states.
    const auto shown = [this] { return readBand (processor.parameters, band); };
    // In these handlers the test of band comes before shown(), which would otherwise read the
    // parameters of band -1.
    dynamicSwitch.onClick = [this, shown] { if (band >= 0) actions.setDynamic (band, ! shown().dynamic); };
    sidechainButton.onClick = [this, shown] { if (band >= 0) actions.setExternalSidechain (band, ! shown().sidechain); };
    learnButton.onClick = [this] { if (band >= 0) toggleLearn(); };
    autoButton.onClick = [this, shown] { if (band >= 0) actions.setAutoTiming (band, ! shown().autoTiming); };
    freeButton.onClick = [this, shown] { if (band >= 0) actions.setFreeTrigger (band, ! shown().freeTrigger); };
    spectralButton.onClick = [this, shown] { if (band >= 0) actions.setSpectral (band, ! shown().spectral); };
    listenButton.onClick = [this]
    {
        if (band < 0)
            return;
        // The engine holds one listening band for all, so choosing this one replaces another, and
        // a second click sets -1, which is none.
        processor.engine.setTriggerListenBand (processor.engine.getTriggerListenBand() == band ? -1 : band);
        refresh();
    };

    // addChildComponent leaves the controls hidden, as no band is chosen yet; setBand shows them.
    for (auto* c : std::initializer_list<juce::Component*> { &shapeBox, &slopeBox, &placementBox, &onButton, &soloButton,
                                                             &previousButton, &nextButton, &deleteButton, &freqKnob,
                                                             &gainKnob, &qKnob, &curveView })
        addChildComponent (c);
    // These belong to dynamicPanel and not to this component, which is why showChildren has to go
    // through two lists of children.
    for (auto* c : std::initializer_list<juce::Component*> { &dynamicSwitch, &sidechainButton, &thresholdKnob, &rangeKnob,
                                                             &attackKnob, &releaseKnob, &lowKnob, &highKnob, &learnButton,
                                                             &autoButton, &freeButton, &spectralButton, &listenButton })
        dynamicPanel.addChildComponent (c);

    // About 15 refreshes a second, enough for the gain meter and the learning time to move.
    startTimer (66);
}

// The timer stops first, so no refresh runs during the teardown. An edit still open is then ended,
// a learn in progress is dropped without changing a parameter, and the knobs let go of the
// parameters they were attached to.
EQBandComponent::~EQBandComponent()
{
    stopTimer();
    linkedEdit.end();
    learnThreshold (false);
    processor.engine.setTriggerListenBand (-1);
    for (auto* knob : knobs())
        knob->detach();
}

// The order matters: setBand pairs these knobs with its list of suffixes by position.
std::array<ParameterKnob*, 9> EQBandComponent::knobs()
{
    return { &freqKnob, &gainKnob, &qKnob, &thresholdKnob, &rangeKnob, &attackKnob, &releaseKnob, &lowKnob, &highKnob };
}

// The drag start hands the band of that moment to linkedEdit, and the values that follow name only
// the suffix. The suffix is captured by value, since the lambdas outlive the reference passed in.
void EQBandComponent::wireKnob (ParameterKnob& knob, const juce::String& suffix, const juce::String& helpText)
{
    knob.setHelpText (helpText);
    knob.onDragStart = [this, suffix] { linkedEdit.begin (band, { suffix }); };
    knob.onDragValue = [this, suffix] (float value) { linkedEdit.apply (suffix, value); };
    knob.onDragEnd = [this] { linkedEdit.end(); };
}

// This shows every child, even those the layout has no room for or the band does not use. Showing
// must therefore be followed by resized and layoutDynamicPanel, which hide them again.
void EQBandComponent::showChildren (bool shown)
{
    for (auto* c : getChildren())
        c->setVisible (shown);
    for (auto* c : dynamicPanel.getChildren())
        c->setVisible (shown);
}

// A number outside 0 to numBands - 1 counts as -1, no band. Choosing the band already shown
// returns early, so a learn in progress on it carries on.
void EQBandComponent::setBand (int newBand)
{
    newBand = newBand >= 0 && newBand < numBands ? newBand : -1;
    if (newBand == band)
        return;

    // Both are ended while band still names the old band. The learn is thrown away, and listening
    // is switched off only if it is this band's, so another band's listening is left alone.
    learnThreshold (false);
    if (band >= 0 && processor.engine.getTriggerListenBand() == band)
        processor.engine.setTriggerListenBand (-1);

    band = newBand;
    showChildren (band >= 0);

    if (band < 0)
    {
        for (auto* knob : knobs())
            knob->detach();
    }
    else
    {
        // One suffix for each knob, in the order of knobs(). A new knob needs an entry at the same
        // position in both, because the loop runs over the knobs and indexes this list.
        const char* const suffixes[] = { "freq", "gain", "q", "thr", "range", "att", "rel", "tlo", "thi" };
        const auto colour = theme::bandColour (band);
        auto all = knobs();
        for (size_t i = 0; i < all.size(); ++i)
        {
            all[i]->attach (processor, bandParameterId (band, suffixes[i]));
            all[i]->setAccentColour (colour);
        }
        dynamicSwitch.accent = colour;
        refresh();
    }

    // The layouts come after showChildren, as they decide which of the controls just shown stay
    // visible: the step buttons and the curve by room, LOW and HIGH by the free trigger setting.
    resized();
    layoutDynamicPanel();
    repaint();
    dynamicPanel.repaint();
}

// The step goes through onSelectBand and does not set band here, so the owner of the selection
// learns of it. Only bands in use are offered to steppedBand, and a negative answer leaves the
// selection as it is.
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

// Controls are set with dontSendNotification, because a notification would run their callbacks and
// turn showing a value into an edit. As this runs many times a second, repaints are asked for only
// where something changed or is moving.
void EQBandComponent::refresh()
{
    if (band < 0)
        return;

    const auto b = readBand (processor.parameters, band);
    const bool soloed = processor.engine.getSoloBand() == band;

    shapeBox.setSelectedItemIndex (b.type, juce::dontSendNotification);
    // The search needs an exact match: a slope that is not in the list leaves the box on its
    // previous item. setItemEnabled takes an item id, hence the index plus 1.
    for (size_t i = 0; i < slopeList.size(); ++i)
    {
        if (slopeList[i] == b.slope)
            slopeBox.setSelectedItemIndex ((int) i, juce::dontSendNotification);
        slopeBox.setItemEnabled ((int) i + 1, slopeItemEnabled (b.type, (int) i));
    }
    placementBox.setSelectedItemIndex (b.placement, juce::dontSendNotification);
    onButton.setToggleState (b.on, juce::dontSendNotification);
    soloButton.setToggleState (soloed, juce::dontSendNotification);
    slopeBox.setEnabled (slopeApplies (b.type));
    slopeBox.setTooltip (slopeTooltip (b.type));

    const auto gainRule = gainKnobRule (b), qRule = qKnobRule (b);
    gainKnob.setActive (gainRule.active, gainRule.reason);
    qKnob.setActive (qRule.active, qRule.reason);

    // This has to run before the status text is made, since it updates dynamicsActive, which
    // bandStatusText and the repaint test below both use.
    refreshDynamics (b);

    const auto newBandStatus = bandStatusText (b, soloed, dynamicsActive);
    const auto newCount = (int) actions.targetBands (band).size();
    deleteButton.setTooltip (newCount > 1 ? i18n::translate ("Delete the {n} selected bands", { { "n", juce::String (newCount) } })
                                          : i18n::translate ("Delete band"));

    // While the dynamics act or a learn runs, the areas are repainted on every refresh even if the
    // text is the same, because the meter and the time keep moving.
    if (newBandStatus != bandStatus || newCount != targetCount || dynamicsActive || learningBand == band)
    {
        bandStatus = newBandStatus;
        targetCount = newCount;
        repaint (statusArea);
        // The margin covers what is drawn around the disc: its glow reaches 4 px out, and the
        // count pill 12 px past its right edge and 5 px above it.
        repaint (badgeArea.expanded (24, 8));
        dynamicPanel.repaint (dynamicPanel.getLocalBounds().removeFromBottom (40));
        dynamicPanel.repaint (dynamicTitleArea);
    }
}

// Brings the dynamics controls, the meter values, the status line and the curve up to date. The
// rules come from the settings alone; the live gain, the learned time and the listening band come
// from the engine. It expects a valid band, which refresh has checked.
void EQBandComponent::refreshDynamics (const BandSettings& b)
{
    const auto rules = dynamicRules (b);
    auto& bandProcessor = processor.engine.getBandProcessor (band);

    dynamicSwitch.setToggleState (b.dynamic, juce::dontSendNotification);
    dynamicSwitch.setEnabled (rules.switchEnabled);
    for (auto* knob : { &thresholdKnob, &rangeKnob, &lowKnob, &highKnob })
        knob->setActive (rules.levelKnobs.active, rules.levelKnobs.reason);
    for (auto* knob : { &attackKnob, &releaseKnob })
        knob->setActive (rules.timingKnobs.active, rules.timingKnobs.reason);

    learnButton.setEnabled (rules.learnEnabled);
    autoButton.setEnabled (rules.autoEnabled);
    autoButton.setToggleState (b.autoTiming, juce::dontSendNotification);
    freeButton.setEnabled (rules.freeEnabled);
    freeButton.setToggleState (b.freeTrigger, juce::dontSendNotification);
    freeButton.setTooltip (b.spectral ? i18n::translate ("Spectral bands always react to the band's own frequencies, each one separately")
                                      : i18n::translate ("Free trigger range: the dynamics react to the frequencies between LOW and HIGH instead of the band's own region"));
    spectralButton.setEnabled (rules.spectralEnabled);
    spectralButton.setToggleState (b.spectral, juce::dontSendNotification);
    const bool listening = processor.engine.getTriggerListenBand() == band;
    listenButton.setEnabled (rules.listenEnabled);
    listenButton.setToggleState (listening, juce::dontSendNotification);

    // The setting may have been changed from outside the panel. layoutDynamicPanel records the new
    // value in freeTriggerShown, so the layout is redone once for a change and not on every
    // refresh.
    if (b.freeTrigger != freeTriggerShown)
        layoutDynamicPanel();

    // Learn ends by itself once it has heard enough.
    if (learningBand == band && bandProcessor.learnedSeconds() >= learnFullSeconds)
        learnThreshold (true);
    // Read only now, because learnThreshold above sets learningBand to -1 when the learn has just
    // finished. The caption then goes back to its idle text in this same refresh, and the result
    // message is already there for the status line.
    const bool learning = learningBand == band;
    const auto seconds = learning ? bandProcessor.learnedSeconds() : 0.0;
    learnButton.setButtonText (learnCaption (learning, seconds));
    learnButton.setToggleState (learning, juce::dontSendNotification);

    // The sidechain can be switched on while the host delivers no signal to it, so the button's
    // colour and tooltip tell the two cases apart.
    const bool sidechainDelivered = processor.sidechainActive.load();
    sidechainButton.setEnabled (rules.sidechainEnabled);
    sidechainButton.setToggleState (b.sidechain, juce::dontSendNotification);
    sidechainButton.setColour (juce::TextButton::buttonOnColourId, paletteColour (sidechainDelivered ? 20 : 18));
    if (b.sidechain)
        sidechainButton.setTooltip (sidechainDelivered ? i18n::translate ("Triggered by the external sidechain input")
                                                       : i18n::translate ("No sidechain signal is routed to VORANT in the host: the band uses its own input"));
    else
        sidechainButton.setTooltip (i18n::translate ("Trigger the dynamics from the plugin's sidechain input instead of the band's own signal"));

    // The published gain is ignored while the dynamics are not active, so that the meter and the
    // curve return to rest and do not stay at an old value.
    liveGainDb = rules.active ? bandProcessor.getPublishedGainDb() : 0.0f;
    rangeDb = b.range;
    dynamicsActive = rules.active;

    DynamicStatusInput in;
    in.learning = learning;
    in.learnedSeconds = seconds;
    in.message = message;
    // A message counts as fresh for 8 seconds from messageTime. An empty one never does, which is
    // how toggleLearn removes the last result when a new learn starts.
    in.messageFresh = message.isNotEmpty() && clock() - messageTime < messageShownMs;
    in.listening = listening;
    in.liveGainDb = liveGainDb;
    const auto newStatus = dynamicStatusText (b, in);
    if (newStatus != dynamicStatus)
    {
        dynamicStatus = newStatus;
        dynamicPanel.repaint();
    }

    const auto effective = processor.getEffectiveBand (band);
    const auto rate = processor.getSampleRate();
    // The live gain is compared with the value last drawn, not with the last one read, so a slow
    // drift still adds up: after drawing at 0.00 dB, a reading of 0.03 draws nothing and 0.06
    // repaints.
    if (effective != curveView.cached || curveView.index != band || curveView.sampleRate != rate
        || std::abs (curveView.liveGainDb - liveGainDb) >= 0.05f)
    {
        curveView.cached = effective;
        curveView.index = band;
        curveView.sampleRate = rate;
        curveView.liveGainDb = liveGainDb;
        curveView.repaint();
    }
}

// The first click starts a learn and the second ends it early, applying what was heard if that is
// long enough.
void EQBandComponent::toggleLearn()
{
    if (band < 0)
        return;
    if (learningBand == band)
    {
        learnThreshold (true);
        refresh();
        return;
    }
    learnThreshold (false);
    processor.engine.getBandProcessor (band).startLearn();
    learningBand = band;
    message.clear();
    refresh();
}

// Ends the learn in progress, if there is one. Without apply it only stops, as when the band
// changes or the component goes away; with apply it writes the threshold or explains why it could
// not. It works on learningBand, not on band.
void EQBandComponent::learnThreshold (bool apply)
{
    if (learningBand < 0)
        return;

    auto& bandProcessor = processor.engine.getBandProcessor (learningBand);
    // Learning is stopped before its time and threshold are read, so that both describe the
    // finished run. The band number is copied, as learningBand is cleared before the parameters
    // are written.
    bandProcessor.stopLearn();
    const auto seconds = bandProcessor.learnedSeconds();
    const int learned = learningBand;
    learningBand = -1;
    learnButton.setButtonText (learnCaption (false, 0.0));

    if (! apply)
        return;

    const auto threshold = bandProcessor.learnedThreshold();
    // With no threshold, or less than the minimum time heard, no parameter is written and no undo
    // step is made.
    if (threshold.has_value() && seconds >= learnMinimumSeconds)
    {
        // The undo point is set before the first write, so one undo takes back the threshold and
        // the dynamics switch together.
        processor.stateManager.pushUndo();
        setParameterValue (processor.parameters, bandParameterId (learned, "thr"), *threshold);
        // The dynamics are switched on only for types that have a gain to move; for the others
        // just the threshold is stored.
        if (isGainType (readBand (processor.parameters, learned).type))
            setParameterValue (processor.parameters, bandParameterId (learned, "dyn"), 1.0f);
        message = i18n::translate ("THRESH set to {db} from {s} s of audio",
                                   { { "db", formatDecibels (*threshold, 1, true) }, { "s", formatDecimals (seconds, 1) } });
    }
    else
    {
        message = i18n::translate ("Learn needs at least 1 s of audio in this band's range. Start playback and try again.");
    }
    messageTime = clock();
}

// One visible surface is enough, since the card and the dynamic panel can be shown separately.
// With neither on screen the timer does no work, and the check that ends a full learn, being part
// of refresh, waits as well.
void EQBandComponent::timerCallback()
{
    if (band >= 0 && (isShowing() || dynamicPanel.isShowing()))
        refresh();
}

//==============================================================================
void EQBandComponent::resized()
{
    // The positions come from bandCardLayout; here they are only handed out. The badge and status
    // areas are kept because paint and the partial repaints in refresh use them later.
    const auto l = bandCardLayout (getWidth(), getHeight());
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
    // Visibility needs both a band and enough room. Without the test of band, a resize with no
    // band selected would bring these controls back.
    previousButton.setVisible (band >= 0 && l.stepButtonsShown);
    nextButton.setVisible (band >= 0 && l.stepButtonsShown);
    freqKnob.setBounds (l.knobs[0]);
    gainKnob.setBounds (l.knobs[1]);
    qKnob.setBounds (l.knobs[2]);
    curveView.setBounds (l.curve);
    curveView.setVisible (band >= 0 && l.curveShown);
}

void EQBandComponent::layoutDynamicPanel()
{
    // With no band this is false, which also hides LOW and HIGH below. The stored value is what
    // refreshDynamics compares with to notice a change.
    freeTriggerShown = band >= 0 && readBand (processor.parameters, band).freeTrigger;
    // The title is measured as it will be drawn and rounded up with 4 px to spare, so that the
    // switch placed beside it does not cut off its end.
    const auto titleWidth = (int) std::ceil (theme::sectionLabelWidth ("Dynamic EQ")) + 4;
    const auto l = dynamicPanelLayout (dynamicPanel.getWidth(), dynamicPanel.getHeight(), freeTriggerShown, titleWidth);
    dynamicArea = dynamicPanel.getLocalBounds();
    dynamicTitleArea = l.title;
    bottomLineArea = l.bottomLine;
    dynamicSwitch.setBounds (l.dynamicSwitch);
    sidechainButton.setBounds (l.sidechain);
    learnButton.setBounds (l.learn);
    autoButton.setBounds (l.autoButton);
    freeButton.setBounds (l.free);
    spectralButton.setBounds (l.spectral);
    listenButton.setBounds (l.listen);

    // This order is that of the layout's knobs and starts at the threshold, unlike knobs(), which
    // has the card's three knobs first.
    ParameterKnob* row[] = { &thresholdKnob, &rangeKnob, &attackKnob, &releaseKnob, &lowKnob, &highKnob };
    for (int i = 0; i < 6; ++i)
        row[i]->setBounds (l.knobs[(size_t) i]);
    lowKnob.setVisible (freeTriggerShown);
    highKnob.setVisible (freeTriggerShown);
    dynamicPanel.repaint();
}

//==============================================================================
void EQBandComponent::paint (juce::Graphics& g)
{
    if (band < 0)
    {
        // The two lines meet around the middle with 8 px between them: at a height of 200 the
        // first sits at the bottom of 0 to 96 and the second at the top of 104 to 200.
        const auto half = getHeight() / 2;
        g.setColour (paletteColour (11).withAlpha (0.85f));
        g.setFont (theme::uiFont (16.0f, juce::Font::bold));
        g.drawText (i18n::translate ("No band selected"), 0, 0, getWidth(), half - 4, juce::Justification::centredBottom, true);
        g.setColour (paletteColour (12));
        g.setFont (theme::uiFont (13.0f));
        g.drawText (i18n::translate ("Double-click the graph to add a band, or click a dot to edit it"), 0, half + 4,
                    getWidth(), juce::jmax (0, getHeight() - half - 4), juce::Justification::centredTop, true);
        return;
    }

    const auto b = readBand (processor.parameters, band);
    paintBadge (g, b);

    // The "Editing" text takes its width from the left of the line and the band's status gets the
    // rest. The dot is added only when a status follows it.
    auto line = statusArea;
    g.setFont (theme::uiFont (12.0f));
    if (targetCount > 1)
    {
        auto editing = i18n::translate ("Editing {n} bands together", { { "n", juce::String (targetCount) } });
        if (bandStatus.isNotEmpty())
            editing << juce::String::fromUTF8 ("  \xc2\xb7");
        g.setColour (paletteColour (16).withAlpha (0.95f));
        const auto width = juce::roundToInt (theme::textWidth (g.getCurrentFont(), editing)) + 10;
        g.drawText (editing, line.removeFromLeft (juce::jmin (width, line.getWidth())), juce::Justification::centredLeft, true);
    }
    g.setColour (paletteColour (18).withAlpha (0.9f));
    g.drawFittedText (bandStatus, line, juce::Justification::centredLeft, 1, 0.85f);
}

void EQBandComponent::paintBadge (juce::Graphics& g, const BandSettings& b)
{
    const auto colour = theme::bandColour (band);
    const auto disc = juce::Rectangle<float> (30.0f, 30.0f).withCentre (badgeArea.toFloat().getCentre());
    g.setColour (colour.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (disc.expanded (4.0f));

    // Lighter shrinks each channel's distance to 255 and darker shrinks the channel itself, so
    // neither can leave the range of a byte: 115 becomes about 155 in the first, 130 about 100 in
    // the second.
    const auto lighter = juce::Colour::fromRGB ((juce::uint8) (255 - (255 - colour.getRed()) * 0.71428573f),
                                                (juce::uint8) (255 - (255 - colour.getGreen()) * 0.71428573f),
                                                (juce::uint8) (255 - (255 - colour.getBlue()) * 0.71428573f));
    const auto darker = juce::Colour::fromRGB ((juce::uint8) (colour.getRed() * 0.7692308f), (juce::uint8) (colour.getGreen() * 0.7692308f),
                                               (juce::uint8) (colour.getBlue() * 0.7692308f));
    g.setGradientFill (juce::ColourGradient (lighter, disc.getTopLeft(), darker, disc.getBottomRight(), false));
    g.fillEllipse (disc);
    g.setColour (b.on ? juce::Colours::white : paletteColour (13));
    g.setFont (theme::uiFont (13.5f, juce::Font::bold));
    g.drawText (juce::String (band + 1), disc, juce::Justification::centred, false);

    if (targetCount > 1)
    {
        // The pill counts the other bands an edit reaches, not this one: with three targets it
        // reads +2.
        const auto pill = juce::Rectangle<float> (disc.getX() + 20.0f, disc.getY() - 5.0f, 22.0f, 15.0f);
        g.setColour (paletteColour (16).withAlpha (0.9f));
        g.fillRoundedRectangle (pill, 7.5f);
        g.setColour (paletteColour (0));
        g.setFont (theme::uiFont (10.5f, juce::Font::bold));
        g.drawText ("+" + juce::String (targetCount - 1), pill, juce::Justification::centred, false);
    }
}

// Without a band only the title and a hint are drawn. Otherwise the bottom line is used up from
// the left: at most 110 px of meter, a 12 px gap, then the status text in what remains.
void EQBandComponent::paintDynamicPanel (juce::Graphics& g)
{
    const int width = dynamicPanel.getWidth(), height = dynamicPanel.getHeight();
    if (band < 0)
    {
        theme::drawSectionLabel (g, "Dynamic EQ", dynamicTitleArea.toFloat(), paletteColour (12));
        g.setColour (paletteColour (13));
        g.setFont (theme::uiFont (13.0f));
        g.drawFittedText (i18n::translate ("Select a Bell, Shelf or Tilt band to make its gain follow the signal level"),
                          dynamicPanel.getLocalBounds().reduced (24, 40), juce::Justification::centred, 2);
        return;
    }

    theme::drawSectionLabel (g, "Dynamic EQ", dynamicTitleArea.toFloat(), paletteColour (dynamicsActive ? 11 : 12));

    const int innerWidth = juce::jmax (0, width - 40);
    auto line = bottomLineArea;
    juce::ignoreUnused (height);
    const int meterWidth = juce::jmin (110, innerWidth);
    auto meterSlot = line.removeFromLeft (meterWidth);
    const auto track = juce::Rectangle<float> ((float) meterSlot.getX(), (float) meterSlot.getCentreY() - 3.0f, (float) meterWidth, 6.0f);
    g.setColour (paletteColour (28).withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (track, 3.0f);
    // A range near zero draws no bar, which also keeps the division below away from zero.
    if (dynamicsActive && std::abs (rangeDb) > 0.01f)
    {
        // The bar shows how much of the range is in use, whatever its direction: -3 dB of a -12 dB
        // range fills a quarter, 27.5 px of a 110 px track. The colour tells a cut from a boost.
        const auto fraction = juce::jlimit (0.0f, 1.0f, std::abs (liveGainDb) / std::abs (rangeDb));
        g.setColour (liveGainDb < 0.0f ? theme::bandColour (band) : paletteColour (17));
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * fraction), 3.0f);
    }
    line.removeFromLeft (juce::jmin (12, line.getWidth()));
    g.setColour (paletteColour (dynamicsActive ? 12 : 13));
    g.setFont (theme::uiFont (12.0f));
    g.drawFittedText (dynamicStatus, line, juce::Justification::centredLeft, 1, 0.85f);
}

//==============================================================================
void EQBandComponent::CurveView::paint (juce::Graphics& g)
{
    // Draws only from the values refreshDynamics cached, so the picture matches what its
    // comparison was made against. The frame is drawn even when there is no curve to put in it.
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto frame = juce::Rectangle<float> (0.5f, 0.5f, W - 1.0f, H - 1.0f);
    g.setColour (paletteColour (29).withAlpha ((juce::uint8) 0x47));
    g.fillRoundedRectangle (frame, 10.0f);
    g.setColour (paletteColour (28).withAlpha ((juce::uint8) 0x12));
    g.drawRoundedRectangle (frame, 10.0f, 1.0f);

    // Written as a negated comparison, the rate test turns away NaN as well as zero and negative
    // rates, none of which a filter can be designed for.
    if (index < 0 || ! cached.used || ! (sampleRate > 0.0))
        return;

    const auto plot = frame.reduced (8.0f, 10.0f);
    // R is the level in dB at the plot's top edge. It leaves 3 dB above both the static gain and
    // the gain at full range, and is at least 12: a gain of 6 with a range of -24 gives max (12,
    // 9, 21) = 21.
    const auto R = std::max ({ 12.0f, std::abs (cached.gain) + 3.0f, std::abs (cached.gain + cached.range) + 3.0f });
    const auto middle = plot.getCentreY();

    g.setColour (paletteColour (28).withAlpha ((juce::uint8) 0x14));
    g.fillRect (plot.getX(), middle, plot.getWidth(), 1.0f);
    // The axis is logarithmic from 20 Hz to 20 kHz, a factor of 1000, so 1 kHz lies at ln 50 / ln
    // 1000, about 0.57 of the width. responsePath uses the same mapping, and the two must change
    // together.
    for (double f : { 100.0, 1000.0, 10000.0 })
        g.fillRect (plot.getX() + plot.getWidth() * (float) (std::log (f / 20.0) / std::log (1000.0)), plot.getY(), 1.0f, plot.getHeight());

    const bool gainType = isGainType (cached.type);
    // Designs the filter anew with the gain moved by offset, because a filter's shape changes with
    // its gain and adding dB to a finished curve would not give the same line.
    const auto responsePath = [&] (float offset)
    {
        auto spec = filterSpecOf (cached);
        spec.gain = cached.gain + offset;
        const auto cascade = designFilter (spec, sampleRate);
        juce::Path path;
        for (int i = 0; i < 90; ++i)
        {
            // Dividing by 89, not 90, puts the last of the 90 points exactly on 20 kHz and the
            // plot's right edge.
            const auto level = (float) bandResponseDb (cascade, 20.0 * std::pow (1000.0, i / 89.0), sampleRate);
            const auto x = plot.getX() + (float) i / 89.0f * plot.getWidth();
            // A level of R reaches the top of the plot and 0 dB its middle. Steep cuts go far
            // below that, so the line is held 2 px inside the frame.
            const auto y = juce::jlimit (frame.getY() + 2.0f, frame.getBottom() - 2.0f, middle - level / R * plot.getHeight() / 2.0f);
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    const auto colour = theme::bandColour (index);
    // The live gain moves the whole curve only for an ordinary dynamic band. A spectral band
    // changes single frequencies, so its solid curve stays at the static gain.
    const auto offset = cached.dynamic && gainType && ! cached.spectral ? liveGainDb : 0.0f;
    const auto main = responsePath (offset);

    if (cached.dynamic && gainType)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x80));
        // The dashed line is where the dynamics can take the band at most, the static gain plus
        // the full range.
        theme::strokeDashed (g, responsePath (cached.range), 3.0f, 3.0f, 1.0f);
    }

    // The copy is closed along the 0 dB line, so the fill lies between the curve and zero; main
    // itself stays open for the stroke.
    auto fill = main;
    fill.lineTo (plot.getRight(), middle);
    fill.lineTo (plot.getX(), middle);
    fill.closeSubPath();
    // For a cut the gradient starts at the bottom, so the colour is strongest far from the zero
    // line on the side where the curve lies.
    const auto gradientStart = gainType && cached.gain < 0.0f ? plot.getBottom() : plot.getY();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x73), plot.getX(), gradientStart,
                                             colour.withAlpha ((juce::uint8) 0x05), plot.getX(), middle, false));
    g.fillPath (fill);

    theme::strokeWithGlow (g, main, cached.on ? colour : paletteColour (13), 1.8f, 6.0f);
}
} // namespace vorant
