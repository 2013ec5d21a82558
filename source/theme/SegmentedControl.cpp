/*
 * Lays out, hit-tests and paints a row of equally wide segments. Painting and hit testing both
 * build on segmentWidth(), so a change to the spacing has to reach segmentBounds() and paint()
 * together. A click goes from mouseDown() through segmentAt() to setSelectedIndex(), which stores
 * the index, repaints and then notifies. Hovering changes just hoveredIndex, which paint() reads
 * for the caption colour.
 */
#include "SegmentedControl.h"

#include "Contrast.h"
#include "Fonts.h"
#include "Skins.h"

namespace vorant::theme
{
SegmentedControl::SegmentedControl (juce::StringArray newItems)
    : items (std::move (newItems))
{
    setRepaintsOnMouseActivity (true);
}

// A margin of 2 px on either side is taken off first: 204 px with 4 items gives segments of 50 px.
// The lower bounds avoid a negative width and a division by zero when there are no items.
float SegmentedControl::segmentWidth() const
{
    return (float) juce::jmax (getWidth() - 4, 0) / (float) juce::jmax (items.size(), 1);
}

juce::Rectangle<float> SegmentedControl::segmentBounds (int i) const
{
    const float s = segmentWidth();
    return { 2.0f + (float) i * s, 2.0f, s, (float) juce::jmax (getHeight() - 4, 0) };
}

int SegmentedControl::segmentAt (juce::Point<int> p) const
{
    const float x = (float) p.x, y = (float) p.y;
    for (int i = 0; i < items.size(); ++i)
    {
        const auto b = segmentBounds (i);
        // Left and top edges count as inside, right and bottom edges do not, so a point on the
        // border of two segments belongs to the right-hand one. Points in the outer margin hit
        // nothing.
        if (x >= b.getX() && x < b.getRight() && y >= b.getY() && y < b.getBottom())
            return i;
    }
    return -1;
}

void SegmentedControl::setSelectedIndex (int index, juce::NotificationType notification)
{
    // With 3 items, 7 becomes 2 and -1 becomes 0; with no items the result is 0.
    const int target = index < 0 ? 0 : juce::jmin (index, juce::jmax (items.size() - 1, 0));
    if (target == selectedIndex)
        return;

    selectedIndex = target;
    repaint();
    // The new index is already stored when the callback runs, and selecting the current segment
    // again never gets here. The call is synchronous for every notification type but
    // dontSendNotification.
    if (notification != juce::dontSendNotification && onChange)
        onChange (selectedIndex);
}

void SegmentedControl::setItems (juce::StringArray newItems)
{
    items = std::move (newItems);
    selectedIndex = juce::jlimit (0, juce::jmax (items.size() - 1, 0), selectedIndex);
    repaint();
}

void SegmentedControl::mouseMove (const juce::MouseEvent& e)
{
    const int i = segmentAt (e.getPosition());
    if (i != hoveredIndex)
    {
        hoveredIndex = i;
        repaint();
    }
}

void SegmentedControl::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void SegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    const int i = segmentAt (e.getPosition());
    // The enabled check belongs to the click alone: setSelectedIndex() still moves the selection
    // of a disabled control.
    if (i >= 0 && isEnabled())
        setSelectedIndex (i, juce::sendNotificationSync);
}

void SegmentedControl::enablementChanged()
{
    repaint();
}

void SegmentedControl::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto accentColour = accent.colour();
    const float m = isEnabled() ? 1.0f : 0.4f;
    // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it sharp.
    const juce::Rectangle<float> b (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0));

    g.setColour (p[Role::ink].withAlpha (0.035f));
    g.fillRoundedRectangle (b, b.getHeight() / 2);
    g.setColour (p[Role::ink].withAlpha (0.09f));
    g.drawRoundedRectangle (b, b.getHeight() / 2, 1.0f);

    if (items.isEmpty())
        return;

    const float s = segmentWidth();
    const float h4 = (float) juce::jmax (getHeight() - 4, 0);
    for (int i = 0; i < items.size(); ++i)
    {
        const bool selected = i == selectedIndex;
        const float left = 2.0f + (float) i * s;

        if (selected)
        {
            // The pill is 1 px smaller than its segment on every side: a height of 24 gives h4 =
            // 20 and a pill 18 high, from y = 3 to 21.
            const float ph = juce::jmax (h4 - 2.0f, 0.0f);
            const juce::Rectangle<float> pill (left + 1.0f, 3.0f, juce::jmax (s - 2.0f, 0.0f), ph);
            g.setGradientFill (juce::ColourGradient (accentColour.withAlpha (0.55f * m), 0.0f, pill.getY(),
                                                     accentColour.darker (0.4f).withAlpha (0.35f * m), 0.0f, pill.getBottom(), false));
            g.fillRoundedRectangle (pill, ph / 2);
            g.setColour (accentColour.brighter (0.3f).withAlpha (0.9f * m));
            g.drawRoundedRectangle (pill, ph / 2, 1.0f);
        }

        auto colour = selected ? p[Role::text]
                               : readableText (i == hoveredIndex ? p[Role::text].withAlpha ((juce::uint8) 217) : p[Role::textSecondary]);
        g.setColour (colour.withMultipliedAlpha (m));
        g.setFont (uiFont (juce::jmin (0.48f * h4, 13.0f), selected ? juce::Font::bold : juce::Font::plain));
        const juce::Rectangle<int> caption (juce::roundToInt (left) + 4, 2, juce::jmax (juce::roundToInt (s - 8.0f), 0),
                                            juce::roundToInt (h4));
        g.drawFittedText (items[i], caption, juce::Justification::centred, 1, 0.8f);
    }
}
} // namespace vorant::theme
