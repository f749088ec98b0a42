#pragma once

#include "gui/panels/GuiStateWriter.h"

#include <vector>

namespace testing_support
{
    // Stands in for the editor above a panel: records every GUI-state write the panel makes.
    struct RecordingEditor : juce::Component, mbfx::gui::GuiStateWriter
    {
        struct Lock { int strip; bool locked; };
        struct ViewPos { int band; double position; };
        struct Hide { int band, unit; bool collapsed; };
        struct Order { int band; std::vector<int> order; };

        void setLockStates (int strip, bool locked) override { locks.push_back ({ strip, locked }); }
        void setBandViewPos (int band, double position) override { viewPositions.push_back ({ band, position }); }
        void setFxHideStates (int band, int unit, bool collapsed) override { hides.push_back ({ band, unit, collapsed }); }
        void setFxOrder (int band, const int order[5]) override { orders.push_back ({ band, { order, order + 5 } }); }

        std::vector<Lock> locks;
        std::vector<ViewPos> viewPositions;
        std::vector<Hide> hides;
        std::vector<Order> orders;
    };

    // Stands in for the editor above a panel and forwards the writes to a processor-like target
    // with the same four operations.
    template <typename Target>
    struct ForwardingEditor : juce::Component, mbfx::gui::GuiStateWriter
    {
        explicit ForwardingEditor (Target& t) : target (t) {}

        void setLockStates (int strip, bool locked) override { target.setLockStates (strip, locked); }
        void setBandViewPos (int band, double position) override { target.setBandViewPos (band, position); }
        void setFxHideStates (int band, int unit, bool collapsed) override { target.setFxHideStates (band, unit, collapsed); }
        void setFxOrder (int band, const int order[5]) override { target.setFxOrder (band, order); }

        Target& target;
    };
}
