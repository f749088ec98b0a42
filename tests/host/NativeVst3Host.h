#pragma once

#include "HostWindow.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The VST3 bundle driven through the SDK interfaces alone, as a DAW that is not built on JUCE
// drives it (Ardour, Carla): the host's own run loop serves the plug-in's file descriptors on
// the host's main thread, and the editor is embedded in a plain X window of the host.
namespace host::native
{
    // The host's run loop as the plug-in's editor sees it through IPlugFrame (Linux::IRunLoop).
    class RunLoop final : public Steinberg::Linux::IRunLoop
    {
    public:
        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                            Steinberg::Linux::FileDescriptor fd) override;
        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                     Steinberg::Linux::TimerInterval milliseconds) override;
        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override { return 1000; }

        // Waits up to timeoutMs for a registered descriptor (or the host window's connection)
        // to become ready, then serves every ready one and every due timer.
        void runOnce (int timeoutMs, HostWindow* window = nullptr);

        // Runs until done() holds; false only after the hung-test deadline.
        bool runUntil (const std::function<bool()>& done, HostWindow* window = nullptr);

        size_t numEventHandlers() const;

        // How many times a handler has been called (from any thread).
        int numHandlerCalls() const { return handlerCalls.load(); }

        // The host has removed the plug-in instance this loop belonged to (Carla keeps one loop
        // per instance and frees it then): the loop serves nothing more, and any later call of
        // the plug-in on it is counted, as it would have used freed memory.
        void retire();
        int numCallsAfterRetire() const { return callsAfterRetire.load(); }

    private:
        struct Handler
        {
            Steinberg::Linux::IEventHandler* handler;
            int fd;
        };

        struct Timer
        {
            Steinberg::Linux::ITimerHandler* handler;
            double intervalMs, dueMs;
        };

        // A host may serve its loop from more than one thread (Carla): the lists are guarded,
        // the handlers are called outside the guard.
        mutable std::mutex lock;
        std::vector<Handler> handlers;
        std::vector<Timer> timers;
        std::atomic<int> handlerCalls { 0 };
        std::atomic<bool> retired { false };
        std::atomic<int> callsAfterRetire { 0 };

        bool countIfRetired();
    };

    // The host application the plug-in's parts are initialised with.
    Steinberg::Vst::IHostApplication& hostApplication();

    // A host's memory stream: the plug-in writes its state into it, or reads one from it.
    // beforeFirstRead, when set, runs once as the plug-in begins to read (inside its setState).
    class MemoryStream final : public Steinberg::IBStream
    {
    public:
        std::string bytes;
        std::function<void()> beforeFirstRead;

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
        Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    private:
        Steinberg::int64 position = 0;
    };

    // The plug-in library, its factory and the class IDs of its component.
    class Vst3Module
    {
    public:
        explicit Vst3Module (const std::string& bundlePath);
        ~Vst3Module();

        bool isLoaded() const { return factory != nullptr; }
        Steinberg::IPluginFactory* getFactory() const { return factory; }
        const Steinberg::TUID& componentClass() const { return componentCid; }

    private:
        void* library = nullptr;
        Steinberg::IPluginFactory* factory = nullptr;
        Steinberg::TUID componentCid {};
    };

    // Which part of an instance a host lets go of first when it removes the plug-in.
    enum class RemovalOrder
    {
        controllerFirst,
        componentFirst
    };

    // One plug-in instance: component and controller, initialised and connected.
    class Vst3Instance
    {
    public:
        explicit Vst3Instance (Vst3Module& module);

        // Removes the instance, controller first, unless remove has already run.
        ~Vst3Instance();

        // Disconnects the parts, then terminates and releases each in the given order (the
        // host removing the plug-in).
        void remove (RemovalOrder order);

        bool isValid() const { return component != nullptr && controller != nullptr; }
        Steinberg::Vst::IEditController* getController() const { return controller; }

        // Sets the instance up as a host does before playback (32-bit samples, blocks of up to
        // maxBlockSize, the buses as the plug-in has them active), activates it and starts
        // processing; false if the plug-in refuses any step.
        bool startProcessing (double sampleRate, int maxBlockSize);

        // One block on the host's thread: the stereo main input in, the main output back into
        // the same two channels; every other input bus silent; the host's parameter changes, if
        // given, with it.
        bool process (float* left, float* right, int numSamples, Steinberg::Vst::IParameterChanges* changes = nullptr);

        // Whether the blocks tell the plug-in that the host's transport plays (the default) or
        // stands still. While it plays, a host sends its parameter changes with the blocks.
        void setTransportPlaying (bool playing) { transportPlaying = playing; }

        // Stops processing and deactivates (the host stopping playback); remove does it too.
        void stopProcessing();

        // The latency the plug-in reports (IAudioProcessor::getLatencySamples), as a host reads
        // it after a restart with kLatencyChanged.
        int latencySamples() const;

        // Sets the parameter whose title is title through the controller, as a host's generic
        // editor does (normalised 0..1); false when there is no such parameter.
        bool setParameter (const std::string& title, double normalised);

        // The component's state as a host saves it with a project (IComponent::getState); empty
        // when the plug-in gives none.
        std::string getState();

        // Loads a state from the host's stream (IComponent::setState); false when the plug-in
        // refuses it.
        bool setState (Steinberg::IBStream& stream);

        // The ID of the parameter whose title is title (kNoParamId when there is none).
        Steinberg::Vst::ParamID parameterId (const std::string& title) const;

    private:
        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IAudioProcessor* audioProcessor = nullptr;
        bool processing = false;
        std::atomic<bool> transportPlaying { true };
        double processSampleRate = 44100.0;
        std::vector<std::vector<float>> inputChannels, outputChannels;
        std::vector<std::vector<float*>> inputPointers, outputPointers;
        Steinberg::Vst::IEditController* controller = nullptr;
        Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
        Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    };

    // The editor view of one instance in a host window: IPlugFrame with the run loop.
    class Vst3EditorWindow final : public Steinberg::IPlugFrame
    {
    public:
        Vst3EditorWindow (Vst3Instance& instance, Steinberg::Linux::IRunLoop& runLoop);
        ~Vst3EditorWindow();

        // Creates the view without showing it, as a host that asks for the editor when it loads
        // the plug-in (Carla); open() then shows this view.
        bool createView();

        // Creates the view (unless createView made it), makes a host window of the view's size
        // and attaches the view to it.
        bool open();

        // The second half of open: makes the window and attaches the view made by createView.
        bool attach();

        // Detaches the view, releases it and destroys the host window (the host closing it).
        void close();

        // The two halves of close: detach the view and destroy the host window, keeping the
        // view (as a host that keeps a closed editor's view until the plug-in goes); release it.
        // Released while still attached, the view is never detached (as Carla removes a
        // plug-in).
        void detach();
        void releaseView();

        // The host sets the view's size (IPlugView::onSize), here the size it has.
        void hostResize();

        // The host's window is resized to about width x height (as a user drags the host's own
        // window frame): the view is asked for the nearest size it takes (checkSizeConstraint),
        // the window takes that size and the view is told (onSize).
        void hostSetSize (int width, int height);

        // Whether resizeView only resizes the host's window and leaves the view's own size to a
        // later hostSetSize (a host that answers size requests later, from its window's events),
        // instead of setting it at once (onSize inside resizeView, the default).
        void setAnswersResizeLater (bool later) { answersLater = later; }

        // As Carla does when it takes a late configure event of its own window for a size it
        // was asked for: from the next size request on that this host answers later, the
        // kEarlierSizeAtRequest-th is met by an onSize with the size of the request before it,
        // from a thread of the host's own (its UI thread) while the view's events are handled
        // on the loop's thread; that request is answered once the other thread is inside onSize
        // and waits there (or has returned), and the later ones are answered as usual. With
        // checkedFirst the thread first asks checkSizeConstraint for that size, as Carla does
        // before its onSize, and the request is answered once it waits in either call.
        // earlierSizeAnswered tells whether that onSize has returned; joinEarlierSize waits for
        // it; true if one was sent and the request was answered with it waiting (false where the
        // hang deadline passed first).
        void sendEarlierSizeDuringNextRequests (bool checkedFirst = false)
        {
            earlierSizeWanted = true, requestsSinceWanted = 0, earlierSizeChecked = checkedFirst;
            earlierSizeReturned = false;
        }
        bool earlierSizeAnswered() const { return earlierSizeReturned.load(); }
        bool joinEarlierSize();
        static constexpr int kEarlierSizeAtRequest = 5;

        // The host's content scale for the view (IPlugViewContentScaleSupport, as a host sets it
        // for a screen's scale); false when the view does not take it.
        bool setContentScale (float factor);

        // resizeView calls made while another resizeView of this window had not yet returned
        // (a view asking for a size before the host has finished with the last one).
        int numNestedResizes() const { return nestedResizes; }

        // resizeView calls from another thread than the one that attached the view (the host's
        // UI thread).
        int numResizesOffUiThread() const { return resizesOffUiThread.load(); }

        bool isOpen() const { return view != nullptr; }
        Steinberg::ViewRect viewSize() const;
        HostWindow& getWindow() { return window; }

        Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    private:
        Vst3Instance& instance;
        Steinberg::Linux::IRunLoop& runLoop;
        HostWindow window;
        Steinberg::IPlugView* view = nullptr;
        bool attached = false;
        bool answersLater = false;
        bool earlierSizeWanted = false, earlierSizeChecked = false;
        int requestsSinceWanted = 0;
        Steinberg::ViewRect lastRequest;
        std::thread earlierSizeThread;
        std::atomic<int> earlierSizeCaller { 0 };
        std::atomic<bool> earlierSizeReturned { false };
        bool earlierSizeSent = false, earlierSizeMet = false;
        int resizeDepth = 0, nestedResizes = 0;
        std::thread::id uiThread;
        std::atomic<int> resizesOffUiThread { 0 };
    };
}
