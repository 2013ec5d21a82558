#pragma once

#include "theme/CardOverlay.h"
#include "theme/IconButton.h"

namespace vorant
{
/** Where the help overlay's parts go in an overlay of width x height window pixels. The
    card is min(width - 60, 860) x min(height - 60, 720), centred; its header row is the top
    54 px less 24 px on each side, with the 30 px close button centred in the row's right
    34 px and the title left of it; the text box fills the card below the header row, 24 px
    in from the sides and 18 px up from the bottom. */
struct HelpOverlayLayout
{
    juce::Rectangle<int> card, header, title, closeButton, textBox;
};

HelpOverlayLayout helpOverlayLayout (int width, int height);

/** The mouse and keyboard reference in English, its lines joined by line feeds (none after
    the last): the text shown in English, and the key of its Russian and Spanish. */
juce::String helpText();

/** What the editor shows in the help overlay, in the current language. */
struct HelpContent
{
    juce::String title, text;
};

HelpContent translatedHelp();

/** The mouse and keyboard reference over the whole editor window: a card with a title and
    a scrolling read-only text box. The editor shows it with show (translatedHelp()'s title
    and text), and again after a language change while it is visible; it hides with its
    close button, Escape (also while the text box has the focus) or a press on the dimmed
    area. Message thread. */
class HelpOverlay : public CardOverlay
{
public:
    HelpOverlay();

    /** Shows title and text (both already in the current language), the text from its top,
        in front of the editor's other children and with the keyboard focus. */
    void show (const juce::String& title, const juce::String& text);

    const juce::String& getTitle() const noexcept { return title; }
    juce::TextEditor& getTextBox() noexcept { return textBox; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    void resized() override;
    void lookAndFeelChanged() override;

    /** Height of the help text's font. */
    static constexpr float textHeight = 14.0f;

private:
    juce::Rectangle<int> cardBounds() const override;
    void paintOnCard (juce::Graphics& g) override;

    juce::String title;
    juce::TextEditor textBox;
    theme::IconButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpOverlay)
};
} // namespace vorant
