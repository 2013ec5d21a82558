// Renders every control, icon and category pictogram of the theme in each skin into
// gallery-<skin>.png in the folder given on the command line.
//   vorant_theme_gallery <folder>              the four gallery pictures
//   vorant_theme_gallery --logo-art <folder>   the two logo pictures of resources/logos
#include "LogoArt.h"
#include "support/PictureProbes.h"
#include "support/PngFiles.h"
#include "support/XErrors.h"
#include "theme/CategoryIcons.h"
#include "theme/Drawing.h"
#include "theme/Fonts.h"
#include "theme/IconButton.h"
#include "theme/Icons.h"
#include "theme/LookAndFeel.h"
#include "theme/SegmentedControl.h"
#include "theme/Skins.h"
#include "theme/ToggleSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using namespace vorant::theme;

// The order sets the place in the grid: 25 names in five columns make five rows of 92 pixels, from
// y 556 to 1016, just inside a panel that ends at 1020. A sixth row would not fit.
const char* categoryNames[] = { "Init", "Vocals", "Drums", "Bass", "Synths", "Guitar", "Piano & Keys", "Mix Bus",
                                "Mastering", "Cleaning", "Creative", "TV & Film", "User Presets", "User", "Favorites",
                                "Rap", "Hip Hop", "Trap", "R&B", "Lo-fi", "Ambient", "Jazz", "Rock", "Pop", "EDM" };

// The panels in paint() end at x 1480 and y 1020, which leaves a margin of 20 on the right and at
// the bottom.
constexpr int galleryWidth = 1500, galleryHeight = 1040;

/** One picture of the whole theme, built from the real components. */
class Gallery : public juce::Component
{
public:
    // Builds the controls at fixed positions that must agree with the panels and captions drawn in
    // paint(), which lie beneath them. States a user would cause with the mouse are set by hand,
    // and values are set without notifications because nothing listens.
    Gallery()
    {
        // Set on the parent alone: children without a look-and-feel of their own take it from
        // here.
        setLookAndFeel (&lookAndFeel);
        setSize (galleryWidth, galleryHeight);

        // Buttons.
        addButton ("Save", false, true, { 40, 150, 90, 28 });
        addButton ("A/B", true, true, { 140, 150, 70, 28 });
        addButton ("Disabled", false, false, { 220, 150, 90, 28 });
        addButton ("Compare with the reference track", false, true, { 320, 150, 120, 28 });
        for (int i = 0; i < 2; ++i)
        {
            auto& toggle = own (std::make_unique<juce::ToggleButton> (i == 0 ? "Analog" : "Gain-Q"));
            toggle.setToggleState (i == 0, juce::dontSendNotification);
            toggle.setBounds (40 + i * 110, 190, 100, 26);
        }

        // Switches.
        for (int i = 0; i < 3; ++i)
        {
            auto& sw = own (std::make_unique<ToggleSwitch> (i == 0 ? "Auto gain" : (i == 1 ? "Level match" : "Disabled"),
                                                            i == 0 ? Role::accent : Role::teal));
            // Gives one switch on, one off and one on but disabled. Of these three, the picture
            // check looks at the first alone, as it wants a switch both on and enabled.
            sw.setToggleState (i != 1, juce::dontSendNotification);
            sw.setEnabled (i != 2);
            sw.setBounds (40 + i * 140, 250, 130, 24);
        }
        own (std::make_unique<ToggleSwitch> ("", Role::cyan)).setBounds (460, 250, 50, 24);

        // Segmented controls.
        auto& modes = own (std::make_unique<SegmentedControl> (juce::StringArray { "Zero Latency", "Natural", "Linear" }));
        modes.setSelectedIndex (1, juce::dontSendNotification);
        // There is no mouse in a snapshot, so the hover is written directly. With segment 1
        // selected and 2 hovered, segment 0 shows the plain state.
        modes.hoveredIndex = 2;
        modes.setBounds (40, 300, 300, 30);
        auto& character = own (std::make_unique<SegmentedControl> (juce::StringArray { "Clean", "Subtle", "Warm" }));
        character.accent = Role::orange;
        character.setEnabled (false);
        character.setBounds (350, 300, 160, 30);

        // Icon buttons: every icon, in the states a user sees.
        for (int i = 0; i < Icon::numIcons; ++i)
        {
            // The remainder of i by 8 picks the state: 2 is toggled, 3 red, 5 hovered and 7
            // disabled, while 1 and 5 are framed, so 5 shows a frame and a hover together.
            auto& button = own (std::make_unique<IconButton> (i, i % 8 == 3 ? Role::red : Role::textSecondary));
            // Sixteen to a row, so icon 17 sits at x 70, y 402. There is room for two rows: a
            // third would start at y 434 and run into the long captions at 440.
            button.setBounds (40 + (i % 16) * 30, 370 + (i / 16) * 32, 28, 28);
            button.framed = i % 4 == 1;
            if (i % 8 == 2)
                button.setToggleState (true, juce::dontSendNotification);
            if (i % 8 == 5)
                button.setState (juce::Button::buttonOver);
            if (i % 8 == 7)
                button.setEnabled (false);
        }

        // Long translated captions in narrow controls: squeezed a little, then cut.
        auto& longSwitch = own (std::make_unique<ToggleSwitch> (juce::String::fromUTF8 ("Автоматическая компенсация усиления"),
                                                                Role::accent));
        longSwitch.setBounds (40, 442, 200, 24);
        auto& longModes = own (std::make_unique<SegmentedControl> (
            juce::StringArray { juce::String::fromUTF8 ("Нулевая задержка"), juce::String::fromUTF8 ("Естественная фаза"),
                                juce::String::fromUTF8 ("Линейная фаза") }));
        longModes.setBounds (250, 440, 270, 28);

        // Combo boxes, label, text editor, scroll bar.
        for (int i = 0; i < 2; ++i)
        {
            auto& box = own (std::make_unique<juce::ComboBox>());
            box.addItemList ({ "Bell", "Low Shelf", "High Shelf" }, 1);
            // Item ids start at 1, as given to addItemList, because a combo box uses id 0 for no
            // selection. The first box shows Bell and the second, disabled, Low Shelf.
            box.setSelectedId (i + 1, juce::dontSendNotification);
            box.setEnabled (i == 0);
            box.setBounds (580 + i * 160, 150, 150, 28);
        }
        // Text outside ASCII goes through fromUTF8, since juce::String built from a plain char
        // pointer expects ASCII.
        auto& label = own (std::make_unique<juce::Label> ("", juce::String::fromUTF8 ("Ёлка: Частота 1.00 kHz")));
        label.setFont (uiFont (14.0f));
        label.setBounds (580, 190, 300, 22);
        auto& dim = own (std::make_unique<juce::Label> ("", "Disabled label"));
        dim.setFont (uiFont (14.0f));
        dim.setEnabled (false);
        dim.setBounds (580, 214, 300, 22);
        auto& editor = own (std::make_unique<juce::TextEditor>());
        editor.setFont (uiFont (14.0f));
        editor.setText (juce::String::fromUTF8 ("Búsqueda de presets"));
        editor.setBounds (580, 246, 300, 28);
        auto& bar = own (std::make_unique<juce::ScrollBar> (true));
        bar.setRangeLimits (0.0, 100.0);
        // The arguments are a start and a length, so the thumb covers 30 to 55 of the 100.
        bar.setCurrentRange (30.0, 25.0);
        bar.setBounds (900, 150, 8, 130);

        // Linear sliders.
        const double ranges[][3] = { { -12.0, 12.0, 6.0 }, { 0.0, 10.0, 5.0 } };
        for (int i = 0; i < 2; ++i)
        {
            auto& slider = own (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
            // Each row of the table is minimum, maximum and value. The first slider stands at
            // three quarters (6 in -12 to 12), the second at the middle (5 in 0 to 10).
            slider.setRange (ranges[i][0], ranges[i][1]);
            slider.setValue (ranges[i][2], juce::dontSendNotification);
            slider.setBounds (580, 290 + i * 30, 300, 24);
        }

        // Rotary knobs: small and large, bipolar, coloured, disabled, with a value box.
        struct KnobCase
        {
            // Side of the knob's square in pixels; a value box adds 20 to the height and leaves
            // the width alone.
            int size;
            double value;
            bool bipolar, enabled;
            // When empty, the knob gets no fill colour of its own and probeGalleryPicture passes
            // over it, having no specified colour to look for.
            std::optional<Role> colourRole;
            bool textBox;
        };
        const KnobCase knobs[] = { { 60, 0.7, false, true, {}, false }, { 90, 0.35, false, true, {}, false },
                                   { 74, 0.5, true, true, {}, false },  { 75, 0.8, true, true, Role::teal, false },
                                   { 74, 0.6, false, false, {}, false }, { 84, 0.25, true, true, Role::orange, true } };
        // Left edge of the next knob. The sizes differ, so it advances by each size plus a gap of
        // 12: 580, 652, 754, 840, 927 and 1013.
        int x = 580;
        for (const auto& k : knobs)
        {
            auto& knob = own (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                              k.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox));
            knob.setRange (0.0, 1.0);
            knob.setValue (k.value, juce::dontSendNotification);
            // Stored as named properties on the component because juce::Slider has no members for
            // them. The names are plain strings, so a misspelling would compile and go unnoticed.
            knob.getProperties().set ("bipolar", k.bipolar);
            knob.getProperties().set ("valueFont", 12.0);
            if (k.colourRole.has_value())
                setThemedColour (knob, juce::Slider::rotarySliderFillColourId, *k.colourRole);
            knob.setEnabled (k.enabled);
            knob.setBounds (x, 370, k.size, k.size + (k.textBox ? 20 : 0));
            knob.setNumDecimalPlacesToDisplay (2);
            x += k.size + 12;
        }
    }

    ~Gallery() override
    {
        // The order matters: the children leave the parent before they are destroyed, and the
        // look-and-feel is detached while it still exists, as JUCE requires that no component
        // refers to one that is being deleted.
        removeAllChildren();
        children.clear();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // Palette and skin are read at paint time, so the skin has to stay selected until the
        // snapshot has been taken.
        const auto& p = currentPalette();
        const auto& skin = currentSkin();
        drawBackground (g, getLocalBounds().toFloat());

        // Header: logo mark, wordmark and the skin's name.
        drawLogoMark (g, { 30.0f, 22.0f, 48.0f, 48.0f });
        const float wordmark = drawWordmark (g, { 90.0f, 26.0f, 220.0f, 40.0f });
        // A transparent tagline colour stands for none given, and the secondary text colour takes
        // its place.
        g.setColour (skin.tagline.isTransparent() ? p[Role::textSecondary] : skin.tagline);
        g.setFont (uiFont (14.0f, juce::Font::bold));
        // Starts 10 pixels after the wordmark, which begins at x 90, by using the value
        // drawWordmark returned as its width.
        g.drawText (skin.name + "  (" + skin.id + ")", juce::Rectangle<float> (100.0f + wordmark, 26.0f, 400.0f, 40.0f),
                    juce::Justification::centredLeft);
        // The same mark in a box that is wider than high, to show how it is placed when the space
        // is not square.
        drawLogoMark (g, { 1380.0f, 14.0f, 100.0f, 64.0f });

        const auto glow = p[Role::accent];
        const juce::Rectangle<float> panels[] = { { 20, 100, 530, 380 }, { 560, 100, 920, 380 },
                                                  { 20, 500, 720, 520 }, { 760, 500, 720, 520 } };
        const char* captions[] = { "Buttons and switches", "Fields, sliders and knobs", "Icons", "Categories" };
        for (int i = 0; i < 4; ++i)
        {
            drawPanel (g, panels[i], 14.0f, i == 0 ? 0.0f : 1.0f, i == 3 ? p[Role::magenta] : glow);
            // The caption strip is 40 high, 20 in from the sides and 6 below the panel's top. For
            // the first panel that is y 106 to 146, just above the buttons at 150.
            drawSectionLabel (g, captions[i], panels[i].reduced (20.0f, 0.0f).withHeight (40.0f).translated (0.0f, 6.0f),
                              p[Role::textSecondary]);
        }
        drawSectionLabel (g, juce::String::fromUTF8 ("Уровень ёмкости — été"), { 40.0f, 340.0f, 480.0f, 20.0f }, p[Role::cyan]);
        // A long caption in a strip only 230 wide shows what happens to a translation that needs
        // more room.
        drawSectionLabel (g, juce::String::fromUTF8 ("Ecualizador dinámico de la banda seleccionada"), { 40.0f, 970.0f, 230.0f, 18.0f },
                          p[Role::textSecondary]);

        // Insets of 20 and a further 36 at the top keep the cells clear of the caption, leaving an
        // area of 680 x 444 that starts at x 40, y 556.
        paintIcons (g, panels[2].reduced (20.0f).withTrimmedTop (36.0f));
        paintCategories (g, panels[3].reduced (20.0f).withTrimmedTop (36.0f));
        paintStandardLooks (g, { 580.0f, 480.0f - 0.0f, 0.0f, 0.0f });
    }

private:
    template <typename C>
    C& own (std::unique_ptr<C> component)
    {
        // Taken before the move empties the pointer. The reference stays valid as the vector
        // grows, because only the pointers move and not the components. Returning the concrete
        // type lets callers set fields that juce::Component lacks.
        auto& ref = *component;
        // This makes the component a child but does not pass ownership, which is why the pointer
        // is kept as well.
        addAndMakeVisible (ref);
        children.push_back (std::move (component));
        return ref;
    }

    void addButton (const juce::String& text, bool on, bool enabled, juce::Rectangle<int> bounds)
    {
        auto& button = own (std::make_unique<juce::TextButton> (text));
        button.setToggleState (on, juce::dontSendNotification);
        button.setEnabled (enabled);
        button.setBounds (bounds);
    }

    void paintIcons (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto& p = currentPalette();
        const float cell = area.getWidth() / 8;
        for (int i = 0; i < Icon::numIcons; ++i)
        {
            // Eight cells of 85 x 66 to a row, so icon 10 is in column 2 of row 1, at x 210, y
            // 622. The upper 40 pixels hold the large icon, the 16 below them the small one and
            // its number.
            const juce::Rectangle<float> box (area.getX() + (float) (i % 8) * cell, area.getY() + (float) (i / 8) * 66.0f, cell, 66.0f);
            drawIcon (g, i, box.withHeight (40.0f).withSizeKeepingCentre (32.0f, 32.0f), p[Role::text]);
            drawIcon (g, i, box.withTrimmedTop (40.0f).withHeight (16.0f).withX (box.getX() + 6.0f).withWidth (16.0f),
                      bandColour (i));
            g.setColour (p[Role::textDim]);
            g.setFont (monoFont (11.0f));
            g.drawText (juce::String (i), box.withTrimmedTop (40.0f).withHeight (16.0f), juce::Justification::centred);
        }

        // Band colours and the whole palette.
        const float top = area.getY() + 4 * 66.0f + 8.0f;
        // The palette starts below four rows of icons, at y 828, so the section has room for 32
        // icons.
        drawSectionLabel (g, "Band colours and palette", { area.getX(), top, area.getWidth(), 18.0f }, p[Role::textSecondary]);
        for (int b = 0; b < 8; ++b)
        {
            g.setColour (bandColour (b));
            g.fillRoundedRectangle (area.getX() + (float) b * 30.0f, top + 24.0f, 24.0f, 24.0f, 5.0f);
        }
        // Walks the roles by number, which relies on numRoles coming last in the enumeration and
        // the values running from 0 without gaps. Eighteen swatches at a step of 37 take 661 of
        // the 680 pixels.
        for (int role = 0; role < (int) Role::numRoles; ++role)
        {
            const juce::Rectangle<float> swatch (area.getX() + (float) (role % 18) * 37.0f, top + 58.0f + (float) (role / 18) * 30.0f,
                                                 32.0f, 24.0f);
            // The thin outline keeps a swatch visible when its colour is close to the panel behind
            // it; the fill is one pixel smaller so as not to cover it.
            g.setColour (p[Role::ink].withAlpha (0.2f));
            g.drawRect (swatch, 1.0f);
            g.setColour (p[(Role) role]);
            g.fillRect (swatch.reduced (1.0f));
        }
    }

    void paintCategories (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto& p = currentPalette();
        const float cellW = area.getWidth() / 5, cellH = 92.0f;
        int i = 0;
        for (const char* name : categoryNames)
        {
            const juce::Rectangle<float> cell (area.getX() + (float) (i % 5) * cellW, area.getY() + (float) (i / 5) * cellH, cellW, cellH);
            // Colour and pictogram are both looked up by the name itself, so reordering the list
            // moves a cell without changing its look.
            const auto colour = categoryColour (name);
            drawCategoryIcon (g, name, cell.withHeight (56.0f).withSizeKeepingCentre (40.0f, 40.0f), colour);
            g.setColour (p[Role::text]);
            g.setFont (uiFont (13.0f));
            g.drawText (name, cell.withTrimmedTop (58.0f).withHeight (18.0f), juce::Justification::centred);
            ++i;
        }
    }

    /** Looks that only show inside menus, tooltips and alerts, drawn by the look-and-feel. */
    void paintStandardLooks (juce::Graphics& g, juce::Rectangle<float>)
    {
        {
            // Restores origin and clip at the end of the block, so that the tooltip below is again
            // placed in gallery coordinates.
            juce::Graphics::ScopedSaveState state (g);
            // The look-and-feel draws menus from (0, 0), so the origin is moved to where the menu
            // should appear.
            g.setOrigin ({ 990, 150 });
            g.reduceClipRegion (0, 0, 200, 110);
            lookAndFeel.drawPopupMenuBackground (g, 200, 110);
            const char* items[] = { "Copy band", "Paste band", "Delete band" };
            // The three rows show a ticked item, a highlighted one and one with a shortcut text.
            // They start at y 6, 38 and 70, and the last ends at 100 of the menu's 110.
            for (int i = 0; i < 3; ++i)
                lookAndFeel.drawPopupMenuItem (g, { 0, 6 + i * 32, 200, 30 }, false, true, i == 1, i == 0, false,
                                               items[i], i == 2 ? "Del" : "", nullptr, nullptr);
        }
        {
            const juce::String tip = "Drag to change the frequency; double-click to reset the band";
            // The whole gallery is given as the area in which the tooltip may lie, and the
            // look-and-feel chooses size and place from the text and the point.
            const auto bounds = lookAndFeel.getTooltipBounds (tip, { 1250, 290 }, { 0, 0, galleryWidth, galleryHeight });
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (bounds.getPosition());
            // The origin has already moved to the tooltip's corner, so the clip must be the same
            // rectangle starting from zero.
            g.reduceClipRegion (bounds.withZeroOrigin());
            lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        }
    }

    // Declared before the children so that it is destroyed after them.
    LookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::Component>> children;
};

using vorant::test::writePng;

/** What the picture shows where the gallery's controls are, in the colours each control
    paints with: every switch that is on its accent, every enabled icon button its icon colour,
    every knob given a colour its arc, every enabled label its text. */
juce::StringArray probeGalleryPicture (const juce::Image& picture, Gallery& gallery)
{
    vorant::test::PictureProbes probes { picture, gallery };
    int probed = 0;
    // Goes by the type and state of the child, not by a list of positions, so controls added to
    // the gallery are covered without a change here. Children that fit no case, such as a switch
    // that is off or a knob without its own colour, are skipped and not counted.
    for (auto* child : gallery.getChildren())
    {
        const auto where = child->getBounds().toString();
        if (auto* sw = dynamic_cast<ToggleSwitch*> (child); sw != nullptr && sw->getToggleState() && sw->isEnabled())
            probes.expectInkOn (sw, sw->accent.colour(), 40, "the switch at " + where + " in its accent", 48);
        else if (auto* button = dynamic_cast<IconButton*> (child); button != nullptr && button->isEnabled() && ! button->getToggleState())
            probes.expectInkOn (button, button->colour.colour(), 5, "the icon button at " + where);
        else if (auto* knob = dynamic_cast<juce::Slider*> (child);
                 knob != nullptr && knob->isColourSpecified (juce::Slider::rotarySliderFillColourId) && knob->isEnabled())
            probes.expectInkOn (knob, knob->findColour (juce::Slider::rotarySliderFillColourId), 40,
                                "the knob at " + where + " in its colour", 48);
        else if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isEnabled())
            probes.expectInkOn (label, label->findColour (juce::Label::textColourId), 20, "the label at " + where, 40);
        else
            continue;
        ++probed;
    }
    // Guards against an empty pass: if the types or states stopped matching, no probe would run
    // and no failure would be reported.
    if (probed < 20)
        probes.failures.add ("only " + juce::String (probed) + " controls probed");
    return probes.failures;
}

int renderGallery (const juce::File& folder)
{
    for (const auto& skin : skinList())
    {
        // The skin is chosen before the gallery is built, and a new gallery is made for each skin,
        // so no colour set in the constructor is left over from the previous one.
        setSkin (skin.id, false);
        Gallery gallery;
        // At a scale of 1 a pixel in the picture has the same coordinates as in the component,
        // which lets the probes use the controls' bounds.
        const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile ("gallery-" + skin.id + ".png");
        if (! writePng (image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        // The probes read the file as written.
        const auto failures = probeGalleryPicture (juce::ImageFileFormat::loadFrom (file), gallery);
        // All failures of a picture are printed before the run stops. The picture stays on disk
        // for inspection, and the skins after it are not rendered.
        for (const auto& failure : failures)
            std::cerr << file.getFileName() << ": " << failure << "\n";
        if (! failures.isEmpty())
            return 1;
        std::cout << file.getFullPathName() << "\n";
    }
    setSkin ("classic", false);
    return 0;
}

int renderLogoArt (const juce::File& folder)
{
    // The second picture is drawn and written only if the first was written.
    const bool ok = writePng (vorant::gallery::renderWordmarkArt(), folder.getChildFile ("Wordmark.png"))
                    && writePng (vorant::gallery::renderLogoMarkArt(), folder.getChildFile ("LogoMark.png"));
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    vorant::test::watchXErrors();
    // The count is tested first, so argv[1] is read only when there are two arguments. Two
    // arguments with any other first word lead to the usage text and exit code 2.
    const bool logoArt = argc == 3 && juce::String (argv[1]) == "--logo-art";
    if (argc != 2 && ! logoArt)
    {
        std::cerr << "usage: vorant_theme_gallery <folder> | --logo-art <folder>\n";
        return 2;
    }

    // Has to outlive the components, fonts and images used below, so it stays in scope until main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    // The folder is the last argument in both forms. A relative path is taken from the working
    // directory, while getChildFile returns an absolute one as it is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[argc - 1]));
    // Succeeds as well when the folder already exists, so a second run into the same place works.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    return vorant::test::exitCodeAfterXErrors (logoArt ? renderLogoArt (folder) : renderGallery (folder));
}
