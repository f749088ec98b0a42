/*
 * Implements the modulation-source handle. resized() refits the icon and refreshes the cached drag
 * image. paint() lays down the frame colour, then the source colour, then the icon in the frame
 * colour. mouseDrag() starts a drag through the nearest ancestor container and takes the image
 * then only if none is cached. DragHandleOwner routes drags forwarded from selector buttons to a
 * handle by index.
 */
#include "gui/toolkit/DragHandle.h"

namespace mbfx::gui
{
namespace
{
    constexpr float kDragImageAlpha = 0.8f;
    constexpr float kIdleDarkening = 0.3f;

    const char* const kTooltip = "Drag&Drop Item  :  you can drag&drop this to mod depth knob for modulation assign";
}

DragHandle::DragHandle (const juce::String& descriptionToSend, juce::Colour colour)
    : description (descriptionToSend), sourceColour (colour)
{
    setTooltip (kTooltip);
}

void DragHandle::resized()
{
    localBounds = getLocalBounds();
    boundsF = localBounds.toFloat();
    iconArea = boundsF;

    // Fitting into an empty rectangle would leave the icon at its native 512 units.
    icon = icons->fourWayArrow;
    if (iconArea.isEmpty())
        icon.clear();
    else
        icon.applyTransform (icon.getTransformToScaleToFit (iconArea, true));

    // A failed snapshot keeps the image from the previous size, so a later drag can still show
    // something.
    if (auto image = takeDragImage(); image.isValid())
        dragImage = image;
}

juce::Image DragHandle::takeDragImage()
{
    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    if (! image.isValid())
        return {};

    // An opaque handle snapshots without an alpha channel.
    image = image.convertedToFormat (juce::Image::ARGB);
    image.multiplyAllAlphas (kDragImageAlpha);
    return image;
}

void DragHandle::paint (juce::Graphics& g)
{
    const auto body = (*colourScheme)[1];
    g.fillAll (body);

    // The full source colour shows while the handle is hovered or its drag runs, including a
    // forwarded drag; otherwise it shows darkened by kIdleDarkening.
    g.setColour (isMouseOverOrDragging() || isBeingDragged() ? sourceColour : sourceColour.darker (kIdleDarkening));
    g.fillRect (localBounds);

    g.setColour (body);
    g.fillPath (icon);
}

bool DragHandle::isBeingDragged() const
{
    // A drag forwarded from a selector button runs while the pointer is elsewhere.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (const_cast<DragHandle*> (this));
    // Handles are matched by description text only.
    return container != nullptr && container->isDragAndDropActive()
           && container->getCurrentDragDescription().toString() == description;
}

void DragHandle::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void DragHandle::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void DragHandle::mouseDrag (const juce::MouseEvent&)
{
    // From the parent up: this handle is a container too.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Every drag event after the first in one gesture returns here, because the drag is then
    // already active.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    if (! dragImage.isValid())
    {
        dragImage = takeDragImage();
        if (! dragImage.isValid())
            return;
    }

    // The description travels as a string var, and the false keeps the drag from moving to other
    // JUCE windows.
    container->startDragging (juce::var (description), this, juce::ScaledImage (dragImage, 1.0), false, nullptr,
                              nullptr);
}

void DragHandleOwner::forwardDragToHandle (int index, const juce::MouseEvent& e)
{
    // The index is checked before getDragHandle is called, so implementations are only ever asked
    // for valid indices.
    if (index >= 0 && index < getNumDragHandles())
        if (auto* handle = getDragHandle (index))
            handle->mouseDrag (e);
}
}
