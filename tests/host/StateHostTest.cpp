#include "PluginHost.h"
#include "ExpectedParameters.h"
#include "StateAttributes.h"

using host::Kind;
using testing_support::sixDigits;

namespace
{
    // A spread of plain values over continuous, stepped and choice rows (no mute/solo rows,
    // whose rules would move other rows).
    std::vector<std::pair<int, float>> spread()
    {
        std::vector<std::pair<int, float>> values;
        const auto rows = expected::allRows();
        for (int i = 0; i < 155; ++i)
        {
            const auto& r = rows[(size_t) i];
            if (r.meta || i % 3 != 0)
                continue;
            const float v = r.stepped ? std::fmod ((float) i, r.end + 1.0f) : std::fmod (0.137f * (float) (i + 1), 1.0f);
            values.emplace_back (i, v);
        }
        return values;
    }
}

class StateHost : public host::BothFormats {};
VO_INSTANTIATE_BOTH_FORMATS (StateHost);

TEST_P (StateHost, FreshChunkHoldsEveryAttributeInOrder)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto chunk = host::pluginChunk (*p);
    ASSERT_GT (chunk.getSize(), 8u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);

    auto xml = host::pluginStateXml (*p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VUZODOVA2DEZA");
    ASSERT_EQ (xml->getNumAttributes(), 168);
    testing_support::expectStateHeadAttributesInOrder (*xml);
    const auto rows = expected::allRows();
    for (int i = 0; i < 155; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (13 + i), rows[(size_t) i].id);
        EXPECT_EQ (xml->getDoubleAttribute (rows[(size_t) i].id), rows[(size_t) i].def) << rows[(size_t) i].id;
    }
}

TEST_P (StateHost, ProjectStateRestoresEveryParameterInAFreshInstance)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto rows = expected::allRows();
    for (auto [i, v] : spread())
        host::setPlain (*p, i, v, rows[(size_t) i].end);

    juce::AudioBuffer<float> io (2, 256);
    io.clear();
    host::process (*p, io);

    juce::MemoryBlock project;
    p->getStateInformation (project);
    const auto savedChunk = host::pluginChunk (*p);
    auto saved = host::pluginStateXml (*p);
    ASSERT_NE (saved, nullptr);

    auto fresh = host::load (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (project.getData(), (int) project.getSize());
    host::pump (50);

    auto restored = host::pluginStateXml (*fresh);
    ASSERT_NE (restored, nullptr);
    for (auto [i, v] : spread())
    {
        const auto& id = rows[(size_t) i].id;
        EXPECT_EQ (sixDigits ((float) saved->getDoubleAttribute (id)), sixDigits (v)) << id << " as set through the host";
        EXPECT_EQ (restored->getStringAttribute (id), saved->getStringAttribute (id)) << id;
    }

    // The host sees the restored values as well.
    auto params = host::pluginParameters (*fresh);
    for (auto [i, v] : spread())
        EXPECT_NEAR (params[i]->getValue() * rows[(size_t) i].end, v, 1.0e-5f * juce::jmax (1.0f, rows[(size_t) i].end)) << rows[(size_t) i].id;

    EXPECT_EQ (host::pluginChunk (*fresh), savedChunk) << "saving again gives the same bytes";
}

TEST_P (StateHost, DamagedProjectStateLeavesTheInstanceWorking)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock project;
    p->getStateInformation (project);
    const auto chunk = host::pluginChunk (*p);

    // The plug-in's chunk is damaged inside the host's own, intact wrapping: that is what
    // reaches the plug-in (the hosting framework does not check its own wrapping).
    juce::Random rng (77);
    for (int round = 0; round < 40; ++round)
    {
        juce::MemoryBlock damaged (chunk);
        const int cut = rng.nextInt ((int) damaged.getSize());
        if (round % 2 == 0)
            damaged.setSize ((size_t) cut);
        else
            for (int k = 0; k < 8; ++k)
                static_cast<char*> (damaged.getData())[rng.nextInt ((int) damaged.getSize())] = (char) rng.nextInt (256);
        const auto blob = host::withPluginChunk (project, damaged);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
    }

    juce::AudioBuffer<float> io (2, 256);
    io.clear();
    io.setSample (0, 0, 1.0f);
    host::process (*p, io);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (io.getSample (ch, i)));
    for (auto* param : host::pluginParameters (*p))
    {
        EXPECT_GE (param->getValue(), 0.0f);
        EXPECT_LE (param->getValue(), 1.0f);
    }
}
