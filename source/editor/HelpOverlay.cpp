/*
 * Shows a title and a read-only text on a card centred in the overlay, and holds the mouse and
 * keyboard help as content for it. helpOverlayLayout alone decides the geometry; resized,
 * cardBounds and paintOnCard each ask it again for the current size, so their results agree.
 * translatedHelp builds title and text in the current language, and show fills the box before it
 * brings the overlay up. Closing only hides the overlay, so the same object can be shown again.
 */
#include "HelpOverlay.h"

#include "OverlayIds.h"
#include "theme/Fonts.h"
#include "theme/Icons.h"
#include "theme/Retranslation.h"
#include "theme/Skins.h"
#include "settings/Translations.h"

namespace vorant
{
namespace
{
    using theme::Role;

    constexpr juce::uint8 cardFillAlpha = 235;
    // windowMargin is the total for both sides, so a card below its maximum size keeps 30 px to
    // each edge.
    constexpr int cardMaxWidth = 860, cardMaxHeight = 720, windowMargin = 60;
    constexpr int sideInset = 24, headerHeight = 54, bottomInset = 18;
    constexpr int closeSlotWidth = 34, closeButtonSize = 30;

    // One entry of the translation texts holds all of it; the groups of four blanks set
    // the items of a line apart.
    const char* const helpLines[] = {
        "GRAPH",
        "Double-click empty area: add a band (left edge: low cut, right edge: high cut)",
        "Drag a dot: frequency and gain    Shift: fine    Alt: one axis only (Alt may come after the button)",
        "Mouse wheel over a dot: Q (low/high cut: slope)    Shift: fine",
        "Double-click a dot: type the frequency (100, 2k, A4, C#2+13)",
        "Alt-click a dot: bypass the band (where the desktop takes Alt-click: the power button in the Band panel)",
        "Right-click a dot or the background: band menu / add-band menu (Split into L+R or M+S)",
        "Drag from the curve: create a band there (the shape is previewed on hover)",
        "Drag from a spectrum peak: Peak Grab, a bell exactly on that peak",
        "Ctrl+wheel: zoom frequencies    drag the scale: pan    double-click the scale: full range",
        "Ctrl+Alt-drag a dot: hear the band soloed while moving it (the keys may come after the button)    wheel over SOLO: solo level",
        "Match (above the graph): EQ Match panel    Sketch: draw the curve you want, bands follow",
        "Resonances (above the graph): play the material; after 8 s narrow cuts are added where",
        "single frequencies stick out (one undo step)",
        "EQ Match, Genre...: a genre target curve as the reference instead of a song",
        "",
        "LOUDNESS (LUFS column next to IN / OUT)",
        "Bar: short-term (3 s)    line: momentary (400 ms)    number: integrated (EBU R128)",
        "Click the column to reset the integrated value. Marks at -23 and -14 LUFS.",
        "",
        "MODULES",
        "Drag a module title to move the module along its row",
        "Double-click a title or press the minus: collapse to a strip    click a strip: open    F11: full screen",
        "A full row makes room by itself: the module opened longest ago collapses",
        "Gear menu: interface scale 75-200 %, Dynamic EQ panel, reset panel layout",
        "",
        "SEVERAL BANDS AT ONCE",
        "Drag a rectangle on the background, Ctrl- or Shift-click dots (or band chips), Ctrl+A",
        "Dragging one selected dot moves them all; the band panel, menus, wheel and arrow keys",
        "change all selected bands. FREQ and Q keep their ratios, GAIN moves by the same dB.",
        "",
        "KEYBOARD (click the graph first)",
        "Delete: delete selected bands    Tab / Shift+Tab: next / previous band",
        "Left/Right: frequency    Up/Down: gain    Shift: fine",
        "Ctrl+C / Ctrl+V / Ctrl+D: copy / paste / duplicate band",
        "Ctrl+Z, Ctrl+Shift+Z: undo / redo",
        "Space (Standalone): play / pause",
        "",
        "PRESETS (left panel)",
        "Click a preset to load it, the heart to add it to Favorites, right-click for",
        "rename / duplicate / delete. An amber dot means the settings changed since loading.",
        "Circular arrow next to undo/redo: reset everything to Init (undoable).",
        "A/B: two sets of settings, each with its own preset and undo history.",
        "Level Match (GLOBAL panel): Bypass and A/B at equal loudness, for a fair comparison.",
        "",
        "DYNAMIC EQ",
        "Switch it on in the Dynamic EQ panel, then THRESH / RANGE / ATTACK / RELEASE.",
        "Nothing happens until the signal in the band goes above THRESH: watch the meter.",
        "EXT SC: trigger from the plugin's sidechain input (route it in your DAW).",
    };
} // namespace

// At 1000 x 700 the card is 860 x 640 at (70, 30): the width meets its maximum, the height is 700
// - 60. An overlay of 60 px or less in one direction gives a card of size 0 there, not a negative
// one.
HelpOverlayLayout helpOverlayLayout (int width, int height)
{
    const int cw = juce::jlimit (0, cardMaxWidth, width - windowMargin);
    const int ch = juce::jlimit (0, cardMaxHeight, height - windowMargin);
    const juce::Rectangle<int> card ((width - cw) / 2, (height - ch) / 2, cw, ch);

    HelpOverlayLayout layout;
    layout.card = card;
    layout.header = { card.getX() + sideInset, card.getY(), juce::jmax (cw - 2 * sideInset, 0), juce::jmin (ch, headerHeight) };

    auto titleArea = layout.header;
    // The slot is cut off before the title's area is stored, so a long title cannot run under the
    // close button. Centring 30 in the 34 px slot leaves 2 px on either side, and 12 px above and
    // below in a header of full height.
    const auto closeSlot = titleArea.removeFromRight (closeSlotWidth);
    layout.title = titleArea;
    layout.closeButton = closeSlot.withSizeKeepingCentre (closeButtonSize, closeButtonSize);

    // The text starts below the header and ends 18 px above the card's lower edge: a card 640 high
    // leaves 640 - 54 - 18 = 568. On a card lower than 72 px the height is 0.
    layout.textBox = { card.getX() + sideInset, card.getY() + headerHeight, layout.header.getWidth(),
                       juce::jmax (ch - headerHeight - bottomInset, 0) };
    return layout;
}

// The joined string is also what translatedHelp passes to translate as one piece. Changing a
// single line, or even a blank, changes the text that is looked up, so the entry in the
// translation texts has to change with it. Empty items become blank lines between the sections.
juce::String helpText()
{
    juce::StringArray lines;
    for (const char* line : helpLines)
        lines.add (line);
    return lines.joinIntoString ("\n");
}

// Translates at the time of the call. Text already shown does not follow a change of language by
// itself; it needs a new call and another show().
HelpContent translatedHelp()
{
    return { i18n::translate ("VORANT - mouse and keyboard"), i18n::translate (helpText()) };
}

HelpOverlay::HelpOverlay()
    : CardOverlay (cardFillAlpha), closeButton (theme::Icon::close, Role::textSecondary)
{
    // The second true turns on word wrap, so long lines break at the box's width instead of
    // scrolling sideways.
    textBox.setMultiLine (true, true);
    textBox.setReadOnly (true);
    textBox.setCaretVisible (false);
    textBox.setScrollbarsShown (true);
    textBox.setPopupMenuEnabled (true);
    textBox.setIndents (0, 4); // the text lines up with the title above it
    // With background and outlines transparent, the card shows through and the text seems to stand
    // directly on it, also while the box has the focus.
    for (const auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                           juce::TextEditor::focusedOutlineColourId })
        textBox.setColour (id, theme::transparent());
    theme::setThemedColour (textBox, juce::TextEditor::textColourId, Role::text);
    // The text arrives translated in show(); the translation walk must leave it alone.
    textBox.getProperties().set (i18n::noTranslateProperty, true);
    // A read-only editor passes Escape on to this overlay's keyPressed; an editor that
    // took Escape itself would come here, with the modifiers still held if there were any.
    textBox.onEscapeKey = [this]
    {
        // Only Escape by itself closes the overlay; Shift+Escape, for example, leaves it open.
        if (! juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown())
            setVisible (false);
    };

    closeButton.setTooltip ("Close");
    closeButton.onClick = [this] { setVisible (false); };
    textBox.setComponentID (ids::help::text);
    closeButton.setComponentID (ids::help::close);

    addAndMakeVisible (textBox);
    addAndMakeVisible (closeButton);
}

void HelpOverlay::show (const juce::String& newTitle, const juce::String& text)
{
    title = newTitle;
    // In a TextEditor the font applies to text inserted afterwards, so it must be set before
    // setText. Setting it at each show also picks up a UI font that has changed since the last
    // time.
    textBox.setFont (theme::uiFont (textHeight));
    // Emptied first, so the caret and the scroll position start again at the top even
    // when the text is the one already shown.
    textBox.setText ({}, false);
    // The false in both calls suppresses the change notification, as this is not an edit by the
    // user.
    textBox.setText (text, false);
    bringUp();
    // The title is painted by paintOnCard and is not part of the text box. If the overlay is
    // already visible, a new title needs this repaint to appear.
    repaint();
}

// Worked out from the current size and not stored, so it is right even before resized has run for
// that size.
juce::Rectangle<int> HelpOverlay::cardBounds() const
{
    return helpOverlayLayout (getWidth(), getHeight()).card;
}

void HelpOverlay::resized()
{
    const auto layout = helpOverlayLayout (getWidth(), getHeight());
    textBox.setBounds (layout.textBox);
    closeButton.setBounds (layout.closeButton);
}

void HelpOverlay::paintOnCard (juce::Graphics& g)
{
    g.setColour (theme::paletteColour (Role::text));
    g.setFont (theme::uiFont (17.0f, juce::Font::bold));
    // The last argument lets a title that is too long for its area, as a translation may be, end
    // in an ellipsis.
    g.drawText (title, helpOverlayLayout (getWidth(), getHeight()).title, juce::Justification::centredLeft, true);
}

// The title needs no such step, since paintOnCard reads the palette each time it paints. The true
// below also makes the colour the one for text inserted later.
void HelpOverlay::lookAndFeelChanged()
{
    CardOverlay::lookAndFeelChanged();
    // Text already in the box keeps the colour it was inserted with.
    textBox.applyColourToAllText (theme::paletteColour (Role::text), true);
}
} // namespace vorant
