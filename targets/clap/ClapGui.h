#pragma once

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorant::clap
{

class Instance;

/** The gui extension: the processor's editor embedded in a host's X11 window (no floating
    windows), scaled by the host's factor, and resized by the host or on its own request.
    Main thread. */
class Gui final : private juce::ComponentListener
{
public:
    explicit Gui (Instance& instance) noexcept : owner (instance) {}
    ~Gui() override;

    void init();

    /** Whether the processor has an editor to offer. */
    bool offered() const;

    bool create (const char* api, bool floating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t* width, uint32_t* height) const;
    bool canResize() const;
    bool resizeHints (clap_gui_resize_hints* hints) const;
    bool adjustSize (uint32_t* width, uint32_t* height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window* window);
    bool show (bool visible);

    static const clap_plugin_gui extension;

private:
    // The editor resized itself (its own corner or a layout change): the host is asked to follow.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    Instance& owner;
    const clap_host_gui* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
    bool hostResizing = false;
};

} // namespace vorant::clap
