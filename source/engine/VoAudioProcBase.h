/*
 * Gives the engine objects one juce::AudioProcessor base that no host drives: every host-facing
 * override is an empty stub. Derived engines instead take their setup through prepare, their
 * parameter changes through parameterChanged and the tempo through setTempo. The spec and tempo
 * fields hold their defaults until a derived prepare or a setTempo call replaces them.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Base of the engine objects: a processor interface that is never registered with a host; it
// provides the play-head slot, the prepared spec and the current tempo.
class VoAudioProcBase : public juce::AudioProcessor
{
public:
    VoAudioProcBase() = default;

    virtual void prepare (const juce::dsp::ProcessSpec&) {}
    virtual void parameterChanged (const juce::String&, float) {}
    // Stores the float tempo widened to double; the default of 10.0 stands until the first call.
    virtual void setTempo (float bpm) { tempo = bpm; }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    double tempo = 10.0;
};
