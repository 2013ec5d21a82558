#include "StandaloneWindowFit.h"

#include "EditorLayout.h"
#include "EditorMenus.h"

namespace vorant
{
namespace
{
    /** The editor of that size, where it is now, moved as little as keeps the window with
        its frame inside the user area; a window larger than the area keeps its title bar
        in view at the area's top left. */
    juce::Rectangle<int> keptInside (juce::Rectangle<int> editor, juce::Point<int> size, const StandaloneDisplay& display)
    {
        const auto& area = display.userArea;
        const auto window = display.frame.addedTo (editor.withSize (size.x, size.y));
        const int x = juce::jmax (area.getX(), juce::jmin (window.getX(), area.getRight() - window.getWidth()));
        const int y = juce::jmax (area.getY(), juce::jmin (window.getY(), area.getBottom() - window.getHeight()));
        return { x + display.frame.getLeft(), y + display.frame.getTop(), size.x, size.y };
    }
} // namespace

juce::Point<int> standaloneEditorRoom (const StandaloneDisplay& display)
{
    const auto room = display.frame.subtractedFrom (display.userArea);
    return { room.getWidth(), room.getHeight() };
}

StandaloneWindowState chooseStandaloneWindowSize (int row, const StandaloneWindowState& now,
                                                  const StandaloneDisplay& display, bool hasStandaloneBar)
{
    const auto choices = windowSizeChoices (hasStandaloneBar);
    const auto& choice = choices[(size_t) juce::jlimit (0, (int) choices.size() - 1, row)];
    const auto room = standaloneEditorRoom (display);
    const auto size = limitEditorSize (juce::jmin (choice.width, room.x), juce::jmin (choice.height, room.y), hasStandaloneBar);
    return { keptInside (now.editorOnScreen, size, display), now.uiScale };
}

StandaloneWindowState chooseStandaloneUiScale (int percent, const StandaloneWindowState& now,
                                               const StandaloneDisplay& display, bool hasStandaloneBar)
{
    const auto room = standaloneEditorRoom (display);
    const auto design = editorSizes (hasStandaloneBar).design;
    const float current = limitUiScale (now.uiScale);

    // A scale fits when the interface at that scale, its design size scaled, fits the room:
    // the window may then be cut to the room without shrinking the interface.
    float chosen = (float) interfaceScalePercents.front() / 100.0f;
    for (const int offered : interfaceScalePercents)
    {
        const float scale = (float) offered / 100.0f;
        if (offered <= percent && (float) design.x * scale <= (float) room.x && (float) design.y * scale <= (float) room.y)
            chosen = scale;
    }

    // As setUiScale resizes: by the ratio of the scales, or not at all for the same scale.
    auto size = juce::Point<int> (now.editorOnScreen.getWidth(), now.editorOnScreen.getHeight());
    if (std::abs (chosen - current) >= 0.001f)
        size = rescaledEditorSize (size.x, size.y, chosen / current, hasStandaloneBar);
    size = limitEditorSize (juce::jmin (size.x, room.x), juce::jmin (size.y, room.y), hasStandaloneBar);
    return { keptInside (now.editorOnScreen, size, display), chosen };
}
} // namespace vorant
