/*
 * Builds the 21-entry colour table and defines the two channel-wise shading helpers. The literal
 * list leaves entries 2, 5 and 6 as default colours, and the constructor body then derives them
 * from entry 1.
 */
#include "gui/toolkit/ColourScheme.h"

namespace mbfx::gui
{
ColourScheme::ColourScheme()
    : colours { juce::Colour (0xff262624), juce::Colour (0xff4b4b48), juce::Colour(),
                juce::Colour (0xff020202), juce::Colour (0xff1a1a19), juce::Colour(),
                juce::Colour(), juce::Colour (0xff3cb37a), juce::Colour (0xff1781c7),
                juce::Colour (0xffee7800), juce::Colour (0xfff09199), juce::Colour (0xffffdc00),
                juce::Colour (0xffea5550), juce::Colour (0xffbbdbf3), juce::Colour (0xff909090),
                juce::Colour (0xff00a3a7), juce::Colour (0xffe62f8b), juce::Colour (0xfffdede4),
                juce::Colour (0xffcccccc), juce::Colour (0xff248984), juce::Colour (0xffffffff) }
{
    // The three knob and unit greys are shades of the frame colour.
    colours[2] = colours[1].darker (0.6f).brighter (0.15f);
    // Each entry derives from the one set just before it, so these three lines must keep their
    // order.
    colours[5] = colours[2].darker (0.32f);
    colours[6] = colours[5].darker (0.4f);
}

juce::Colour darkenedBy (juce::Colour colour, float k)
{
    // The factor is not limited, only the result: c = 200 gives 100 with k = 0.5, and with k = 1.5
    // gives 300, clamped to 255.
    auto scale = [k] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, (float) c * k); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}

juce::Colour lightenedBy (juce::Colour colour, float k)
{
    // With c = 55 and k = 0.5, this gives 255 - 200 x 0.5 = 155. A k of 0 gives white, and a k
    // above 1 can go below zero, which is clamped to 0.
    auto scale = [k] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0.0f, 255.0f, 255.0f - (255.0f - (float) c) * k); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}
}
