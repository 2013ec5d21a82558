#pragma once

#include "ModuleCard.h"

#include <optional>
#include <vector>

namespace vorant
{
/** One card as the rack's geometry sees it. */
struct RackSlot
{
    int preferredWidth = 0;
    bool collapsed = false;
};

/** Space between two cards of a row. */
inline constexpr int rackCardGap = 12;

/** What the row needs to show every card at its preferred width: the open cards' preferred
    widths, 44 for each collapsed card, 12 for each gap. */
int requiredRackWidth (const std::vector<RackSlot>& slots);

/** The cards' rectangles in a rack of width x height: collapsed cards 44 wide, the open
    cards sharing what is left in proportion to their preferred widths (a scale of 1 when
    those add up to 0 or less), the last open card taking the rounding remainder, so the
    open cards fill the row exactly. */
std::vector<juce::Rectangle<int>> rackCardBounds (const std::vector<RackSlot>& slots, int width, int height);

/** A row's layout text applied to the cards of ids (in their current order): the new order
    and the open cards (positions in ids, in token order). Tokens are separated by ","; each
    names a card by the text before its first ":" (exactly, case-sensitive) and opens it
    when it ends with ":1"; unknown ids, repeats and empty tokens are skipped; cards not
    named follow in their current order. Nothing when no token names a card. */
struct RowLayout
{
    std::vector<int> order, open;
};

std::optional<RowLayout> parseRowLayout (const juce::StringArray& ids, const juce::String& rowText);

/** One row of module cards (not owned). At least one card stays open; when the open cards
    do not fit, the one opened longest ago collapses, down to the last open card. Cards are
    reordered by dragging their handles. The order and open state go to and from one line
    of text (getLayout, setLayout). Message thread. */
class ModuleRack : public juce::Component
{
public:
    ModuleRack() = default;

    /** After every change of order or open state the user made (a toggle, a finished drag). */
    std::function<void()> onLayoutChanged;

    /** Appends an open card to the row and wires its toggle and drag to the rack. */
    void add (ModuleCard& card);

    /** Opens or collapses a card at the user's request, then reports the new layout. */
    void setOpen (ModuleCard& card, bool open);

    /** Applies one row's layout text leniently (parseRowLayout); reports nothing. */
    void setLayout (const juce::String& rowText);
    /** "id:1" for each open and "id:0" for each collapsed card in row order, joined by ",". */
    juce::String getLayout() const;

    /** Collapses what does not fit and moves every card but the dragged one to its place,
        with animate sliding there in 170 ms. */
    void layoutCards (bool animate);
    std::vector<juce::Rectangle<int>> computeCardBounds() const;
    int requiredWidth() const;

    /** The card follows the mouse by dx from where its drag began, swapping places with a
        neighbour whose centre it passes. */
    void dragCard (ModuleCard& card, int dx);
    /** The dragged card slides into its slot; then the new layout is reported. */
    void endDrag (ModuleCard& card);

    const std::vector<ModuleCard*>& getCards() const noexcept { return cards; }
    /** The open cards, the one opened longest ago first. */
    const std::vector<ModuleCard*>& getOpenOrder() const noexcept { return openOrder; }

    void resized() override;

private:
    std::vector<RackSlot> slots() const;
    void removeFromOpenOrder (ModuleCard& card);
    void place (ModuleCard& card, juce::Rectangle<int> bounds, bool animate);

    std::vector<ModuleCard*> cards, openOrder;
    ModuleCard* draggedCard = nullptr;
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleRack)
};
} // namespace vorant
