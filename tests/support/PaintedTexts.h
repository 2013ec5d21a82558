#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <optional>
#include <typeinfo>
#include <vector>

namespace vorant::test
{
/** One line of text that a component's paint drew (itself, or its look-and-feel for it), as
    the glyphs went to the graphics context. */
struct PaintedText
{
    juce::Component* painter = nullptr;
    /** The characters drawn, with the blanks between them put back from the gaps. */
    juce::String text;
    /** The area the text was drawn in (drawText, drawFittedText), in the root's coordinates;
        empty for glyphs drawn without one (a text editor's, a glyph arrangement's). */
    juce::Rectangle<float> room;
    /** Where the glyphs went, in the root's coordinates. */
    juce::Rectangle<float> bounds;
    /** The colour its glyphs were drawn in (the opacity of the graphics counted), or none
        where they were filled with a gradient or an image. */
    std::optional<juce::Colour> colour;
    /** The line ends in the dots JUCE puts where a text did not fit: three dots (or dots
        alone) filling the area to within one character. A whole text that ends in "..." has
        room to spare, or it would have been cut. */
    bool cutShort = false;

    juce::String describe() const
    {
        auto id = painter->getComponentID();
        for (auto* c = painter->getParentComponent(); id.isEmpty() && c != nullptr; c = c->getParentComponent())
            id = c->getComponentID();
        if (id.isEmpty())
            id = typeid (*painter).name();
        return "\"" + text + "\" (painted by " + id + " in " + room.toString() + ")";
    }
};

namespace detail
{
    /** A graphics context that draws nothing and keeps the glyphs: each drawText or
        drawFittedText asks whether its area meets the clip first, which opens a text; the
        glyphs that follow belong to it until anything else is drawn. On Linux a glyph
        number is the character itself (JUCE's FreeType faces are custom typefaces). Clips
        are kept as rectangles, so what a component's paint skips outside the clip it skips
        here too. Coordinates are the painter's own. */
    class TextRecorder final : public juce::LowLevelGraphicsContext
    {
    public:
        struct Glyph
        {
            juce::juce_wchar character;
            float x, y, advance;
            juce::Font font;
            std::optional<juce::Colour> colour;
        };

        struct Text
        {
            juce::Rectangle<float> room; // in the painter's coordinates
            std::vector<Glyph> glyphs;
            juce::AffineTransform transform; // the painter's coordinates of the glyphs' space
        };

        explicit TextRecorder (juce::Rectangle<float> visible)
        {
            states.push_back ({ {}, visible, juce::Font(), {} });
        }

        std::vector<Text> finish()
        {
            close();
            return std::move (texts);
        }

        // As a vector device it gets the texts of layers a component otherwise keeps as
        // pictures (the frequency graph's scales).
        bool isVectorDevice() const override { return true; }
        void setOrigin (juce::Point<int> o) override { addTransform (juce::AffineTransform::translation ((float) o.x, (float) o.y)); }
        void addTransform (const juce::AffineTransform& t) override
        {
            close();
            state().transform = t.followedBy (state().transform);
        }
        float getPhysicalPixelScaleFactor() override { return 1.0f; }

        bool clipToRectangle (const juce::Rectangle<int>& r) override { return clipTo (r.toFloat()); }
        bool clipToRectangleList (const juce::RectangleList<int>& list) override { return clipTo (list.getBounds().toFloat()); }
        void excludeClipRectangle (const juce::Rectangle<int>&) override { close(); }
        void clipToPath (const juce::Path& path, const juce::AffineTransform& t) override
        {
            close();
            auto& s = state();
            s.clip = s.clip.getIntersection (path.getBoundsTransformed (t.followedBy (s.transform)));
        }
        void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t) override
        {
            close();
            auto& s = state();
            s.clip = s.clip.getIntersection (image.getBounds().toFloat().transformedBy (t.followedBy (s.transform)));
        }

        bool clipRegionIntersects (const juce::Rectangle<int>& r) override
        {
            close();
            const bool meets = toDevice (r.toFloat()).intersects (state().clip);
            if (meets)
                open = Text { r.toFloat(), {}, state().transform };
            return meets;
        }
        juce::Rectangle<int> getClipBounds() const override
        {
            const auto& s = states.back();
            return s.clip.transformedBy (s.transform.inverted()).getSmallestIntegerContainer();
        }
        bool isClipEmpty() const override { return states.back().clip.isEmpty(); }

        void saveState() override { states.push_back (states.back()); }
        void restoreState() override
        {
            if (states.size() > 1)
                states.pop_back();
            if (open && states.size() < openDepth)
                close();
        }
        void beginTransparencyLayer (float) override { saveState(); }
        void endTransparencyLayer() override { restoreState(); }

        void setFill (const juce::FillType& fill) override { state().fill = fill; }
        void setOpacity (float opacity) override { state().fill.setOpacity (opacity); }
        void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

        // An underlined font's line is a rectangle drawn between its glyphs.
        void fillRect (const juce::Rectangle<int>&, bool) override { closeUnlessUnderlined(); }
        void fillRect (const juce::Rectangle<float>&) override { closeUnlessUnderlined(); }
        void fillRectList (const juce::RectangleList<float>&) override { closeUnlessUnderlined(); }
        void fillPath (const juce::Path&, const juce::AffineTransform&) override { close(); }
        void drawImage (const juce::Image&, const juce::AffineTransform&) override { close(); }
        void drawLine (const juce::Line<float>&) override { close(); }

        void setFont (const juce::Font& f) override { state().font = f; }
        const juce::Font& getFont() override { return state().font; }

        void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
        {
            if (! open)
                open = Text { {}, {}, state().transform };
            if (open->glyphs.empty())
                openDepth = states.size();
            const auto c = (juce::juce_wchar) glyphNumber;
            const auto& font = state().font;
            const auto& fill = state().fill;
            std::optional<juce::Colour> colour;
            if (fill.isColour())
                colour = fill.colour; // a fill's opacity is its colour's alpha
            open->glyphs.push_back ({ c, t.getTranslationX(), t.getTranslationY(), font.getStringWidthFloat (juce::String::charToString (c)),
                                      font, colour });
        }

    private:
        struct State
        {
            juce::AffineTransform transform;
            juce::Rectangle<float> clip; // in the painter's coordinates
            juce::Font font;
            juce::FillType fill;
        };

        State& state() { return states.back(); }
        juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const { return r.transformedBy (states.back().transform); }

        bool clipTo (juce::Rectangle<float> r)
        {
            close();
            auto& s = state();
            s.clip = s.clip.getIntersection (toDevice (r));
            return ! s.clip.isEmpty();
        }

        void closeUnlessUnderlined()
        {
            if (! (open && state().font.isUnderlined()))
                close();
        }

        void close()
        {
            if (open && ! open->glyphs.empty())
                texts.push_back (std::move (*open));
            open.reset();
        }

        std::vector<State> states;
        std::optional<Text> open;
        size_t openDepth = 0;
        std::vector<Text> texts;
    };

    /** Whether the line's last glyphs are the dots of a text that did not fit: three dots,
        or dots alone, filling width to within the widest character. */
    inline bool endsInEllipsis (const std::vector<TextRecorder::Glyph>& line, float width)
    {
        int dots = 0;
        for (auto g = line.rbegin(); g != line.rend() && g->character == '.'; ++g)
            ++dots;
        if (dots < 3 && dots < (int) line.size())
            return false;
        if (dots == 0)
            return false;
        const float used = line.back().x + line.back().advance - line.front().x;
        return used > width - (line.back().font.getStringWidthFloat ("W") + 1.0f);
    }

    inline std::vector<PaintedText> linesOf (juce::Component& root, juce::Component& painter, const TextRecorder::Text& text)
    {
        // Lines by baseline, in the order drawn.
        std::vector<std::vector<TextRecorder::Glyph>> lines;
        for (const auto& g : text.glyphs)
        {
            if (lines.empty() || std::abs (lines.back().back().y - g.y) > 0.5f || g.x < lines.back().back().x)
                lines.emplace_back();
            lines.back().push_back (g);
        }

        std::vector<PaintedText> out;
        for (const auto& line : lines)
        {
            juce::String characters;
            juce::Rectangle<float> glyphs;
            for (size_t i = 0; i < line.size(); ++i)
            {
                const auto& g = line[i];
                if (i > 0)
                {
                    const auto& before = line[i - 1];
                    if (g.x - (before.x + before.advance) > 0.4f * g.font.getStringWidthFloat (" "))
                        characters << ' ';
                }
                characters << juce::String::charToString (g.character);
                const juce::Rectangle<float> box (g.x, g.y - g.font.getAscent(), g.advance, g.font.getHeight());
                glyphs = i == 0 ? box : glyphs.getUnion (box);
            }

            PaintedText painted;
            painted.painter = &painter;
            painted.text = characters;
            painted.colour = line.front().colour;
            const auto toRoot = [&] (juce::Rectangle<float> r) { return root.getLocalArea (&painter, r.transformedBy (text.transform)); };
            painted.bounds = toRoot (glyphs);
            if (! text.room.isEmpty())
            {
                painted.room = toRoot (text.room);
                painted.cutShort = endsInEllipsis (line, text.room.getWidth());
            }
            out.push_back (painted);
        }
        return out;
    }
} // namespace detail

/** Every line of text that the showing components of root's tree (root included, shown or
    not itself) draw in
    their paint and paintOverChildren, each painted on its own into a context clipped to what
    its parents let show of it: a component outside its parents' bounds draws nothing, and a
    text whose area is clipped away is not drawn. Texts drawn into an image and blitted later
    are not seen, unless the component paints its kept layers straight into a vector device
    (as the frequency graph does). */
inline std::vector<PaintedText> paintedTexts (juce::Component& root)
{
    std::vector<PaintedText> out;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if ((&c != &root && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;

        auto visible = c.getLocalBounds().toFloat();
        for (auto* parent = c.getParentComponent(); parent != nullptr && visible.isEmpty() == false; parent = parent->getParentComponent())
        {
            visible = visible.getIntersection (c.getLocalArea (parent, parent->getLocalBounds().toFloat()));
            if (parent == &root)
                break;
        }
        if (visible.isEmpty())
            return;

        detail::TextRecorder recorder (visible);
        {
            juce::Graphics g (recorder);
            c.paint (g);
            c.paintOverChildren (g);
        }
        for (const auto& text : recorder.finish())
            for (auto& line : detail::linesOf (root, c, text))
                out.push_back (std::move (line));

        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return out;
}
} // namespace vorant::test
