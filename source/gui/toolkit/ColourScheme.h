#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mbfx::gui
{
    // The editor's 21 shared colours, addressed by entry number. One instance per process, held
    // through juce::SharedResourcePointer<ColourScheme>; read-only once built.
    class ColourScheme
    {
    public:
        static constexpr int numEntries = 21;

        ColourScheme();

        juce::Colour operator[] (int entry) const { return colours[(size_t) entry]; }

    private:
        std::array<juce::Colour, numEntries> colours;

        JUCE_DECLARE_NON_COPYABLE (ColourScheme)
    };

    // Darkening by a factor: red, green and blue each multiplied by factor and truncated, alpha
    // kept.
    inline juce::Colour scaledShade (juce::Colour c, float factor)
    {
        const auto scaled = [factor] (juce::uint8 v) { return (juce::uint8) (int) ((float) v * factor); };
        return juce::Colour (scaled (c.getRed()), scaled (c.getGreen()), scaled (c.getBlue()), c.getAlpha());
    }
}
