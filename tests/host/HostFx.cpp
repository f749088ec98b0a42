#include "HostFx.h"
#include <complex>

namespace hostfx
{
    int indexOf (const juce::String& id)
    {
        return expected::rowOf (id);
    }

    void setParam (juce::AudioPluginInstance& p, const juce::String& id, float plain)
    {
        const int index = indexOf (id);
        jassert (index >= 0);
        if (index < 0)
            return;
        const auto rows = expected::allRows();
        host::setPlain (p, index, plain, rows[(size_t) index].end);
    }

    float getParam (juce::AudioPluginInstance& p, const juce::String& id)
    {
        const int index = indexOf (id);
        jassert (index >= 0);
        if (index < 0)
            return 0.0f;
        const auto rows = expected::allRows();
        const float end = rows[(size_t) index].end;
        const float normalised = host::pluginParameters (p)[index]->getValue();
        return end > 0.0f ? normalised * end : normalised;
    }

    juce::String bandPrefix (int band)
    {
        const char* const prefixes[3] = { "low_", "mid_", "high_" };
        return prefixes[juce::jlimit (0, 2, band)];
    }

    juce::String unitId (int band, const juce::String& control)
    {
        return bandPrefix (band) + "unit1_" + control;
    }

    juce::String bandId (int band, const juce::String& control)
    {
        return bandPrefix (band) + "bandctrl_" + control;
    }

    void setKnob (juce::AudioPluginInstance& p, int band, int k, float plain)
    {
        setParam (p, unitId (band, "knob" + juce::String (k)), plain);
    }

    void setButton (juce::AudioPluginInstance& p, int band, int k, bool on)
    {
        setParam (p, unitId (band, "button" + juce::String (k)), on ? 1.0f : 0.0f);
    }

    void setMix (juce::AudioPluginInstance& p, int band, float plain)
    {
        setParam (p, unitId (band, "slider"), plain);
    }

    void setUnitOn (juce::AudioPluginInstance& p, int band, bool on)
    {
        setParam (p, unitId (band, "onoff"), on ? 1.0f : 0.0f);
    }

    void setBandControl (juce::AudioPluginInstance& p, int band, const juce::String& control, float plain)
    {
        setParam (p, bandId (band, control), plain);

        // The plug-in applies the mute and solo rules on its own message thread: wait until the
        // saved state shows what the rule gives the other controls.
        const bool on = plain > 0.0f;
        std::function<bool (const juce::XmlElement&)> settled;
        if (control == "solo")
            settled = [band, on] (const juce::XmlElement& xml) {
                for (int other = 0; other < 3; ++other)
                    if (other != band && (xml.getDoubleAttribute (bandId (other, "mute")) > 0.0) != on)
                        return false;
                return true;
            };
        else if (control == "mute" && on)
            settled = [band] (const juce::XmlElement& xml) { return xml.getDoubleAttribute (bandId (band, "solo")) == 0.0; };
        else
            return;

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (auto xml = host::pluginStateXml (p); xml != nullptr && settled (*xml))
                return;
            host::pump (2);
        }
        ADD_FAILURE() << "the band rules did not settle after " << bandId (band, control).toStdString();
    }

    void setMaster (juce::AudioPluginInstance& p, const juce::String& control, float plain)
    {
        setParam (p, "master_bandctrl_" + control, plain);
    }

    juce::AudioBuffer<float> run (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& input,
                                  int blockSize, const juce::AudioBuffer<float>* sideChain)
    {
        const int total = input.getNumSamples();
        juce::AudioBuffer<float> output (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = juce::jmin (blockSize, total - start);
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), start, n);
            host::process (p, block, sideChain != nullptr ? sideChain->getReadPointer (0, start) : nullptr);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }
        return output;
    }

    void processSilence (juce::AudioPluginInstance& p, double seconds, int blockSize)
    {
        const int total = (int) std::ceil (seconds * p.getSampleRate());
        juce::AudioBuffer<float> block (2, blockSize);
        for (int done = 0; done < total; done += blockSize)
        {
            block.clear();
            host::process (p, block);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> loadSoloedWithType (host::Kind kind, double sampleRate, int band, int type)
    {
        auto p = host::load (kind, sampleRate, 512);
        if (p != nullptr)
        {
            setBandControl (*p, band, "solo", 1.0f);
            setMix (*p, band, 1.0f);
            selectEffectType (*p, band, type);
        }
        return p;
    }

    std::unique_ptr<juce::AudioPluginInstance> ToneBench::load (host::Kind kind, int type) const
    {
        return loadSoloedWithType (kind, sampleRate, band, type);
    }

    juce::AudioBuffer<float> ToneBench::tone (juce::AudioPluginInstance& p, float amplitude, double seconds) const
    {
        return run (p, sine (toneHz, seconds, sampleRate, amplitude));
    }

    double ToneBench::tailRms (const juce::AudioBuffer<float>& b, double seconds) const
    {
        return hostfx::tailRms (b, seconds, sampleRate);
    }

    // Noise blocks through the plug-in, with a turn of the message loop between them, until
    // an output sample is not exactly 0; false if that never happens.
    static bool waitForSound (juce::AudioPluginInstance& p, int blockSize)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> block (2, blockSize);
        bool sounding = false;
        const bool done = host::pumpUntil ([&] {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
            host::process (p, block);
            sounding = block.getMagnitude (0, blockSize) > 0.0f;
            return sounding;
        });
        return done && sounding;
    }

    void selectEffectType (juce::AudioPluginInstance& p, int band, int type, int blockSize)
    {
        // The band is heard alone and its unit switched off while the change runs: a unit that
        // is off passes its faded input, silent until it is ready again, without touching the
        // node. So a probe signal shows the moment the unit is ready, and never reaches the node.
        const bool wasSoloed = getParam (p, bandId (band, "solo")) > 0.5f;
        const bool wasOn = getParam (p, unitId (band, "onoff")) > 0.5f;
        if (! wasSoloed)
            setBandControl (p, band, "solo", 1.0f);
        if (wasOn)
            setUnitOn (p, band, false);
        setParam (p, unitId (band, "fxtype"), (float) type);

        // Fade-out: one ramp step per sample (and one more per block) down to silence; the
        // other bands' mute ramps end long before.
        const double oneFade = kTypeFadeSeconds + 2.0 * blockSize / p.getSampleRate();
        processSilence (p, oneFade, blockSize);

        // Node rebuild and ready delay, in wall time on the plug-in's message thread.
        const bool ready = waitForSound (p, blockSize);
        EXPECT_TRUE (ready) << "band " << band << ": the unit did not become ready with type " << type;

        // Fade-in over the same length, still with the unit off: what is left of the probe in
        // the crossover's filters dies away before the node receives any input.
        processSilence (p, oneFade, blockSize);

        if (wasOn)
            setUnitOn (p, band, true);
        if (! wasSoloed)
            setBandControl (p, band, "solo", 0.0f);

        // The on/off crossfade (1 ms) and the mute ramps (2 ms).
        processSilence (p, kMuteRampSeconds + 2.0 * blockSize / p.getSampleRate(), blockSize);
    }

    juce::AudioBuffer<float> sine (double freq, double seconds, double sampleRate, float amplitude)
    {
        return signals::sine ((int) std::round (seconds * sampleRate), freq, sampleRate, amplitude);
    }

    double tailRms (const juce::AudioBuffer<float>& b, double seconds, double sampleRate)
    {
        return measure::rms (b, 0, b.getNumSamples() - (int) (seconds * sampleRate));
    }

    double sineGain (juce::AudioPluginInstance& p, double f, double sampleRate, float amplitude, int channel)
    {
        const auto in = sine (f, 1.0, sampleRate, amplitude);
        const auto out = run (p, in);
        const int length = (int) (std::floor (0.3 * f) / f * sampleRate);
        const int start = in.getNumSamples() - length;
        return measure::rms (out, channel, start) / measure::rms (in, channel, start);
    }

    double defaultBandMagnitude (int band, double f, double sampleRate)
    {
        if (band == 0)
            return measure::onePoleLowpassSquared (f, kDefaultLowMidHz, sampleRate);
        if (band == 1)
            return measure::onePoleLowpassSquared (f, kDefaultMidHighHz, sampleRate) * measure::onePoleHighpassSquared (f, kDefaultLowMidHz, sampleRate);
        return measure::onePoleHighpassSquared (f, kDefaultMidHighHz, sampleRate) * measure::onePoleHighpassSquared (f, kDefaultLowMidHz, sampleRate);
    }
}
