/*
 * Walks up from the component's parent and returns the first ancestor that is a GuiStateWriter;
 * the component itself is never checked.
 */
#include "gui/panels/GuiStateWriter.h"

namespace mbfx::gui
{
    GuiStateWriter* findGuiStateWriter (const juce::Component& component)
    {
        for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* writer = dynamic_cast<GuiStateWriter*> (p))
                return writer;
        return nullptr;
    }
}
