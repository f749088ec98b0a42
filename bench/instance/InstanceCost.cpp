// The one-off costs of an instance, for callgrind: building one processor, saving and loading
// its state, and (for comparison with the per-block figures) a fixed number of blocks. Each step
// runs in a function of its own, so one run counts them all:
//
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/instance.out build/test/bench/mbfx_instance_cost
//   callgrind_annotate --inclusive=yes /tmp/instance.out | grep 'instanceCost::'
//
// Each step's inclusive count divided by its repeat count (below) is its cost per instance,
// per save, per load or per block.

#include "shell/PluginProcessor.h"

#include <cstdlib>

using mbfx::shell::PluginProcessor;

namespace instanceCost
{
    constexpr int instances = 4, saves = 4, loads = 4, blocks = 64, blockSize = 512;

    // Kept out of line so that callgrind reports each step on its own. The first instance also
    // pays what a process builds once (shared tables, the framework's first use); `build` counts
    // the instances after it.
    __attribute__ ((noinline)) void buildFirst (std::unique_ptr<PluginProcessor>& out)
    {
        out = std::make_unique<PluginProcessor>();
    }

    __attribute__ ((noinline)) void build (std::unique_ptr<PluginProcessor>* out)
    {
        for (int i = 0; i < instances; ++i)
            out[i] = std::make_unique<PluginProcessor>();
    }

    __attribute__ ((noinline)) void save (PluginProcessor& p, juce::MemoryBlock* out)
    {
        for (int i = 0; i < saves; ++i)
            p.getStateInformation (out[i]);
    }

    __attribute__ ((noinline)) void load (PluginProcessor& p, const juce::MemoryBlock& state)
    {
        for (int i = 0; i < loads; ++i)
            p.setStateInformation (state.getData(), (int) state.getSize());
    }

    __attribute__ ((noinline)) void process (PluginProcessor& p, juce::AudioBuffer<float>& io)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
            p.processBlock (io, midi);
    }

    __attribute__ ((noinline)) void destroy (std::unique_ptr<PluginProcessor>* in)
    {
        for (int i = 0; i < instances; ++i)
            in[i].reset();
    }
}

int main()
{
    // The processor's settings file goes to a private home, never the user's.
    const auto home = juce::File::createTempFile ("instance-cost-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    {
        const juce::ScopedJuceInitialiser_GUI framework;

        std::unique_ptr<PluginProcessor> first, procs[instanceCost::instances];
        instanceCost::buildFirst (first);
        instanceCost::build (procs);

        auto& p = *first;
        p.setRateAndBufferSizeDetails (48000.0, instanceCost::blockSize);
        p.prepareToPlay (48000.0, instanceCost::blockSize);
        juce::AudioBuffer<float> io (3, instanceCost::blockSize);
        juce::Random random (42);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < instanceCost::blockSize; ++i)
                io.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        io.clear (2, 0, instanceCost::blockSize);
        instanceCost::process (p, io);

        juce::MemoryBlock states[instanceCost::saves];
        instanceCost::save (p, states);
        instanceCost::load (p, states[0]);

        instanceCost::destroy (procs);
        first.reset();
    }
    home.deleteRecursively();
    return 0;
}
