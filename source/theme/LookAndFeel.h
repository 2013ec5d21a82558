#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorant::theme
{
/** The application's look-and-feel: JUCE's standard widgets (labels, text and toggle
    buttons, combo boxes, popup menus, text editors, scroll bars, sliders, alert windows,
    tooltips) in the current skin. Each editor owns one and sets it on itself, so every
    child inherits it. Colours come from the current palette, partly copied into JUCE's
    colour ids by applyPalette (again after every skin change), partly read at paint time.
    Fonts are the built-in faces of Fonts.h. Slider properties read: "valueFont" (height
    of the value text, 13 when absent) and "bipolar" (rotary arc from the middle).
    Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    /** Copies the current palette into the JUCE colour ids this look-and-feel answers for. */
    void applyPalette();

    /** The windows' renderer: a WindowRenderer. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;

    // juce::ScrollBar::LookAndFeelMethods
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    // juce::TextEditor::LookAndFeelMethods
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // juce::AlertWindow::LookAndFeelMethods: message boxes sized to their texts (MessageWindow.h).
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // juce::Slider::LookAndFeelMethods
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // juce::TooltipWindow::LookAndFeelMethods
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // juce::FileBrowserComponent::LookAndFeelMethods: JUCE's own file chooser, whose rows
    // would draw the size and date in a fixed grey, and whose file box would leave its label
    // ("file:") only the room the English word needs.
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*, juce::FilePreviewComponent*,
                                     juce::ComboBox* currentPathBox, juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    /** Fonts asked for by the interface or monospaced family name (or JUCE's default
        names) resolve to the built-in faces, wherever this is the default look-and-feel. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};

//==============================================================================
// The look-and-feel's geometry and colour decisions, as pure functions.

/** Corner radius of a text or toggle button h pixels high: min(0.32 (h - 1), 9). */
float buttonCornerRadius (float height);

/** Height of a text button's bold font: min(0.5 h, 13.5). */
float textButtonFontHeight (int buttonHeight);

/** The font height a caption of textWidth gets in a text area of areaWidth when it does
    not fit at fontHeight: the height that makes it fit, but no less than 0.75 of it. */
float shrunkButtonFontHeight (float fontHeight, float textWidth, float areaWidth);

/** The narrowest width at which a text button of this height shows text in full: at its
    font, or, with shrunk, at the smallest font drawButtonText shrinks a long caption to
    (0.75 of it). */
float textButtonWidthFor (const juce::String& text, int height, bool shrunk);

/** The height of a combo box's font: min(0.5 h, 14). */
float comboBoxFontHeight (int boxHeight);

/** The width a combo box needs to show a text textWidth wide in full: the text and the room
    either side of it (8 px left, 22 px right for the arrow). */
float comboBoxWidthFor (float textWidth);

/** The outline colour of a combo box: the accent while the mouse is over it or while focus
    frames are shown and it has the keyboard focus, else a faint ink line; alphas
    multiplied by 0.45 when disabled. */
juce::Colour comboBoxOutlineColour (bool mouseOver, bool hasKeyboardFocus, bool enabled);

/** A tooltip of width x height for the mouse at screenPos: left of and above the
    position when it lies right of or below the parent's centre, else right and below;
    kept within parentArea. */
juce::Rectangle<int> tooltipPlacement (int width, int height, juce::Point<int> screenPos, juce::Rectangle<int> parentArea);

/** Where a linear slider's value bar starts: at the value 0 when the range starts below
    0, else at the left end x. */
float linearSliderOrigin (juce::Slider& slider, float x, float width);
} // namespace vorant::theme
