#pragma once

#include "ProcessorFixture.h"

// Saving, loading and checking whole states, shared by the state tests.
namespace testing_support
{
    inline juce::MemoryBlock chunkOf (mbfx::shell::PluginProcessor& p)
    {
        juce::MemoryBlock mb;
        p.getStateInformation (mb);
        return mb;
    }

    inline void loadChunk (mbfx::shell::PluginProcessor& p, const juce::MemoryBlock& mb)
    {
        p.setStateInformation (mb.getData(), (int) mb.getSize());
    }

    // A spread of values over every kind of row: continuous, stepped, choices.
    inline void setSpread (mbfx::shell::PluginProcessor& p)
    {
        for (int i = 0; i < 155; ++i)
        {
            const auto& r = p.parameterTable.ranges.getReference (i);
            const float v = r.interval > 0 ? std::fmod ((float) (i * 7), r.end + 1.0f)
                                           : std::fmod (0.1234567f * (float) (i + 1), 1.0f);
            if (i % 2 == 0 && ! p.parameterTable.isMeta (i))
                p.setParameterValue (i, v);
        }
    }

    // Every parameter finite and inside its range, as the tree holds it.
    inline void expectAllInRange (mbfx::shell::PluginProcessor& p, const std::string& what)
    {
        for (int i = 0; i < 155; ++i)
        {
            const float v = getParam (p, p.parameterTable.ids[i]);
            const auto& r = p.parameterTable.ranges.getReference (i);
            ASSERT_TRUE (std::isfinite (v)) << what << " row " << i;
            ASSERT_GE (v, r.start) << what << " row " << i;
            ASSERT_LE (v, r.end) << what << " row " << i;
        }
    }
}
