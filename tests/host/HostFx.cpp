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
            settled = [band, on] (const juce::XmlElement& xml)
            {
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

    void selectEffectType (juce::AudioPluginInstance& p, int band, int type, int blockSize)
    {
        setParam (p, unitId (band, "fxtype"), (float) type);

        // Fade-out: one ramp step per sample (and one more per block) down to silence.
        processSilence (p, kTypeFadeSeconds, blockSize);
        processSilence (p, 2.0 * blockSize / p.getSampleRate(), blockSize);

        // The node is rebuilt 5 ms later on the message thread and ready 130 ms after that;
        // the wait leaves ample room for a busy machine.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 3.0 * (kRebuildDelayMs + kReadyDelayMs);
        while (juce::Time::getMillisecondCounterHiRes() < end)
            host::pump (10);

        // Fade-in over the same length.
        processSilence (p, kTypeFadeSeconds, blockSize);
        processSilence (p, 2.0 * blockSize / p.getSampleRate(), blockSize);
    }

    juce::AudioBuffer<float> sine (double freq, double seconds, double sampleRate, float amplitude)
    {
        const int n = (int) std::round (seconds * sampleRate);
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const float s = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / sampleRate);
            b.setSample (0, i, s);
            b.setSample (1, i, s);
        }
        return b;
    }

    juce::AudioBuffer<float> impulse (int length)
    {
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        return b;
    }

    double rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (sum / juce::jmax (1, length));
    }

    double tailRms (const juce::AudioBuffer<float>& b, double seconds, double sampleRate)
    {
        const int length = (int) (seconds * sampleRate);
        return rms (b, 0, b.getNumSamples() - length, length);
    }

    int firstNonZero (const juce::AudioBuffer<float>& b, int channel)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (channel, i) != 0.0f)
                return i;
        return -1;
    }

    double sineGain (juce::AudioPluginInstance& p, double f, double sampleRate, float amplitude, int channel)
    {
        const auto in = sine (f, 1.0, sampleRate, amplitude);
        const auto out = run (p, in);
        const int length = (int) (std::floor (0.3 * f) / f * sampleRate);
        const int start = in.getNumSamples() - length;
        return rms (out, channel, start, length) / rms (in, channel, start, length);
    }

    double lowpassSquared (double f, double fc, double sampleRate)
    {
        const double pi = juce::MathConstants<double>::pi;
        const double r = std::tan (pi * f / sampleRate) / std::tan (pi * fc / sampleRate);
        return 1.0 / (1.0 + r * r);
    }

    double highpassSquared (double f, double fc, double sampleRate)
    {
        return 1.0 - lowpassSquared (f, fc, sampleRate);
    }

    double defaultBandMagnitude (int band, double f, double sampleRate)
    {
        if (band == 0)
            return lowpassSquared (f, kDefaultLowMidHz, sampleRate);
        if (band == 1)
            return lowpassSquared (f, kDefaultMidHighHz, sampleRate) * highpassSquared (f, kDefaultLowMidHz, sampleRate);
        return highpassSquared (f, kDefaultMidHighHz, sampleRate) * highpassSquared (f, kDefaultLowMidHz, sampleRate);
    }

    double magnitudeAt (const juce::AudioBuffer<float>& ir, int channel, double f, double sampleRate)
    {
        std::complex<double> sum = 0.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        for (int i = 0; i < ir.getNumSamples(); ++i)
            sum += (double) ir.getSample (channel, i) * std::polar (1.0, -w * i);
        return std::abs (sum);
    }
}
