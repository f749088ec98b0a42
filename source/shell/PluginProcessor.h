#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "shell/ParameterState.h"
#include "shell/UserSettings.h"
#include "engine/modulation/ModAssignments.h"
#include "engine/MainEngine.h"
#include "engine/MeterCapture.h"
#include "core/TimerStartRequest.h"
#include "core/MessageThreadMark.h"
#include "core/ServiceWake.h"
#include "core/LockFreeQueue.h"
#include "dsp/WholeSampleDelay.h"
#include "gui/toolkit/LevelMeter.h"
#include "gui/toolkit/SignalView.h"
#include "shell/EditorServices.h"

namespace mbfx::shell
{

// The plug-in as the host sees it: buses, the audio callback around the engine, bypass, the
// preset fade, the safety clip, parameter routing and the saved state.
//
// Threads: host calls reach the processor on any thread (on Linux the plug-in often runs a
// message thread of its own beside the host's threads) while the plug-in's timers run on its
// message thread. The GUI state in the parameter tree, the preset name and the band mute/solo
// rules belong to whoever holds stateLock: the state reader and writer, the GUI-state
// accessors, the preset mark and the rules take it; the audio thread never does. Parameter
// changes from any thread only store atomics, queue mute and solo changes and start timers;
// the rules then run under stateLock, at once after a change made with setParameterValue
// (resets, the rules' own changes), otherwise on timer 5. A state load holds them: the mutes
// and solos it holds stay as they are, unless no user could have left them so. Construction and
// release hold the message thread, so the tree's own timer never meets a half-built or
// half-destroyed tree.
//
// Only the message thread, as timer 4 last saw it, starts timers: starts take the framework's
// timer locks, which the audio thread must not. Any other thread, such as a host's audio thread
// delivering automation, raises a TimerStartRequest instead, and timer 4, which runs every
// millisecond while there is work, starts the timer asked for (the signal view's repaint after
// the engine's feed too); processBlock starts none, it only publishes the output meter capture
// that timer 4 pushes. Timer 4 sleeps once nothing has asked for it for a second (an idle editor
// would otherwise turn the host's loop a thousand times a second) and a request wakes it
// (core::ServiceWake).
//
// A new latency is taken from the engine at the start of every block: that block and the ones
// after it are bypassed with the new delay, and the host is told at the message thread's next
// turn, without waiting for timer 4. Telling the host takes locks, posts messages and writes
// fields of the framework's that host threads read, so processBlock does not do it itself: it
// posts one message that sets the latency on the message thread (a host that re-aligns its
// tracks only while stopped hears of it before play can start).
//
// Bypassed blocks, of the master bypass and of the host's own (processBlockBypassed), come out
// late by the latency of the engine's path, as a host that compensates delays expects. The
// input is kept in both states, so either bypass may start at any block and its first samples
// are the ones the path before it had not yet played. The engine runs under either bypass, so
// leaving one is seamless too: the output is the never-bypassed path's from the first sample.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::VST3ClientExtensions,
                        public ParameterState,
                        public UserSettings
{
public:
    static constexpr int numRecords = 16;
    static constexpr int masterRecord = 15;
    static constexpr int presetFadeTimerId = 2;
    static constexpr int outputMeterTimerId = 4;
    static constexpr int bandRulesTimerId = 5;
    static constexpr int pendingBandChangeCapacity = 256;
    static constexpr int presetMarkDelayMs = 300;
    static constexpr float bypassOffGain = 0.98f;
    static constexpr float clipLimit = 30.0f;
    static constexpr double outputFadeSeconds = 0.1;

    PluginProcessor();
    ~PluginProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "VU-ZODOVA2_deza"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's bypass: the main input late by the latency (a mono input on both channels),
    // with no output gain, clip or meter capture; the engine runs on as under the master bypass.
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The VST3 wrapper applies the bypass it keeps beside this state only when the state loaded.
    std::optional<bool> setStateInformationChecked (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override { cacheBusLayout(); }

    // Parameter routing
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // A band's mute or solo by rule case (2 band + 0 for mute, 1 for solo), under stateLock.
    void bandControlChanged (int ruleCase, float newValue);
    void applyPendingBandRules();
    // After a load has set the six mute and solo parameters with the rules held: keeps them as
    // loaded when the rules could have left them so, otherwise sets them as the rules leave the
    // loaded values; the flags then mirror them. Under stateLock.
    void settleLoadedBandControls();
    void afterParameterSet() override { applyPendingBandRules(); }
    void setFxOrder (int band, const int order[5]) override;

    // Timers (the MultiTimer set of the parameter layer)
    void timerCallback (int timerID) override;
    using UserSettings::timerCallback;

    // Whether timer 4 sleeps until someone asks for it.
    bool isServiceAsleep() const noexcept { return serviceWake.isAsleep(); }

    // Whether mute or solo changes still wait for their band rules.
    bool bandRulesPending() const noexcept { return pendingBandChanges.hasItems() || bandRulesResync.load(); }

    // State
    void writeStateToXml (juce::XmlElement& xml);
    std::unique_ptr<juce::XmlElement> createStateXml();
    void getStateAsXmlText (juce::String& text);
    // Whether xml was a state to load (an element of the state's tag).
    bool loadStateFromXml (const juce::XmlElement* xml);
    void loadStateFromXmlText (const juce::String& text);

    // The longest state text a host chunk and a pasted text may hold. A state is about 5 KB;
    // anything far beyond is damaged or hostile and is refused before it is parsed.
    static constexpr size_t maxChunkTextBytes = 256 * 1024;
    static constexpr size_t maxPastedTextBytes = 1024 * 1024;

    // Preset fade: out before a load, back in by the editor's restore step.
    void beginPresetFade();
    void endPresetFade();
    void clearLoadFlag();
    void setOutputGainTarget (float target);
    float getOutputGainTarget() const { return outputGainTarget.load(); }

    bool getIsLoading() const { return isLoading.load(); }

    // The preset name and the file the current preset came from, as the editor sets them.
    void setPresetName (const juce::String& name);
    void setCurrentPresetPath (const juce::String& path);
    juce::String getCurrentPresetPath() const;
    engine::MainEngine& getEngine() { return *engine; }
    engine::mod::ModAssignments& getModAssignments (int i) { return modAssignBlocks[i]; }
    gui::LevelMeter& getMeter (int i) { return meters[i]; }
    gui::SignalView& getSignalView() { return signalView; }
    const juce::dsp::ProcessSpec& getProcessSpec() const { return processSpec; }

    int fxOrderTable[3][5] { { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 } };

    // What the editor uses of this processor.
    EditorServices editorServices { *this };

private:
    // A block through the engine, under the host's bypass or not, in pieces of the prepared size.
    void processBlockThroughEngine (juce::AudioBuffer<float>& buffer, bool hostBypassed);
    void processChunk (juce::AudioBuffer<float>& buffer, int numSamples, bool hostBypassed);
    // The bypass delay of a block: the latency of the engine's path, and how much of the block a
    // later bypassed block may need (the look-ahead, which becomes the latency in the block the
    // limiter is switched on).
    int bypassDelaySamples() const noexcept;
    int bypassKeepDepth (int delay) const noexcept;
    // processChunk's last gains and clip in one pass, for a block not bypassed whose output
    // gain rests at a value other than 0; the output meters' capture channels (or null) get
    // the main output too.
    void finishChunk (juce::AudioBuffer<float>& buffer, float* const* mainChannels, int numSamples,
                      float* const* meterChannels);
    // Every block: the engine's new latency, if it has one, for this block's bypass delay and
    // for the host.
    void pollEngineLatency();
    // The bus facts processChunk needs, taken when the layout changes (no block running) rather
    // than looked up every block.
    void cacheBusLayout();
    // The latency of the engine's path as it stands: the limiter's look-ahead while it is on.
    int engineLatency() const noexcept;
    // Message thread: the latency the audio thread last took, when it differs from the one set.
    void setRequestedLatency();
    // Message thread: the engine's latency as it stands, when it differs from the one set.
    void reportLatencyAtOnce();

    // Timer 4's work: the output meters' push, a new latency and the timer starts asked for.
    void runService();
    // Message thread: timer 4's work now, and timer 4 running again (ServiceWake).
    void serviceNow();

    // Starts the timer at once on the message thread, otherwise asks timer 4 to start it (and wakes
    // it).
    void startTimerFromAnyThread (int timerID, int intervalMs, core::TimerStartRequest& request);
    // Timer 4: the starts that other threads have asked for.
    void startRequestedTimers();

    juce::dsp::ProcessSpec processSpec { 1000.0, 10, 2 };
    std::atomic<bool> prepared { false };
    std::unique_ptr<engine::MainEngine> engine;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> sideChainBuffer;
    std::atomic<bool> masterBypass { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 1.0f };
    std::atomic<float> outputGainTarget { 1.0f };
    std::atomic<bool> isLoading { false };
    std::atomic<int> mainInputChannels { 2 }, mainOutputChannels { 2 };
    std::atomic<int> sideChainChannel { -1 }; // in the process buffer; -1 while the bus is off

    gui::LevelMeter meters[8];
    engine::MeterCapture outputMeters { &meters[0], &meters[1] };
    core::TimerStartRequest presetMarkRequest, bandRulesRequest, latencyRequest;
    // State loads so far (counted under stateLock), and their count when the mark timer last
    // started: a mark whose timer fired before a load but whose callback ran after it (it waited
    // for the load's lock) belongs to the old preset.
    std::atomic<std::uint32_t> stateLoads { 0 }, loadsAtMarkStart { 0 };
    core::MessageThreadMark timerThread;
    // The latency of the engine's path as the audio thread last took it, which the bypassed
    // blocks are late by; the host is told it at once.
    std::atomic<int> reportedLatency { 0 };
    core::ServiceWake serviceWake { [this] { serviceNow(); } };
    dsp::WholeSampleDelay bypassDelay;
    gui::SignalView signalView;
    engine::mod::ModAssignments modAssignBlocks[numRecords];

    // Mute and solo changes (their rule cases) wait here until the message thread (or a thread
    // holding it) applies the band rules, outside every parameter's listener call: rules that set
    // other parameters from inside a listener would nest the parameters' own locks, in either
    // order. Changes may arrive on several threads at once, the audio thread among them.
    core::LockFreeQueue<int, pendingBandChangeCapacity> pendingBandChanges;
    std::atomic<bool> bandRulesResync { false }; // a change found the queue full
    bool applyingBandRules = false;              // under stateLock
    bool holdingBandRules = false;               // under stateLock: a load is setting the controls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace mbfx::shell
