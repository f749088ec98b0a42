/*
 * Fills the editor's tooltip line by polling. When the main mouse source is not touch, a timer
 * reads the component under the mouse and shows its tooltip text without notifying listeners.
 */
#include "gui/panels/editor/TooltipLine.h"

namespace mbfx::gui
{

TooltipLine::TooltipLine() : juce::Label ("tooltip", {})
{
    if (! juce::Desktop::getInstance().getMainMouseSource().isTouch())
        startTimer (refreshIntervalMs);
}

TooltipLine::~TooltipLine()
{
    stopTimer();
}

juce::String TooltipLine::getTipFor (juce::Component* c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        if (! c->isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
}

void TooltipLine::timerCallback()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Non-mouse input gives no component, so the line is cleared.
    auto* under = source.isMouse() ? source.getComponentUnderMouse() : nullptr;
    setText (getTipFor (under), juce::dontSendNotification);
}

} // namespace mbfx::gui
