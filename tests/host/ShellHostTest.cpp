#include "PluginHost.h"
#include "ExpectedParameters.h"

using host::Kind;

namespace
{
    constexpr int lowSolo = 2, midSolo = 41;
    constexpr int masterBypass = 119;

    float plainValue (juce::AudioProcessorParameter* p, float rangeEnd) { return p->getValue() * rangeEnd; }

    juce::AudioBuffer<float> sineBlock (int n, float amplitude, double sampleRate = 44100.0)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const float s = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / sampleRate);
            b.setSample (0, i, s);
            b.setSample (1, i, -0.5f * s);
        }
        return b;
    }
}

class ShellHost : public host::BothFormats
{};
MBFX_INSTANTIATE_BOTH_FORMATS (ShellHost);

TEST_P (ShellHost, PluginFileDescribesItsIdentity)
{
    const auto desc = host::describe (GetParam());
    EXPECT_EQ (desc.name, "VU-ZODOVA2_deza");
    EXPECT_EQ (desc.manufacturerName, "VI-Razarov");
    EXPECT_FALSE (desc.isInstrument);
    if (GetParam() == Kind::vst2)
    {
        EXPECT_EQ (desc.descriptiveName, "VU-ZODOVA2_deza");
        EXPECT_TRUE (desc.version.startsWith (MBFX_PLUGIN_VERSION)) << desc.version;
        EXPECT_EQ (desc.deprecatedUid, 0x52653338); // "Re38"
        EXPECT_EQ (desc.category, "Effect");
    }
    else
    {
        EXPECT_EQ (desc.version, MBFX_PLUGIN_VERSION);
        EXPECT_EQ (desc.category, "Fx");
    }
}

TEST_P (ShellHost, DeclaresBusesMidiProgramsAndTail)
{
    // Layouts can only be negotiated while the plug-in is not running.
    auto p = host::load (GetParam(), 44100.0, 512, false);
    ASSERT_NE (p, nullptr);

    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    // JUCE's VST3 host lists programs only through a program-change parameter, which a plug-in
    // with one program does not have.
    if (GetParam() == Kind::vst2)
    {
        EXPECT_EQ (p->getNumPrograms(), 1);
    }
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getTotalNumInputChannels(), 3); // stereo main + mono side-chain

    if (GetParam() == Kind::vst3)
    {
        ASSERT_EQ (p->getBusCount (true), 2);
        ASSERT_EQ (p->getBusCount (false), 1);
        EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (p->getBus (true, 1)->getName(), "Sidechain");
        EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p->getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::mono());

        auto layout = p->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        EXPECT_TRUE (p->checkBusesLayoutSupported (layout)) << "mono main input with mono side-chain";

        layout = p->getBusesLayout();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        EXPECT_FALSE (p->checkBusesLayoutSupported (layout)) << "mono output must be refused";
    }
}

TEST_P (ShellHost, TheOneProgramIsNamedDefault)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);

    if (GetParam() == Kind::vst2)
    {
        ASSERT_EQ (p->getNumPrograms(), 1);
        EXPECT_EQ (p->getCurrentProgram(), 0);
        EXPECT_EQ (p->getProgramName (0), "Default");
    }
    else
    {
        // The program list that VST3 hosts (and the SDK's validator) read from the unit info.
        EXPECT_EQ (host::vst3ProgramNames (*p), juce::StringArray ("Default"));
    }
}

TEST_P (ShellHost, StereoMainBusCarriesBothChannels)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);

    // The host offers the stereo main buses (and the mono side-chain) the plug-in declares.
    ASSERT_EQ (p->getBusCount (true), 2);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p->getChannelLayoutOfBus (true, 1), juce::AudioChannelSet::mono());
    EXPECT_EQ (p->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    // A stereo track fills the main input bus, as a host does: the left channel silent, the
    // right a tone. Bypassed, the output bus carries both channels unchanged.
    host::setPlain (*p, masterBypass, 1.0f, 1.0f);
    const auto tone = sineBlock (512, 0.5f);
    juce::AudioBuffer<float> buffer (juce::jmax (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        auto in = p->getBusBuffer (buffer, true, 0);
        ASSERT_EQ (in.getNumChannels(), 2);
        in.copyFrom (1, 0, tone, 0, 0, 512);
        p->processBlock (buffer, midi);
    }

    auto out = p->getBusBuffer (buffer, false, 0);
    ASSERT_EQ (out.getNumChannels(), 2);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (out.getSample (0, i), 0.0f) << "left, sample " << i;
        ASSERT_EQ (out.getSample (1, i), tone.getSample (0, i)) << "right, sample " << i;
    }
}

TEST_P (ShellHost, ExposesThePublishedParameterTable)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);

    const auto rows = expected::allRows();
    ASSERT_EQ (rows.size(), 155u);

    auto params = host::pluginParameters (*p);
    ASSERT_EQ (params.size(), 155);

    for (int i = 0; i < 155; ++i)
    {
        const auto& row = rows[(size_t) i];
        auto* param = params[i];
        SCOPED_TRACE ("row " + std::to_string (i) + " " + row.id.toStdString());

        if (GetParam() == Kind::vst2)
            EXPECT_TRUE (row.name.startsWith (param->getName (1024))) << param->getName (1024);
        else
            EXPECT_EQ (param->getName (1024), row.name);

        EXPECT_NEAR (param->getValue(), row.def / row.end, 1.0e-6f);

        // Only VST3 asks the plug-in for the text of any value; VST2 hosts format numbers themselves.
        if (GetParam() == Kind::vst3)
        {
            EXPECT_NEAR (param->getDefaultValue(), row.def / row.end, 1.0e-6f); // VST2 has no defaults
            EXPECT_FLOAT_EQ (param->getText (0.0f, 64).getFloatValue(), 0.0f);
            EXPECT_FLOAT_EQ (param->getText (1.0f, 64).getFloatValue(), row.end);

            // A stepped row snaps 0.49 of its span to a whole number; a continuous one keeps it.
            const float shown = param->getText (0.49f, 64).getFloatValue();
            if (row.stepped)
                EXPECT_FLOAT_EQ (shown, std::round (0.49f * row.end));
            else
                EXPECT_NEAR (shown, 0.49f, 0.006f);

            // The VST3 parameter ID is derived from the string ID.
            const auto vstId = (juce::uint32) row.id.hashCode() & 0x7fffffffu;
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
            const auto reported = hosted != nullptr ? hosted->getParameterID() : (withId != nullptr ? withId->paramID : juce::String());
            EXPECT_EQ (reported, juce::String (vstId));
            EXPECT_FALSE (param->isAutomatable());
        }
    }
}

TEST_P (ShellHost, BypassPassesTheInputUnchanged)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);

    host::setPlain (*p, masterBypass, 1.0f, 1.0f);
    auto in = sineBlock (512, 0.5f);
    for (int block = 0; block < 4; ++block)
    {
        auto io = in;
        host::process (*p, io);
        if (block == 3)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (io.getSample (ch, i), in.getSample (ch, i)) << "ch " << ch << " i " << i;
        }
    }
}

TEST_P (ShellHost, SafetyClipLimitsEverySampleToThirty)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    host::setPlain (*p, masterBypass, 1.0f, 1.0f);

    juce::AudioBuffer<float> io (2, 64);
    for (int block = 0; block < 3; ++block)
    {
        for (int i = 0; i < 64; ++i)
        {
            io.setSample (0, i, i % 2 == 0 ? 40.0f : -35.0f);
            io.setSample (1, i, i % 2 == 0 ? 29.5f : -29.5f);
        }
        host::process (*p, io);
    }
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (io.getSample (0, i), i % 2 == 0 ? 30.0f : -30.0f);
        EXPECT_EQ (io.getSample (1, i), i % 2 == 0 ? 29.5f : -29.5f);
    }
}

TEST_P (ShellHost, SoloMutesTheOtherBandsAndReleasingItUnmutesThem)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    auto params = host::pluginParameters (*p);
    juce::AudioBuffer<float> io (2, 256);

    using Flags = std::initializer_list<std::pair<const char*, float>>;

    // The plug-in's own values, read from its saved state. (The VST3 wrapper does not echo
    // changes made while it applies a host change, so a VST3 host's copies can lag.)
    auto flagsHold = [&] (Flags flags) {
        auto xml = host::pluginStateXml (*p);
        if (xml == nullptr)
            return false;
        for (auto [id, v] : flags)
        {
            if (xml->getDoubleAttribute (id, -1.0) != v)
                return false;
            if (GetParam() == Kind::vst2 && plainValue (params[expected::rowOf (id)], 1) != v)
                return false;
        }
        return true;
    };

    // The rules run on the plug-in's message thread: keep audio running and the message loop
    // pumped until they have, however busy the machine is.
    auto expectFlags = [&] (Flags flags) {
        EXPECT_TRUE (host::pumpUntil ([&] {
            io.clear();
            host::process (*p, io);
            return flagsHold (flags);
        }));

        auto xml = host::pluginStateXml (*p);
        ASSERT_NE (xml, nullptr);
        for (auto [id, v] : flags)
        {
            EXPECT_EQ (xml->getDoubleAttribute (id, -1.0), v) << id;
            if (GetParam() == Kind::vst2)
            {
                EXPECT_EQ (plainValue (params[expected::rowOf (id)], 1), v) << id << " as the host sees it";
            }
        }
    };

    host::setPlain (*p, lowSolo, 1.0f, 1.0f);
    expectFlags ({ { "low_bandctrl_solo", 1 }, { "low_bandctrl_mute", 0 }, { "mid_bandctrl_mute", 1 }, { "high_bandctrl_mute", 1 } });

    host::setPlain (*p, midSolo, 1.0f, 1.0f);
    expectFlags ({ { "low_bandctrl_solo", 0 }, { "mid_bandctrl_mute", 0 }, { "low_bandctrl_mute", 1 }, { "high_bandctrl_mute", 1 } });

    host::setPlain (*p, midSolo, 0.0f, 1.0f);
    expectFlags ({ { "low_bandctrl_mute", 0 }, { "high_bandctrl_mute", 0 }, { "mid_bandctrl_solo", 0 } });
}

TEST_P (ShellHost, ParameterChangeMarksThePresetModified)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (host::presetNameFromState (*p), "Preset");

    host::setPlain (*p, 10, 0.7f, 1.0f);
    juce::AudioBuffer<float> io (2, 256);
    io.clear();
    host::process (*p, io);

    // The mark follows 300 ms after the change, on the plug-in's message thread.
    EXPECT_TRUE (host::pumpUntil ([&] { return host::presetNameFromState (*p) == "Preset*"; }));
    EXPECT_EQ (host::presetNameFromState (*p), "Preset*");
}

TEST_P (ShellHost, EditorOpensAtItsBaseSize)
{
    auto p = host::load (GetParam());
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    host::pump (50);
    EXPECT_EQ (editor->getWidth(), 1150);
    EXPECT_EQ (editor->getHeight(), 370);
    editor.reset();
}
