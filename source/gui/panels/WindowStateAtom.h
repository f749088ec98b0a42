#pragma once

namespace mbfx::gui
{

// Makes sure the X server knows the WM_STATE atom before a window of the plug-in goes on the
// desktop, and that the framework's window system uses it. A window manager creates that atom;
// on a display without one (a bare virtual display, some headless hosts) it does not exist,
// and the framework, which looked it up only if it existed, asks the server for a window
// property named by atom 0 whenever it checks whether a window is minimised: an X error that
// Xlib's default handler answers by ending the host. Interning the atom, as any window manager
// would, changes nothing on a display that has one. Message thread; does nothing without X.
void ensureWindowStateAtom();

} // namespace mbfx::gui
