#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <pluginterfaces/base/funknown.h>

#include <functional>

// Loads the built plug-in files through the framework's hosting classes, as a DAW does.
namespace host
{
    enum class Kind
    {
        vst3,
        vst2
    };

    inline const char* kindName (Kind k) { return k == Kind::vst3 ? "VST3" : "VST2"; }

    juce::String pluginPath (Kind kind);
    juce::PluginDescription describe (Kind kind);
    std::unique_ptr<juce::AudioPluginInstance> load (Kind kind, double sampleRate = 44100.0, int blockSize = 512, bool prepare = true);

    // The plug-in's own parameters in table order (a VST3 host also sees the wrapper's Bypass).
    juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& p);

    // Sets a parameter from a plain value in the range 0..rangeEnd, as a host's automation does.
    void setPlain (juce::AudioPluginInstance& p, int index, float plain, float rangeEnd);

    // Runs the host's message loop, so that deferred work in the plug-in and host can happen.
    void pump (int milliseconds);

    // Runs the host's message loop until done() holds; false only after a deadline far beyond
    // any real wait. The plug-in's timers run on its own message thread, in wall time: a test
    // waits for what they do, never for a fixed time.
    bool pumpUntil (const std::function<bool()>& done);

    // Processes a stereo block with a mono side-chain (silent unless given).
    void process (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& stereo, const float* sideChain = nullptr);

    // Expects a working instance: an impulse comes out finite, every parameter lies in 0..1.
    void expectWorkingInstance (juce::AudioPluginInstance& p);

    // The plug-in's own chunk ("VC2!" + XML) out of the host-side state of either format.
    juce::MemoryBlock pluginChunk (juce::AudioPluginInstance& p);
    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& p);

    // Host-side state of either format with the plug-in's chunk replaced by `chunk` (any bytes):
    // what a host hands back when its project holds that chunk.
    juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk);

    // Reads the preset name from the plug-in's saved chunk.
    juce::String presetNameFromState (juce::AudioPluginInstance& p);

    // The component state inside a VST3 host's state; empty for any other.
    juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState);

    // What the plug-in answers a host that sets `componentBytes` as the component state
    // (IComponent::setState), through a stream that tells its size and through one that does not;
    // kResultOk only when both answers are kResultOk, kResultFalse only when both are
    // (kNotImplemented for a VST2 instance). Each answer is a load of its own: a state taken
    // loads twice more, a refused one changes nothing.
    Steinberg::tresult vst3SetStateAnswer (juce::AudioPluginInstance& p, const juce::MemoryBlock& componentBytes);

    // The program names a VST3 host reads from the plug-in's program lists (IUnitInfo), list
    // after list; empty for a VST2 instance.
    juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& p);

    class BothFormats : public ::testing::TestWithParam<Kind>
    {};
}

#define MBFX_INSTANTIATE_BOTH_FORMATS(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P (Formats, Suite, ::testing::Values (host::Kind::vst3, host::Kind::vst2), \
                              [] (const ::testing::TestParamInfo<host::Kind>& c) { return std::string (host::kindName (c.param)); })
