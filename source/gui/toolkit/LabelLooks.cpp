#include "gui/toolkit/LabelLooks.h"

namespace mbfx::gui
{
    namespace
    {
        juce::Path makeForkIcon()
        {
            juce::Path fork;
            fork.startNewSubPath (60.0f, 15.0f);
            fork.lineTo (52.0f, 15.0f);
            fork.lineTo (47.0f, 10.5f);
            fork.lineTo (40.0f, 10.5f);
            fork.startNewSubPath (52.0f, 15.0f);
            fork.lineTo (47.0f, 19.5f);
            fork.lineTo (40.0f, 19.5f);
            return fork;
        }

        juce::Path makePeakIcon()
        {
            juce::Path peak;
            peak.startNewSubPath (-10.0f, 15.0f);
            peak.lineTo (15.0f, 15.0f);
            peak.quadraticTo (50.0f, -16.5f, 85.0f, 15.0f);
            peak.lineTo (110.0f, 15.0f);
            peak.startNewSubPath (15.0f, 15.0f);
            peak.quadraticTo (50.0f, 46.5f, 85.0f, 15.0f);
            return peak;
        }
    }

    EqLabelLook::EqLabelLook() : forkIcon (makeForkIcon()), peakIcon (makePeakIcon()) {}
}
