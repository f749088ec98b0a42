#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
    // What the panels write into the processor's GUI state and unit orders. Panels hold no
    // processor: they ask the nearest enclosing editor, which forwards to its processor.
    class GuiStateWriter
    {
    public:
        virtual ~GuiStateWriter() = default;

        virtual void setLockStates (int strip, bool locked) = 0;
        virtual void setBandViewPos (int band, double position) = 0;
        virtual void setFxHideStates (int band, int unit, bool collapsed) = 0;
        virtual void setFxOrder (int band, const int order[5]) = 0;
    };

    // The writer of the nearest enclosing editor of component; nullptr outside an editor, and
    // then nothing is written.
    GuiStateWriter* findGuiStateWriter (const juce::Component& component);
}
