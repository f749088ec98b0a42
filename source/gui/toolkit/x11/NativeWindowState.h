#pragma once

namespace juce
{
class ComponentPeer;
}

namespace mbfx::gui
{

// Whether the window system shows the native window of a peer: on X11, whether the window and
// every window above it are mapped (a host that unmaps the window it gave the editor leaves the
// editor's own window mapped but no longer viewable). True where it cannot tell. This file is
// the one that sees the X11 declarations, whose macros (None, Bool, Status) would break any file
// compiled after it, so it sits in a folder, and so a unity group, of its own. Message thread.
bool isShownByWindowSystem (juce::ComponentPeer& peer);

} // namespace mbfx::gui
