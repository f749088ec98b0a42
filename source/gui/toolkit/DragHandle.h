#pragma once

#include "gui/toolkit/ColourScheme.h"
#include "gui/toolkit/IconSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::gui
{
// A small coloured handle that stands for one modulation source: dragging it onto a
// modulation slot assigns that source there. The drag carries the handle's description
// ("lfo1" .. "lfo4", "env1", "env2", "macro1" .. "macro4") and an image of the handle at 80 %
// opacity, made at each resize so that a drag starts without painting. The handle drags
// through the nearest drag container among its ancestors; it is a container itself but never
// drags through itself. A handle without area paints nothing and starts no drag. Message
// thread only.
class DragHandle : public juce::Component,
                   public juce::DragAndDropContainer,
                   public juce::SettableTooltipClient
{
public:
    DragHandle (const juce::String& description, juce::Colour sourceColour);

    const juce::String& getDescription() const { return description; }
    juce::Colour getSourceColour() const { return sourceColour; }

    // The image the next drag shows; null until the handle first had an area.
    const juce::Image& getDragImage() const { return dragImage; }
    const juce::Path& getIcon() const { return icon; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    // Starts a drag unless the container already runs one (so a gesture starts one drag).
    // Also called by the source selector buttons, which forward their drags here.
    void mouseDrag (const juce::MouseEvent&) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Whether the drag under way in the container is this handle's.
    bool isBeingDragged() const;

    // The handle as it paints now, alpha times 0.8; null for a handle without area.
    juce::Image takeDragImage();

    juce::SharedResourcePointer<ColourScheme> colourScheme;
    juce::SharedResourcePointer<IconSet> icons;
    const juce::String description;
    const juce::Colour sourceColour;
    juce::Rectangle<int> localBounds;
    juce::Rectangle<float> boundsF, iconArea;
    juce::Path icon;
    juce::Image dragImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragHandle)
};

// What a source selector button needs of the panel that owns the handles (the modulation
// section): its handles by index, 0..3 "lfo1" .. "lfo4", 4 and 5 "env1" and "env2", 6..9
// "macro1" .. "macro4". Lets the toolkit reach that panel without knowing its class.
class DragHandleOwner
{
public:
    virtual ~DragHandleOwner() = default;

    virtual int getNumDragHandles() const = 0;
    virtual DragHandle* getDragHandle (int index) = 0;

    // Passes a drag event to handle index; an index outside the list or a missing handle
    // does nothing.
    void forwardDragToHandle (int index, const juce::MouseEvent& e);
};
}
