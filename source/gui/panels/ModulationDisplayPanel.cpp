/*
 * Keeps a reference to the signal view it shows; the view must outlive the panel.
 */
#include "gui/panels/ModulationDisplayPanel.h"

namespace mbfx::gui
{

ModulationDisplayPanel::ModulationDisplayPanel (SignalView& view) : signalView (view)
{
}

} // namespace mbfx::gui
