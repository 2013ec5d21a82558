#include "StandaloneWindowFit.h"

#include "EditorLayout.h"
#include "EditorMenus.h"

namespace vorant
{
namespace
{
    bool fits (juce::Point<int> size, juce::Point<int> room) { return size.x <= room.x && size.y <= room.y; }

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
    const float current = limitUiScale (now.uiScale);
    const auto sizeAt = [&] (float scale)
    {
        // As setUiScale resizes: by the ratio, or not at all when the scale does not change.
        if (std::abs (scale - current) < 0.001f)
            return juce::Point<int> (now.editorOnScreen.getWidth(), now.editorOnScreen.getHeight());
        return rescaledEditorSize (now.editorOnScreen.getWidth(), now.editorOnScreen.getHeight(), scale / current, hasStandaloneBar);
    };

    float chosen = (float) interfaceScalePercents.front() / 100.0f;
    for (const int offered : interfaceScalePercents)
    {
        const float scale = (float) offered / 100.0f;
        if (offered <= percent && fits (sizeAt (scale), room))
            chosen = scale;
    }
    return { keptInside (now.editorOnScreen, sizeAt (chosen), display), chosen };
}
} // namespace vorant
