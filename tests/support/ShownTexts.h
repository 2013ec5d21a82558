#pragma once

#include "support/PaintedTexts.h"
#include "theme/Fonts.h"
#include "theme/LookAndFeel.h"
#include "theme/SegmentedControl.h"
#include "theme/ToggleSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorant::test
{
/** One text a component of the tree shows: where it may be drawn and where it lands at its
    full width, both in the root's coordinates. */
struct ShownText
{
    juce::Component* owner = nullptr;
    juce::String text;
    /** The room the component gives the text. */
    juce::Rectangle<float> room;
    /** The width the font needs for the text, placed by the justification inside room. */
    juce::Rectangle<float> bounds;

    /** The text needs no more width than its room has (it is neither cut short nor squeezed). */
    bool fits() const { return bounds.getWidth() <= room.getWidth() + 0.01f; }

    juce::String describe() const
    {
        auto id = owner->getComponentID();
        for (auto* c = owner->getParentComponent(); id.isEmpty() && c != nullptr; c = c->getParentComponent())
            id = c->getComponentID();
        return "\"" + text + "\" (" + id + ", " + juce::String (bounds.getWidth(), 1) + " px in "
               + juce::String (room.getWidth(), 1) + ")";
    }
};

/** The text's bounds: width w, placed horizontally in room as justification says (the height
    is the room's; what matters is the width). */
inline juce::Rectangle<float> placeText (float w, juce::Rectangle<float> room, juce::Justification justification)
{
    float x = room.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = room.getCentreX() - w / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = room.getRight() - w;
    return { x, room.getY(), w, room.getHeight() };
}

namespace detail
{
    inline void addText (std::vector<ShownText>& out, juce::Component& root, juce::Component& owner, const juce::String& text,
                         const juce::Font& font, juce::Rectangle<float> localRoom, juce::Justification justification,
                         float minimumScale = 1.0f)
    {
        if (text.trim().isEmpty())
            return;
        // A text the component may squeeze (to minimumScale at most) needs only that width.
        const float full = theme::textWidth (font, text);
        const float width = localRoom.getWidth() >= full * minimumScale ? juce::jmin (full, localRoom.getWidth()) : full;
        const auto room = root.getLocalArea (&owner, localRoom);
        const float ratio = localRoom.getWidth() > 0.0f ? room.getWidth() / localRoom.getWidth() : 1.0f;
        out.push_back ({ &owner, text, room, placeText (width * ratio, room, justification) });
    }
} // namespace detail

/** Every text the showing components of root's tree draw as a label, a switch's caption, a
    text button's caption or a segment of a segmented control, with the rules each draws by:
    a label in its whole area with its justification; a switch's caption left in the room
    right of its track; a text button's caption centred in its indented area, at a font
    shrunk to 0.75 at most (the look-and-feel's way with a long caption); a segment's
    caption centred in its segment. A text squeezed narrower than its font needs does not
    fit. A combo box shows each of its items in its label, the text box of a slider counts for
    the slider. */
inline std::vector<ShownText> shownTexts (juce::Component& root)
{
    std::vector<ShownText> out;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if ((&c != &root && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;

        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            // Any of its items may be the one shown, in the box's label.
            for (auto* child : c.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    for (int i = 0; i < box->getNumItems(); ++i)
                        detail::addText (out, root, *label, box->getItemText (i), label->getFont(),
                                         label->getLocalBounds().toFloat(), label->getJustificationType());
            return;
        }
        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            if (! label->isBeingEdited())
                detail::addText (out, root, c, label->getText(), label->getFont(), c.getLocalBounds().toFloat(),
                                 label->getJustificationType());
        }
        else if (auto* toggle = dynamic_cast<theme::ToggleSwitch*> (&c))
        {
            const auto layout = theme::toggleSwitchLayout (c.getWidth(), c.getHeight());
            detail::addText (out, root, c, toggle->getButtonText(), theme::uiFont (13.0f), layout.caption.toFloat(),
                             juce::Justification::centredLeft);
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        {
            const int w = c.getWidth(), h = c.getHeight();
            const auto font = theme::uiFont (theme::textButtonFontHeight (h), juce::Font::bold);
            const int indent = juce::jmin (juce::jmin (w, h) / 4 + 2, juce::roundToInt (0.6f * font.getHeight()));
            const int topIndent = juce::jmin (juce::roundToInt (0.3f * (float) h), 4);
            const juce::Rectangle<int> area (indent, topIndent, juce::jmax (w - 2 * indent, 0), juce::jmax (h - 2 * topIndent, 0));
            detail::addText (out, root, c, button->getButtonText(), font, area.toFloat(), juce::Justification::centred, 0.75f);
        }
        else if (auto* segments = dynamic_cast<theme::SegmentedControl*> (&c))
        {
            const float h4 = (float) juce::jmax (c.getHeight() - 4, 0);
            for (int i = 0; i < segments->items.size(); ++i)
            {
                const auto s = segments->segmentBounds (i);
                const juce::Rectangle<float> caption (s.getX() + 4.0f, 2.0f, juce::jmax (s.getWidth() - 8.0f, 0.0f), h4);
                // The selected segment's caption is bold: the wider of the two counts.
                detail::addText (out, root, c, segments->items[i], theme::uiFont (juce::jmin (0.48f * h4, 13.0f), juce::Font::bold),
                                 caption, juce::Justification::centred);
            }
        }

        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return out;
}

/** The controls a user operates in root's tree (buttons, sliders, combo boxes, text editors
    and segmented controls), showing, with their bounds in root's coordinates. */
inline std::vector<std::pair<juce::Component*, juce::Rectangle<float>>> shownControls (juce::Component& root)
{
    std::vector<std::pair<juce::Component*, juce::Rectangle<float>>> out;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if ((&c != &root && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
            || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<juce::TextEditor*> (&c) != nullptr
            || dynamic_cast<theme::SegmentedControl*> (&c) != nullptr)
        {
            out.emplace_back (&c, root.getLocalArea (&c, c.getLocalBounds().toFloat()));
            return;
        }
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return out;
}

/** Whether the control is text's owner or holds it (a slider's value box, a box's label). */
inline bool ownsText (const juce::Component& control, const ShownText& text)
{
    return &control == text.owner || control.isParentOf (text.owner);
}

/** What the texts of a region look like: those its controls show (shownTexts), those its
    components paint themselves (paintedTexts), and what is wrong with them. */
struct TextRoom
{
    std::vector<ShownText> shown;
    std::vector<PaintedText> painted;
    /** Each shown text that is cut short or squeezed, or comes nearer than 2 px to a control
        other than its own; each painted text cut short. A control that shownTexts reads is
        judged there, not again by what it paints. */
    juce::StringArray problems;

    /** Whether a line painted in the region reads text. */
    bool paints (const juce::String& text) const
    {
        for (const auto& p : painted)
            if (p.text == text)
                return true;
        return false;
    }
};

inline TextRoom checkTextRoom (juce::Component& region)
{
    TextRoom room { shownTexts (region), paintedTexts (region), {} };
    const auto controls = shownControls (region);
    for (const auto& text : room.shown)
    {
        if (! text.fits())
            room.problems.add (text.describe() + " is cut short");
        for (const auto& [control, bounds] : controls)
            if (! ownsText (*control, text) && text.bounds.expanded (2.0f, 0.0f).intersects (bounds))
                room.problems.add (text.describe() + " runs into " + control->getComponentID() + " at " + bounds.toString());
    }
    for (const auto& text : room.painted)
    {
        const auto* p = text.painter;
        const bool judgedAsShown = dynamic_cast<const juce::Label*> (p) != nullptr || dynamic_cast<const theme::ToggleSwitch*> (p) != nullptr
                                   || dynamic_cast<const juce::TextButton*> (p) != nullptr
                                   || dynamic_cast<const theme::SegmentedControl*> (p) != nullptr;
        if (text.cutShort && ! judgedAsShown)
            room.problems.add (text.describe() + " is cut short");
    }
    return room;
}
} // namespace vorant::test
