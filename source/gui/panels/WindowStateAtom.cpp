// The framework's X11 declarations come with its module header only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/panels/WindowStateAtom.h"

namespace mbfx::gui
{

void ensureWindowStateAtom()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto atom = juce::XWindowSystemUtilities::Atoms::getCreating (display, "WM_STATE");

    // The window system read its atoms once, when it opened the display; the table is its own
    // non-const member, handed out read-only.
    auto& atoms = const_cast<juce::XWindowSystemUtilities::Atoms&> (windowSystem->getAtoms());
    if (atoms.state == None)
        atoms.state = atom;
#endif
}

} // namespace mbfx::gui
