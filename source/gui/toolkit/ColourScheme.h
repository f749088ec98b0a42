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

// Shades by a factor k, in single precision and truncated, alpha kept: darkening maps each of
// red, green and blue c to c x k, lightening to 255 - (255 - c) x k.
juce::Colour darkenedBy (juce::Colour colour, float k);
juce::Colour lightenedBy (juce::Colour colour, float k);
}
