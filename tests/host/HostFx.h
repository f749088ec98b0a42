#pragma once

#include "PluginHost.h"
#include "ExpectedParameters.h"
#include "Measure.h"
#include "Signals.h"

// Helpers for host-level tests of the audio path: set parameters by ID or by band and control,
// switch a band's effect type and wait until the change is complete, run signals through the
// plug-in in blocks and measure them (with the measurements of Measure.h). Bands: 0 low, 1 mid, 2 high. Values are plain values in
// the parameter's own range (0..1 for knobs, toggles and the mix; 0..22 for the effect type).
namespace hostfx
{
    // The sample rate the host tests run the plug-in at.
    constexpr double kRate = 44100.0;

    // In the default patch, envelope follower 1 listens to the main input and scales it by 0.9
    // in place (its side-chain switch is off); the processor scales its output by 0.98.
    constexpr double kEnvelopeListenScale = 0.9f;
    constexpr double kProcessorScale = 0.98f;

    // Fade-out and fade-in of an effect-type change in the unit. Between them the node is
    // rebuilt 5 ms after the fade-out and made ready 130 ms later, by timers on the plug-in's
    // message thread: a wait for that part follows the unit's sound, never the clock.
    constexpr double kTypeFadeSeconds = 0.13;

    // Ramp of a band's mute gain (mute and solo).
    constexpr double kMuteRampSeconds = 0.002;

    // Table index of a parameter ID (the host's parameter order); -1 when unknown.
    int indexOf (const juce::String& id);

    // Sets a parameter by ID from its plain value, as host automation does.
    void setParam (juce::AudioPluginInstance& p, const juce::String& id, float plain);

    // The plain value of a parameter as the host holds it.
    float getParam (juce::AudioPluginInstance& p, const juce::String& id);

    // "low_", "mid_" or "high_".
    juce::String bandPrefix (int band);

    // ID of a control of a band's effect unit 1, e.g. unitId (1, "knob3") == "mid_unit1_knob3".
    juce::String unitId (int band, const juce::String& control);

    // ID of a band control, e.g. bandId (2, "pan") == "high_bandctrl_pan".
    juce::String bandId (int band, const juce::String& control);

    // Knob k (1..4) of a band's unit 1, plain 0..1.
    void setKnob (juce::AudioPluginInstance& p, int band, int k, float plain);

    // Button k (1..4) of a band's unit 1.
    void setButton (juce::AudioPluginInstance& p, int band, int k, bool on);

    // Dry/wet mix of a band's unit 1, plain 0..1.
    void setMix (juce::AudioPluginInstance& p, int band, float plain);

    // Switches a band's unit 1 on or off.
    void setUnitOn (juce::AudioPluginInstance& p, int band, bool on);

    // Band control ("lim", "mute", "solo", "byp", "in", "wid", "pan", "out"), plain 0..1.
    void setBandControl (juce::AudioPluginInstance& p, int band, const juce::String& control, float plain);

    // Master control ("lim", "byp", "in", "pan", "out"), plain 0..1.
    void setMaster (juce::AudioPluginInstance& p, const juce::String& control, float plain);

    // Runs `input` (stereo) through the plug-in in blocks of blockSize and returns the output;
    // an optional mono side-chain of the same length goes along.
    juce::AudioBuffer<float> run (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& input,
                                  int blockSize = 512, const juce::AudioBuffer<float>* sideChain = nullptr);

    // Processes `seconds` of silence in blocks of blockSize (lets ramps, glides and tails settle).
    void processSilence (juce::AudioPluginInstance& p, double seconds, int blockSize = 512);

    // Loads the plug-in at sampleRate (blocks of 512), solos `band`, sets its unit 1 fully wet and
    // selects effect type `type` there. nullptr when the plug-in does not load.
    std::unique_ptr<juce::AudioPluginInstance> loadSoloedWithType (host::Kind kind, double sampleRate, int band, int type);

    // Level measurements with a tone: one band soloed, its unit 1 fully wet, a sine at toneHz
    // through the plug-in at sampleRate.
    struct ToneBench
    {
        double sampleRate;
        double toneHz;
        int band;

        // The plug-in with effect type `type` selected (nullptr when it does not load).
        std::unique_ptr<juce::AudioPluginInstance> load (host::Kind kind, int type) const;

        // Runs the tone for `seconds` and returns the output.
        juce::AudioBuffer<float> tone (juce::AudioPluginInstance& p, float amplitude, double seconds) const;

        // RMS of channel 0 over the last `seconds` of a buffer.
        double tailRms (const juce::AudioBuffer<float>& b, double seconds) const;
    };

    // A 100 Hz tone, well inside the low band.
    inline const ToneBench lowBand { kRate, 100.0, 0 };

    // Selects effect type `type` on a band's unit 1 and processes until the change is complete:
    // fade-out, node rebuild, ready, fade-in. The new node sees nothing but silence. Settings of
    // the new type (knobs, mix) can be made before or after. While it waits for the node, the
    // band is soloed (unless it already is; the solo is released afterwards, which unmutes the
    // other bands) and the other bands' units receive a noise probe.
    void selectEffectType (juce::AudioPluginInstance& p, int band, int type, int blockSize = 512);

    // Stereo sine of `seconds` at `freq`, the same on both channels.
    juce::AudioBuffer<float> sine (double freq, double seconds, double sampleRate, float amplitude = 0.5f);

    // RMS of channel 0 over the last `seconds` of a buffer.
    double tailRms (const juce::AudioBuffer<float>& b, double seconds, double sampleRate);

    // Amplitude gain of a 1 s sine at f through the plug-in, over whole periods of its last 0.3 s
    // (after the glides and ramps have settled).
    double sineGain (juce::AudioPluginInstance& p, double f, double sampleRate, float amplitude, int channel = 0);


    // The crossover at its default cutoffs (plain 0.5): squared bilinear one-pole responses,
    // low = LP(255 Hz), mid = LP(4427 Hz) x HP(255 Hz), high = HP(4427 Hz) x HP(255 Hz).
    constexpr double kDefaultLowMidHz = 255.0, kDefaultMidHighHz = 4427.0;
    double defaultBandMagnitude (int band, double f, double sampleRate);
}
