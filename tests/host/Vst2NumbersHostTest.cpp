#include "HostWindow.h"
#include "PluginHost.h"
#include "TestHelpers.h"
#include "Vst2Numbers.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// The VST2 library in a VST 2.4 host whose opcodes are the numbers every such host uses, written
// out (Vst2Numbers.h) rather than taken from the interface headers the plug-in is built with: the
// host's bypass (44) bypasses with the latency kept, a latency change reaches the host as
// audioMasterIOChanged (13) with the new latency in place, and the plug-in calls the host with
// no number a VST 2.4 host does not know.
namespace vst2_numbers
{
    // "master_bandctrl_lim": the first row after the three bands' 39 each.
    constexpr int kLimiterIndex = 117;
    constexpr const char* kLimiterName = "Master Limit";

    // The interface headers give a number they have not confirmed 100000 and more.
    constexpr int kFirstUnknownOpcode = 100000;

    // What the plug-in's calls into the host brought, from whichever thread made them.
    struct HostCalls
    {
        std::atomic<int> all { 0 };
        std::atomic<int> ioChanged { 0 };
        std::atomic<int> latencyAtIoChanged { -1 }; // the effect's initialDelay as 13 arrived
        std::atomic<int> unknown { 0 };
        std::atomic<int> firstUnknownOpcode { 0 };
        std::atomic<int> timeRequests { 0 };
    };

    // The calls of the one instance a test runs.
    HostCalls calls;

    // The time info as VST 2.4 hosts lay it out, 88 bytes; the plug-in's interface headers must
    // agree, or it reads past the end of a host's.
    struct HostTimeInfo
    {
        double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
        std::int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
    };
    static_assert (sizeof (HostTimeInfo) == 88);
    static_assert (sizeof (VstTimeInfo) == sizeof (HostTimeInfo));
    static_assert (offsetof (VstTimeInfo, smpteOffset) == offsetof (HostTimeInfo, smpteOffset));
    static_assert (offsetof (VstTimeInfo, smpteFrameRate) == offsetof (HostTimeInfo, smpteFrameRate));
    static_assert (offsetof (VstTimeInfo, flags) == offsetof (HostTimeInfo, flags));

    // What the host answers audioMasterGetTime with (none while null).
    HostTimeInfo* hostTime = nullptr;

    // A host's time info at the very end of its memory: the page after it cannot be read, so a
    // read past the struct ends the test program.
    class TimeInfoAtPageEnd
    {
    public:
        TimeInfoAtPageEnd()
        {
            pageSize = (size_t) sysconf (_SC_PAGESIZE);
            void* pages = mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED || mprotect (static_cast<char*> (pages) + pageSize, pageSize, PROT_NONE) != 0)
                return;
            memory = pages;
            info = new (static_cast<char*> (pages) + pageSize - sizeof (HostTimeInfo)) HostTimeInfo {};
        }

        ~TimeInfoAtPageEnd()
        {
            if (memory != nullptr)
                munmap (memory, 2 * pageSize);
        }

        HostTimeInfo* info = nullptr;

    private:
        void* memory = nullptr;
        size_t pageSize = 0;
    };

    t_fstPtrInt answerHost (AEffect* effect, int opcode, int, t_fstPtrInt, void*, float)
    {
        ++calls.all;
        if (opcode >= kFirstUnknownOpcode && calls.unknown++ == 0)
            calls.firstUnknownOpcode = opcode;
        if (opcode == vst24::audioMasterIOChanged)
        {
            calls.latencyAtIoChanged = effect != nullptr ? effect->initialDelay : -1;
            ++calls.ioChanged;
        }
        if (opcode == vst24::audioMasterGetTime)
        {
            ++calls.timeRequests;
            return reinterpret_cast<t_fstPtrInt> (hostTime);
        }
        return opcode == vst24::audioMasterVersion ? 2400 : 0;
    }

    // The plug-in loaded and opened, driven through its entry point and dispatcher alone.
    class LiteralHost
    {
    public:
        LiteralHost()
        {
            library = dlopen (host::pluginPath (host::Kind::vst2).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
                return;
            using Entry = AEffect* (*) (audioMasterCallback);
            if (auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")))
                effect = entry (answerHost);
            if (effect != nullptr)
                dispatch (vst24::effOpen);
        }

        ~LiteralHost()
        {
            closeEditor();
            if (effect != nullptr)
            {
                if (processing)
                {
                    dispatch (vst24::effStopProcess);
                    dispatch (vst24::effMainsChanged, 0, 0);
                }
                dispatch (vst24::effClose);
            }
            if (library != nullptr)
                dlclose (library);
        }

        bool isValid() const { return effect != nullptr && effect->numInputs == 3 && effect->numOutputs == 2; }

        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        void start (double sampleRate, int samplesPerBlock)
        {
            blockSize = samplesPerBlock;
            for (auto& channel : inputs)
                channel.assign ((size_t) blockSize, 0.0f);
            for (auto& channel : outputs)
                channel.assign ((size_t) blockSize, 0.0f);
            dispatch (vst24::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
            dispatch (vst24::effSetBlockSize, 0, blockSize);
            dispatch (vst24::effMainsChanged, 0, 1);
            dispatch (vst24::effStartProcess);
            processing = true;
        }

        // One block: the main input from left and right (silence where empty), the side-chain
        // silent; the main output comes back in left and right.
        void process (std::vector<float>& left, std::vector<float>& right)
        {
            left.resize ((size_t) blockSize);
            right.resize ((size_t) blockSize);
            inputs[0] = left;
            inputs[1] = right;
            float* in[3] = { inputs[0].data(), inputs[1].data(), inputs[2].data() };
            float* out[2] = { outputs[0].data(), outputs[1].data() };
            effect->processReplacing (effect, in, out, blockSize);
            left = outputs[0];
            right = outputs[1];
        }

        void processSilence()
        {
            std::vector<float> left, right;
            process (left, right);
        }

        std::string parameterName (int index)
        {
            char name[64] {};
            dispatch (vst24::effGetParamName, index, 0, name);
            return name;
        }

        void setLimiter (bool on) { effect->setParameter (effect, kLimiterIndex, on ? 1.0f : 0.0f); }

        int latency() const { return effect->initialDelay; }

        // Opens the editor in a window of the host's, at the size the editor reports.
        bool openEditor()
        {
            if (! window.isOpen())
                return false;
            ERect* rect = nullptr;
            dispatch (vst24::effEditGetRect, 0, 0, &rect);
            const int width = rect != nullptr ? rect->right - rect->left : 0;
            const int height = rect != nullptr ? rect->bottom - rect->top : 0;
            window.create (width > 0 ? width : 100, height > 0 ? height : 100, 0x202020);
            editorOpen = dispatch (vst24::effEditOpen, 0, 0, (void*) window.windowId()) != 0;
            return editorOpen;
        }

        // One turn of the host's loop: the editor's idle call while it is open, the window's events.
        void idle()
        {
            if (editorOpen)
                dispatch (vst24::effEditIdle);
            window.handleEvents();
            juce::Thread::sleep (1);
        }

        bool isEditorOpen() const { return editorOpen; }

        void closeEditor()
        {
            if (! editorOpen)
                return;
            dispatch (vst24::effEditClose);
            editorOpen = false;
            window.destroy();
        }

        std::string getChunk()
        {
            void* data = nullptr;
            const auto size = dispatch (vst24::effGetChunk, 0, 0, &data);
            return size > 0 && data != nullptr ? std::string (static_cast<const char*> (data), (size_t) size) : std::string();
        }

        void setChunk (const std::string& chunk)
        {
            dispatch (vst24::effSetChunk, 0, (t_fstPtrInt) chunk.size(), const_cast<char*> (chunk.data()));
        }

    private:
        void* library = nullptr;
        AEffect* effect = nullptr;
        bool processing = false, editorOpen = false;
        int blockSize = 0;
        std::vector<float> inputs[3], outputs[2];
        host::HostWindow window;
    };

    void resetCalls()
    {
        calls.all = 0;
        calls.ioChanged = 0;
        calls.latencyAtIoChanged = -1;
        calls.unknown = 0;
        calls.firstUnknownOpcode = 0;
        calls.timeRequests = 0;
    }

    // Switches the limiter and processes blocks until the host has heard of the latency change
    // through 13, or of anything through a number it does not know; false at the hung-test
    // deadline.
    bool switchLimiterUntilHeard (LiteralHost& vst, bool on)
    {
        const int before = calls.ioChanged;
        vst.setLimiter (on);
        return testing_support::waitUntil ([&] { return calls.ioChanged > before || calls.unknown > 0; },
                                           [&] {
                                               vst.processSilence();
                                               vst.idle();
                                           });
    }

    TEST (Vst2Numbers, SetBypass44BypassesWithTheLatencyKept)
    {
        // The limiter's look-ahead of 1 ms is the latency the plug-in reports.
        struct Setting
        {
            double sampleRate;
            int latency;
        };
        for (const Setting setting : { Setting { 44100.0, 44 }, Setting { 48000.0, 48 } })
        {
            SCOPED_TRACE (std::to_string ((int) setting.sampleRate) + " Hz");
            resetCalls();
            LiteralHost vst;
            ASSERT_TRUE (vst.isValid()) << dlerror();
            ASSERT_EQ (vst.parameterName (kLimiterIndex), kLimiterName);
            vst.start (setting.sampleRate, 256);
            ASSERT_TRUE (switchLimiterUntilHeard (vst, true));
            ASSERT_EQ (vst.latency(), setting.latency);

            vst.dispatch (vst24::effSetBypass, 0, 1);
            std::vector<float> left (256, 0.0f), right (256, 0.0f);
            left[0] = 0.5f;
            right[0] = -0.25f;
            vst.process (left, right);

            // The input delayed by the latency, untouched: the impulse alone, where the host expects it.
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_EQ (left[(size_t) i], i == setting.latency ? 0.5f : 0.0f) << "sample " << i;
                ASSERT_EQ (right[(size_t) i], i == setting.latency ? -0.25f : 0.0f) << "sample " << i;
            }
            EXPECT_EQ (vst.latency(), setting.latency);
            EXPECT_EQ (calls.unknown, 0) << "opcode " << calls.firstUnknownOpcode;
        }
    }

    // A playing host's time info with every field valid, the SMPTE pair among them: the plug-in
    // reads it within the 88 bytes a VST 2.4 host hands out.
    TEST (Vst2Numbers, AHostsTimeInfoIsReadWithinItsStruct)
    {
        TimeInfoAtPageEnd time;
        ASSERT_NE (time.info, nullptr);
        auto& t = *time.info;
        t.sampleRate = 48000.0;
        t.tempo = 120.0;
        t.timeSigNumerator = 4;
        t.timeSigDenominator = 4;
        t.smpteFrameRate = 1; // 25 frames a second
        // Playing, with nanoseconds, position, tempo, bar, time signature and SMPTE valid.
        t.flags = (1 << 1) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (1 << 13) | (1 << 14);

        resetCalls();
        hostTime = time.info;
        {
            LiteralHost vst;
            ASSERT_TRUE (vst.isValid()) << dlerror();
            vst.start (48000.0, 256);
            for (int b = 0; b < 16; ++b)
            {
                vst.processSilence();
                t.samplePos += 256.0;
                t.ppqPos += 256.0 / 48000.0 * 2.0;
            }
        }
        hostTime = nullptr;
        EXPECT_GT (calls.timeRequests, 0) << "the plug-in never asked for the host's time";
    }

    // The limiter switched on and off: each time the plug-in calls the host with 13, and the effect's
    // initialDelay already holds the new latency when it does.
    TEST (Vst2Numbers, TheLimiterSwitchReachesTheHostAsIOChanged)
    {
        resetCalls();
        LiteralHost vst;
        ASSERT_TRUE (vst.isValid()) << dlerror();
        vst.start (48000.0, 256);
        for (const bool on : { true, false })
        {
            SCOPED_TRACE (on ? "limiter on" : "limiter off");
            ASSERT_TRUE (switchLimiterUntilHeard (vst, on));
            EXPECT_EQ (calls.unknown, 0) << "opcode " << calls.firstUnknownOpcode;
            EXPECT_EQ (calls.latencyAtIoChanged, on ? 48 : 0);
            EXPECT_EQ (vst.latency(), on ? 48 : 0);
        }
    }

    // After the block in which the limiter was switched, the host hears of the new latency with no
    // further block: from the plug-in's own message thread, or from the host's idle calls while the
    // editor is open (they then run the plug-in's message loop).
    class Vst2NumbersLatencyAtOnce : public ::testing::TestWithParam<bool>
    {};

    TEST_P (Vst2NumbersLatencyAtOnce, AfterOneBlock)
    {
        const bool withEditor = GetParam();
        resetCalls();
        LiteralHost vst;
        ASSERT_TRUE (vst.isValid()) << dlerror();
        vst.start (48000.0, 256);
        if (withEditor && ! vst.openEditor())
            GTEST_SKIP() << "no X display";
        // A first block takes whatever preparing left to report.
        vst.processSilence();
        vst.idle();

        const int before = calls.ioChanged;
        vst.setLimiter (true);
        vst.processSilence();
        const bool heard = testing_support::waitUntil ([&] { return calls.ioChanged > before; }, [&] { vst.idle(); });
        EXPECT_TRUE (heard) << "no audioMasterIOChanged after the block that switched the limiter";
        EXPECT_EQ (calls.latencyAtIoChanged, 48);
        EXPECT_EQ (calls.unknown, 0) << "opcode " << calls.firstUnknownOpcode;
    }

    INSTANTIATE_TEST_SUITE_P (Vst2Numbers, Vst2NumbersLatencyAtOnce, ::testing::Values (false, true),
                              [] (const ::testing::TestParamInfo<bool>& p) { return std::string (p.param ? "EditorOpen" : "NoEditor"); });

    // A whole session as a host runs one: open, prepare, blocks, the editor with its idle calls
    // (where there is a display), the state saved and loaded, the host's bypass on and off, the
    // limiter switched, the editor closed and the plug-in closed. Every call of the plug-in's
    // carries a number a VST 2.4 host knows.
    TEST (Vst2Numbers, NoHostCallCarriesAnUnknownOpcode)
    {
        resetCalls();
        {
            LiteralHost vst;
            ASSERT_TRUE (vst.isValid()) << dlerror();
            vst.start (44100.0, 512);
            for (int b = 0; b < 8; ++b)
                vst.processSilence();

            if (vst.openEditor())
                for (int turn = 0; turn < 100; ++turn)
                {
                    vst.processSilence();
                    vst.idle();
                }

            const std::string chunk = vst.getChunk();
            ASSERT_FALSE (chunk.empty());
            vst.setChunk (chunk);
            vst.dispatch (vst24::effSetBypass, 0, 1);
            vst.processSilence();
            vst.dispatch (vst24::effSetBypass, 0, 0);
            vst.processSilence();
            ASSERT_TRUE (switchLimiterUntilHeard (vst, true));
            ASSERT_TRUE (switchLimiterUntilHeard (vst, false));
            for (int turn = 0; turn < 100; ++turn)
                vst.idle();
            vst.closeEditor();
        }
        EXPECT_EQ (calls.unknown, 0) << "the first: opcode " << calls.firstUnknownOpcode;
        EXPECT_GE (calls.ioChanged, 2);
        EXPECT_GT (calls.all, calls.ioChanged);
    }
}
