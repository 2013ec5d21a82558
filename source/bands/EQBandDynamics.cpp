// The band editor's "Dynamic EQ" card: its controls' wiring, their state on each refresh, Learn,
// and the card's layout and painting.

#include "EQBandComponent.h"

#include "bands/BandEditorRules.h"
#include "processor/EqProcessor.h"
#include "processor/ParameterLayout.h"
#include "processor/ValueTexts.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Skins.h"

#include <cmath>

namespace vorant
{
using theme::paletteColour;
using theme::Role;

namespace
{
// A Learn message counts as fresh while less than this many milliseconds have passed since
// messageTime: at 7999 ms it still does, at 8000 ms it no longer does.
constexpr juce::uint32 messageShownMs = 8000;

// 0xb2 is 178, so the second value is about 0.70. Four text buttons share this colour;
// sidechainButton is left out because refreshDynamics gives it red or orange by the state of the
// input.
const theme::Tint buttonOnColour (Role::accent, 0xb2 / 255.0f);
} // namespace

// The panel keeps only a reference to its owner and sends painting and layout back there, so
// everything both need stays in EQBandComponent.
EQBandComponent::DynamicPanel::DynamicPanel (EQBandComponent& o) : owner (o) {}
void EQBandComponent::DynamicPanel::paint (juce::Graphics& g) { owner.paintDynamicPanel (g); }
void EQBandComponent::DynamicPanel::resized() { owner.layoutDynamicPanel(); }

// Sets what does not depend on the selected band. The click handlers capture this and read band
// when they run, so a change of selection needs no new wiring.
void EQBandComponent::wireDynamicsCard()
{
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
        theme::setThemedColour (*b, juce::TextButton::buttonOnColourId, buttonOnColour);

    // The switches show the parameters: only refresh sets their toggle states.
    const auto shown = [this] { return processor.getBand (band); };
    // A click sends the opposite of the parameter's present value, not of the button's own state.
    // The test of band comes first because shown() looks that band up, and a negative number means
    // that none is selected.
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
        // The engine holds one listened band, or -1 for none. With band 2 in view, a click turns a
        // stored 2 into -1, and a stored 0 or -1 into 2, so listening moves over from another
        // band.
        processor.engine.setTriggerListenBand (processor.engine.getTriggerListenBand() == band ? -1 : band);
        refresh();
    };

    // addChildComponent does not make a control visible, unlike addAndMakeVisible. For lowKnob and
    // highKnob, layoutDynamicPanel decides that from the free trigger setting.
    for (auto* c : std::initializer_list<juce::Component*> { &dynamicSwitch, &sidechainButton, &thresholdKnob, &rangeKnob,
                                                             &attackKnob, &releaseKnob, &lowKnob, &highKnob, &learnButton,
                                                             &autoButton, &freeButton, &spectralButton, &listenButton })
        dynamicPanel.addChildComponent (c);
}

// Brings the card in line with the band's settings and the engine. It needs a selected band, since
// band goes to the engine right away. Learn is settled before the status text is built, so that
// the text tells of a result in the same pass.
void EQBandComponent::refreshDynamics (const BandSettings& b)
{
    const auto rules = dynamicRules (b);
    auto& bandProcessor = processor.engine.getBandProcessor (band);

    // Without dontSendNotification the button would call its onClick, which would flip the very
    // parameter that is only being shown here.
    dynamicSwitch.setToggleState (b.dynamic, juce::dontSendNotification);
    dynamicSwitch.setEnabled (rules.switchEnabled);
    for (auto* knob : { &thresholdKnob, &rangeKnob, &lowKnob, &highKnob })
        knob->setActive (rules.levelKnobs.active, rules.levelKnobs.reason);
    // Attack and release have a rule of their own because auto timing replaces these two and
    // leaves threshold and range in use.
    for (auto* knob : { &attackKnob, &releaseKnob })
        knob->setActive (rules.timingKnobs.active, rules.timingKnobs.reason);

    learnButton.setEnabled (rules.learnEnabled);
    autoButton.setEnabled (rules.autoEnabled);
    autoButton.setToggleState (b.autoTiming, juce::dontSendNotification);
    freeButton.setEnabled (rules.freeEnabled);
    freeButton.setToggleState (b.freeTrigger, juce::dontSendNotification);
    // A spectral band does not use the free range, so the tooltip gives that reason instead of
    // describing the button. It is set on each refresh because the setting can change at any time.
    freeButton.setTooltip (b.spectral ? i18n::translate ("Spectral bands always react to the band's own frequencies, each one separately")
                                      : i18n::translate ("Free trigger range: the dynamics react to the frequencies between LOW and HIGH instead of the band's own region"));
    spectralButton.setEnabled (rules.spectralEnabled);
    spectralButton.setToggleState (b.spectral, juce::dontSendNotification);
    const bool listening = processor.engine.getTriggerListenBand() == band;
    listenButton.setEnabled (rules.listenEnabled);
    listenButton.setToggleState (listening, juce::dontSendNotification);

    // layoutDynamicPanel stores the setting it was laid out for, so this runs once per change and
    // not on each refresh.
    if (b.freeTrigger != freeTriggerShown)
        layoutDynamicPanel();

    // Learn ends by itself once it has heard enough.
    if (learningBand == band && bandProcessor.learnedSeconds() >= learnFullSeconds)
        learnThreshold (true);
    // Read after the possible finish above, which sets learningBand to -1: the refresh that ends
    // Learn already shows the idle caption, with 0 seconds.
    const bool learning = learningBand == band;
    const auto seconds = learning ? bandProcessor.learnedSeconds() : 0.0;
    learnButton.setButtonText (learnCaption (learning, seconds));
    learnButton.setToggleState (learning, juce::dontSendNotification);

    const bool sidechainDelivered = processor.sidechainActive.load();
    sidechainButton.setEnabled (rules.sidechainEnabled);
    sidechainButton.setToggleState (b.sidechain, juce::dontSendNotification);
    // Red means that the host delivers a sidechain signal, orange that none arrives and the band
    // falls back on its own input. The colour is seen only while the button is on.
    theme::setThemedColour (sidechainButton, juce::TextButton::buttonOnColourId, sidechainDelivered ? Role::red : Role::orange);
    if (b.sidechain)
        sidechainButton.setTooltip (sidechainDelivered ? i18n::translate ("Triggered by the external sidechain input")
                                                       : i18n::translate ("No sidechain signal is routed to VORANT in the host: the band uses its own input"));
    else
        sidechainButton.setTooltip (i18n::translate ("Trigger the dynamics from the plugin's sidechain input instead of the band's own signal"));

    // These three members are what paintDynamicPanel draws the meter from. An inactive band gets 0
    // dB, so that a gain published earlier does not linger.
    liveGainDb = rules.active ? bandProcessor.getPublishedGainDb() : 0.0f;
    rangeDb = b.range;
    dynamicsActive = rules.active;

    DynamicStatusInput in;
    in.learning = learning;
    in.learnedSeconds = seconds;
    in.message = message;
    // The test for text comes first because toggleLearn clears the message but leaves messageTime
    // as it was.
    in.messageFresh = message.isNotEmpty() && clock() - messageTime < messageShownMs;
    in.listening = listening;
    in.liveGainDb = liveGainDb;
    const auto newStatus = dynamicStatusText (b, in);
    // The status is painted by the panel and is no component of its own, so a new text needs a
    // repaint; an unchanged one asks for none here.
    if (newStatus != dynamicStatus)
    {
        dynamicStatus = newStatus;
        dynamicPanel.repaint();
    }
}

// A click on the band that is learning finishes early and applies what was heard. In any other
// case Learn starts afresh on the band in view.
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
    // Drops a Learn still running on another band, leaving that band's threshold alone. It must
    // come before startLearn, as learningBand holds a single number: with band 1 learning and band
    // 3 in view, 1 is stopped, then 3 started. With none running it returns at once.
    learnThreshold (false);
    actions.startLearn (band);
    learningBand = band;
    // Otherwise the last result could still count as fresh while the new Learn runs.
    message.clear();
    refresh();
}

// Stops the running Learn, if there is one. With apply it also sets the threshold and leaves a
// message; without it the result is thrown away in silence.
void EQBandComponent::learnThreshold (bool apply)
{
    if (learningBand < 0)
        return;

    // Kept in a local because learningBand is cleared before the threshold is written. A refresh
    // set off by that write then finds Learn over and does not finish it a second time. The band
    // may also differ from the one in view.
    const int learned = learningBand;
    const auto heard = actions.stopLearn (learned);
    learningBand = -1;
    learnButton.setButtonText (learnCaption (false, 0.0));

    if (! apply)
        return;

    // No value means that too little was heard: the threshold stays as it is and only the message
    // tells why.
    if (heard.thresholdDb.has_value())
    {
        actions.applyLearnedThreshold (learned, *heard.thresholdDb);
        message = i18n::translate ("THRESH set to {db} from {s} s of audio",
                                   { { "db", formatDecibels (*heard.thresholdDb, 1, true) }, { "s", formatDecimals (heard.seconds, 1) } });
    }
    else
    {
        message = i18n::translate ("Learn needs at least 1 s of audio in this band's range. Start playback and try again.");
    }
    // Stamped for success and failure alike, so both messages expire after messageShownMs.
    messageTime = clock();
}

//==============================================================================
void EQBandComponent::layoutDynamicPanel()
{
    // With no band selected the setting counts as off, and getBand is not asked for a negative
    // index.
    freeTriggerShown = band >= 0 && processor.getBand (band).freeTrigger;
    // Rounded up so that a fraction of a pixel does not cut the title, plus 4 pixels: a width of
    // 70.2 gives 75.
    const auto titleWidth = (int) std::ceil (theme::sectionLabelWidth ("Dynamic EQ")) + 4;
    const auto l = dynamicPanelLayout (dynamicPanel.getWidth(), dynamicPanel.getHeight(), freeTriggerShown, titleWidth);
    dynamicArea = dynamicPanel.getLocalBounds();
    dynamicTitleArea = l.title;
    dynamicMeterArea = l.meter;
    dynamicStatusArea = l.status;
    dynamicSwitch.setBounds (l.dynamicSwitch);
    sidechainButton.setBounds (l.sidechain);
    learnButton.setBounds (l.learn);
    autoButton.setBounds (l.autoButton);
    freeButton.setBounds (l.free);
    spectralButton.setBounds (l.spectral);
    listenButton.setBounds (l.listen);

    // The order must match that of l.knobs, as the two are paired by index: 0 is the threshold, 5
    // the upper trigger frequency.
    ParameterKnob* row[] = { &thresholdKnob, &rangeKnob, &attackKnob, &releaseKnob, &lowKnob, &highKnob };
    for (int i = 0; i < 6; ++i)
        row[i]->setBounds (l.knobs[(size_t) i]);
    lowKnob.setVisible (freeTriggerShown);
    highKnob.setVisible (freeTriggerShown);
    // Title, meter and status are painted areas, not components, so moving the controls alone
    // would leave them drawn at their old places.
    dynamicPanel.repaint();
}

// Paints from the values that refreshDynamics stored and does not ask the engine, so what appears
// is the state of the last refresh. Without a band it draws the title and a hint, and stops there.
void EQBandComponent::paintDynamicPanel (juce::Graphics& g)
{
    const int width = dynamicPanel.getWidth(), height = dynamicPanel.getHeight();
    if (band < 0)
    {
        theme::drawSectionLabel (g, "Dynamic EQ", dynamicTitleArea.toFloat(), theme::readableText (Role::textSecondary));
        g.setColour (theme::readableText (Role::textDim));
        g.setFont (theme::uiFont (13.0f));
        g.drawFittedText (i18n::translate ("Select a Bell, Shelf or Tilt band to make its gain follow the signal level"),
                          dynamicPanel.getLocalBounds().reduced (24, 40), juce::Justification::centred, 2);
        return;
    }

    theme::drawSectionLabel (g, "Dynamic EQ", dynamicTitleArea.toFloat(), theme::readableText (dynamicsActive ? Role::text : Role::textSecondary));

    juce::ignoreUnused (width, height);
    const auto meterSlot = dynamicMeterArea;
    // The track is 6 pixels high around the slot's centre: a centre at 50 gives 47 to 53. The
    // corner radius of 3, half the height, rounds its ends fully.
    const auto track = juce::Rectangle<float> ((float) meterSlot.getX(), (float) meterSlot.getCentreY() - 3.0f,
                                               (float) meterSlot.getWidth(), 6.0f);
    g.setColour (paletteColour (Role::ink).withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (track, 3.0f);
    // A range near 0 dB would make the division below meaningless, so only the empty track is
    // drawn.
    if (dynamicsActive && std::abs (rangeDb) > 0.01f)
    {
        // Signs are dropped, so the bar grows from the left for cuts and boosts alike: -3 dB of a
        // -12 dB range fills a quarter. A gain beyond the range stops at the full width.
        const auto fraction = juce::jlimit (0.0f, 1.0f, std::abs (liveGainDb) / std::abs (rangeDb));
        // The colour carries the direction that the bar's length leaves out: the band's own colour
        // for a cut, teal otherwise.
        g.setColour (liveGainDb < 0.0f ? theme::bandColour (band) : paletteColour (Role::teal));
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * fraction), 3.0f);
    }
    // One line, or two when the text needs them, as a block centred on the meter.
    g.setColour (theme::readableText (dynamicsActive ? Role::textSecondary : Role::textDim));
    theme::drawTextInLines (g, dynamicStatus, theme::uiFont (12.0f), dynamicStatusArea, 2);
}

} // namespace vorant
