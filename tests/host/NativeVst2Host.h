#pragma once

#include "HostWindow.h"

#include <functional>
#include <string>
#include <vector>

// The VST2 library driven through its entry point and dispatcher alone, as a DAW that is not
// built on JUCE drives it: the editor is embedded in a plain X window of the host, which calls
// the editor's idle operation from its own loop.
namespace host::native
{
    class Vst2Instance
    {
    public:
        explicit Vst2Instance (const std::string& libraryPath);
        ~Vst2Instance();

        bool isValid() const { return effect != nullptr; }

        // Opens the editor in a host window of the size the editor reports.
        bool openEditor();
        void closeEditor();

        // The editor's size as the plug-in reports it (effEditGetRect); {0, 0} without one.
        std::pair<int, int> editorSize();

        // Calls the editor's idle operation and handles the host window's events until done()
        // holds; false only after the hung-test deadline.
        bool idleUntil (const std::function<bool()>& done);

        // One turn of the host's loop: the editor's idle operation, the host window's events and
        // a short sleep.
        void idle();

        // The editor's idle operation and the host window's events, without the sleep.
        void idleCall();

        HostWindow& getWindow() { return window; }

        // Sets the sample rate and block size and switches the plug-in on, as a host does
        // before playback.
        bool startProcessing (double sampleRate, int maxBlockSize);

        // One block through processReplacing on the host's thread: the stereo main input in,
        // the main output back into the same two channels; any further input silent.
        bool process (float* left, float* right, int numSamples);

        // Switches the plug-in off again; the destructor does it too.
        void stopProcessing();

        // Sets parameter index (normalised 0..1) through the entry point, as a host does.
        void setParameter (int index, float normalised);

        // The plug-in's chunk as a host saves it with a project (effGetChunk); empty without one.
        std::string getChunk();

        // Loads a chunk as a host loads a project (effSetChunk).
        void setChunk (const std::string& chunk);

        // Parameter index's normalised value, read through the entry point as a host reads it.
        float getParameter (int index);

        // Work of the host's own around every call the plug-in makes into it for this instance
        // (a lock it takes, a pause), on the plug-in's calling thread: hook (opcode, true) before
        // the host answers, hook (opcode, false) after. Set before the plug-in may call.
        void setCallbackHook (std::function<void (int opcode, bool entering)> hook) { callbackHook = std::move (hook); }

        // audioMasterSizeWindow calls made while another one had not yet returned.
        int numNestedSizeWindows() const { return nestedSizeWindows; }

        // The host callback's work for this instance (the editor asks for a window size).
        static long long hostCallback (void* effect, int opcode, int index, long long value, void* ptr);

    private:
        static long long answer (Vst2Instance* instance, int opcode, int index, long long value, void* ptr);
        long long dispatch (int opcode, int index = 0, long long value = 0, void* ptr = nullptr, float opt = 0.0f);

        void* library = nullptr;
        void* effect = nullptr; // the plug-in's AEffect
        HostWindow window;
        bool editorOpen = false;
        bool processing = false;
        int sizeWindowDepth = 0, nestedSizeWindows = 0;
        std::function<void (int, bool)> callbackHook;
        std::vector<std::vector<float>> inputChannels, outputChannels;
        std::vector<float*> inputPointers, outputPointers;
    };
}
