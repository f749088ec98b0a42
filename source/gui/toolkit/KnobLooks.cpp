#include "gui/toolkit/KnobLooks.h"

namespace mbfx::gui
{
    ModDepthKnobLook::ModDepthKnobLook()
        : sourceDigits { { "L1", "1" }, { "L2", "2" }, { "L3", "3" }, { "L4", "4" }, { "E1", "1" },
                         { "E2", "2" }, { "M1", "1" }, { "M2", "2" }, { "M3", "3" }, { "M4", "4" } }
    {
    }

    juce::String ModDepthKnobLook::digitForSource (const juce::String& tag) const
    {
        const auto found = sourceDigits.find (tag);
        return found != sourceDigits.end() ? found->second : juce::String();
    }
}
