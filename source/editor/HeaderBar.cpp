/*
 * Builds the header strip, wires its controls to the processor's state manager, the preset actions
 * and the editor's callbacks, and paints the logo, wordmark and caption itself. Clicks go out
 * through lambdas, while state comes back by polling: timerCallback compares three counts with
 * those last shown and calls refresh only when one differs. The bypass button stays outside that
 * loop, as its attachment ties it to the parameter. resized takes the rectangles from headerLayout
 * and keeps the title's, which paintTitle needs later.
 */
#include "HeaderBar.h"

#include "HeaderBarIds.h"

#include "browser/PresetActions.h"
#include "HeaderBarLayout.h"
#include "presets/PresetManager.h"
#include "processor/EqProcessor.h"
#include "settings/Translations.h"
#include "theme/Contrast.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Skins.h"

namespace vorant
{
using theme::Role;

namespace
{
    const char* const caption = "PRECISION EQUALIZER";

} // namespace

HeaderBar::HeaderBar (EqProcessor& p, PresetActions& presetActions)
    : presetsButton (theme::Icon::presetPanel, Role::textSecondary),
      presetBrowser (p, presetActions),
      undoButton (theme::Icon::undo, Role::textSecondary),
      redoButton (theme::Icon::redo, Role::textSecondary),
      resetButton (theme::Icon::reset, Role::textSecondary),
      abControl ({ "A", "B" }),
      copyButton (theme::Icon::copy, Role::textSecondary),
      gearButton (theme::Icon::settings, Role::textSecondary),
      helpButton (theme::Icon::help, Role::textSecondary),
      bypassButton (theme::Icon::power, Role::red),
      processor (p),
      presets (presetActions.getModel())
{
    presetsButton.setTooltip ("Show or hide the preset browser");
    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    resetButton.setTooltip ("Reset everything to Init: no bands, unity gain, bypass off. Undo with Ctrl+Z.");
    // This text and the copy button's hold only until refresh, called at the end of this
    // constructor, replaces them with ones that name the slots.
    abControl.setTooltip ("A/B comparison: two independent sets of settings, each with its own preset and undo history");
    copyButton.setTooltip ("Copy the current settings to the other slot (A to B or B to A)");
    gearButton.setTooltip ("Window size and settings");
    helpButton.setTooltip ("Mouse and keyboard help");
    bypassButton.setTooltip ("Bypass the whole plugin (soft, click-free). Red = bypassed.");

    presetsButton.setComponentID (ids::header::presets);
    presetBrowser.setComponentID (ids::header::preset);
    undoButton.setComponentID (ids::header::undo);
    redoButton.setComponentID (ids::header::redo);
    resetButton.setComponentID (ids::header::reset);
    abControl.setComponentID (ids::header::ab);
    copyButton.setComponentID (ids::header::abCopy);
    gearButton.setComponentID (ids::header::settings);
    helpButton.setComponentID (ids::header::help);
    bypassButton.setComponentID (ids::header::bypass);

    abControl.accent = Role::magenta;

    // The lambdas below hold references to the state manager and presetActions, so both must
    // outlive the header bar.
    auto& states = processor.stateManager;
    // The callback is looked up at the click, so the editor can assign it after construction;
    // until then a click does nothing. The gear and help buttons work the same way.
    presetsButton.onClick = [this] { if (onTogglePresets) onTogglePresets(); };
    undoButton.onClick = [&states] { states.undo(); };
    redoButton.onClick = [&states] { states.redo(); };
    resetButton.onClick = [&presetActions] { presetActions.resetToInit(); };
    abControl.onChange = [&states] (int index) { states.selectSlot (index); };
    copyButton.onClick = [&states] { states.copyToOtherSlot(); };
    gearButton.onClick = [this] { if (onShowSettingsMenu) onShowSettingsMenu(); };
    helpButton.onClick = [this] { if (onShowHelp) onShowHelp(); };
    // The button has no onClick of its own: the click flips its toggle state, and the attachment
    // made below carries that to the parameter.
    bypassButton.setClickingTogglesState (true);

    for (auto* b : { &presetsButton, &undoButton, &redoButton, &resetButton, &copyButton, &gearButton, &helpButton, &bypassButton })
    {
        b->framed = true;
        b->repaint();
        addAndMakeVisible (*b);
    }
    addAndMakeVisible (presetBrowser);
    addAndMakeVisible (abControl);

    // Without a parameter of this id no attachment is made, and the button would toggle without
    // effect on the processor. The nullptr means that no undo manager is handed to the attachment.
    if (auto* bypass = processor.parameters.getParameter ("bypass"))
        bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (*bypass, bypassButton, nullptr);

    // The counts are taken before refresh reads the state, here and in timerCallback. A change
    // that came in between would then show as a difference at the next tick instead of being
    // missed.
    shownInputs = currentInputs();
    refresh();
    ticks.start();
}

HeaderBar::~HeaderBar()
{
    // The attachment stops listening before the button it drives goes.
    bypassAttachment.reset();
}

// Only this call changes the colour; a click on the button just asks the editor, which has to
// report the result here.
void HeaderBar::setPresetBrowserShown (bool shown)
{
    presetsButton.colour = shown ? Role::cyan : Role::textSecondary;
    presetsButton.repaint();
}

// The language belongs to the inputs because refresh puts translated text into the tooltips, which
// would otherwise stay in the old language.
HeaderBar::Inputs HeaderBar::currentInputs() const
{
    return { processor.stateManager.changeCount(), presets.identityChangeCount(), i18n::currentLanguageIndex() };
}

void HeaderBar::timerCallback()
{
    if (const auto inputs = currentInputs(); inputs != shownInputs)
    {
        shownInputs = inputs;
        refresh();
    }
}

void HeaderBar::refresh()
{
    auto& states = processor.stateManager;
    undoButton.setEnabled (states.canUndo());
    redoButton.setEnabled (states.canRedo());

    // The inner jmax keeps the upper limit from falling to -1 if the control had no items. With A
    // and B, a slot of 2 would select index 1.
    const int slot = juce::jlimit (0, juce::jmax (0, abControl.items.size() - 1), states.getCurrentSlot());
    if (abControl.selectedIndex != slot)
    {
        // Written straight to the field and not through onChange, so showing the current slot does
        // not select it once more.
        abControl.selectedIndex = slot;
        abControl.repaint();
    }

    copyButton.setTooltip (abCopyTooltip (slot));

    // A slot without a "name" property gives an empty string, which abTooltip shows as Init.
    const auto slotView = [&states] (int i)
    {
        return AbSlot { states.slotHasState (i), states.getSlotExtra (i).getProperty ("name").toString() };
    };
    const auto tip = abTooltip (slot, slotView (0), slotView (1));
    if (tip != abControl.getTooltip())
        abControl.setTooltip (tip);
}

void HeaderBar::resized()
{
    const auto layout = headerLayout (getWidth(), getHeight());
    presetsButton.setBounds (layout.presets);
    titleArea = layout.title;
    presetBrowser.setBounds (layout.presetControl);
    undoButton.setBounds (layout.undo);
    redoButton.setBounds (layout.redo);
    resetButton.setBounds (layout.reset);
    abArea = layout.ab;
    abControl.setBounds (layout.abControl);
    copyButton.setBounds (layout.copy);
    gearButton.setBounds (layout.gear);
    helpButton.setBounds (layout.help);
    bypassButton.setBounds (layout.bypass);
}

void HeaderBar::paint (juce::Graphics& g)
{
    paintTitle (g);
}

// From here on x0 is the left edge of the free space and l its width, and the two move together so
// that x0 + l stays at the title's right edge. In a title 440 px wide the logo column takes 46 and
// the gap 14, which leaves l = 380. A tagline colour that is not fully transparent selects the
// stacked form, wordmark above caption; otherwise both stand in one row.
void HeaderBar::paintTitle (juce::Graphics& g) const
{
    const auto t = titleArea.toFloat();
    const auto& skin = theme::currentSkin();

    const float f = skin.style == theme::SkinStyle::pictures ? 40.0f : 46.0f;
    const float c = juce::jmin (t.getWidth(), 46.0f);
    theme::drawLogoMark (g, { t.getX() + (c - f) / 2.0f, t.getY() + (t.getHeight() - f) / 2.0f, f, f });

    float l = t.getWidth() - c;
    const float gap = juce::jmin (l, 14.0f);
    float x0 = t.getX() + c + gap;
    l -= gap;

    if (skin.tagline.getAlpha() > 0)
    {
        // The caption sits under the wordmark, spaced out to the wordmark's width.
        const juce::Rectangle<float> mark (x0, t.getY() + (t.getHeight() - 42.0f) / 2.0f, juce::jmin (150.0f, l), 28.0f);
        const float b = theme::drawWordmark (g, mark);

        auto font = theme::uiFont (9.0f);
        const float plain = theme::textWidth (font, caption);
        const float spaced = theme::textWidth (font.withExtraKerningFactor (1.0f), caption);
        // Width grows in step with the kerning factor, so measuring at 0 and at 1 is enough to
        // solve for the factor that reaches b. With plain = 90, spaced = 261 and b = 147 it is 57
        // / 171 = 0.33. A wordmark narrower than the plain caption gives 0, so the letters are not
        // squeezed.
        font.setExtraKerningFactor (juce::jlimit (0.0f, 1.0f, (b - plain) / juce::jmax (spaced - plain, 1.0f)));

        // Wordmark 28, gap 3 and caption 11 make up the 42 px by which the block was centred.
        const juce::Rectangle<float> area (x0, mark.getBottom() + 3.0f, juce::jmax (b + 4.0f, 0.0f), 11.0f);
        g.setFont (font);
        if (! skin.light)
        {
            // Four faint copies, each shifted by 0.8 px, form a halo on dark skins; they must come
            // before the full-strength text, which would otherwise be covered. The cast picks
            // withAlpha's 0 to 255 overload, since a plain int fits that and the float one equally
            // well.
            g.setColour (skin.tagline.withAlpha ((juce::uint8) 64));
            for (const auto shift : { juce::Point<float> (0.0f, 0.8f), { 0.0f, -0.8f }, { 0.8f, 0.0f }, { -0.8f, 0.0f } })
                g.drawText (caption, area + shift, juce::Justification::centredLeft, false);
        }
        g.setColour (theme::readableText (skin.tagline));
        g.drawText (caption, area, juce::Justification::centredLeft, false);
        return;
    }

    // The wordmark may take half of the free space at most, 190 of 380 px. Capping w at l keeps l
    // from going negative.
    const float w = juce::jmin (l, theme::drawWordmark (g, { x0, t.getY() + (t.getHeight() - 40.0f) / 2.0f,
                                                            juce::jmin (190.0f, l / 2.0f), 40.0f }));
    x0 += w;
    l -= w;

    const auto font = theme::uiFont (11.5f).withExtraKerningFactor (0.24f);
    const float a = theme::textWidth (font, caption);
    // The 32 px are the 16 on either side of the dividing line. When caption and line do not fit
    // together, both are left out rather than cut short.
    if (l < a + 32.0f)
        return;

    x0 += 16.0f;
    g.setColour (theme::paletteColour (Role::ink).withAlpha ((juce::uint8) 31));
    g.fillRect (x0, t.getY() + t.getHeight() / 2.0f - 10.0f, 1.0f, 20.0f);
    x0 += 16.0f;
    l -= 32.0f;

    g.setFont (font);
    g.setColour (theme::readableText (Role::textSecondary));
    g.drawText (caption, juce::Rectangle<float> (x0, t.getY(), l, t.getHeight()), juce::Justification::centredLeft, false);
}
} // namespace vorant
