#include "PluginHost.h"
#include "ExpectedParameters.h"
#include "StateAttributes.h"

#include <atomic>
#include <thread>

// A host's two threads at once: its audio thread processes without pause while its main thread
// loads project states (valid, damaged and hostile), saves them and moves parameters (mute and
// solo among them, whose rules move other parameters), with the plug-in's own message thread
// and timers running beside them. Then the instance is released, and the cycle repeats.

using host::Kind;
using testing_support::sixDigits;

namespace
{
    // MBFX_STRESS_SCALE (a percentage) shortens the run for slow instrumented builds.
    int scaled (int count)
    {
        const auto scale = juce::SystemStats::getEnvironmentVariable ("MBFX_STRESS_SCALE", "100").getIntValue();
        return juce::jmax (1, count * juce::jlimit (1, 100, scale) / 100);
    }

    juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (xml, chunk);
        return chunk;
    }

    juce::MemoryBlock chunkOfText (const juce::String& text)
    {
        juce::MemoryBlock chunk;
        chunk.append ("VC2!", 4);
        const auto utf8 = text.toUTF8();
        const auto length = (juce::uint32) utf8.sizeInBytes() - 1;
        const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (length);
        chunk.append (&le, 4);
        chunk.append (utf8.getAddress(), length + 1);
        return chunk;
    }

    // Random values inside every row's range; mute and solo stay off, so loading the element
    // leaves exactly its values (the band rules move nothing).
    std::unique_ptr<juce::XmlElement> validState (const juce::XmlElement& base, juce::Random& rng)
    {
        auto xml = std::make_unique<juce::XmlElement> (base);
        for (const auto& row : expected::allRows())
        {
            float v = row.stepped ? (float) rng.nextInt ((int) row.end + 1) : rng.nextFloat() * row.end;
            if (row.meta)
                v = 0.0f;
            xml->setAttribute (row.id, juce::String (v));
        }
        xml->setAttribute ("presetName", "Stress " + juce::String (rng.nextInt (1000)));
        xml->setAttribute ("lockStates", "0_0_0_0");
        return xml;
    }

    juce::MemoryBlock damagedChunk (const juce::XmlElement& base, juce::Random& rng)
    {
        static const char* const hostile[] = { "1e38", "-1e38", "", "12abc", "nan", "inf", "-inf", "NaN", "0x10",
                                               "1e-45", "99999999999999999999", "-0", " 0.5 ", "1_1_1_1_1_1_1" };
        auto valid = chunkOf (*validState (base, rng));
        auto* bytes = static_cast<char*> (valid.getData());
        const int size = (int) valid.getSize();

        switch (rng.nextInt (6))
        {
            case 0: // flipped bytes
                for (int k = 0, n = 1 + rng.nextInt (16); k < n; ++k)
                    bytes[rng.nextInt (size)] ^= (char) (1 << rng.nextInt (8));
                return valid;
            case 1: // cut
                valid.setSize ((size_t) rng.nextInt (size));
                return valid;
            case 2: // random bytes behind a valid header
            {
                juce::MemoryBlock junk (8 + (size_t) rng.nextInt (4000));
                std::memcpy (junk.getData(), "VC2!", 4);
                for (size_t i = 4; i < junk.getSize(); ++i)
                    static_cast<char*> (junk.getData())[i] = (char) rng.nextInt (256);
                return junk;
            }
            case 3: // attribute values replaced with hostile texts, also in the GUI state
            {
                auto xml = validState (base, rng);
                for (int k = 0, n = 1 + rng.nextInt (40); k < n; ++k)
                    xml->setAttribute (xml->getAttributeName (rng.nextInt (xml->getNumAttributes())),
                                       hostile[rng.nextInt ((int) std::size (hostile))]);
                return chunkOf (*xml);
            }
            case 4: // attributes removed, or repeated in the text
            {
                auto xml = validState (base, rng);
                for (int k = 0, n = 1 + rng.nextInt (20); k < n; ++k)
                    xml->removeAttribute (xml->getAttributeName (rng.nextInt (xml->getNumAttributes())));
                auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
                return chunkOfText (text.replace (" presetName=", " low_bandctrl_in=\"nan\" presetName="));
            }
            default: // deep nesting and foreign tags
            {
                juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
                const int depth = rng.nextInt (3000);
                for (int k = 0; k < depth; ++k)
                    text << "<VUZODOVA2DEZA low_bandctrl_in=\"inf\">";
                return chunkOfText (text);
            }
        }
    }

    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
        ~AudioThread() { stop(); }

        void stop()
        {
            keepRunning = false;
            if (thread.joinable())
                thread.join();
        }

        // Waits until `count` more blocks have been processed (a generous deadline only ends a
        // hung run).
        void waitForBlocks (int count)
        {
            const int target = blocks.load() + count;
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            while (blocks.load() < target && juce::Time::getMillisecondCounter() < deadline)
                host::pump (1);
        }

        std::atomic<bool> nonFinite { false };
        std::atomic<int> blocks { 0 };

    private:
        void run()
        {
            juce::Random rng (5);
            juce::AudioBuffer<float> io (2, 256);
            std::vector<float> sideChain (256);
            while (keepRunning)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < io.getNumSamples(); ++i)
                        io.setSample (ch, i, rng.nextFloat() * 0.5f - 0.25f);
                for (auto& s : sideChain)
                    s = rng.nextFloat() * 0.5f - 0.25f;
                host::process (plugin, io, sideChain.data());
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < io.getNumSamples(); ++i)
                        if (! std::isfinite (io.getSample (ch, i)))
                            nonFinite = true;
                ++blocks;
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> keepRunning { true };
        std::thread thread;
    };
}

class ThreadStressHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (ThreadStressHost);

TEST_P (ThreadStressHost, LoadsSavesAndParameterChangesWhileProcessingThenRelease)
{
    const auto rows = expected::allRows();
    juce::Random rng (1234 + (int) GetParam());

    const int cycles = scaled (6);
    const int loadsPerCycle = scaled (800);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto p = host::load (GetParam());
        ASSERT_NE (p, nullptr);

        juce::MemoryBlock hostState;
        p->getStateInformation (hostState);
        const auto base = host::pluginStateXml (*p);
        ASSERT_NE (base, nullptr);

        // The first load of an instance also restores its lock state: keep it unlocked.
        auto firstState = validState (*base, rng);
        const auto firstBlob = host::withPluginChunk (hostState, chunkOf (*firstState));
        p->setStateInformation (firstBlob.getData(), (int) firstBlob.getSize());

        auto params = host::pluginParameters (*p);
        ASSERT_EQ (params.size(), 155);

        AudioThread audio (*p);

        for (int i = 0; i < loadsPerCycle; ++i)
        {
            const int action = rng.nextInt (10);
            if (action < 5)
            {
                const auto blob = host::withPluginChunk (hostState, damagedChunk (*base, rng));
                p->setStateInformation (blob.getData(), (int) blob.getSize());
            }
            else if (action < 7)
            {
                const auto blob = host::withPluginChunk (hostState, chunkOf (*validState (*base, rng)));
                p->setStateInformation (blob.getData(), (int) blob.getSize());
            }
            else if (action < 8)
            {
                juce::MemoryBlock saved;
                p->getStateInformation (saved);
            }
            else
            {
                // Mute and solo rows (1, 2, 40, 41, 79, 80) trigger the band rules.
                static const int bandRows[] = { 1, 2, 40, 41, 79, 80 };
                const int row = rng.nextBool() ? bandRows[rng.nextInt (6)] : rng.nextInt (155);
                params[row]->setValueNotifyingHost (rng.nextFloat());
            }

            if (i % 50 == 0)
                host::pump (1);
        }

        // A VST3 host hands its parameter changes to the plug-in with the next blocks: let them
        // arrive before the last load, a valid one, which the saved state must give back.
        audio.waitForBlocks (4);
        const auto last = validState (*base, rng);
        const auto lastBlob = host::withPluginChunk (hostState, chunkOf (*last));
        p->setStateInformation (lastBlob.getData(), (int) lastBlob.getSize());
        audio.waitForBlocks (4);
        host::pump (5);

        audio.stop();
        EXPECT_FALSE (audio.nonFinite.load()) << "cycle " << cycle;
        EXPECT_GT (audio.blocks.load(), 0);

        auto saved = host::pluginStateXml (*p);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("presetName"), last->getStringAttribute ("presetName"));
        for (const auto& row : rows)
            ASSERT_EQ (sixDigits ((float) saved->getDoubleAttribute (row.id)), sixDigits ((float) last->getDoubleAttribute (row.id)))
                << row.id << " in cycle " << cycle;
        for (auto* name : { "fxOrder1", "fxHideStates2", "bandViewPos3", "lockStates" })
            EXPECT_EQ (saved->getStringAttribute (name), last->getStringAttribute (name)) << name;

        // Release while the plug-in's timers may still be pending.
        p.reset();
    }
}
