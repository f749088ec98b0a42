#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// The viewport that shows a band's unit list. It knows its band; the band panel turns off
// every way of scrolling it.
class UnitListViewport : public juce::Viewport
{
public:
    UnitListViewport() = default;

    int bandIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitListViewport)
};
}
