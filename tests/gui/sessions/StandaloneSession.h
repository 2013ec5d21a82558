#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include "standalone/StandaloneWindow.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class VorantAudioProcessor;

namespace vorant::test
{
/**
    A scripted session in the standalone application's own window: the same
    StandaloneWindow and plug-in holder the application builds, with the settings file
    the application reads (the JACK device it names comes from there), driven with mouse and
    key events given to the window's peer as the windowing system gives them. A session is a
    function taking one of these; each step it checks goes through check(), which records a
    failure and lets the session go on, so one run reports every broken step. Every wait is a
    check: expectSoon fails when its deadline passes. Message thread.
*/
class StandaloneSession
{
public:
    /** Opens the window; pictures go to pictureFolder (created). */
    explicit StandaloneSession (const juce::File& pictureFolder);
    ~StandaloneSession();

    //==============================================================================
    /** Records a failure with what when ok is false; returns ok. */
    bool check (bool ok, const juce::String& what);
    int failureCount() const noexcept { return failures; }

    /** Runs the message loop until done() holds, and records a failure with what when it
        does not within seconds; returns done(). */
    bool expectSoon (const std::function<bool()>& done, const juce::String& what, double seconds = 20.0);

    //==============================================================================
    StandaloneWindow& window() noexcept { return *mainWindow; }
    juce::StandalonePluginHolder& holder() noexcept { return mainWindow->getHolder(); }
    VorantAudioProcessor& processor();
    /** The plug-in's editor inside the window; nullptr before it exists. */
    juce::AudioProcessorEditor* editor();

    /** The first component of type T in root's tree (root included) that accepts pass; for
        the parts of JUCE's own dialogs, which carry no component ids (the application's
        controls are found by id, test::findControl). */
    template <typename T>
    static T* find (juce::Component* root, const std::function<bool (T&)>& pass = {})
    {
        if (root == nullptr)
            return nullptr;
        if (auto* t = dynamic_cast<T*> (root); t != nullptr && (! pass || pass (*t)))
            return t;
        for (auto* child : root->getChildren())
            if (auto* found = find<T> (child, pass))
                return found;
        return nullptr;
    }

    /** The modal component on top (a chooser or a message box) once one of type T is
        there within seconds; else nullptr, with a failure recorded with what. */
    template <typename T>
    T* expectModal (const juce::String& what, double seconds = 20.0)
    {
        T* found = nullptr;
        expectSoon ([&] { return (found = dynamic_cast<T*> (juce::Component::getCurrentlyModalComponent())) != nullptr; },
                    what, seconds);
        return found;
    }

    //==============================================================================
    /** A left click at position (local to target; its centre when not given): move, press
        and release through the peer of target's window. False when target is not showing. */
    bool click (juce::Component& target, std::optional<juce::Point<float>> position = {});
    /** Press at from, move in steps to to, release (coordinates local to target). */
    bool drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8);
    /** A key press through the peer of component's window, to the focused component. */
    bool press (juce::Component& inWindow, const juce::KeyPress& key);
    /** Clicks target (at position, as click() does) until it or a child of it has the
        keyboard focus in a focused window, bringing the window to the front with the focus
        first whenever another window has it (20 s at most); a key pressed right after goes
        to target. */
    bool clickToFocus (juce::Component& target, std::optional<juce::Point<float>> position = {});
    /** Replaces the text of box by text, typed as key presses into the focused box. */
    bool typeInto (juce::TextEditor& box, const juce::String& text);

    //==============================================================================
    /** Saves a picture of component (the window when not given) as <folder>/<name>.png. */
    bool snapshot (const juce::String& name, juce::Component* component = nullptr);

private:
    /** Runs the message loop until done() holds or seconds have passed; returns done(). A
        wait that checks nothing: for the retries inside the steps, whose callers check. */
    bool runUntil (const std::function<bool()>& done, double seconds);
    bool mouse (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons);
    /** The events of click() and nothing after them. */
    bool pressAndRelease (juce::Component& target, std::optional<juce::Point<float>> position);

    juce::File pictures;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneWindow> mainWindow;
    int failures = 0;
};

//==============================================================================
/** A JACK client with two inputs connected to the application's outputs: the loudest
    sample the device took from the application since the last reset. */
class JackOutputProbe
{
public:
    JackOutputProbe();
    ~JackOutputProbe();

    /** Connects the probe's two inputs to the application's first two outputs; false
        unless both connect. */
    bool connectToApplication();
    float peak() const noexcept { return loudest.load (std::memory_order_relaxed); }
    /** The loudest sample of the last block the device took. */
    float lastBlockPeak() const noexcept { return lastBlock.load (std::memory_order_relaxed); }
    void reset() noexcept { loudest.store (0.0f, std::memory_order_relaxed); }
    bool isOpen() const noexcept { return client != nullptr; }

private:
    static int process (unsigned int frames, void* self);

    void* client = nullptr;
    void* ports[2] {};
    std::atomic<float> loudest { 0.0f }, lastBlock { 0.0f };
};

} // namespace vorant::test
