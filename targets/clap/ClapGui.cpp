/*
 * Holds at most one editor for the host and translates sizes between the two: the editor counts in
 * its own units, the host in pixels, which are those units times `scale`. create() makes the
 * editor, setParent() places it in the host's window and destroy() takes it down; in between, the
 * size and visibility calls fail when there is no editor. Resizes travel both ways, and
 * `hostResizing` keeps one that the host started from being sent back to it as a request.
 */
#include "ClapGui.h"
#include "ClapInstance.h"
#include "ClapSupport.h"
#include "ClapThreadMark.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorant::clap
{

namespace
{
// An empty DISPLAY counts as none, like an unset one.
bool displayAvailable()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

bool isX11 (const char* api)
{
    return api != nullptr && std::strcmp (api, clapWindowApiX11) == 0;
}
} // namespace

// The instance destroys the editor itself before it lets go of the processor, so this call
// normally finds nothing left to do.
Gui::~Gui()
{
    destroy();
}

void Gui::init()
{
    hostGui = hostExtension<clap_host_gui> (owner.host, clapExtGui);
}

bool Gui::offered() const
{
    return owner.processor().hasEditor();
}

bool Gui::create (const char* api, bool floating)
{
    // The table's support query looks at the API and the floating flag only, so a missing display
    // first shows here, as a failed create.
    if (floating || ! isX11 (api) || ! displayAvailable())
        return false;

    // A second create() keeps the editor there is and counts as success.
    if (editor != nullptr)
        return true;

    // The caller owns what createEditorIfNeeded() returns, hence the unique_ptr.
    editor.reset (owner.processor().createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    // The host may have set the scale before there was an editor, so the stored factor is applied
    // now. Listening starts afterwards, so this step cannot lead to a resize request.
    editor->setScaleFactor ((float) scale);
    editor->addComponentListener (this);
    return true;
}

void Gui::destroy()
{
    if (editor == nullptr)
        return;

    // The listener goes first, so nothing during the teardown can call back into this object or
    // the host.
    editor->removeComponentListener (this);
    editor->setVisible (false);
    editor->removeFromDesktop();
    editor.reset();
}

bool Gui::setScale (double newScale)
{
    // Written as a negated comparison, the first test catches NaN along with zero and negatives;
    // the second catches infinity. adjustSize() and setSize() divide by the scale, so no such
    // value may be stored.
    if (! (newScale > 0.0) || ! std::isfinite (newScale))
        return false;

    scale = newScale;

    if (editor != nullptr)
        editor->setScaleFactor ((float) scale);

    return true;
}

bool Gui::getSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;

    *width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    *height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool Gui::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool Gui::resizeHints (clap_gui_resize_hints* hints) const
{
    if (editor == nullptr || hints == nullptr)
        return false;

    const bool resizable = editor->isResizable();
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    hints->preserve_aspect_ratio = false;
    // Filler values: the ratio counts only when preserve_aspect_ratio is set below.
    hints->aspect_ratio_width = 1;
    hints->aspect_ratio_height = 1;

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0)
        {
            hints->preserve_aspect_ratio = true;
            // The ratio is sent as whole numbers in thousandths: 1.6 becomes 1600 to 1000.
            hints->aspect_ratio_width = (uint32_t) juce::roundToInt (ratio * 1000.0);
            hints->aspect_ratio_height = 1000;
        }
    }

    return true;
}

bool Gui::adjustSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr || ! editor->isResizable())
        return false;

    // Limits and ratio are in the editor's units, so the pixels are converted first and converted
    // back at the end. At scale 2 with a minimum width of 600 and a ratio of 1.6, a request for
    // 1000 by 900 gives a width of 500, raised to 600, and a height of 600 / 1.6 = 375: the host
    // gets 1200 by 750.
    auto w = (double) *width / scale;
    auto h = (double) *height / scale;

    if (auto* constrainer = editor->getConstrainer())
    {
        w = juce::jlimit ((double) constrainer->getMinimumWidth(), (double) constrainer->getMaximumWidth(), w);
        h = juce::jlimit ((double) constrainer->getMinimumHeight(), (double) constrainer->getMaximumHeight(), h);

        // With a fixed ratio the width decides, and the height asked for is dropped.
        if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
            h = w / ratio;
    }

    *width = (uint32_t) juce::roundToInt (w * scale);
    *height = (uint32_t) juce::roundToInt (h * scale);
    return true;
}

bool Gui::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    // editor->setSize() calls componentMovedOrResized() before it returns. The flag is up for just
    // that long, so the host is not asked for the size it is setting.
    const juce::ScopedValueSetter<bool> fromHost (hostResizing, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    return true;
}

bool Gui::setParent (const clap_window* window)
{
    if (editor == nullptr || window == nullptr || ! isX11 (window->api))
        return false;

    // Set before addToDesktop(), which chooses a window with or without transparency by it.
    editor->setOpaque (true);
    // Style 0 asks for no title bar or border, and the second argument makes the window a child of
    // the host's.
    editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    return true;
}

bool Gui::show (bool visible)
{
    if (editor == nullptr)
        return false;

    // Hiding keeps the editor and its window, so a later show brings back the same one.
    editor->setVisible (visible);
    return true;
}

void Gui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Plain moves are ignored, and a host without the gui extension is never asked. The size goes
    // out in pixels, as getSize() reports it.
    if (wasResized && ! hostResizing && hostGui != nullptr && editor != nullptr)
        hostGui->request_resize (&owner.host,
                                 (uint32_t) juce::roundToInt (editor->getWidth() * scale),
                                 (uint32_t) juce::roundToInt (editor->getHeight() * scale));
}

//==============================================================================
const clap_plugin_gui Gui::extension {
    [] (const clap_plugin*, const char* api, bool floating) { const HostCall call; return ! floating && isX11 (api); },
    [] (const clap_plugin*, const char** api, bool* floating)
    {
        // The answer is the same for every instance, so the plug-in pointer is not looked at.
        const HostCall call;

        if (api == nullptr || floating == nullptr)
            return false;

        *api = clapWindowApiX11;
        *floating = false;
        return true;
    },
    [] (const clap_plugin* p, const char* api, bool floating) { const HostCall call; return Instance::of (p).gui().create (api, floating); },
    [] (const clap_plugin* p) { const HostCall call; Instance::of (p).gui().destroy(); },
    [] (const clap_plugin* p, double scale) { const HostCall call; return Instance::of (p).gui().setScale (scale); },
    [] (const clap_plugin* p, uint32_t* w, uint32_t* h) { const HostCall call; return Instance::of (p).gui().getSize (w, h); },
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).gui().canResize(); },
    [] (const clap_plugin* p, clap_gui_resize_hints* hints) { const HostCall call; return Instance::of (p).gui().resizeHints (hints); },
    [] (const clap_plugin* p, uint32_t* w, uint32_t* h) { const HostCall call; return Instance::of (p).gui().adjustSize (w, h); },
    [] (const clap_plugin* p, uint32_t w, uint32_t h) { const HostCall call; return Instance::of (p).gui().setSize (w, h); },
    [] (const clap_plugin* p, const clap_window* window) { const HostCall call; return Instance::of (p).gui().setParent (window); },
    [] (const clap_plugin*, const clap_window*) { const HostCall call; return false; },
    [] (const clap_plugin*, const char*) { const HostCall call; },
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).gui().show (true); },
    [] (const clap_plugin* p) { const HostCall call; return Instance::of (p).gui().show (false); }
};

} // namespace vorant::clap
