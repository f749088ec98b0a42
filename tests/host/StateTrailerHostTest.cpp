#include "PluginHost.h"
#include "ExpectedParameters.h"

#include <cmath>
#include <cstring>
#include <functional>

// The VST3 wrapper's own trailer at the end of the component state: an int64 zero, the
// wrapper's private data (a binary ValueTree), its size as an int64 and the "JUCEPrivateData"
// marker. A host hands back whatever its project holds, so a damaged trailer reaches the
// wrapper before the plug-in's own state reader: the instance must come through unchanged.
namespace
{
    constexpr char kMarker[] = "JUCEPrivateData";
    constexpr size_t kMarkerSize = sizeof (kMarker) - 1;

    // Every step-th parameter from first off its default (value, or on), so that a state that
    // loads anything shows.
    void moveValuesOffTheirDefaults (juce::AudioPluginInstance& p, int first, int step, float value)
    {
        const auto rows = expected::allRows();
        for (int i = first; i < (int) rows.size(); i += step)
            if (! rows[(size_t) i].meta)
                host::setPlain (p, i, rows[(size_t) i].stepped ? 1.0f : value, rows[(size_t) i].end);
        host::pump (20);
    }

    // The component state as the VST3 host wraps it in its own XML.
    juce::MemoryBlock componentState (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock hostState;
        p.getStateInformation (hostState);
        return host::vst3ComponentState (hostState);
    }

    // The host's state with the component state replaced by `bytes`, exactly.
    juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& bytes)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (outer == nullptr)
            return {};
        if (auto* c = outer->getChildByName ("IComponent"))
        {
            c->deleteAllTextElements();
            c->addTextElement (bytes.toBase64Encoding());
        }
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*outer, result);
        return result;
    }

    void appendInt64 (juce::MemoryBlock& block, juce::uint64 value)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian (value);
        block.append (&le, sizeof (le));
    }

    // The state with its trailer's size field replaced.
    juce::MemoryBlock withTrailerSize (const juce::MemoryBlock& state, juce::uint64 size)
    {
        juce::MemoryBlock damaged (state);
        const auto le = juce::ByteOrder::swapIfBigEndian (size);
        std::memcpy (static_cast<char*> (damaged.getData()) + damaged.getSize() - kMarkerSize - sizeof (le), &le, sizeof (le));
        return damaged;
    }

    // The plug-in's own state: everything before the trailer.
    juce::MemoryBlock ownPartOf (const juce::MemoryBlock& state)
    {
        juce::uint64 oldSize = 0;
        std::memcpy (&oldSize, static_cast<const char*> (state.getData()) + state.getSize() - kMarkerSize - sizeof (oldSize), sizeof (oldSize));
        oldSize = juce::ByteOrder::swapIfBigEndian (oldSize);
        return { state.getData(), state.getSize() - kMarkerSize - 2 * sizeof (juce::uint64) - (size_t) oldSize };
    }

    // `own` followed by a trailer around `privateData`.
    juce::MemoryBlock withTrailer (const juce::MemoryBlock& own, const juce::MemoryBlock& privateData)
    {
        juce::MemoryBlock result (own);
        appendInt64 (result, 0);
        result.append (privateData.getData(), privateData.getSize());
        appendInt64 (result, privateData.getSize());
        result.append (kMarker, kMarkerSize);
        return result;
    }

    // The plug-in's own state followed by a trailer around `privateData`.
    juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
    {
        return withTrailer (ownPartOf (state), privateData);
    }

    juce::MemoryBlock bareTrailer (juce::uint64 size)
    {
        juce::MemoryBlock block;
        appendInt64 (block, size);
        block.append (kMarker, kMarkerSize);
        return block;
    }

    std::vector<float> valuesOf (juce::AudioPluginInstance& p)
    {
        std::vector<float> values;
        for (auto* param : host::pluginParameters (p))
            values.push_back (param->getValue());
        return values;
    }

    // A private part nested far deeper than any tree the wrapper writes, and one that claims
    // more children than memory holds.
    juce::MemoryBlock deepPrivateData()
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < 100000; ++i)
        {
            out.writeString (kMarker);
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        return out.getMemoryBlock();
    }

    juce::MemoryBlock hugeChildCountPrivateData()
    {
        juce::MemoryOutputStream out;
        out.writeString (kMarker);
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff);
        return out.getMemoryBlock();
    }
}

TEST (StateTrailerHost, DamagedVst3TrailerLoadsNothingHarmfulAndTheInstanceStaysUsable)
{
    auto p = host::load (host::Kind::vst3);
    ASSERT_NE (p, nullptr);

    moveValuesOffTheirDefaults (*p, 0, 7, 0.3f);

    juce::MemoryBlock hostState;
    p->getStateInformation (hostState);
    const auto state = componentState (*p);
    ASSERT_GT (state.getSize(), kMarkerSize + 16);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (state.getData()) + state.getSize() - kMarkerSize, kMarker, kMarkerSize), 0)
        << "the wrapper writes its trailer";
    const auto before = valuesOf (*p);

    // A trailer that does not fit refuses the state, and so does a whole state larger than the
    // wrapper takes (327,680 bytes); private data that does not read is ignored, and the
    // plug-in's own state before it loads.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        Steinberg::tresult answer;
    };
    using Steinberg::kResultFalse, Steinberg::kResultOk;
    const Case cases[] = {
        { "size of the whole state", withTrailerSize (state, state.getSize()), kResultFalse },
        { "size one byte too large", withTrailerSize (state, state.getSize() - kMarkerSize - 2 * sizeof (juce::uint64) + 1), kResultFalse },
        { "size near 2^31", withTrailerSize (state, 0x7ffffff0u), kResultFalse },
        { "size near 2^64", withTrailerSize (state, ~(juce::uint64) 0 - 7), kResultFalse },
        { "23 bytes, size 0", bareTrailer (0), kResultFalse },
        { "23 bytes, size 8", bareTrailer (8), kResultFalse },
        { "23 bytes, size 2^40", bareTrailer ((juce::uint64) 1 << 40), kResultFalse },
        { "trailer alone after 7 bytes", [] { juce::MemoryBlock b ("VC2!abc", 7); b.append (bareTrailer (0).getData(), 23); return b; }(), kResultFalse },
        { "private data nested 100000 deep (1.9 MB)", withPrivateData (state, deepPrivateData()), kResultFalse },
        { "private data claiming 2^31 children", withPrivateData (state, hugeChildCountPrivateData()), kResultOk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (host::vst3SetStateAnswer (*p, c.bytes), c.answer);
        const auto blob = withComponentState (hostState, c.bytes);
        ASSERT_GT (blob.getSize(), 0u);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        host::pump (20);

        const auto after = valuesOf (*p);
        ASSERT_EQ (after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            EXPECT_TRUE (std::isfinite (after[i])) << i;
            EXPECT_EQ (after[i], before[i]) << "parameter " << i;
        }
    }

    // Still usable: audio comes out finite, and a sound state from another instance loads.
    host::expectWorkingInstance (*p);

    auto fresh = host::load (host::Kind::vst3);
    ASSERT_NE (fresh, nullptr);
    juce::MemoryBlock freshState;
    fresh->getStateInformation (freshState);
    p->setStateInformation (freshState.getData(), (int) freshState.getSize());
    EXPECT_TRUE (host::pumpUntil ([&] { return valuesOf (*p) == valuesOf (*fresh); }))
        << "a sound state loads after the damaged ones";
}

namespace
{
    // The framework's binary var format: a value's size, its marker, its content.
    constexpr int kVarArray = 7;

    // A private part as the wrapper writes it, holding the bypass `bypassed`, followed by the
    // `extraProperties` properties that `writeMore` writes (which a reader keeping what it read
    // before damage would load the bypass of).
    juce::MemoryBlock privatePart (bool bypassed, int extraProperties, const std::function<void (juce::MemoryOutputStream&)>& writeMore)
    {
        juce::MemoryOutputStream out;
        out.writeString (kMarker);
        out.writeCompressedInt (1 + extraProperties);
        out.writeString ("Bypass");
        juce::var (bypassed).writeToStream (out);
        writeMore (out);
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    // Sets the bypass against `bypassed`, then runs `load (bypassed)`, both ways round: neither
    // the bypass nor a value moves.
    void expectBypassAndValuesKept (juce::AudioPluginInstance& p, const std::string& what, const std::vector<float>& values,
                                    const std::function<void (bool bypassed)>& load)
    {
        auto* bypass = p.getBypassParameter();
        for (const bool bypassed : { true, false })
        {
            SCOPED_TRACE (what + (bypassed ? ", bypass on" : ", bypass off"));
            bypass->setValueNotifyingHost (bypassed ? 0.0f : 1.0f);
            host::pump (20);
            ASSERT_EQ (bypass->getValue() > 0.5f, ! bypassed);

            load (bypassed);

            EXPECT_EQ (bypass->getValue() > 0.5f, ! bypassed) << "the bypass loaded";
            EXPECT_EQ (valuesOf (p), values);
        }
    }

    // The plug-in's own state before the damaged part loads (setState answers kResultOk), unless
    // the whole state is larger than the wrapper takes (327,680 bytes).
    struct DamagedPrivatePart
    {
        const char* name;
        std::function<juce::MemoryBlock (bool bypassed)> make;
        Steinberg::tresult answer;
    };

    const DamagedPrivatePart damagedPrivateParts[] = {
        { "an array claiming 2^31-1 elements",
          [] (bool bypassed) {
              return privatePart (bypassed, 1, [] (juce::MemoryOutputStream& out) {
                  out.writeString ("x");
                  out.writeCompressedInt (6);
                  out.writeByte (kVarArray);
                  out.writeCompressedInt (0x7fffffff);
              });
          },
          Steinberg::kResultOk },
        { "arrays nested 60000 deep",
          [] (bool bypassed) {
              return privatePart (bypassed, 1, [] (juce::MemoryOutputStream& out) {
                  out.writeString ("x");
                  for (int i = 0; i < 60000; ++i)
                  {
                      out.writeCompressedInt (1);
                      out.writeByte (kVarArray);
                      out.writeCompressedInt (1);
                  }
                  juce::var (1).writeToStream (out);
              });
          },
          Steinberg::kResultOk },
        { "20000 distinct property names",
          [] (bool bypassed) {
              return privatePart (bypassed, 20000, [] (juce::MemoryOutputStream& out) {
                  for (int i = 0; i < 20000; ++i)
                  {
                      out.writeString ("p" + juce::String (i));
                      juce::var (i).writeToStream (out);
                  }
              });
          },
          Steinberg::kResultOk },
        { "80000 distinct property names (over 327,680 bytes)",
          [] (bool bypassed) {
              return privatePart (bypassed, 80000, [] (juce::MemoryOutputStream& out) {
                  for (int i = 0; i < 80000; ++i)
                  {
                      out.writeString ("p" + juce::String (i));
                      juce::var (i).writeToStream (out);
                  }
              });
          },
          Steinberg::kResultFalse },
    };
}

TEST (StateTrailerHost, PrivateDataOutOfBoundsIsIgnoredWholeAndTheInstanceStaysUsable)
{
    auto p = host::load (host::Kind::vst3);
    ASSERT_NE (p, nullptr);
    auto* bypass = p->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the wrapper's own bypass, which its private data holds";

    moveValuesOffTheirDefaults (*p, 3, 11, 0.7f);

    juce::MemoryBlock hostState;
    p->getStateInformation (hostState);
    const auto state = componentState (*p);
    const auto before = valuesOf (*p);

    const auto load = [&] (const juce::MemoryBlock& privateData, Steinberg::tresult answer) {
        EXPECT_EQ (host::vst3SetStateAnswer (*p, withPrivateData (state, privateData)), answer);
        const auto blob = withComponentState (hostState, withPrivateData (state, privateData));
        ASSERT_GT (blob.getSize(), 0u);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        host::pump (20);
    };

    // Sound private data is loaded, in both directions: the test sees the bypass it holds.
    for (const bool bypassed : { true, false })
    {
        load (privatePart (bypassed, 0, [] (juce::MemoryOutputStream&) {}), Steinberg::kResultOk);
        EXPECT_TRUE (host::pumpUntil ([&] { return (bypass->getValue() > 0.5f) == bypassed; }));
    }

    // The damage follows the bypass, which is the opposite of the instance's: loading any of the
    // private data shows.
    for (const auto& c : damagedPrivateParts)
        expectBypassAndValuesKept (*p, c.name, before, [&] (bool bypassed) { load (c.make (bypassed), c.answer); });

    // Still usable: audio comes out finite, and a sound state loads.
    bypass->setValueNotifyingHost (0.0f);
    host::expectWorkingInstance (*p);

    load (privatePart (true, 0, [] (juce::MemoryOutputStream&) {}), Steinberg::kResultOk);
    EXPECT_TRUE (host::pumpUntil ([&] { return bypass->getValue() > 0.5f; }));
}

TEST (StateTrailerHost, AVst3StateFarLargerThanAnyThePlugInWritesLoadsNothing)
{
    // The plug-in's own part ends where its stored length says, so bytes after it change
    // nothing; but the wrapper reads the host's whole state into memory first, so a state far
    // larger than any the plug-in writes (a chunk of at most 256 KB of text) is refused whole.
    auto source = host::load (host::Kind::vst3);
    ASSERT_NE (source, nullptr);
    moveValuesOffTheirDefaults (*source, 5, 9, 0.6f);

    juce::MemoryBlock hostState;
    source->getStateInformation (hostState);
    const auto state = componentState (*source);
    const auto wanted = valuesOf (*source);

    // The component state with `padding` zero bytes after the plug-in's own part and a trailer
    // holding the bypass on.
    const auto paddedState = [&] (size_t padding) {
        auto own = ownPartOf (state);
        own.setSize (own.getSize() + padding, true);
        return withTrailer (own, privatePart (true, 0, [] (juce::MemoryOutputStream&) {}));
    };

    struct Case
    {
        size_t padding;
        bool loads;
    };

    for (const auto& c : { Case { 0, true }, Case { 200 * 1024, true }, Case { 1024 * 1024, false } })
    {
        SCOPED_TRACE (juce::String (c.padding) + " bytes of padding");
        auto fresh = host::load (host::Kind::vst3);
        ASSERT_NE (fresh, nullptr);
        const auto defaults = valuesOf (*fresh);
        ASSERT_NE (defaults, wanted);

        const auto blob = withComponentState (hostState, paddedState (c.padding));
        fresh->setStateInformation (blob.getData(), (int) blob.getSize());
        host::pump (20);
        EXPECT_EQ (host::vst3SetStateAnswer (*fresh, paddedState (c.padding)), c.loads ? Steinberg::kResultOk : Steinberg::kResultFalse);

        if (c.loads)
        {
            EXPECT_TRUE (host::pumpUntil ([&] { return valuesOf (*fresh) == wanted; }));
            EXPECT_GT (fresh->getBypassParameter()->getValue(), 0.5f);
        }
        else
        {
            EXPECT_EQ (valuesOf (*fresh), defaults);
            EXPECT_LT (fresh->getBypassParameter()->getValue(), 0.5f);
        }
    }
}

// A state whose own data the plug-in refuses (damaged, too long, another element, none at all)
// changes nothing, the bypass that the wrapper's trailer holds included.
TEST (StateTrailerHost, ARefusedVst3StateLeavesTheBypassAsItWas)
{
    auto p = host::load (host::Kind::vst3);
    ASSERT_NE (p, nullptr);
    auto* bypass = p->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    moveValuesOffTheirDefaults (*p, 2, 13, 0.8f);

    juce::MemoryBlock hostState;
    p->getStateInformation (hostState);
    const auto own = ownPartOf (componentState (*p));
    const auto ownXml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (ownXml, nullptr);
    const auto before = valuesOf (*p);

    const auto chunkOf = [] (const juce::XmlElement& xml) {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (xml, chunk);
        return chunk;
    };
    const auto withLength = [&own] (juce::uint32 length) {
        juce::MemoryBlock chunk (own);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (chunk.getData()) + 4, &le, sizeof (le));
        return chunk;
    };
    const auto foreign = [&] {
        juce::XmlElement xml (*ownXml);
        xml.setTagName ("SOMETHINGELSE");
        return chunkOf (xml);
    };
    // A valid state, its text longer than any state the plug-in takes (but within the
    // wrapper's bound on a whole state).
    const auto tooLong = [&] {
        juce::XmlElement xml (*ownXml);
        xml.setAttribute ("presetName", juce::String::repeatedString ("a", 270 * 1024));
        return chunkOf (xml);
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock own;
    };
    const Case cases[] = {
        { "another magic", [&own] { juce::MemoryBlock b (own); static_cast<char*> (b.getData())[0] = 'X'; return b; }() },
        { "a stored length of 0", withLength (0) },
        { "text that is no XML", withLength ((juce::uint32) (own.getSize() - 9) / 2) },
        { "another element", foreign() },
        { "a text longer than the plug-in takes", tooLong() },
        { "no state of the plug-in's own", {} },
    };

    // The host hears of the refusal: setState answers kResultFalse.
    for (const auto& c : cases)
        expectBypassAndValuesKept (*p, c.name, before, [&] (bool bypassed) {
            const auto component = withTrailer (c.own, privatePart (bypassed, 0, [] (juce::MemoryOutputStream&) {}));
            EXPECT_EQ (host::vst3SetStateAnswer (*p, component), Steinberg::kResultFalse);
            const auto blob = withComponentState (hostState, component);
            p->setStateInformation (blob.getData(), (int) blob.getSize());
            host::pump (20);
        });

    // The same trailer after the plug-in's own state loads its bypass, and setState answers
    // kResultOk.
    bypass->setValueNotifyingHost (0.0f);
    const auto component = withTrailer (own, privatePart (true, 0, [] (juce::MemoryOutputStream&) {}));
    const auto blob = withComponentState (hostState, component);
    p->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (host::pumpUntil ([&] { return bypass->getValue() > 0.5f; }));
    EXPECT_EQ (host::vst3SetStateAnswer (*p, component), Steinberg::kResultOk);
}
