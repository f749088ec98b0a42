#pragma once

#include "gui/toolkit/KnobLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testing_support
{
    // Widgets painted by a look straight into an image, the way the framework's paint calls the
    // look, with a transparent margin around the widget: a test sees what the look draws inside
    // the widget and anything it draws outside.

    constexpr float kRotaryStart = 1.2f * juce::MathConstants<float>::pi;
    constexpr float kRotaryEnd = 2.8f * juce::MathConstants<float>::pi;

    // The four colours a panel sets on a text button.
    struct ButtonColours
    {
        juce::Colour body, bodyOn, text, textOn;
    };

    inline void styleButton (juce::TextButton& button, juce::LookAndFeel& look, const juce::String& caption, int w,
                             int h, const ButtonColours& colours)
    {
        button.setLookAndFeel (&look);
        button.setButtonText (caption);
        button.setSize (w, h);
        button.setColour (juce::TextButton::buttonColourId, colours.body);
        button.setColour (juce::TextButton::buttonOnColourId, colours.bodyOn);
        button.setColour (juce::TextButton::textColourOffId, colours.text);
        button.setColour (juce::TextButton::textColourOnId, colours.textOn);
    }

    // The colours a panel puts into a knob's or slider's colour ids.
    struct SliderColours
    {
        juce::Colour background, track, outline, text, textBackground;
    };

    inline void styleSlider (juce::Slider& slider, juce::LookAndFeel& look, const juce::String& name, int w, int h,
                             double value, const SliderColours& colours,
                             juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag)
    {
        slider.setLookAndFeel (&look);
        slider.setName (name);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        slider.setRotaryParameters (kRotaryStart, kRotaryEnd, true);
        slider.setRange (0.0, 1.0, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (w, h);
        slider.setColour (juce::Slider::backgroundColourId, colours.background);
        slider.setColour (juce::Slider::trackColourId, colours.track);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, colours.outline);
        slider.setColour (juce::Slider::textBoxTextColourId, colours.text);
        slider.setColour (juce::Slider::textBoxBackgroundColourId, colours.textBackground);
    }

    // What TextButton::paintButton does: background, then text.
    inline void drawButton (juce::Graphics& g, juce::LookAndFeel& look, juce::TextButton& button, bool highlighted,
                            bool down)
    {
        look.drawButtonBackground (g, button,
                                   button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                              : juce::TextButton::buttonColourId),
                                   highlighted, down);
        look.drawButtonText (g, button, highlighted, down);
    }

    // A rotary slider without text box, as the framework lays it out, with the pointer state
    // given.
    template<typename Look>
    void drawRotary (juce::Graphics& g, Look& look, juce::Slider& slider, bool mouseOverOrDragging)
    {
        const auto [start, end, stops] = slider.getRotaryParameters();
        juce::ignoreUnused (stops);
        look.drawRotarySlider (g, 0, 0, slider.getWidth(), slider.getHeight(),
                               (float) slider.valueToProportionOfLength (slider.getValue()), start, end, slider,
                               mouseOverOrDragging);
    }

    // A linear slider in the track area the framework lays out, with the pointer state given.
    inline void drawLinear (juce::Graphics& g, mbfx::gui::MixSliderLook& look, juce::Slider& slider,
                            bool mouseOverOrDragging)
    {
        const auto track = look.getSliderLayout (slider).sliderBounds;
        look.drawLinearSlider (g, track.getX(), track.getY(), track.getWidth(), track.getHeight(),
                               (float) slider.getPositionOfValue (slider.getValue()), slider.getSliderStyle(), slider,
                               mouseOverOrDragging);
    }

    // An image of the widget's size plus margin on every side, transparent, with draw called
    // with the widget's top-left corner at (margin, margin).
    inline juce::Image paintWithMargin (int w, int h, int margin, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setOrigin (margin, margin);
        draw (g);
        return image;
    }

    inline juce::Image paint (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        return paintWithMargin (w, h, 0, draw);
    }

    // Pixels of the image outside the widget's rectangle that are not fully transparent.
    inline int countPixelsOutside (const juce::Image& image, int w, int h, int margin)
    {
        const juce::Rectangle<int> widget (margin, margin, w, h);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! widget.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                    ++count;

        return count;
    }

    inline bool nearColour (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
               && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
               && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
               && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
    }

    // Pixels in area whose colour differs from colour by more than tolerance in any channel.
    inline int countPixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                  int tolerance = 0)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! nearColour (image.getPixelAt (x, y), colour, tolerance))
                    ++count;

        return count;
    }

    // Pixels in area that differ between two images of the same size.
    inline int countDifferences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }

    inline int countDifferences (const juce::Image& a, const juce::Image& b)
    {
        return countDifferences (a, b, a.getBounds());
    }

    // The brightest red, green or blue value in area.
    inline int brightestLevel (const juce::Image& image, juce::Rectangle<int> area)
    {
        int level = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                level = juce::jmax (level, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            }

        return level;
    }

    // The pixel under a point at an angle (radians clockwise from twelve o'clock) and a distance
    // from a centre.
    inline juce::Point<int> pixelAtAngle (juce::Point<float> centre, float radius, float angle)
    {
        return { (int) std::floor (centre.x + radius * std::sin (angle)),
                 (int) std::floor (centre.y - radius * std::cos (angle)) };
    }
}
