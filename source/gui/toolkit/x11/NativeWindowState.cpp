// The framework's X11 declarations come with its module header only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/toolkit/x11/NativeWindowState.h"

namespace mbfx::gui
{

namespace
{
#if JUCE_LINUX || JUCE_BSD
    int trappedXErrors = 0;

    int trapXError (::Display*, ::XErrorEvent*)
    {
        ++trappedXErrors;
        return 0;
    }
#endif
}

bool isShownByWindowSystem (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return true;

    // A window the host has destroyed answers with an error, which must not reach the host's
    // handler (Xlib's own ends the process); the request is a round trip, so the error arrives here.
    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    trappedXErrors = 0;
    const auto previousHandler = x.xSetErrorHandler (trapXError);
    XWindowAttributes attributes {};
    const auto status = x.xGetWindowAttributes (display, window, &attributes);
    x.xSetErrorHandler (previousHandler);
    return status != 0 && trappedXErrors == 0 && attributes.map_state == IsViewable;
#else
    juce::ignoreUnused (peer);
    return true;
#endif
}

} // namespace mbfx::gui
