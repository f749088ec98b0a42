#pragma once

#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
    // A mouse event from the main mouse source on `component`, at `position` in its coordinates,
    // for calling a component's mouse callbacks directly. The framework's own dragging state is
    // not touched: a callback that asks the desktop whether a drag is under way finds none.
    inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position,
                                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                          juce::Time mouseDownTime = juce::Time (1000), juce::Time eventTime = juce::Time (1000))
    {
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &component,
                 &component,
                 eventTime,
                 position,
                 mouseDownTime,
                 1,
                 eventTime != mouseDownTime };
    }
}

namespace testing_support
{
    // Whether a press in the middle of the slider shows its value popup; the press is released
    // again. The slider's value stays where it was.
    inline bool showsValuePopupOnPress (juce::Slider& slider)
    {
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseEventOn (slider, centre));
        const bool shown = slider.getCurrentPopupDisplay() != nullptr;
        slider.mouseUp (mouseEventOn (slider, centre));
        return shown;
    }
}

namespace testing_support
{
    // Clicks a button as the user does, through the message loop (Button::triggerClick), and
    // runs the loop until the click has arrived; false if it never did.
    inline bool clickThroughMessageLoop (juce::Button& button)
    {
        struct ClickCounter : juce::Button::Listener
        {
            void buttonClicked (juce::Button*) override { ++clicks; }
            int clicks = 0;
        } counter;

        button.addListener (&counter);
        button.triggerClick();
        const bool arrived = pumpUntil ([&counter] { return counter.clicks > 0; });
        button.removeListener (&counter);
        return arrived;
    }
}
