/*
 * Gives JUCE's standard widgets the look of the current skin. Colours reach them in two ways:
 * applyPalette copies the palette into JUCE's colour ids, which JUCE's own drawing code and
 * several methods here read back with findColour, while other methods ask the palette directly as
 * they paint. The free functions hold the sizes and placements that measuring and painting have to
 * agree on, so a width worked out beforehand matches what is drawn later. Where a widget needs no
 * special treatment, the methods hand over to the LookAndFeel_V4 or V2 base.
 */
#include "LookAndFeel.h"

#include "Contrast.h"
#include "FocusFrames.h"
#include "Fonts.h"
#include "Icons.h"
#include "MessageWindow.h"
#include "RotaryKnob.h"
#include "Skins.h"
#include "WindowRenderer.h"

#include <cmath>

namespace vorant::theme
{
namespace
{
    // Multiplies the alpha of disabled frames, fills, arrows and labels. The text of buttons fades
    // by 0.5 instead.
    constexpr float disabledFactor = 0.45f;

    bool isLight() { return currentSkin().light; }

    // The path for a one-pixel outline. A stroke is centred on its path, so running it through
    // pixel centres fills whole pixels instead of smearing over two: 100 by 30 gives edges at 0.5
    // and 99.5, and at 0.5 and 29.5. A size of zero gives an empty rectangle, not a negative one.
    juce::Rectangle<float> halfPixelInset (int w, int h)
    {
        return { 0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0) };
    }

    // Both getTooltipBounds and drawTooltip lay the text out here. Font and wrapping must be the
    // same for the two, or the painted text would not fit the window that was measured for it.
    juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour, float maxWidth)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::left);
        s.setWordWrap (juce::AttributedString::byWord);
        s.append (text, uiFont (13.0f), colour);
        juce::TextLayout layout;
        layout.createLayout (s, maxWidth);
        return layout;
    }

    /** A double-click in a text editor selects all of its text, after the editor's own word
        selection: the entry of a slider's value is one value to retype, and the word under the
        pointer was only "Hz" of "1.00 kHz". Holds nothing, so one serves every value box. */
    struct SelectAllOnDoubleClick final : juce::MouseListener
    {
        void mouseDoubleClick (const juce::MouseEvent& e) override
        {
            // The click may land on a component inside the editor rather than on the editor
            // itself, so the search goes up through the parents. JUCE calls listeners after the
            // component's own handler, which is why this selection replaces the word selection.
            auto* editor = dynamic_cast<juce::TextEditor*> (e.eventComponent);
            if (editor == nullptr && e.eventComponent != nullptr)
                editor = e.eventComponent->findParentComponentOfClass<juce::TextEditor>();
            if (editor != nullptr)
                editor->selectAll();
        }
    };

    // Made on first use and kept until the program ends. Editors hold only a plain pointer to
    // their listeners, so this one has to outlive every value box it is added to.
    SelectAllOnDoubleClick& selectAllOnDoubleClick()
    {
        static SelectAllOnDoubleClick listener;
        return listener;
    }
} // namespace

//==============================================================================
float buttonCornerRadius (float height)
{
    // The radius is based on the outline's height, one pixel less than the button's: 21 high gives
    // 6.4, and from 30 high on the cap of 9 applies.
    return juce::jmin (0.32f * juce::jmax (height - 1.0f, 0.0f), 9.0f);
}

// Half the button's height up to 13.5, which is reached at 27. Both getTextButtonFont and
// textButtonWidthFor depend on this, so measured and drawn text have the same size.
float textButtonFontHeight (int buttonHeight)
{
    return juce::jmin (0.5f * (float) buttonHeight, 13.5f);
}

// Text width grows in step with font height, so the fitting height follows from a ratio, but it
// never drops below three quarters of the original. With font height 12 and text 120 wide, an area
// of 100 gives 10, while an area of 60 would give 6 and is held at 9. Text narrower than the area
// would come out enlarged, so drawButtonText calls this only when the text is too wide.
float shrunkButtonFontHeight (float fontHeight, float textWidth, float areaWidth)
{
    const float fitting = textWidth > 0.0f ? areaWidth * fontHeight / textWidth : fontHeight;
    return juce::jlimit (0.1f, 10000.0f, juce::jmax (fitting, 0.75f * fontHeight));
}

// The width at which a text fits its button, or, with shrunk set, the width at which it still fits
// at the smallest size shrunkButtonFontHeight allows. At height 24 with a font 12 high the indent
// is min(8, 7) = 7, so a text 60 wide needs 74, or 45 + 14 = 59 when shrunk. The factor 0.75 must
// stay equal to the floor used there.
float textButtonWidthFor (const juce::String& text, int height, bool shrunk)
{
    const auto font = uiFont (textButtonFontHeight (height), juce::Font::bold);
    // The indent drawButtonText keeps on either side, for a button at least as wide as high.
    const int indent = juce::jmin (height / 4 + 2, juce::roundToInt (0.6f * font.getHeight()));
    return textWidth (font, text) * (shrunk ? 0.75f : 1.0f) + 2.0f * (float) indent;
}

float comboBoxFontHeight (int boxHeight)
{
    return juce::jmin (0.5f * (float) boxHeight, 14.0f);
}

// The 30 pixels are 8 before the text and 22 after it for the arrow. positionComboBoxText calls
// this with 0 to get the same reserve, so a box sized here gives its text exactly the width asked
// for.
float comboBoxWidthFor (float textWidth)
{
    return textWidth + 30.0f;
}

// Hover always brings out the accent outline, keyboard focus only while focus frames are being
// shown. The alpha is on the 0 to 255 scale: a disabled box gets 80 instead of 178 with the
// accent, and 13 instead of 28 without.
juce::Colour comboBoxOutlineColour (bool mouseOver, bool hasKeyboardFocus, bool enabled)
{
    const float e = enabled ? 1.0f : disabledFactor;
    if (mouseOver || (focusFramesVisible && hasKeyboardFocus))
        return paletteColour (Role::accent).withAlpha ((juce::uint8) juce::roundToInt (178.0f * e));
    return paletteColour (Role::ink).withAlpha ((juce::uint8) juce::roundToInt (28.0f * e));
}

// The tip goes to the side of the mouse that has more room, then is pushed back inside the parent.
// In a parent of 800 by 600 at the origin, a tip of 100 by 24 lands at (124, 106) for the mouse at
// (100, 100), and at (588, 470) for the mouse at (700, 500).
juce::Rectangle<int> tooltipPlacement (int width, int height, juce::Point<int> p, juce::Rectangle<int> parent)
{
    const int x = p.x > parent.getX() + parent.getWidth() / 2 ? p.x - width - 12 : p.x + 24;
    const int y = p.y > parent.getY() + parent.getHeight() / 2 ? p.y - height - 6 : p.y + 6;
    return juce::Rectangle<int> (x, y, width, height).constrainedWithin (parent);
}

// Where the coloured part of the track begins: at the value zero if the range goes below it, else
// at the left end. For an evenly spread range of -12 to 12 on a track 200 wide at x = 0 this is
// 100, so the bar grows left or right from the middle.
float linearSliderOrigin (juce::Slider& slider, float x, float width)
{
    if (slider.getMinimum() < 0.0)
        return x + (float) slider.valueToProportionOfLength (0.0) * width;
    return x;
}

//==============================================================================
std::unique_ptr<juce::LowLevelGraphicsContext> LookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                                   const juce::RectangleList<int>& initialClip)
{
    // JUCE asks a window's look-and-feel for a context when it paints that window into an image in
    // software, so this is where the program's own renderer takes over from the standard one.
    return std::make_unique<WindowRenderer> (imageToRenderOn, origin, initialClip);
}

LookAndFeel::LookAndFeel()
{
    // The base class uses this family for fonts that ask only for the default sans serif, in case
    // getTypefaceForFont below has no built-in face for them.
    setDefaultSansSerifTypefaceName (uiFontFamily);
    applyPalette();
}

// The ids hold plain colours, not links to the palette, so this has to run again after the skin
// changes. A colour set on a component itself still wins over the one stored here.
void LookAndFeel::applyPalette()
{
    const bool light = isLight();
    const auto white = juce::Colours::white;
    const auto none = juce::Colours::transparentBlack;

    setColour (juce::ResizableWindow::backgroundColourId, paletteColour (Role::bgBottom));
    setColour (juce::Label::textColourId, paletteColour (Role::text));
    setColour (juce::Slider::textBoxTextColourId, paletteColour (Role::text));
    setColour (juce::Slider::textBoxOutlineColourId, none);
    setColour (juce::Slider::textBoxBackgroundColourId, none);
    setColour (juce::Slider::textBoxHighlightColourId, paletteColour (Role::accent).withAlpha (0.4f));
    setColour (juce::Slider::rotarySliderFillColourId, paletteColour (Role::accent));
    setColour (juce::ComboBox::backgroundColourId, paletteColour (Role::control));
    setColour (juce::ComboBox::textColourId, paletteColour (Role::text));
    setColour (juce::ComboBox::outlineColourId, paletteColour (Role::outline));
    setColour (juce::ComboBox::arrowColourId, paletteColour (Role::textSecondary));
    setColour (juce::PopupMenu::backgroundColourId, paletteColour (Role::surface));
    setColour (juce::PopupMenu::textColourId, paletteColour (Role::text));
    setColour (juce::PopupMenu::headerTextColourId, readableText (Role::textSecondary));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, paletteColour (Role::accent).withAlpha (0.3f));
    // Highlighted rows and switched-on buttons turn white in dark skins, but keep the normal text
    // colour in light ones, where white would be lost on a pale tint. The same choice is made for
    // file lists further down and again in drawToggleButton.
    setColour (juce::PopupMenu::highlightedTextColourId, light ? paletteColour (Role::text) : white);
    setColour (juce::TextButton::buttonColourId, paletteColour (Role::control));
    setColour (juce::TextButton::buttonOnColourId, paletteColour (Role::accent));
    setColour (juce::TextButton::textColourOffId, readableText (Role::textSecondary));
    setColour (juce::TextButton::textColourOnId, light ? paletteColour (Role::text) : white);
    setColour (juce::ToggleButton::tickColourId, paletteColour (Role::cyan));
    setColour (juce::TextEditor::backgroundColourId, paletteColour (Role::ink).withAlpha (light ? 0.05f : 0.04f));
    setColour (juce::TextEditor::textColourId, paletteColour (Role::text));
    setColour (juce::TextEditor::outlineColourId, paletteColour (Role::ink).withAlpha (light ? 0.18f : 0.10f));
    setColour (juce::TextEditor::focusedOutlineColourId, paletteColour (Role::accent));
    setColour (juce::TextEditor::highlightColourId, paletteColour (Role::accent).withAlpha (0.4f));
    setColour (juce::CaretComponent::caretColourId, paletteColour (Role::cyan));
    setColour (juce::AlertWindow::backgroundColourId, paletteColour (Role::surface));
    setColour (juce::AlertWindow::textColourId, paletteColour (Role::text));
    setColour (juce::AlertWindow::outlineColourId, paletteColour (Role::outline));
    setColour (juce::TooltipWindow::backgroundColourId, paletteColour (Role::surface));
    setColour (juce::TooltipWindow::textColourId, paletteColour (Role::text));
    setColour (juce::ScrollBar::thumbColourId, paletteColour (Role::ink).withAlpha (0.16f));
    setColour (juce::ListBox::backgroundColourId, none);

    // The windows JUCE opens by itself: its own file chooser (when the desktop has none), the
    // audio settings, message boxes and text-entry dialogs. They draw with JUCE's code, which
    // reads these ids; left to LookAndFeel_V4 they would keep its dark scheme in every skin.
    const auto highlightedText = light ? paletteColour (Role::text) : white;
    setColour (juce::DocumentWindow::textColourId, paletteColour (Role::text));
    setColour (juce::FileChooserDialogBox::titleTextColourId, paletteColour (Role::text));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, paletteColour (Role::text));
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, paletteColour (Role::accent).withAlpha (0.3f));
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, highlightedText);
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, paletteColour (Role::control));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, paletteColour (Role::text));
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, paletteColour (Role::textSecondary));
    // The same tint as the text editor background above, so the file name box looks like any other
    // entry field. The two need changing together.
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId,
               paletteColour (Role::ink).withAlpha (light ? 0.05f : 0.04f));
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, paletteColour (Role::text));
    setColour (juce::TextEditor::highlightedTextColourId, paletteColour (Role::text));
    setColour (juce::ListBox::outlineColourId, paletteColour (Role::outline));
    setColour (juce::ListBox::textColourId, paletteColour (Role::text));
    setColour (juce::ToggleButton::textColourId, paletteColour (Role::text));
    setColour (juce::ToggleButton::tickDisabledColourId, paletteColour (Role::textDim));
}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                 int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    // The thumb is inset by 2 pixels on either side across the bar, so the default bar of 8 shows
    // a thumb 4 wide with fully round ends. Along the bar it uses JUCE's start and size unchanged,
    // which keeps the painted thumb under the spot where it can be grabbed.
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x + 2, (float) thumbStart, (float) width - 4, (float) thumbSize)
                                : juce::Rectangle<float> ((float) thumbStart, (float) y + 2, (float) thumbSize, (float) height - 4);
    g.setColour (paletteColour (Role::ink).withAlpha (mouseDown ? 0.3f : (mouseOver ? 0.22f : 0.12f)));
    g.fillRoundedRectangle (thumb, juce::jmin (thumb.getWidth(), thumb.getHeight()) / 2);
}

int LookAndFeel::getDefaultScrollbarWidth() { return 8; }

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto area = halfPixelInset (button.getWidth(), button.getHeight());
    const float r = buttonCornerRadius ((float) button.getHeight());
    const float e = button.isEnabled() ? 1.0f : disabledFactor;

    // A button that is on ignores hover and press. Its colour comes from findColour, so a single
    // button can carry its own on-colour, whereas the off state below is always a faint layer of
    // ink and uses neither the button's colour id nor the colour passed in.
    if (button.getToggleState())
    {
        const auto c = button.findColour (juce::TextButton::buttonOnColourId);
        // withAlpha replaces the alpha of the colour rather than scaling it, so the disabled
        // factor is multiplied into each value. The gradient runs from the top edge of the outline
        // to its bottom edge.
        g.setGradientFill (juce::ColourGradient (c.withAlpha (0.5f * e), 0.5f, 0.5f, c.darker (0.5f).withAlpha (0.3f * e),
                                                 0.5f, area.getHeight() + 0.5f, false));
        g.fillRoundedRectangle (area, r);
        g.setColour (c.brighter (0.2f).withAlpha (0.9f * e));
        g.drawRoundedRectangle (area, r, 1.0f);
        return;
    }

    const auto ink = paletteColour (Role::ink);
    g.setColour (ink.withAlpha ((down ? 0.11f : (highlighted ? 0.075f : 0.045f)) * e));
    g.fillRoundedRectangle (area, r);
    g.setColour (ink.withAlpha ((highlighted ? 0.2f : 0.11f) * e));
    g.drawRoundedRectangle (area, r, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return uiFont (textButtonFontHeight (buttonHeight), juce::Font::bold);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    auto font = getTextButtonFont (button, button.getHeight());
    const int w = button.getWidth(), h = button.getHeight();
    // For a button at least as wide as high this is the indent textButtonWidthFor reckons with; a
    // change to one without the other would make buttons sized for their text shrink or cut it.
    const int indent = juce::jmin (juce::jmin (w, h) / 4 + 2, juce::roundToInt (0.6f * font.getHeight()));
    const int topIndent = juce::jmin (juce::roundToInt (0.3f * (float) h), 4);
    const juce::Rectangle<int> area (indent, topIndent, juce::jmax (w - 2 * indent, 0), juce::jmax (h - 2 * topIndent, 0));

    const auto text = button.getButtonText();
    const float width = textWidth (font, text);
    // Text that fits is left to JUCE. Only text that is too wide is handled below: it gets a
    // smaller font rather than squeezed letters, and if the smallest size is still too wide,
    // drawText ends it with an ellipsis.
    if (width <= (float) area.getWidth())
    {
        juce::LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    font.setHeight (shrunkButtonFontHeight (font.getHeight(), width, (float) area.getWidth()));
    g.setFont (font);
    // A disabled button's text fades below the least contrast on purpose, as it does nothing.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawText (text, area, juce::Justification::centred, true);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // A toggle button is drawn as a push button that stays lit, with no tick box. The colour
    // argument can be empty because drawButtonBackground does not read it.
    drawButtonBackground (g, button, {}, highlighted, down);

    const auto colour = button.getToggleState() ? (isLight() ? paletteColour (Role::text) : juce::Colours::white)
                                                : readableText (Role::textSecondary);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (uiFont (12.0f, juce::Font::bold));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The corner radius is 0.35 of the height up to 8, so editors of several lines do not get huge
    // corners. drawTextEditorOutline repeats the formula, and the two must match or the fill would
    // show outside the outline.
    const auto area = halfPixelInset (width, height);
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (area, juce::jmin (0.35f * area.getHeight(), 8.0f));
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto area = halfPixelInset (width, height);
    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (focused ? editor.findColour (juce::TextEditor::focusedOutlineColourId).withAlpha (0.8f)
                         : editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (area, juce::jmin (0.35f * area.getHeight(), 8.0f), 1.0f);
}

//==============================================================================
juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                   const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType icon,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // JUCE's own box, buttons and keys; only its size and the place of its parts are this look's.
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, icon, numButtons,
                                                            associatedComponent);
    // The fit comes last because it works on the finished window, with its text and buttons
    // already in place. It stays attached to the window, and drawAlertBox looks it up there when
    // painting.
    MessageFit::attach (*window, message, associatedComponent).fitToText();
    return window;
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& layout)
{
    const auto bounds = window.getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (paletteColour (Role::surface), 0.0f, 0.0f, paletteColour (Role::surfaceLow), 0.0f,
                                             bounds.getHeight(), false));
    g.fillRect (bounds);
    g.setColour (paletteColour (Role::accent).withAlpha (0.5f));
    g.drawRect (bounds, 1.0f);

    // An alert window that was constructed directly has not gone through createAlertWindow and may
    // have no fit; then the layout and text area worked out by JUCE are used.
    if (auto* fit = MessageFit::of (window); fit != nullptr && fit->isFitted())
        fit->drawTexts (g);
    else
        layout.draw (g, textArea.toFloat());
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (paletteColour (Role::surface));
    g.setColour (paletteColour (Role::accent).withAlpha (0.35f));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont() { return uiFont (14.0f); }

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    const float e = enabled ? 1.0f : disabledFactor;
    const auto area = halfPixelInset (width, height);
    const float r = juce::jmin (0.32f * area.getHeight(), 8.0f);
    // The argument true counts child components as well. The label lies over much of the box, so
    // without it the hover look would vanish as soon as the mouse reached the text; the focus test
    // below does the same.
    const bool over = box.isMouseOver (true);

    g.setColour (paletteColour (Role::ink).withAlpha ((over ? 0.08f : 0.045f) * e));
    g.fillRoundedRectangle (area, r);
    g.setColour (comboBoxOutlineColour (over, box.hasKeyboardFocus (true), enabled));
    g.drawRoundedRectangle (area, r, 1.0f);

    drawIcon (g, Icon::chevronDown, { (float) width - 21.0f, ((float) height - 14.0f) / 2, 14.0f, 14.0f },
              paletteColour (Role::textSecondary).withMultipliedAlpha (e));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return uiFont (comboBoxFontHeight (box.getHeight()));
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // With the arrow's left edge at width - 21, the text stops one pixel short of it: in a box 120
    // wide the label covers 8 to 98 and the arrow 99 to 113.
    label.setBounds (8, 1, box.getWidth() - (int) comboBoxWidthFor (0.0f), box.getHeight() - 2);
    label.setFont (uiFont (comboBoxFontHeight (box.getHeight())));
}

//==============================================================================
void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label is being edited its text editor shows the text on top of it, so the text
    // must not be painted here as well. JUCE's V2 drawing leaves it out in that state.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : disabledFactor));
    g.setFont (label.getFont());
    // One line at full letter width: the scale limit of 1.0 forbids squeezing, so text that is too
    // long ends in an ellipsis. The text uses the whole of the label's bounds, without the border
    // JUCE would take off.
    g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(), 1, 1.0f);
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position, float minPosition,
                                    float maxPosition, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the horizontal slider and the bar have a look of their own. Vertical sliders and those
    // with two or three values go to JUCE, which is why the minimum and maximum positions are not
    // used below.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearBar)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }

    const auto c = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const float fx = (float) x, fw = (float) width;
    // The track is 4 pixels high, so its top is 2 above the middle: with y = 0 and height 24 it
    // starts at 10, and the thumb is centred on 12.
    const float top = (float) y + (float) height / 2.0f - 2.0f;

    g.setColour (paletteColour (Role::ink).withAlpha (0.08f));
    g.fillRoundedRectangle (fx, top, fw, 4.0f, 2.0f);

    const float origin = linearSliderOrigin (slider, fx, fw);
    // The gradient spans the whole track and not just the coloured part, so the colour at a given
    // place stays the same while the value moves.
    g.setGradientFill (juce::ColourGradient (c.darker (0.2f), fx, 0.0f, c.brighter (0.3f), fx + fw, 0.0f, false));
    // The value may lie on either side of the origin, hence the smaller of the two as left edge
    // and the absolute distance as width: position 50 with origin 100 fills from 50 to 100.
    g.fillRoundedRectangle (juce::jmin (position, origin), top, std::abs (position - origin), 4.0f, 2.0f);

    const auto thumb = juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ position, top + 2.0f });
    g.setColour (juce::Colours::white);
    g.fillEllipse (thumb);
    // A white thumb hardly stands out in a light skin, so it gets a ring in the slider's colour
    // there.
    if (isLight())
    {
        g.setColour (c.withAlpha (0.8f));
        g.drawEllipse (thumb, 1.0f);
    }
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float start,
                                    float end, juce::Slider& slider)
{
    // Whether the knob's arc is two-sided is read from a property the slider's owner sets on the
    // component; a slider without it counts as one-sided. The property is read on each paint, so
    // changing it needs a repaint to show.
    const bool bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    const auto layout = knobLayout ({ (float) x, (float) y, (float) width, (float) height }, position, start, end, bipolar);
    drawRotaryKnob (g, layout, slider.findColour (juce::Slider::rotarySliderFillColourId), slider.isEnabled(),
                    currentSkin().kind);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Read only while the box is being made, so the property has to be set before then; a later
    // change shows once the slider makes a new box.
    const auto height = (float) (double) slider.getProperties().getWithDefault ("valueFont", 13.0);
    label->setFont (uiFont (height));
    label->setJustificationType (juce::Justification::centred);
    // JUCE has just set colours on the label itself, and those would win over the ids from
    // applyPalette, so they are replaced here. The visible ones name a palette role; the
    // transparent ones are the same in any skin and are set directly.
    setThemedColour (*label, juce::Label::textColourId, Role::text);
    label->setColour (juce::Label::backgroundColourId, transparent());
    label->setColour (juce::Label::outlineColourId, transparent());
    setThemedColour (*label, juce::Label::backgroundWhenEditingColourId, Role::surfaceLow);
    setThemedColour (*label, juce::Label::textWhenEditingColourId, Role::text);
    setThemedColour (*label, juce::Label::outlineWhenEditingColourId, Role::accent);
    // A label makes a new editor for each edit, so the listener is added each time one opens. The
    // argument true also passes on clicks that land on the editor's children. The captured pointer
    // cannot go stale, since the function is stored in the label it points to.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
            editor->addMouseListener (&selectAllOnDoubleClick(), true);
    };
    return label;
}

//==============================================================================
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // The colour does not affect the size, so any will do for measuring. Lines wrap at 400, and
    // the padding is 10 at the sides and 6 above and below. Rounding up matters: text 130.4 by
    // 15.6 gives 151 by 28, which leaves drawTooltip 131 for the text, whereas 150 would leave 130
    // and force another line break.
    const auto layout = tooltipLayout (text, juce::Colours::black, 400.0f);
    const int w = (int) std::ceil (layout.getWidth() + 20.0f);
    const int h = (int) std::ceil (layout.getHeight() + 12.0f);
    return tooltipPlacement (w, h, screenPos, parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (paletteColour (Role::surface));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (paletteColour (Role::accent).withAlpha (0.45f));
    g.drawRoundedRectangle (halfPixelInset (width, height), 6.0f, 1.0f);

    // Takes off the same padding that getTooltipBounds added. Unless the tip was cut down to fit a
    // small parent, the lines therefore break where they did when measured.
    const auto layout = tooltipLayout (text, paletteColour (Role::text), (float) (width - 20));
    layout.draw (g, { 10.0f, 6.0f, (float) juce::jmax (width - 20, 0), (float) juce::jmax (height - 12, 0) });
}

//==============================================================================
void LookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                              juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                              juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // JUCE places everything first, because the correction below starts from those positions.
    juce::LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
    if (filenameBox == nullptr || currentPathBox == nullptr)
        return;

    // The label attached to the file box's left takes what its text needs, as the label
    // measures it; the box starts after it, the label at the path box's left edge.
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getAttachedComponent() == filenameBox)
        {
            // Adding a half before rounding keeps the result from falling below the text's width:
            // 41.2 becomes 42. With the path box at 8 and a need of 60, a file box running from 50
            // to 400 is changed to run from 68 to 400.
            const int need = juce::roundToInt (getLabelFont (*label).getStringWidthFloat (label->getText()) + 0.5f)
                           + getLabelBorderSize (*label).getLeftAndRight();
            const int left = currentPathBox->getX() + need;
            // The box is only ever moved to the right, and its right edge stays put. If the label
            // needs more than there is, the box shrinks to zero width instead of getting a
            // negative one.
            if (filenameBox->getX() < left)
                filenameBox->setBounds (filenameBox->getBounds().withLeft (juce::jmin (left, filenameBox->getRight())));
        }
}

void LookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&, const juce::String& filename,
                                      juce::Image* icon, const juce::String& fileSizeDescription,
                                      const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int,
                                      juce::DirectoryContentsDisplayComponent& display)
{
    // The display interface is not itself a component, though the lists that implement it usually
    // are. When the cast works, colours set on that list or its parents count; otherwise the ones
    // stored in this look are used.
    auto* list = dynamic_cast<juce::Component*> (&display);
    const auto colour = [this, list] (int id) { return list != nullptr ? list->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colour (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int textX = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, textX - 4.0f, (float) height - 4.0f);
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    // The file's own icon may not be there, so a general folder or document picture stands in for
    // it. Both are centred and only ever made smaller, so small icons stay sharp.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4, placement, false);
    else if (auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        drawable->drawWithin (g, iconArea, placement, 1.0f);

    const auto text = colour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                             : juce::DirectoryContentsDisplayComponent::textColourId);
    // Size and date appear only for files, and only in rows wider than 450. At 500 wide the name
    // runs from 32 to 350, the size from 350 to 392 and the date from 400 to 492; otherwise the
    // name gets the full width.
    const bool details = width > 450 && ! isDirectory;
    const int sizeX = juce::roundToInt ((float) width * 0.7f), dateX = juce::roundToInt ((float) width * 0.8f);
    g.setColour (text);
    g.setFont ((float) height * 0.7f);
    g.drawFittedText (filename, textX, 0, (details ? sizeX : width) - textX, height, juce::Justification::centredLeft, 1);
    if (! details)
        return;

    // The quieter colour is meant for the plain background, so on the highlight the details take
    // the same colour as the name.
    g.setColour (isItemSelected ? text : readableText (Role::textSecondary));
    g.setFont ((float) height * 0.5f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

//==============================================================================
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Built-in faces come first, so they are used whatever the system has installed; a null result
    // sends the font on to JUCE's own lookup. JUCE puts this question to the default
    // look-and-feel, so this method counts for all text only when an instance is set as the
    // default.
    if (auto face = builtInTypefaceFor (font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
} // namespace vorant::theme
