#pragma once

#include "gui/toolkit/DragHandle.h"

namespace mbfx::gui
{
// A source selector button of the modulation section. Besides its click, a drag that starts
// on it is forwarded to the drag handle of its source, so the user can drag a source straight
// from its selector: index 0..3 LFO 1..4, 4 and 5 envelope follower 1 and 2, and 6, the
// macro button, one of the four macro handles by the quarter of the button under the
// pointer. Presses whose drag comes within 10 ms are ignored as clicks. The handles are found
// through the nearest DragHandleOwner among the ancestors. Message thread only.
class ModSelectorButton : public juce::TextButton
{
public:
    static constexpr int macroSelector = 6;
    static constexpr int clickMs = 10;

    ModSelectorButton() = default;

    void setSelectorIndex (int index) { selectorIndex = index; }
    int getSelectorIndex() const { return selectorIndex; }

    // The handle index a drag at x (relative to the button, of width w) forwards to.
    static int handleIndexFor (int selectorIndex, int x, int width);

    // Replaces the button's own drag handling: the button does not follow the pointer.
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    int selectorIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSelectorButton)
};
}
