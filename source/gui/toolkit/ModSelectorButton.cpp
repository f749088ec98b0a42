/*
 * Maps a drag on a source selector to a drag handle index, and hands the drag to the nearest
 * DragHandleOwner ancestor once the press has lasted longer than clickMs.
 */
#include "gui/toolkit/ModSelectorButton.h"

namespace mbfx::gui
{
int ModSelectorButton::handleIndexFor (int selector, int x, int width)
{
    if (selector != macroSelector)
        return selector;

    // Quarter bounds truncated to whole pixels; left of the button counts as the first quarter.
    const auto w = (float) width;
    // For a width of 100: x 24 or less gives 6, 25 to 49 gives 7, 50 to 74 gives 8, and 75 or more
    // gives 9.
    if (x < (int) (0.25f * w))
        return macroSelector;
    if (x < (int) (0.5f * w))
        return macroSelector + 1;
    if (x < (int) (0.75f * w))
        return macroSelector + 2;
    return macroSelector + 3;
}

void ModSelectorButton::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mouseDownTime.toMilliseconds() <= 0)
        return;

    // A negative duration counts as 0, so such a drag is treated as a click.
    const auto pressMs = juce::jmax ((juce::int64) 0, (e.eventTime - e.mouseDownTime).inMilliseconds());
    if (pressMs <= clickMs)
        return;

    const auto index = handleIndexFor (selectorIndex, e.getEventRelativeTo (this).x, getWidth());

    auto* owner = findParentComponentOfClass<DragHandleOwner>();
    if (owner != nullptr)
        owner->forwardDragToHandle (index, e);
}
}
