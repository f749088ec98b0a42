/*
 * Loads a VST2 plug-in from a shared library and drives it only through its entry point,
 * dispatcher and function pointers. The constructor gets the AEffect from VSTPluginMain and stores
 * this instance in the effect's user field, so the plug-in's calls back into the host can find it.
 * startProcessing, process and stopProcessing run in that order around playback. The editor is
 * embedded by X window id and served by idle turns. The destructor closes the editor, stops
 * processing, sends effClose and unloads the library, in that order.
 */
#include "NativeVst2Host.h"
#include "TestHelpers.h"
#include "Vst2Numbers.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace host::native
{
    // The plug-in's calls into the host reach the instance through the effect's user field.
    long long Vst2Instance::hostCallback (void* e, int opcode, int index, long long value, void* ptr)
    {
        // Without an effect, or without a user pointer, there is no instance, and answer then
        // refuses size requests.
        auto* instance = e != nullptr ? static_cast<Vst2Instance*> (static_cast<AEffect*> (e)->user) : nullptr;
        // With no hook set, the call goes straight to answer and skips the two hook calls.
        if (instance == nullptr || ! instance->callbackHook)
            return answer (instance, opcode, index, value, ptr);

        // The result is held so that the closing hook runs after the host's answer and before the
        // call returns.
        instance->callbackHook (opcode, true);
        const auto result = answer (instance, opcode, index, value, ptr);
        instance->callbackHook (opcode, false);
        return result;
    }

    long long Vst2Instance::answer (Vst2Instance* instance, int opcode, int index, long long value, void* ptr)
    {
        switch (opcode)
        {
            // 2400 reports a VST 2.4 host.
            case vst24::audioMasterVersion: return 2400;
            // Only the "sizeWindow" capability is claimed; any other string, or a null one, gets
            // 0.
            case vst24::audioMasterCanDo: return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;
            case vst24::audioMasterSizeWindow:
                // As Linux hosts do: the editor's window takes the size the plug-in asks for.
                if (instance == nullptr || instance->window.windowId() == 0)
                    return 0;
                // sizeWindowDepth counts size calls still on the stack. If window.resize makes the
                // plug-in ask again before the outer call returns, depth is 1 at that moment and
                // the inner call counts as nested.
                if (instance->sizeWindowDepth > 0)
                    ++instance->nestedSizeWindows;
                ++instance->sizeWindowDepth;
                // index carries the width and value carries the height.
                instance->window.resize (index, (int) value);
                --instance->sizeWindowDepth;
                return 1;
            // Every other opcode, time info included, is answered with 0.
            default: return 0;
        }
    }

    namespace
    {
        // Adapts the SDK's callback signature (pointer-sized value, unused trailing float) to
        // hostCallback.
        t_fstPtrInt answerHost (AEffect* e, int opcode, int index, t_fstPtrInt value, void* ptr, float)
        {
            return Vst2Instance::hostCallback (e, opcode, index, value, ptr);
        }
    }

    Vst2Instance::Vst2Instance (const std::string& libraryPath)
    {
        // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here. A null
        // library leaves effect null, and isValid is then false.
        library = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using Entry = AEffect* (*) (audioMasterCallback);
        // If the entry symbol is missing, effect stays null, but the library stays loaded until
        // the destructor.
        if (auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")))
            effect = entry (answerHost);
        if (effect != nullptr)
        {
            // This is set before effOpen so that callbacks made during open already reach this
            // instance.
            static_cast<AEffect*> (effect)->user = this;
            dispatch (vst24::effOpen);
        }
    }

    // The editor goes first and the library last, because the plug-in's code lives in the library.
    Vst2Instance::~Vst2Instance()
    {
        closeEditor();
        stopProcessing();
        if (effect != nullptr)
            dispatch (vst24::effClose);
        if (library != nullptr)
            dlclose (library);
    }

    // No null check here: callers check effect, or rely on flags that can only be set when an
    // effect exists.
    long long Vst2Instance::dispatch (int opcode, int index, long long value, void* ptr, float opt)
    {
        auto* e = static_cast<AEffect*> (effect);
        return (long long) e->dispatcher (e, opcode, index, (t_fstPtrInt) value, ptr, opt);
    }

    bool Vst2Instance::startProcessing (double sampleRate, int maxBlockSize)
    {
        auto* e = static_cast<AEffect*> (effect);
        // Needs at least two inputs and two outputs. A second start without stopProcessing fails.
        if (e == nullptr || processing || e->numInputs < 2 || e->numOutputs < 2)
            return false;

        // Buffers are zeroed and sized to maxBlockSize. process writes only the first two input
        // channels.
        inputChannels.assign ((size_t) e->numInputs, std::vector<float> ((size_t) maxBlockSize, 0.0f));
        outputChannels.assign ((size_t) e->numOutputs, std::vector<float> ((size_t) maxBlockSize, 0.0f));
        // The pointer arrays are rebuilt after assign, because assign replaces the channel vectors
        // whose data they point into.
        inputPointers.clear();
        outputPointers.clear();
        for (auto& channel : inputChannels)
            inputPointers.push_back (channel.data());
        for (auto& channel : outputChannels)
            outputPointers.push_back (channel.data());

        // The rate travels in the float opt argument. The order is rate, block size, switch on,
        // start, as a host sends them.
        dispatch (vst24::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch (vst24::effSetBlockSize, 0, maxBlockSize);
        dispatch (vst24::effMainsChanged, 0, 1);
        dispatch (vst24::effStartProcess);
        processing = true;
        return true;
    }

    bool Vst2Instance::process (float* left, float* right, int numSamples)
    {
        auto* e = static_cast<AEffect*> (effect);
        // A block longer than the maxBlockSize given to startProcessing is refused.
        if (! processing || numSamples > (int) inputChannels[0].size())
            return false;

        std::copy (left, left + numSamples, inputPointers[0]);
        std::copy (right, right + numSamples, inputPointers[1]);
        // Output is copied back into left and right, so the caller gets the processed block in
        // place.
        e->processReplacing (e, inputPointers.data(), outputPointers.data(), numSamples);
        std::copy (outputPointers[0], outputPointers[0] + numSamples, left);
        std::copy (outputPointers[1], outputPointers[1] + numSamples, right);
        return true;
    }

    void Vst2Instance::stopProcessing()
    {
        if (! processing)
            return;
        // Undoes startProcessing in reverse order.
        dispatch (vst24::effStopProcess);
        dispatch (vst24::effMainsChanged, 0, 0);
        processing = false;
    }

    void Vst2Instance::setParameter (int index, float normalised)
    {
        auto* e = static_cast<AEffect*> (effect);
        if (e != nullptr)
            e->setParameter (e, index, normalised);
    }

    std::string Vst2Instance::getChunk()
    {
        void* data = nullptr;
        // The plug-in keeps ownership of data, so the bytes are copied at once. A size of zero or
        // less, or a null pointer, gives an empty string.
        const auto size = effect == nullptr ? 0 : dispatch (vst24::effGetChunk, 0, 0, &data);
        if (size <= 0 || data == nullptr)
            return {};
        return std::string (static_cast<const char*> (data), (size_t) size);
    }

    void Vst2Instance::setChunk (const std::string& chunk)
    {
        if (effect != nullptr)
            dispatch (vst24::effSetChunk, 0, (long long) chunk.size(), const_cast<char*> (chunk.data()));
    }

    float Vst2Instance::getParameter (int index)
    {
        auto* e = static_cast<AEffect*> (effect);
        return e != nullptr ? e->getParameter (e, index) : 0.0f;
    }

    std::pair<int, int> Vst2Instance::editorSize()
    {
        ERect* rect = nullptr;
        // The rect belongs to the plug-in. A zero answer or a null rect means the plug-in reports
        // no size.
        if (effect == nullptr || dispatch (vst24::effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
            return { 0, 0 };
        return { rect->right - rect->left, rect->bottom - rect->top };
    }

    bool Vst2Instance::openEditor()
    {
        // Needs a usable host window and no editor already open.
        if (effect == nullptr || editorOpen || ! window.isOpen())
            return false;

        // A host asks for the size first and makes its window to fit.
        auto [width, height] = editorSize();
        // A missing or zero size falls back to 100 by 100.
        window.create (width > 0 ? width : 100, height > 0 ? height : 100, 0xff00ff);
        dispatch (vst24::effEditOpen, 0, 0, (void*) window.windowId());
        editorOpen = true;
        return true;
    }

    void Vst2Instance::closeEditor()
    {
        if (! editorOpen)
            return;
        // The editor is closed before its host window is destroyed.
        dispatch (vst24::effEditClose);
        editorOpen = false;
        window.destroy();
    }

    bool Vst2Instance::idleUntil (const std::function<bool()>& done)
    {
        // The step is one idle turn, repeated until done holds or the deadline passes.
        return testing_support::waitUntil (done, [this] { idle(); });
    }

    void Vst2Instance::idle()
    {
        idleCall();
        // The 1 ms sleep keeps the wait from spinning; idleCall is the same turn without it.
        juce::Thread::sleep (1);
    }

    void Vst2Instance::idleCall()
    {
        // effEditIdle is sent only while the editor is open; window events are handled either way.
        if (editorOpen)
            dispatch (vst24::effEditIdle);
        window.handleEvents();
    }
}
