#include "HostFx.h"

// Every effect type, one after the other, on all three bands at once, with an LFO assignment and
// an envelope-follower assignment active on every unit: at 44.1 and 96 kHz, with small and large
// blocks. Each type change must run its course (fade to silence, node rebuilt, each band sounding
// again) and the output must stay finite and well below the safety clip throughout.
namespace
{
    constexpr float kNoiseAmplitude = 0.25f;
    constexpr float kOutputBound = 10.0f; // the processor's safety clip is at 30
    constexpr double kMessageTurnSeconds = 0.005;

    struct Session
    {
        Session (juce::AudioPluginInstance& plugin, int blockSize)
            : p (plugin), block (2, blockSize) {}

        // One block of independent noise per channel through the plug-in; false on a sample
        // that is not finite or beyond the bound. silent tells whether every output sample is 0,
        // endsSilent whether the last one is (on both channels).
        bool step (bool& silent, bool& endsSilent)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, kNoiseAmplitude * (2.0f * random.nextFloat() - 1.0f));

            host::process (p, block);

            // A host's message thread runs alongside its audio: give it a turn every few
            // milliseconds of audio. (The units' timers run on the plug-in's own thread.)
            audioSinceMessages += block.getNumSamples() / p.getSampleRate();
            if (audioSinceMessages >= kMessageTurnSeconds)
            {
                host::pump (1);
                audioSinceMessages = 0.0;
            }

            silent = true;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    const float x = block.getSample (ch, i);
                    if (! std::isfinite (x) || std::abs (x) > kOutputBound)
                    {
                        badSample = x;
                        return false;
                    }
                    silent = silent && x == 0.0f;
                    sumSquares += (double) x * x;
                    ++count;
                }
            const int last = block.getNumSamples() - 1;
            endsSilent = block.getSample (0, last) == 0.0f && block.getSample (1, last) == 0.0f;
            return true;
        }

        bool step (bool& silent)
        {
            bool endsSilent = false;
            return step (silent, endsSilent);
        }

        // Runs `seconds` of noise; false as soon as a bad sample appears.
        bool run (double seconds)
        {
            const int blocks = (int) std::ceil (seconds * p.getSampleRate() / block.getNumSamples());
            bool silent = false;
            for (int b = 0; b < blocks; ++b)
                if (! step (silent))
                    return false;
            return true;
        }

        double takeRms()
        {
            const double r = count > 0 ? std::sqrt (sumSquares / (double) count) : 0.0;
            sumSquares = 0.0;
            count = 0;
            return r;
        }

        juce::AudioPluginInstance& p;
        juce::AudioBuffer<float> block;
        juce::Random random { 2024 };
        double sumSquares = 0.0;
        long long count = 0;
        float badSample = 0.0f;
        double audioSinceMessages = 0.0;
    };

    std::string badSampleReport (const Session& s, const std::string& where, const char* when)
    {
        return where + ": bad sample " + std::to_string (s.badSample) + " " + when;
    }

    // Follows one band alone (soloed) until its unit sounds again. The bands' nodes are rebuilt
    // and made ready by timers on the plug-in's message thread, which on a busy machine fire
    // at different times for different bands: each band is waited for on its own.
    std::string waitForBand (Session& s, int band, const std::string& where)
    {
        hostfx::setBandControl (s.p, band, "solo", 1.0f);

        // Until the other bands' mute ramps have ended, what is heard is not this band alone.
        if (! s.run (hostfx::kMuteRampSeconds + 2.0 * s.block.getNumSamples() / s.p.getSampleRate()))
            return badSampleReport (s, where, "while soloing");

        bool silent = true;
        bool bad = false;
        const bool back = host::pumpUntil ([&] {
            bad = ! s.step (silent);
            return bad || ! silent;
        });
        if (bad)
            return badSampleReport (s, where, "while rebuilding");
        if (! back)
            return where + ": band " + std::to_string (band) + " did not sound again";
        return {};
    }

    // Selects `type` on every band at once with noise running, and follows the change: the
    // units fade to exact silence, the nodes are rebuilt on the plug-in's message thread, each
    // band sounds again and fades in fully. Returns an empty string on success.
    std::string changeAllBandsTo (Session& s, int type)
    {
        for (int band = 0; band < 3; ++band)
            hostfx::setParam (s.p, hostfx::unitId (band, "fxtype"), (float) type);

        const double fs = s.p.getSampleRate();
        const int n = s.block.getNumSamples();
        const std::string where = "type " + std::to_string (type);

        // Fade-out: floor (0.13 fs) samples, plus a block for the step taken per block. The
        // three units fade alike and reach exact silence within the same block, whose last
        // sample is then 0 (a unit may be ready again by the next one on a stalled machine).
        const int fadeBlocks = (int) std::ceil (hostfx::kTypeFadeSeconds * fs / n) + 2;
        bool silent = false, endsSilent = false;
        for (int b = 0; b < fadeBlocks && ! endsSilent; ++b)
            if (! s.step (silent, endsSilent))
                return badSampleReport (s, where, "while fading out");
        if (! endsSilent)
            return where + ": the units did not fade to silence";

        for (int band = 0; band < 3; ++band)
        {
            const auto failure = waitForBand (s, band, where);
            if (! failure.empty())
                return failure;
        }
        hostfx::setBandControl (s.p, 2, "solo", 0.0f);

        // Fade-in (and the mute ramps), then a stretch at full level: the dry half of the mix
        // alone is 0.62 of the input, whatever the node does.
        if (! s.run (hostfx::kTypeFadeSeconds + 2.0 * n / fs))
            return badSampleReport (s, where, "while fading in");
        s.takeRms();
        if (! s.run (0.15))
            return badSampleReport (s, where, "after the change");

        const double inputRms = kNoiseAmplitude / std::sqrt (3.0);
        const double rms = s.takeRms();
        if (rms < 0.2 * inputRms)
            return where + ": output RMS " + std::to_string (rms) + " after the change";

        return {};
    }

    void cycleAllTypes (host::Kind kind, double sampleRate, int blockSize)
    {
        auto p = host::load (kind, sampleRate, blockSize);
        ASSERT_NE (p, nullptr);

        for (int band = 0; band < 3; ++band)
        {
            // Lane 1 follows LFO 1, lane 2 envelope follower 1 (inverted), on every unit.
            hostfx::setParam (*p, hostfx::unitId (band, "modsrc11"), 1.0f);
            hostfx::setParam (*p, hostfx::unitId (band, "moddep11"), 0.9f);
            hostfx::setParam (*p, hostfx::unitId (band, "modsrc21"), 5.0f);
            hostfx::setParam (*p, hostfx::unitId (band, "moddep21"), 0.1f);

            for (int k = 1; k <= 4; ++k)
                hostfx::setKnob (*p, band, k, 0.5f);
        }

        Session s (*p, blockSize);
        ASSERT_TRUE (s.run (0.2)) << "bad sample " << s.badSample << " before the first change";

        // 1 .. 22, then back to 0: every step is a change.
        for (int i = 1; i <= 23; ++i)
        {
            const int type = i % 23;
            const auto failure = changeAllBandsTo (s, type);
            ASSERT_TRUE (failure.empty()) << failure << " (" << sampleRate << " Hz, blocks of " << blockSize << ")";
        }
    }
}

class AllTypesHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (AllTypesHost);

TEST_P (AllTypesHost, EveryTypeOnAllBandsWithModulationAt44kSmallBlocks) { cycleAllTypes (GetParam(), 44100.0, 32); }
TEST_P (AllTypesHost, EveryTypeOnAllBandsWithModulationAt44kLargeBlocks) { cycleAllTypes (GetParam(), 44100.0, 2048); }
TEST_P (AllTypesHost, EveryTypeOnAllBandsWithModulationAt96kSmallBlocks) { cycleAllTypes (GetParam(), 96000.0, 32); }
TEST_P (AllTypesHost, EveryTypeOnAllBandsWithModulationAt96kLargeBlocks) { cycleAllTypes (GetParam(), 96000.0, 2048); }
