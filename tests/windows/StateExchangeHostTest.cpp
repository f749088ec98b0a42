#include "PluginHost.h"
#include "ExpectedParameters.h"

// The plug-in's chunk crosses between its Linux and its Windows build: a chunk saved by one
// loads in the other to the values it was saved with, and saves again to the same bytes. Both
// test hosts compile this file and meet in the folder that MBFX_STATE_EXCHANGE_DIR names
// (scripts/test-windows.sh runs the Linux save, the Windows load and save, then the Linux
// load); without it both tests are skipped.
namespace
{
    const char* platformName (bool windows) { return windows ? "windows" : "linux"; }
#if JUCE_WINDOWS
    constexpr bool onWindows = true;
#else
    constexpr bool onWindows = false;
#endif

    juce::File exchangeDir()
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("MBFX_STATE_EXCHANGE_DIR", {});
        return dir.isEmpty() ? juce::File() : juce::File (dir);
    }

    juce::File chunkFile (bool windows, host::Kind kind)
    {
        return exchangeDir().getChildFile (juce::String (platformName (windows)) + "-" + juce::String (host::kindName (kind)).toLowerCase() + ".chunk");
    }

    // Plain values over continuous, stepped and choice rows, none at its default and none a
    // mute or solo row (whose rules move other rows); small values too, whose texts would show
    // a difference in number formatting between the builds.
    std::vector<std::pair<int, float>> savedValues()
    {
        std::vector<std::pair<int, float>> values;
        const auto rows = expected::allRows();
        for (int i = 0; i < 155; ++i)
        {
            const auto& r = rows[(size_t) i];
            if (r.meta || i % 2 != 0)
                continue;
            float v = r.stepped ? std::fmod ((float) i + 1.0f, r.end + 1.0f)
                                : std::fmod (0.1234567f * (float) (i + 3), 1.0f);
            if (! r.stepped && i % 6 == 0)
                v = 1.0e-5f * (float) (i + 1);
            if (v == r.def)
                v = r.stepped ? (r.def > 0.0f ? 0.0f : 1.0f) : 0.25f;
            values.emplace_back (i, v);
        }
        return values;
    }

    float tolerance (const expected::Row& r) { return 1.0e-5f * juce::jmax (1.0f, r.end); }
}

class StateExchangeHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (StateExchangeHost);

TEST_P (StateExchangeHost, SavesAChunkForTheOtherPlatform)
{
    if (exchangeDir() == juce::File())
        GTEST_SKIP() << "MBFX_STATE_EXCHANGE_DIR is not set";

    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto rows = expected::allRows();
    for (auto [i, v] : savedValues())
        host::setPlain (*p, i, v, rows[(size_t) i].end);
    juce::AudioBuffer<float> io (2, 256);
    io.clear();
    host::process (*p, io);

    const auto chunk = host::pluginChunk (*p);
    ASSERT_GT (chunk.getSize(), 8u);
    ASSERT_TRUE (exchangeDir().createDirectory());
    ASSERT_TRUE (chunkFile (onWindows, GetParam()).replaceWithData (chunk.getData(), chunk.getSize()));
}

TEST_P (StateExchangeHost, LoadsTheOtherPlatformsChunkToTheSameValuesAndBytes)
{
    if (exchangeDir() == juce::File())
        GTEST_SKIP() << "MBFX_STATE_EXCHANGE_DIR is not set";

    const auto file = chunkFile (! onWindows, GetParam());
    juce::MemoryBlock chunk;
    ASSERT_TRUE (file.loadFileAsData (chunk)) << "no chunk from the other platform: " << file.getFullPathName();
    auto saved = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (saved, nullptr);

    // What a host hands the plug-in when its project holds that chunk.
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock project;
    p->getStateInformation (project);
    const auto blob = host::withPluginChunk (project, chunk);
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    host::pump (50);

    const auto rows = expected::allRows();
    auto params = host::pluginParameters (*p);
    ASSERT_EQ (params.size(), 155);
    for (auto [i, v] : savedValues())
        EXPECT_NEAR (params[i]->getValue() * rows[(size_t) i].end, v, tolerance (rows[(size_t) i]))
            << rows[(size_t) i].id << " as set on the other platform";
    for (int i = 0; i < 155; ++i)
        EXPECT_NEAR (params[i]->getValue() * rows[(size_t) i].end, (float) saved->getDoubleAttribute (rows[(size_t) i].id, -1.0),
                     tolerance (rows[(size_t) i]))
            << rows[(size_t) i].id << " as the chunk holds it";

    EXPECT_EQ (host::pluginChunk (*p), chunk) << "saving again gives the other platform's bytes";
}
