#pragma once

#include "OverlayHost.h"
#include "theme/Skins.h"
#include "settings/Translations.h"
#include "theme/Retranslation.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace vorant::test
{
/** A key as the window delivers it to the focused component: each component from there
    up to the window is asked in turn until one consumes it. Returns whether one did. */
inline bool pressKey (juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* c = &focused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

/** Runs the message loop until done() holds or seconds have passed; returns done(). */
inline bool runMessagesUntil (const std::function<bool()>& done, double seconds = 10.0)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

/** Delivers every message posted so far: a marker posted now runs after all of them. */
inline void deliverPostedMessages()
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    ASSERT_TRUE (runMessagesUntil ([&delivered] { return delivered; }));
}

/** A left-button press at position (in component coordinates), given to component itself. */
inline void pressMouse (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &component, &component, now, at, now, 1, false);
    component.mouseDown (event);
}

/** The language is process-wide: a test that switches it leaves English behind. */
struct EnglishAfterwards
{
    ~EnglishAfterwards() { i18n::setLanguage ("en", false); }
};

/** The skin is process-wide: a test that switches it leaves Classic behind. */
struct ClassicAfterwards
{
    ~ClassicAfterwards() { theme::setSkin ("classic", false); }
};

/** Puts a stand-in "xdg-open" first on PATH for the life of the object: it writes the
    arguments it was started with, one a line, into a file, so a test sees what the
    program handed to the desktop without opening a browser or a mail program. */
struct FakeDesktopOpener
{
    FakeDesktopOpener()
    {
        folder = juce::File::createTempFile ("opener");
        folder.createDirectory();
        record = folder.getChildFile ("arguments.txt");
        const auto part = record.getFullPathName() + ".part";
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + part + "'\nmv '" + part + "' '"
                                    + record.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        if (const char* path = std::getenv ("PATH"))
            oldPath = path;
        ::setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeDesktopOpener()
    {
        ::setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** The arguments of the next start, one a line (message loop running meanwhile);
        empty when none came within ten seconds. Forgets them, ready for the next. */
    juce::String nextArguments()
    {
        if (! runMessagesUntil ([this] { return record.existsAsFile(); }))
            return {};
        const auto arguments = record.loadFileAsString();
        record.deleteFile();
        return arguments;
    }

    juce::File folder, record;
    juce::String oldPath;
};

/** Rectangles as text, so that one comparison shows all that differ. */
inline juce::StringArray rectangles (std::initializer_list<juce::Rectangle<int>> list)
{
    juce::StringArray texts;
    for (const auto& r : list)
        texts.add (r.toString());
    return texts;
}

/** Every colour channel of a within tolerance of b's. */
inline ::testing::AssertionResult coloursNear (juce::Colour a, juce::Colour b, int tolerance)
{
    const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                              std::abs (a.getBlue() - b.getBlue()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toDisplayString (true) << " is " << d << " away from " << b.toDisplayString (true);
}
} // namespace vorant::test
