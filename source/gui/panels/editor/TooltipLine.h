#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{

// The line at the bottom of the editor that shows the tooltip of the component under the mouse
// (the editor has no popup tooltip window). Refreshed every 123 ms; stays empty on a touch-only
// system. Message thread only.
class TooltipLine : public juce::Label,
                    private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 123;

    TooltipLine();
    ~TooltipLine() override;

    // The tooltip of c, or empty when c is none, has no tooltip or is blocked by a modal component.
    virtual juce::String getTipFor (juce::Component* c);

    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipLine)
};

} // namespace mbfx::gui
