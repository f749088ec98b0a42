// Measures what an open editor costs the host process: audio runs through the plug-in in real
// time on a thread of its own while the host's loop serves the editor, and the process's CPU time
// over the same stretch of wall time is taken with the editor closed and with it open, at stored
// scale 1 and 2, for the VST3 and the VST2 plug-in. Prints the open editor's share of one core.
// Needs an X display (scripts/editor-cost.sh runs it under a virtual one).
//
// usage: mbfx_editor_cost [seconds per phase] [vst3|vst2|both]
// Each case runs three closed / open pairs; the line gives the means and the spread of the pairs.

#include "NativeVst2Host.h"
#include "NativeVst3Host.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

namespace
{
    using namespace host::native;

    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;

    double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    // The settings file the plug-in reads its stored scale from when an instance is built.
    void storeScale (double scale)
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "VU-ZODOVA2 deza";
        o.filenameSuffix = "ini";
        o.folderName = "VI-Razarov";
        juce::PropertiesFile settings (o);
        settings.setValue ("window_scalefactor", scale);
        settings.save();
    }

    // One instance with its editor window, as the host tests drive each format.
    struct Hosted
    {
        virtual ~Hosted() = default;
        virtual bool valid() = 0;
        virtual void setType (int band, int type) = 0;
        virtual bool start() = 0;
        virtual bool process (float* l, float* r, int n) = 0;
        virtual void stop() = 0;
        virtual bool open() = 0;
        virtual void close() = 0;
        virtual void turn() = 0;
    };

    const char* const kTypeTitles[3] = { "Low Unit1 FxType", "Mid Unit1 FxType", "High Unit1 FxType" };

    // Indices of the bands' effect-type parameters in the published list (39 rows per band).
    constexpr int kTypeIndex[3] = { 9, 48, 87 };

    // Types with four named knobs, so that each unit draws its value arcs.
    constexpr int kTypes[3] = { 1, 8, 19 };

    struct HostedVst3 final : Hosted
    {
        RunLoop loop;
        Vst3Module module { MBFX_VST3_PATH };
        Vst3Instance instance { module };
        Vst3EditorWindow editor { instance, loop };

        bool valid() override { return module.isLoaded() && instance.isValid(); }
        void setType (int band, int type) override { instance.setParameter (kTypeTitles[band], type / 22.0); }
        bool start() override { return instance.startProcessing (kSampleRate, kBlockSize); }
        bool process (float* l, float* r, int n) override { return instance.process (l, r, n); }
        void stop() override { instance.stopProcessing(); }
        bool open() override { return editor.open(); }
        void close() override { editor.close(); }
        void turn() override { loop.runOnce (5, editor.isOpen() ? &editor.getWindow() : nullptr); }
    };

    struct HostedVst2 final : Hosted
    {
        Vst2Instance instance { MBFX_VST2_PATH };

        bool valid() override { return instance.isValid(); }
        void setType (int band, int type) override { instance.setParameter (kTypeIndex[band], type / 22.0f); }
        bool start() override { return instance.startProcessing (kSampleRate, kBlockSize); }
        bool process (float* l, float* r, int n) override { return instance.process (l, r, n); }
        void stop() override { instance.stopProcessing(); }
        bool open() override { return instance.openEditor(); }
        void close() override { instance.closeEditor(); }
        void turn() override { instance.idle(); }
    };

    // Blocks of a three-band tone at the pace of real time, as a sound card asks for them.
    class RealTimeAudio
    {
    public:
        explicit RealTimeAudio (Hosted& h) : hosted (h)
        {
            thread = std::thread ([this] {
                std::vector<float> left (kBlockSize), right (kBlockSize);
                const auto period = std::chrono::duration<double> (kBlockSize / kSampleRate);
                auto due = std::chrono::steady_clock::now();
                long long sample = 0;
                while (running.load())
                {
                    for (int i = 0; i < kBlockSize; ++i, ++sample)
                    {
                        const double t = (double) sample / kSampleRate;
                        float v = 0.0f;
                        for (const double hz : { 100.0, 1000.0, 8000.0 })
                            v += 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);
                        left[(size_t) i] = right[(size_t) i] = v;
                    }
                    hosted.process (left.data(), right.data(), kBlockSize);
                    due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                    std::this_thread::sleep_until (due);
                }
            });
        }

        ~RealTimeAudio()
        {
            running.store (false);
            thread.join();
        }

    private:
        Hosted& hosted;
        std::atomic<bool> running { true };
        std::thread thread;
    };

    // The process's CPU time over `seconds` of wall time while the host's loop turns, as a
    // percentage of one core.
    double measure (Hosted& hosted, double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = processCpuSeconds();
        double wall = 0.0;
        while (wall < seconds)
        {
            hosted.turn();
            wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        return 100.0 * (processCpuSeconds() - cpu0) / wall;
    }

    void settle (Hosted& hosted, double seconds) { measure (hosted, seconds); }

    bool run (const std::string& format, int scale, double seconds)
    {
        storeScale (scale);
        std::unique_ptr<Hosted> hosted;
        if (format == "vst3")
            hosted = std::make_unique<HostedVst3>();
        else
            hosted = std::make_unique<HostedVst2>();

        if (! hosted->valid())
        {
            std::fprintf (stderr, "editor-cost: could not load the %s plug-in\n", format.c_str());
            return false;
        }
        for (int band = 0; band < 3; ++band)
            hosted->setType (band, kTypes[band]);
        if (! hosted->start())
        {
            std::fprintf (stderr, "editor-cost: the %s plug-in would not start processing\n", format.c_str());
            return false;
        }

        // Closed and open in turn, kNumPairs times: a busy machine moves both alike.
        constexpr int kNumPairs = 3;
        double closed = 0.0, open = 0.0, lowest = 1.0e9, highest = -1.0e9;
        {
            RealTimeAudio audio (*hosted);
            settle (*hosted, 1.0);
            for (int pair = 0; pair < kNumPairs; ++pair)
            {
                const double c = measure (*hosted, seconds);
                if (! hosted->open())
                {
                    std::fprintf (stderr, "editor-cost: the %s editor did not open\n", format.c_str());
                    return false;
                }
                settle (*hosted, 1.5);
                const double o = measure (*hosted, seconds);
                hosted->close();
                settle (*hosted, 0.5);

                closed += c / kNumPairs;
                open += o / kNumPairs;
                lowest = std::min (lowest, o - c);
                highest = std::max (highest, o - c);
            }
        }
        hosted->stop();

        std::printf ("%-5s %dx  closed %6.2f %%  open %6.2f %%  editor %6.2f %% of one core (pairs %.2f to %.2f)\n",
                     format.c_str(), scale, closed, open, open - closed, lowest, highest);
        std::fflush (stdout);
        return true;
    }
}

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 5.0;
    const std::string which = argc > 2 ? argv[2] : "both";

    const auto home = juce::File::createTempFile ("vo-editor-cost-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    bool ok = true;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        // A DAW's main window exists before it loads any plug-in (its toolkit has announced the
        // window-manager protocols by then).
        host::HostWindow mainWindow;
        if (! mainWindow.isOpen())
        {
            std::fprintf (stderr, "editor-cost: no X display\n");
            ok = false;
        }
        else
        {
            mainWindow.create (320, 200, 0x202020);
            for (const std::string format : { "vst3", "vst2" })
                if (which == "both" || which == format)
                    for (const int scale : { 1, 2 })
                        ok = run (format, scale, seconds) && ok;
        }
    }
    home.deleteRecursively();
    return ok ? 0 : 1;
}
