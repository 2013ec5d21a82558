// JUCE with its X11 declarations, which no other file of the tests takes with it: JUCE's own
// connection to the server is synced before the window is read back.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowReadBack.h"

namespace vorant::test
{
juce::Image readBackWindow (juce::ComponentPeer& peer, juce::Rectangle<int> area)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* x11 = juce::X11Symbols::getInstance();
    if (system == nullptr || system->getDisplay() == nullptr || area.isEmpty())
        return {};
    auto* display = system->getDisplay();
    x11->xSync (display, False);

    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    auto* shown = x11->xGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                  (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (shown == nullptr)
        return {};
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    for (int row = 0; row < area.getHeight(); ++row)
        for (int col = 0; col < area.getWidth(); ++col)
        {
            const auto p = XGetPixel (shown, col, row);
            image.setPixelAt (col, row, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
        }
    XDestroyImage (shown);
    return image;
}
} // namespace vorant::test
