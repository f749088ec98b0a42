#pragma once

#include "ProcessorFixture.h"
#include "MuteSoloControls.h"

#include <array>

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

    // The values of the band mute and solo controls, in row order.
    using MuteSolo = std::array<float, std::size (mutesolo::ids)>;

    inline MuteSolo muteSoloOf (mbfx::shell::PluginProcessor& p)
    {
        MuteSolo values {};
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = getParam (p, mutesolo::ids[c]);
        return values;
    }

    // Mutes and a solo of the instance's own, as a user leaves them: band `soloed` soloed and the
    // next band unmuted by hand. A state loaded afterwards must show none of it.
    inline void soloAndUnmuteAnother (mbfx::shell::PluginProcessor& p, int soloed)
    {
        p.setParameterValue (mbfx::shell::ParameterTable::lowSoloRow + soloed * mbfx::shell::ParameterTable::rowsPerBand, 1.0f);
        p.setParameterValue (mbfx::shell::ParameterTable::lowMuteRow + (soloed + 1) % 3 * mbfx::shell::ParameterTable::rowsPerBand, 0.0f);
    }

    // The six parameters hold `want`, and the band rules' flags and the band engines follow them.
    inline void expectMuteSolo (mbfx::shell::PluginProcessor& p, const MuteSolo& want, const std::string& what)
    {
        EXPECT_EQ (muteSoloOf (p), want) << what;
        for (int band = 0; band < 3; ++band)
        {
            const bool mute = want[(size_t) (2 * band)] > 0.0f, solo = want[(size_t) (2 * band + 1)] > 0.0f;
            EXPECT_EQ (p.bandMuteSoloFlags[band], mute) << what << ": mute flag of band " << band;
            EXPECT_EQ (p.bandMuteSoloFlags[3 + band], solo) << what << ": solo flag of band " << band;
            EXPECT_EQ (p.getEngine().getBandEngine (band)->isMuted(), mute) << what << ": band engine " << band;
        }
    }
}
