#include "PluginHost.h"
#include "ExpectedParameters.h"
#include "StateAttributes.h"
#include "HostileXml.h"
#include "LongTexts.h"
#include "MuteSoloControls.h"

#include <array>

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

namespace
{
    // The plug-in's chunk frame around a state text, as the plug-in itself writes it.
    juce::MemoryBlock chunkAround (const juce::String& text) { return testing_support::longtexts::chunkAroundText (text); }

    juce::String oneLine (const juce::XmlElement& xml)
    {
        return xml.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
    }
}

class StateHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (StateHost);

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

namespace
{
    namespace mutesolo = testing_support::mutesolo;

    // The band mute and solo values in row order, as the host sees them.
    using MuteSoloValues = std::array<float, std::size (mutesolo::rows)>;

    MuteSoloValues muteSoloValuesOf (juce::AudioPluginInstance& p)
    {
        const auto params = host::pluginParameters (p);
        MuteSoloValues values {};
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = params[mutesolo::rows[c]]->getValue();
        return values;
    }

    // The six values as the plug-in saves them now.
    MuteSoloValues savedMuteSoloValuesOf (juce::AudioPluginInstance& p)
    {
        const auto table = expected::allRows();
        MuteSoloValues values {};
        if (const auto xml = host::pluginStateXml (p))
            for (size_t c = 0; c < values.size(); ++c)
                values[c] = (float) xml->getDoubleAttribute (table[(size_t) mutesolo::rows[c]].id, -1.0);
        return values;
    }

    // A user's click on a mute or solo control, and the six values once the band rules have
    // followed it.
    struct MuteSoloClick
    {
        mutesolo::Control control;
        float value;
        MuteSoloValues after;
    };

    // Each click waits until the plug-in holds the values too: the framework's VST3 host keeps the
    // values the plug-in reports (the rules' changes) for a later turn, and a click made before
    // that turn would be overwritten by them. Saving a state hands them over first.
    void clickMuteSolo (juce::AudioPluginInstance& p, const std::vector<MuteSoloClick>& clicks)
    {
        for (const auto& c : clicks)
        {
            host::setPlain (p, mutesolo::rows[c.control], c.value, 1.0f);
            ASSERT_TRUE (host::pumpUntil ([&] { return muteSoloValuesOf (p) == c.after && savedMuteSoloValuesOf (p) == c.after; }))
                << "click on control " << c.control;
        }
    }
}

// Mute and solo as the user left them come back when the project is reopened: in a new instance,
// and in one that had a band soloed and another unmuted by hand.
TEST_P (StateHost, MuteAndSoloAsTheUserLeftThemLoadBack)
{
    using C = mutesolo::Control;
    struct Case
    {
        const char* what;
        std::vector<MuteSoloClick> clicks; // the last one's values are the project's
    };
    const Case cases[] = {
        { "solo mid, unmute low", { { C::midSolo, 1, { 1, 0, 0, 1, 1, 0 } }, { C::lowMute, 0, { 0, 0, 0, 1, 1, 0 } } } },
        { "solo high, unmute low and mid",
          { { C::highSolo, 1, { 1, 0, 1, 0, 0, 1 } }, { C::lowMute, 0, { 0, 0, 1, 0, 0, 1 } }, { C::midMute, 0, { 0, 0, 0, 0, 0, 1 } } } },
        { "solo mid, mute mid", { { C::midSolo, 1, { 1, 0, 0, 1, 1, 0 } }, { C::midMute, 1, { 1, 0, 1, 0, 1, 0 } } } },
        { "solo low, solo high", { { C::lowSolo, 1, { 0, 1, 1, 0, 1, 0 } }, { C::highSolo, 1, { 1, 0, 1, 0, 0, 1 } } } },
        { "mute low", { { C::lowMute, 1, { 1, 0, 0, 0, 0, 0 } } } },
    };
    const std::vector<MuteSoloClick> soloHighUnmuteLow { { C::highSolo, 1, { 1, 0, 1, 0, 0, 1 } }, { C::lowMute, 0, { 0, 0, 1, 0, 0, 1 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = host::load (GetParam());
        ASSERT_NE (p, nullptr);
        clickMuteSolo (*p, c.clicks);
        if (::testing::Test::HasFatalFailure())
            return;
        juce::MemoryBlock project;
        p->getStateInformation (project);
        const auto saved = c.clicks.back().after;

        auto fresh = host::load (GetParam());
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (savedMuteSoloValuesOf (*fresh), saved) << "a new instance";

        auto used = host::load (GetParam());
        ASSERT_NE (used, nullptr);
        clickMuteSolo (*used, soloHighUnmuteLow);
        used->setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (savedMuteSoloValuesOf (*used), saved) << "an instance with a band soloed by hand";
    }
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

    host::expectWorkingInstance (*p);
}

// Hostile chunks in a project: nesting with its closing tags hidden (comments, CDATA, attribute
// values, entities), a million distinct attribute names, a document type reading /dev/zero.
// Each is refused before the parser could exhaust the stack, the memory or the time: the host
// keeps running, the state loaded before stays, the instance still works. So is a chunk cut off
// inside its element, as the project saved it (its stored length beyond the bytes left) or framed
// anew around the cut text: loaded, it would set every value after the cut to 0. A VST3 host
// hears of each refusal.
TEST_P (StateHost, HostileChunksAreRefusedAndTheStateStays)
{
    using namespace testing_support::hostile;
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto rows = expected::allRows();
    for (auto [i, v] : spread())
        host::setPlain (*p, i, v, rows[(size_t) i].end);
    juce::AudioBuffer<float> io (2, 256);
    io.clear();
    host::process (*p, io);

    // The changes mark the preset as modified, on the plug-in's timer.
    ASSERT_TRUE (host::pumpUntil ([&p] { return host::presetNameFromState (*p).endsWithChar ('*'); }));

    juce::MemoryBlock project;
    p->getStateInformation (project);
    const auto before = host::pluginStateXml (*p);
    ASSERT_NE (before, nullptr);

    auto hostileXml = host::pluginStateXml (*p);
    ASSERT_NE (hostileXml, nullptr);
    hostileXml->setAttribute ("presetName", "Hostile");
    for (int i = 0; i < 155; i += 3)
        hostileXml->setAttribute (rows[(size_t) i].id, 0.0);
    const auto valid = oneLine (*hostileXml);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    for (const auto& n : nestings)
        cases.push_back ({ std::string ("nesting hidden as ") + n.how + " in 200 KB", chunkAround (nestedInside (valid, n, depthWithin (valid, n, 200 * 1024), false)) });
    cases.push_back ({ "60000 levels in comments (720 KB)", chunkAround (nestedInside (valid, nestings[1], 60000, false)) });
    cases.push_back ({ "a million distinct attribute names (12 MB)", chunkAround (withDistinctAttributes (valid, 1000000)) });
    cases.push_back ({ "16000 distinct attribute names in 200 KB", chunkAround (withDistinctAttributes (valid, 16000)) });
    cases.push_back ({ "an entity from /dev/zero", chunkAround (withDeviceDoctype (valid, false)) });
    cases.push_back ({ "a document type from /dev/zero", chunkAround (withDeviceDoctype (valid, true)) });

    const auto whole = chunkAround (valid);
    for (const auto& [what, text] : cutsAtAttributeBoundaries (valid))
    {
        const auto framed = chunkAround (text);
        cases.push_back ({ what + ", as saved", juce::MemoryBlock (whole.getData(), framed.getSize() - 1) });
        cases.push_back ({ what + ", framed anew", framed });
    }

    for (const auto& [what, chunk] : cases)
    {
        SCOPED_TRACE (what);
        const auto blob = host::withPluginChunk (project, chunk);
        if (GetParam() == Kind::vst3)
        {
            EXPECT_EQ (host::vst3SetStateAnswer (*p, host::vst3ComponentState (blob)), Steinberg::kResultFalse);
        }
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        const auto after = host::pluginStateXml (*p);
        ASSERT_NE (after, nullptr);
        ASSERT_EQ (after->getNumAttributes(), before->getNumAttributes());
        for (int i = 0; i < before->getNumAttributes(); ++i)
            EXPECT_EQ (after->getAttributeValue (i), before->getAttributeValue (i)) << before->getAttributeName (i);
        host::expectWorkingInstance (*p);
    }

    // The same state a few levels deep is a state with children: it loads.
    const auto blob = host::withPluginChunk (project, chunkAround (nestedInside (valid, nestings[1], 3, true)));
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (host::presetNameFromState (*p), "Hostile");
}

// A value that is no finite number in a project's chunk loads as a missing one: 0, never 1 for
// an exponent that would wrap around in the framework's reader.
TEST_P (StateHost, NonFiniteNumbersInAChunkLoadAsMissing)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto rows = expected::allRows();
    int row = -1;
    for (int i = 0; i < 155 && row < 0; ++i)
        if (! rows[(size_t) i].meta && ! rows[(size_t) i].stepped && rows[(size_t) i].end == 1.0f && rows[(size_t) i].def > 0.0f)
            row = i;
    ASSERT_GE (row, 0);

    juce::MemoryBlock project;
    p->getStateInformation (project);
    auto xml = host::pluginStateXml (*p);
    ASSERT_NE (xml, nullptr);

    for (const auto& number : testing_support::hostile::nonFiniteNumberTexts())
    {
        SCOPED_TRACE (number);
        host::setPlain (*p, row, 0.75f, 1.0f);
        xml->setAttribute (rows[(size_t) row].id, number);
        const auto blob = host::withPluginChunk (project, chunkAround (oneLine (*xml)));
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        auto* param = host::pluginParameters (*p)[row];
        EXPECT_TRUE (host::pumpUntil ([param] { return param->getValue() == 0.0f; })) << rows[(size_t) row].id;
        const auto saved = host::pluginStateXml (*p);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute (rows[(size_t) row].id), "0");
        host::expectWorkingInstance (*p);
    }
}

// A project's chunk with a long text the plug-in keeps (a preset name of 240 KB in the
// characters that grow most when written, a band-view position with text after its number, a
// long list) loads; the instance then saves a state far below the chunk cap, which a fresh
// instance loads, with every value, and saves as the same bytes: reopening the project keeps it.
TEST_P (StateHost, KeptTextsSaveAStateThatLoadsBackInAFreshInstance)
{
    using namespace testing_support::longtexts;
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    const auto rows = expected::allRows();
    for (auto [i, v] : spread())
        host::setPlain (*p, i, v, rows[(size_t) i].end);
    juce::MemoryBlock project;
    p->getStateInformation (project);
    const auto spreadState = host::pluginStateXml (*p);
    ASSERT_NE (spreadState, nullptr);
    const auto valid = oneLine (*spreadState);

    constexpr int largeBytes = 240 * 1000;
    std::vector<GuiStateText> cases;
    for (const auto& k : kinds)
        cases.push_back ({ juce::String ("name of ") + k.what, "presetName", textInDocumentBytes (k, largeBytes), {} });
    cases.push_back ({ "name one CJK character beyond the bound", "presetName", nameTexts (kinds[0], largeBytes)[1], {} });
    for (const auto& c : guiStateTexts (largeBytes, 3))
        cases.push_back (c);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = host::withPluginChunk (project, chunkAround (withRawAttribute (valid, c.attribute, c.loaded)));
        p->setStateInformation (blob.getData(), (int) blob.getSize());

        const auto saved = host::pluginChunk (*p);
        const auto savedState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (savedState, nullptr);
        const auto kept = savedState->getStringAttribute (c.attribute);
        if (c.kept.isEmpty())
            EXPECT_TRUE (isKeptName (kept, c.loaded));
        else
            EXPECT_TRUE (kept == c.kept) << kept.substring (0, 80);
        EXPECT_LT (saved.getSize(), 32u * 1024u) << "a few kilobytes";

        juce::MemoryBlock reopened;
        p->getStateInformation (reopened);
        auto fresh = host::load (GetParam());
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (reopened.getData(), (int) reopened.getSize());
        EXPECT_TRUE (host::pluginChunk (*fresh) == saved) << "the fresh instance saves the same chunk";

        const auto restored = host::pluginStateXml (*fresh);
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->getStringAttribute (c.attribute) == kept) << "the kept text loads back";
        for (auto [i, v] : spread())
            ASSERT_EQ (restored->getStringAttribute (rows[(size_t) i].id), spreadState->getStringAttribute (rows[(size_t) i].id))
                << rows[(size_t) i].id;
    }
}
