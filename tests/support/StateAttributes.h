#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The layout of the saved state element as tests check it, shared by the unit and host tests.
namespace testing_support
{
    // The attributes ahead of the 155 parameter values, in their order.
    constexpr int numStateHeadAttributes = 13;
    constexpr const char* stateHeadAttributes[numStateHeadAttributes] {
        "pluginVersion", "presetName", "lastPresetFolder", "fxOrder1", "fxOrder2", "fxOrder3",
        "fxHideStates1", "fxHideStates2", "fxHideStates3", "bandViewPos1", "bandViewPos2",
        "bandViewPos3", "lockStates"
    };

    inline void expectStateHeadAttributesInOrder (const juce::XmlElement& xml)
    {
        for (int k = 0; k < numStateHeadAttributes; ++k)
            EXPECT_EQ (xml.getAttributeName (k), stateHeadAttributes[k]);
    }

    // A number as the state writes it: at most 6 significant digits, no trailing zeros.
    inline juce::String sixDigits (float v) { return juce::String (v); }
}
