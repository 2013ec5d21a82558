/*
 * Turns a row's order and open state into card rectangles, and keeps cards, openOrder and the
 * cards' collapsed flags in step while the user toggles, drags or a layout text is applied. The
 * free functions do the arithmetic and parsing without touching a component. The methods change
 * the lists first and then call layoutCards, which settles which cards stay open and passes the
 * rectangles to place. A drag begins with the first dragCard call and needs endDrag to finish it,
 * because layout skips draggedCard until then.
 */
#include "ModuleRack.h"

#include <algorithm>

namespace vorant
{
namespace
{
    constexpr int slideMs = 170;
} // namespace

int requiredRackWidth (const std::vector<RackSlot>& slots)
{
    // Open cards of 300 and 200 with one collapsed card need 300 + 200 + 44 + 2 * 12 = 568.
    int width = 0;
    for (const auto& s : slots)
        width += s.collapsed ? ModuleCard::collapsedWidth : s.preferredWidth;
    return width + rackCardGap * juce::jmax (0, (int) slots.size() - 1);
}

std::vector<juce::Rectangle<int>> rackCardBounds (const std::vector<RackSlot>& slots, int width, int height)
{
    int collapsedCount = 0, sumPref = 0, lastOpen = -1;
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        if (slots[(size_t) i].collapsed)
            ++collapsedCount;
        else
        {
            sumPref += slots[(size_t) i].preferredWidth;
            lastOpen = i;
        }
    }

    // At width 1000 with open cards of 300 and 200 and one collapsed card, 1000 - 44 - 24 = 932 is
    // left and the scale is 1.864. The first open card gets 559, the last one 932 - 559 = 373.
    const int available = width - ModuleCard::collapsedWidth * collapsedCount - rackCardGap * juce::jmax (0, (int) slots.size() - 1);
    const float scale = sumPref > 0 ? (float) available / (float) sumPref : 1.0f;

    std::vector<juce::Rectangle<int>> bounds;
    int x = 0, givenToOpen = 0;
    for (int i = 0; i < (int) slots.size(); ++i)
    {
        const auto& s = slots[(size_t) i];
        int w = ModuleCard::collapsedWidth;
        if (! s.collapsed)
        {
            w = i == lastOpen ? available - givenToOpen : juce::roundToInt ((float) s.preferredWidth * scale);
            givenToOpen += w;
        }
        bounds.emplace_back (x, 0, w, height);
        x += w + rackCardGap;
    }
    return bounds;
}

std::optional<RowLayout> parseRowLayout (const juce::StringArray& ids, const juce::String& rowText)
{
    RowLayout layout;
    juce::StringArray tokens;
    tokens.addTokens (rowText, ",", "");

    // For ids a, b, c the text "c:1,x:1,a:0,c:0" gives the order 2, 0, 1 with 2 open: x is
    // unknown, the first mention of c wins, and b is appended below.
    for (const auto& token : tokens)
    {
        const auto id = token.upToFirstOccurrenceOf (":", false, false);
        const int index = ids.indexOf (id); // exact, case-sensitive
        if (id.isEmpty() || index < 0 || std::find (layout.order.begin(), layout.order.end(), index) != layout.order.end())
            continue;
        layout.order.push_back (index);
        if (token.endsWith (":1"))
            layout.open.push_back (index);
    }

    if (layout.order.empty())
        return std::nullopt;

    // The order now holds each position of ids exactly once, so setLayout can rebuild its list
    // without losing a card. Cards appended here are not in open and end up collapsed.
    for (int i = 0; i < ids.size(); ++i)
        if (std::find (layout.order.begin(), layout.order.end(), i) == layout.order.end())
            layout.order.push_back (i);
    return layout;
}

//==============================================================================
void ModuleRack::add (ModuleCard& card)
{
    // The card is taken as open and as the newest one. Nothing is laid out here; it gets its place
    // with the next layoutCards, which resized and setLayout also call.
    cards.push_back (&card);
    openOrder.push_back (&card);
    addAndMakeVisible (card);

    card.onToggle = [this, &card] { setOpen (card, card.isCollapsed()); };
    card.onDrag = [this, &card] (int dx) { dragCard (card, dx); };
    card.onDragEnd = [this, &card] { endDrag (card); };
}

void ModuleRack::removeFromOpenOrder (ModuleCard& card)
{
    openOrder.erase (std::remove (openOrder.begin(), openOrder.end(), &card), openOrder.end());
}

void ModuleRack::setOpen (ModuleCard& card, bool open)
{
    card.setCollapsed (! open);
    // Removing the card before it is appended again avoids a duplicate and makes it the newest, so
    // layoutCards collapses it last.
    removeFromOpenOrder (card);

    if (open)
    {
        openOrder.push_back (&card);
    }
    else if (openOrder.empty() && cards.size() >= 2)
    {
        // The last open card was collapsed, so its right neighbour opens instead, wrapping to the
        // first card at the end of the row. A card alone in the row is reopened by layoutCards.
        const auto at = std::find (cards.begin(), cards.end(), &card);
        auto* next = (at == cards.end() || at + 1 == cards.end()) ? cards.front() : *(at + 1);
        next->setCollapsed (false);
        openOrder.push_back (next);
    }

    layoutCards (true);
    // Reported after layoutCards, which may have collapsed further cards, so getLayout gives the
    // listener the final state.
    if (onLayoutChanged)
        onLayoutChanged();
}

void ModuleRack::setLayout (const juce::String& rowText)
{
    juce::StringArray ids;
    for (auto* c : cards)
        ids.add (c->id);

    const auto layout = parseRowLayout (ids, rowText);
    if (! layout)
        return;

    // The parsed positions refer to the order before the change, so both lists are rebuilt from
    // this copy.
    const auto previous = cards;
    cards.clear();
    for (int index : layout->order)
        cards.push_back (previous[(size_t) index]);

    openOrder.clear();
    for (int index : layout->open)
        openOrder.push_back (previous[(size_t) index]);

    for (auto* c : cards)
        c->setCollapsed (std::find (openOrder.begin(), openOrder.end(), c) == openOrder.end());

    layoutCards (false);
}

juce::String ModuleRack::getLayout() const
{
    juce::StringArray tokens;
    for (auto* c : cards)
        tokens.add (c->id + (c->isCollapsed() ? ":0" : ":1"));
    return tokens.joinIntoString (",");
}

std::vector<RackSlot> ModuleRack::slots() const
{
    std::vector<RackSlot> result;
    for (auto* c : cards)
        result.push_back ({ c->preferredWidth, c->isCollapsed() });
    return result;
}

int ModuleRack::requiredWidth() const
{
    return requiredRackWidth (slots());
}

std::vector<juce::Rectangle<int>> ModuleRack::computeCardBounds() const
{
    return rackCardBounds (slots(), getWidth(), getHeight());
}

void ModuleRack::layoutCards (bool animate)
{
    // Without a width no set of cards would fit, and the loop below would collapse all but one and
    // lose the open state just set. The lists wait unchanged for resized.
    if (cards.empty() || getWidth() <= 0)
        return;

    if (openOrder.empty())
    {
        cards.front()->setCollapsed (false);
        openOrder.push_back (cards.front());
    }

    // With 600 px and open cards of 300, 300 and 200, 824 are needed; collapsing the oldest brings
    // that to 568. The last open card stays, whatever the width, and rackCardBounds scales it to
    // the space left.
    while (openOrder.size() >= 2 && requiredWidth() > getWidth())
    {
        auto* oldest = openOrder.front();
        oldest->setCollapsed (true);
        openOrder.erase (openOrder.begin());
    }

    // The dragged card's slot is still reserved in bounds, but the card itself stays under the
    // mouse.
    const auto bounds = computeCardBounds();
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i] != draggedCard)
            place (*cards[i], bounds[i], animate);
}

void ModuleRack::place (ModuleCard& card, juce::Rectangle<int> bounds, bool animate)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (animate)
    {
        animator.animateComponent (&card, bounds, 1.0f, slideMs, false, 1.0, 0.1);
    }
    else
    {
        // A slide still running would carry the card away from where it is put now.
        animator.cancelAnimation (&card, false);
        card.setBounds (bounds);
    }
}

void ModuleRack::dragCard (ModuleCard& card, int dx)
{
    auto at = std::find (cards.begin(), cards.end(), &card);
    if (at == cards.end())
        return;

    if (draggedCard != &card)
    {
        draggedCard = &card;
        // A slide still running would move the card against the mouse and make dragStartX stale at
        // once.
        juce::Desktop::getInstance().getAnimator().cancelAnimation (&card, false);
        dragStartX = card.getX();
        card.setDragging (true);
        card.toFront (false);
    }

    // The position comes from the start of the drag plus the whole distance, so rounding or
    // limiting in one call does not add up over the next. The inner jmax keeps the range valid for
    // a card wider than the rack.
    const int x = juce::jlimit (0, juce::jmax (0, getWidth() - card.getWidth()), dragStartX + dx);
    card.setBounds (x, 0, card.getWidth(), card.getHeight());

    const auto centre = [] (const ModuleCard* c) { return c->getX() + c->getWidth() / 2; };
    const int own = centre (&card);
    bool changed = false;

    auto index = (size_t) (at - cards.begin());
    // A fast move can pass several neighbours in one call, hence the loops. The comparisons are
    // strict, so equal centres do not swap.
    while (index + 1 < cards.size() && centre (cards[index + 1]) < own)
    {
        std::swap (cards[index], cards[index + 1]);
        ++index;
        changed = true;
    }
    while (index > 0 && centre (cards[index - 1]) > own)
    {
        std::swap (cards[index], cards[index - 1]);
        --index;
        changed = true;
    }

    if (changed)
        layoutCards (true);
}

void ModuleRack::endDrag (ModuleCard& card)
{
    // Cleared before the layout, or layoutCards would skip the card and leave it where it was
    // dropped.
    draggedCard = nullptr;
    card.setDragging (false);
    layoutCards (true);
    if (onLayoutChanged)
        onLayoutChanged();
}

void ModuleRack::resized()
{
    layoutCards (false);
}
} // namespace vorant
