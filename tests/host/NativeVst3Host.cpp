/*
 * Hosts a VST3 bundle without JUCE. Vst3Module loads the Linux binary inside the bundle, runs
 * ModuleEntry and keeps the first audio-effect class from the factory. Vst3Instance builds the
 * component and controller from that class, initializes both with one static host application and
 * connects them. startProcessing sets up the buses, process runs stereo blocks and remove tears
 * everything down. Vst3EditorWindow is the view's IPlugFrame: it embeds the controller's view in a
 * HostWindow by X11 id and answers resize requests. It also hands the view the RunLoop, whose
 * registered descriptors and timers runOnce serves. MemoryStream is the in-memory IBStream used
 * for state. The module must outlive its instances, since their code lives in its library.
 */
#include "NativeVst3Host.h"
#include "ProcessWatch.h"
#include "TestHelpers.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <utility>

namespace host::native
{
    using namespace Steinberg;

    namespace
    {
        // Clock for timer deadlines, in milliseconds.
        double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

        // One object of this class is passed to initialize on both the component and the
        // controller.
        class HostApplication final : public Vst::IHostApplication
        {
        public:
            tresult PLUGIN_API getName (Vst::String128 name) override
            {
                const char text[] = "vo native host";
                // sizeof includes the terminating zero, so the name ends properly. Each char is
                // widened into the UTF-16 buffer.
                for (size_t i = 0; i < sizeof (text); ++i)
                    name[i] = (Vst::TChar) text[i];
                return kResultOk;
            }

            // The host creates no objects for the plug-in and always answers with a null pointer.
            tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
            {
                *obj = nullptr;
                return kNotImplemented;
            }

            tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
            {
                if (FUnknownPrivate::iidEqual (queried, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
                {
                    *obj = this;
                    return kResultOk;
                }
                *obj = nullptr;
                return kNoInterface;
            }

            // Reference counts are not tracked. The single static object lives until the program
            // exits, so no release frees it.
            uint32 PLUGIN_API addRef() override { return 1000; }
            uint32 PLUGIN_API release() override { return 1000; }
        };

    }

    Vst::IHostApplication& hostApplication()
    {
        // A function-local static, so one object is made on first use and shared by every
        // instance.
        static HostApplication application;
        return application;
    }

    //==============================================================================
    void RunLoop::retire()
    {
        // After retire, every registration call is refused and counted, and runOnce finds nothing
        // left to serve.
        const std::lock_guard<std::mutex> guard (lock);
        retired = true;
        handlers.clear();
        timers.clear();
    }

    // callsAfterRetire counts the plug-in's run-loop calls that arrive after retire.
    bool RunLoop::countIfRetired()
    {
        if (! retired)
            return false;
        ++callsAfterRetire;
        return true;
    }

    tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
    {
        if (countIfRetired())
            return kResultFalse;
        if (handler == nullptr)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> guard (lock);
        // Duplicates are allowed: one handler may register several descriptors, and unregistering
        // removes every entry for that handler.
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
    {
        if (countIfRetired())
            return kResultFalse;
        const std::lock_guard<std::mutex> guard (lock);
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const Handler& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
    {
        if (countIfRetired())
            return kResultFalse;
        // A null handler or a zero interval is refused.
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> guard (lock);
        // The first deadline is one interval after registering: registered at 1000 ms with 16 ms,
        // it is due at 1016.
        timers.push_back ({ handler, (double) milliseconds, nowMs() + (double) milliseconds });
        return kResultTrue;
    }

    tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
    {
        if (countIfRetired())
            return kResultFalse;
        const std::lock_guard<std::mutex> guard (lock);
        // Removes every timer entry belonging to the handler.
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API RunLoop::queryInterface (const TUID queried, void** obj)
    {
        // The editor frame also hands out this object through its own queryInterface.
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    void RunLoop::runOnce (int timeoutMs, HostWindow* window)
    {
        // The descriptors are gathered under the lock, then poll runs without it, so a callback
        // can register or unregister without blocking on the lock.
        std::vector<pollfd> fds;
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (const auto& h : handlers)
                fds.push_back ({ h.fd, POLLIN, 0 });
        }
        if (window != nullptr)
            fds.push_back ({ window->fileDescriptor(), POLLIN, 0 });

        // Waits up to timeoutMs for any descriptor to become readable.
        poll (fds.data(), (nfds_t) fds.size(), timeoutMs);

        // A handler may unregister itself or others while it runs: serve each ready one that is
        // still registered.
        for (const auto& p : fds)
        {
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // Handlers are copied for each ready descriptor, so a callback that changes the live
            // list cannot disturb this loop.
            std::vector<Handler> current;
            {
                const std::lock_guard<std::mutex> guard (lock);
                current = handlers;
            }
            for (const auto& h : current)
            {
                // Each handler is checked against the live list just before it is called, so one
                // unregistered earlier in this turn is skipped.
                bool stillThere = false;
                {
                    const std::lock_guard<std::mutex> guard (lock);
                    stillThere = std::any_of (handlers.begin(), handlers.end(),
                                              [&h] (const Handler& o) { return o.handler == h.handler && o.fd == h.fd; });
                }
                // Handlers are matched by descriptor: one registered for two ready descriptors is
                // called once for each.
                if (h.fd == p.fd && stillThere)
                {
                    ++handlerCalls;
                    h.handler->onFDIsSet (h.fd);
                }
            }
        }

        // One timestamp serves every timer in this turn.
        const auto now = nowMs();
        std::vector<Timer> currentTimers;
        {
            const std::lock_guard<std::mutex> guard (lock);
            currentTimers = timers;
        }
        for (const auto& t : currentTimers)
        {
            // A late timer fires once per turn, not once per missed interval. Interval 16, due at
            // 1016, checked at 1040: it fires once and is next due at 1056.
            if (t.dueMs > now)
                continue;
            {
                // The deadline of every entry for this handler moves forward under the lock.
                // onTimer then runs with the lock released, so it can call back into the loop.
                const std::lock_guard<std::mutex> guard (lock);
                for (auto& live : timers)
                    if (live.handler == t.handler)
                        live.dueMs = now + live.intervalMs;
            }
            t.handler->onTimer();
        }

        // Window events come after the plug-in's handlers and timers.
        if (window != nullptr)
            window->handleEvents();
    }

    size_t RunLoop::numEventHandlers() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return handlers.size();
    }

    bool RunLoop::runUntil (const std::function<bool()>& done, HostWindow* window)
    {
        // Each step is one turn with a 1 ms poll timeout.
        return testing_support::waitUntil (done, [this, window] { runOnce (1, window); });
    }

    //==============================================================================
    Vst3Module::Vst3Module (const std::string& bundlePath)
    {
        // The binary sits under Contents/x86_64-linux and is named after the bundle without
        // ".vst3": "/p/Foo.vst3" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
        const auto name = bundlePath.substr (bundlePath.find_last_of ('/') + 1);
        const auto binary = bundlePath + "/Contents/x86_64-linux/" + name.substr (0, name.rfind (".vst3")) + ".so";

        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory*(PLUGIN_API*) ();

        auto entry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
        // ModuleEntry is given the library handle. If it fails or a symbol is missing, factory
        // stays null and instances built from this module stay empty.
        if (entry == nullptr || getFactory == nullptr || ! entry (library))
            return;

        factory = getFactory();
        if (factory == nullptr)
            return;

        // The first class whose category is audio effect wins, and its class id is kept for
        // instances.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (componentCid, info.cid, sizeof (TUID));
                return;
            }
        }

        // With no audio-effect class, the factory is released and getFactory returns null.
        factory->release();
        factory = nullptr;
    }

    Vst3Module::~Vst3Module()
    {
        // The factory is released before ModuleExit and dlclose.
        if (factory != nullptr)
            factory->release();

        if (library != nullptr)
        {
            using ModuleExit = bool (*)();
            if (auto exit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit")))
                exit();
            dlclose (library);
        }
    }

    //==============================================================================
    Vst3Instance::Vst3Instance (Vst3Module& module)
    {
        auto* factory = module.getFactory();
        if (factory == nullptr)
            return;

        // Any failure returns early and leaves the later pointers null; remove copes with any mix
        // of null pointers.
        if (factory->createInstance (module.componentClass(), Vst::IComponent::iid, (void**) &component) != kResultOk
            || component == nullptr)
            return;
        // The component is initialized before it is asked for its controller's class id.
        component->initialize (&hostApplication());

        TUID controllerCid;
        if (component->getControllerClassId (controllerCid) != kResultOk
            || factory->createInstance (controllerCid, Vst::IEditController::iid, (void**) &controller) != kResultOk
            || controller == nullptr)
            return;
        controller->initialize (&hostApplication());

        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            // They are connected in both directions, so either side can message the other. remove
            // disconnects them before releasing.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    Vst3Instance::~Vst3Instance()
    {
        // The destructor removes the controller first.
        remove (RemovalOrder::controllerFirst);
    }

    Vst::ParamID Vst3Instance::parameterId (const std::string& title) const
    {
        if (controller == nullptr)
            return Vst::kNoParamId;

        // A linear search on every call; the first title match wins. Each UTF-16 unit is cast to
        // char up to the first zero, so only ASCII titles compare as written.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) != kResultOk)
                continue;

            std::string name;
            for (const auto c : info.title)
            {
                if (c == 0)
                    break;
                name += (char) c;
            }
            if (name == title)
                return info.id;
        }
        return Vst::kNoParamId;
    }

    bool Vst3Instance::setParameter (const std::string& title, double normalised)
    {
        const auto id = parameterId (title);
        // The value goes to the controller alone and is not passed to the processor as a parameter
        // change.
        return id != Vst::kNoParamId && controller->setParamNormalized (id, normalised) == kResultOk;
    }

    tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
    {
        // beforeFirstRead runs once: exchange empties it before its first call.
        if (auto once = std::exchange (beforeFirstRead, {}))
            once();
        // n is the number of bytes left, clamped to 0..numBytes. With 10 bytes, position 8 and
        // numBytes 4, n is 2. A negative numBytes, or a position at or past the end, gives 0.
        const auto n = (int32) std::clamp<int64> ((int64) bytes.size() - position, 0, std::max (numBytes, 0));
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }

    tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Writing past the end grows the buffer, and resize zero-fills any gap. With size 4,
        // position 6 and 2 bytes written, the size becomes 8 and bytes 4 and 5 are zero.
        if ((int64) bytes.size() < position + numBytes)
            bytes.resize ((size_t) (position + numBytes));
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
    {
        // Seeks from the start, the current position or the end. Only a negative result is
        // refused; a position past the end is allowed.
        const int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) bytes.size()
                                                                              : 0;
        if (base + pos < 0)
            return kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API MemoryStream::tell (int64* pos)
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API MemoryStream::queryInterface (const TUID queried, void** obj)
    {
        if (FUnknownPrivate::iidEqual (queried, IBStream::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    std::string Vst3Instance::getState()
    {
        MemoryStream stream;
        // The state is written into a fresh stream and its bytes are returned. A failure gives an
        // empty string.
        if (component == nullptr || component->getState (&stream) != kResultOk)
            return {};
        return stream.bytes;
    }

    bool Vst3Instance::setState (IBStream& stream)
    {
        return component != nullptr && component->setState (&stream) == kResultOk;
    }

    bool Vst3Instance::startProcessing (double sampleRate, int maxBlockSize)
    {
        if (component == nullptr || processing)
            return false;
        if (audioProcessor == nullptr
            && (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &audioProcessor) != kResultOk || audioProcessor == nullptr))
            return false;

        // Realtime mode, 32-bit samples, with the caller's block size and rate.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
        if (audioProcessor->setupProcessing (setup) != kResultOk)
            return false;
        // The rate is kept for the process context that process sends with each block.
        processSampleRate = sampleRate;

        // One buffer per channel of every bus, as the plug-in reports its buses.
        auto makeBuses = [this, maxBlockSize] (Vst::BusDirection direction, std::vector<std::vector<float>>& channels,
                                               std::vector<std::vector<float*>>& pointers) {
            channels.clear();
            pointers.clear();
            const int32 numBuses = component->getBusCount (Vst::kAudio, direction);
            for (int32 b = 0; b < numBuses; ++b)
            {
                Vst::BusInfo info {};
                // The result of getBusInfo is not checked; info starts zeroed, so a failed query
                // counts no channels.
                component->getBusInfo (Vst::kAudio, direction, b, info);
                pointers.emplace_back();
                for (int32 ch = 0; ch < info.channelCount; ++ch)
                    channels.emplace_back ((size_t) maxBlockSize, 0.0f);
            }
            // pointers[b] gets bus b's channels in order; next walks the flat channel list across
            // all buses.
            size_t next = 0;
            for (int32 b = 0; b < numBuses; ++b)
            {
                Vst::BusInfo info {};
                component->getBusInfo (Vst::kAudio, direction, b, info);
                for (int32 ch = 0; ch < info.channelCount; ++ch)
                    pointers[(size_t) b].push_back (channels[next++].data());
            }
        };
        makeBuses (Vst::kInput, inputChannels, inputPointers);
        makeBuses (Vst::kOutput, outputChannels, outputPointers);
        // The first bus must have at least two channels each way. setupProcessing has already run
        // by the time this check can fail.
        if (inputPointers.empty() || inputPointers[0].size() < 2 || outputPointers.empty() || outputPointers[0].size() < 2)
            return false;

        // A host switches on the buses that the plug-in marks as active by default.
        for (const auto direction : { Vst::kInput, Vst::kOutput })
        {
            for (int32 b = 0; b < component->getBusCount (Vst::kAudio, direction); ++b)
            {
                Vst::BusInfo info {};
                component->getBusInfo (Vst::kAudio, direction, b, info);
                if ((info.flags & Vst::BusInfo::kDefaultActive) != 0)
                    component->activateBus (Vst::kAudio, direction, b, true);
            }
        }

        // Activated after setup and bus activation; processing is set only when setActive
        // succeeds.
        if (component->setActive (true) != kResultOk)
            return false;
        audioProcessor->setProcessing (true);
        processing = true;
        return true;
    }

    int Vst3Instance::latencySamples() const
    {
        // Returns -1 until startProcessing has obtained the processor interface.
        return audioProcessor != nullptr ? (int) audioProcessor->getLatencySamples() : -1;
    }

    bool Vst3Instance::process (float* left, float* right, int numSamples, Vst::IParameterChanges* changes)
    {
        // Blocks longer than maxBlockSize are refused.
        if (! processing || numSamples > (int) inputChannels[0].size())
            return false;

        // Only the first two channels of the first input bus are written; other buses keep
        // whatever their buffers hold.
        std::copy (left, left + numSamples, inputPointers[0][0]);
        std::copy (right, right + numSamples, inputPointers[0][1]);

        auto makeBuffers = [] (std::vector<std::vector<float*>>& pointers) {
            std::vector<Vst::AudioBusBuffers> buses (pointers.size());
            for (size_t b = 0; b < pointers.size(); ++b)
            {
                buses[b].numChannels = (int32) pointers[b].size();
                buses[b].silenceFlags = 0;
                buses[b].channelBuffers32 = pointers[b].data();
            }
            return buses;
        };
        auto inputs = makeBuffers (inputPointers);
        auto outputs = makeBuffers (outputPointers);

        // The context reports a valid tempo of 120 bpm and sets the playing flag from
        // transportPlaying. It carries no position or time signature.
        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kTempoValid;
        if (transportPlaying)
            context.state |= Vst::ProcessContext::kPlaying;
        context.sampleRate = processSampleRate;
        context.tempo = 120.0;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = (int32) inputs.size();
        data.numOutputs = (int32) outputs.size();
        data.inputs = inputs.data();
        data.outputs = outputs.data();
        data.processContext = &context;
        // changes may be null when no parameter changes come with the block.
        data.inputParameterChanges = changes;
        if (audioProcessor->process (data) != kResultOk)
            return false;

        // The result comes from the first two channels of the first output bus.
        std::copy (outputPointers[0][0], outputPointers[0][0] + numSamples, left);
        std::copy (outputPointers[0][1], outputPointers[0][1] + numSamples, right);
        return true;
    }

    void Vst3Instance::stopProcessing()
    {
        if (! processing)
            return;
        // Undoes startProcessing: processing is switched off first, then the component is
        // deactivated.
        audioProcessor->setProcessing (false);
        component->setActive (false);
        processing = false;
    }

    void Vst3Instance::remove (RemovalOrder order)
    {
        // Every pointer is nulled after release, so a second remove (from the destructor) does
        // nothing.
        stopProcessing();
        if (audioProcessor != nullptr)
            audioProcessor->release();
        audioProcessor = nullptr;

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        componentPoint = controllerPoint = nullptr;

        auto removeController = [this] {
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            controller = nullptr;
        };
        auto removeComponent = [this] {
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            component = nullptr;
        };

        // The order decides which side is terminated and released first.
        if (order == RemovalOrder::controllerFirst)
        {
            removeController();
            removeComponent();
        }
        else
        {
            removeComponent();
            removeController();
        }
    }

    //==============================================================================
    Vst3EditorWindow::Vst3EditorWindow (Vst3Instance& i, Linux::IRunLoop& loop) : instance (i), runLoop (loop) {}

    Vst3EditorWindow::~Vst3EditorWindow()
    {
        // Waits for the earlier-size thread first, because that thread calls into the view.
        joinEarlierSize();
        close();
    }

    bool Vst3EditorWindow::createView()
    {
        if (view != nullptr || instance.getController() == nullptr)
            return false;

        // The view is created at most once while one exists.
        view = instance.getController()->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return false;

        // Only X11 embedding is used; a view without it is released through close.
        if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            close();
            return false;
        }

        // The frame is set so the view can call resizeView and reach the run loop through
        // queryInterface.
        view->setFrame (this);
        return true;
    }

    bool Vst3EditorWindow::open()
    {
        // Needs a usable host window and no attached view. A view created earlier is reused.
        if (attached || ! window.isOpen())
            return false;
        if (view == nullptr && ! createView())
            return false;
        return attach();
    }

    bool Vst3EditorWindow::attach()
    {
        if (view == nullptr || attached || ! window.isOpen())
            return false;

        // A view detached before has no size until it is attached again; it asks for its size
        // through the frame then.
        ViewRect size;
        // The size is read before the window is made; zero falls back to 100 by 100.
        view->getSize (&size);
        // uiThread is recorded so that resizeView can count requests from other threads.
        uiThread = std::this_thread::get_id();
        window.create (size.getWidth() > 0 ? size.getWidth() : 100, size.getHeight() > 0 ? size.getHeight() : 100, 0xff00ff);

        // On failure close also releases the view, so the next open creates a new one.
        if (view->attached ((void*) window.windowId(), kPlatformTypeX11EmbedWindowID) != kResultTrue)
        {
            close();
            return false;
        }
        attached = true;
        return true;
    }

    void Vst3EditorWindow::close()
    {
        detach();
        releaseView();
    }

    void Vst3EditorWindow::detach()
    {
        if (view == nullptr || ! attached)
            return;
        // removed() is called before the window is destroyed. The view is kept for a later attach.
        view->removed();
        attached = false;
        window.destroy();
    }

    void Vst3EditorWindow::releaseView()
    {
        if (view == nullptr)
            return;
        // The frame is cleared before release, so the view no longer holds a pointer to this
        // frame.
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        attached = false;
        window.destroy();
    }

    void Vst3EditorWindow::hostResize()
    {
        if (view == nullptr || ! attached)
            return;
        ViewRect size;
        view->getSize (&size);
        // The host re-applies the view's own current size.
        view->onSize (&size);
    }

    void Vst3EditorWindow::hostSetSize (int width, int height)
    {
        if (view == nullptr || ! attached)
            return;
        ViewRect size { 0, 0, width, height };
        // The view may adjust the proposed size; the window and the view then both take the
        // adjusted one.
        view->checkSizeConstraint (&size);
        window.resize (size.getWidth(), size.getHeight());
        view->onSize (&size);
    }

    bool Vst3EditorWindow::setContentScale (float factor)
    {
        if (view == nullptr)
            return false;
        IPlugViewContentScaleSupport* scaling = nullptr;
        if (view->queryInterface (IPlugViewContentScaleSupport::iid, reinterpret_cast<void**> (&scaling)) != kResultOk || scaling == nullptr)
            return false;
        // Only kResultTrue counts as taken. The reference added by queryInterface is released
        // either way.
        const bool taken = scaling->setContentScaleFactor (factor) == kResultTrue;
        scaling->release();
        return taken;
    }

    ViewRect Vst3EditorWindow::viewSize() const
    {
        // Without a view, the size is the default-constructed rect.
        ViewRect size;
        if (view != nullptr)
            view->getSize (&size);
        return size;
    }

    tresult PLUGIN_API Vst3EditorWindow::resizeView (IPlugView* v, ViewRect* newSize)
    {
        if (v == nullptr || newSize == nullptr)
            return kInvalidArgument;
        // Counts requests made from a thread other than the one that attached.
        if (std::this_thread::get_id() != uiThread)
            ++resizesOffUiThread;
        // A request arriving while another is still inside this method counts as nested.
        if (resizeDepth > 0)
            ++nestedResizes;
        ++resizeDepth;
        // The host window follows the request before the view is answered.
        window.resize (newSize->getWidth(), newSize->getHeight());
        // When answers are deferred and an earlier size is wanted, the kEarlierSizeAtRequest-th
        // request since then starts a thread. That thread calls onSize with the previous request,
        // so the view receives an earlier size while handling a new one.
        if (answersLater && earlierSizeWanted && ++requestsSinceWanted == kEarlierSizeAtRequest)
        {
            earlierSizeWanted = false;
            joinEarlierSize();
            earlierSizeCaller = 0;
            earlierSizeReturned = false;
            earlierSizeSent = true;
            // lastRequest is captured by value before this request overwrites it below.
            earlierSizeThread = std::thread ([this, earlier = lastRequest, checked = earlierSizeChecked] {
                auto size = earlier;
                earlierSizeCaller = testing_support::currentThreadId();
                if (checked)
                    view->checkSizeConstraint (&size);
                view->onSize (&size);
                earlierSizeReturned = true;
            });
            // Until the UI thread's call waits for the view (or is done). The deadline only
            // turns a hang into a failure: past it, the request would be answered before the
            // earlier size it is meant to meet.
            const bool earlierSizeWaits = testing_support::waitUntil (
                [this] {
                    // The caller id stays 0 until the thread starts.
                    const auto caller = earlierSizeCaller.load();
                    return earlierSizeReturned || (caller != 0 && testing_support::isThreadWaitingOnLock (caller));
                },
                [] { std::this_thread::yield(); });
            // True only if the thread finished, or was blocked on a lock, before the deadline.
            earlierSizeMet = earlierSizeWaits;
        }
        lastRequest = *newSize;
        // With answersLater, the request is accepted without calling onSize; otherwise the view
        // gets its size now.
        const auto result = answersLater ? kResultTrue : v->onSize (newSize);
        --resizeDepth;
        return result;
    }

    bool Vst3EditorWindow::joinEarlierSize()
    {
        if (earlierSizeThread.joinable())
            earlierSizeThread.join();
        // Clears the sent flag every time, and the met flag only when a size was sent. Returns
        // true only for a size sent and met since the last call.
        return std::exchange (earlierSizeSent, false) && std::exchange (earlierSizeMet, false);
    }

    tresult PLUGIN_API Vst3EditorWindow::queryInterface (const TUID queried, void** obj)
    {
        if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        // This is how the view finds the run loop. The loop is handed out without adding a
        // reference.
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
}
