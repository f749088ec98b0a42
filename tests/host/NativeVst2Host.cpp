#include "NativeVst2Host.h"
#include "TestHelpers.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

namespace host::native
{
    namespace
    {
        t_fstPtrInt answerHost (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
        {
            if (opcode == audioMasterVersion)
                return 2400;
            return 0;
        }
    }

    Vst2Instance::Vst2Instance (const std::string& libraryPath)
    {
        library = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        using Entry = AEffect* (*) (audioMasterCallback);
        if (auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")))
            effect = entry (answerHost);
        if (effect != nullptr)
            dispatch (effOpen);
    }

    Vst2Instance::~Vst2Instance()
    {
        closeEditor();
        if (effect != nullptr)
            dispatch (effClose);
        if (library != nullptr)
            dlclose (library);
    }

    long long Vst2Instance::dispatch (int opcode, int index, long long value, void* ptr)
    {
        auto* e = static_cast<AEffect*> (effect);
        return (long long) e->dispatcher (e, opcode, index, (t_fstPtrInt) value, ptr, 0.0f);
    }

    std::pair<int, int> Vst2Instance::editorSize()
    {
        ERect* rect = nullptr;
        if (effect == nullptr || dispatch (effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
            return { 0, 0 };
        return { rect->right - rect->left, rect->bottom - rect->top };
    }

    bool Vst2Instance::openEditor()
    {
        if (effect == nullptr || editorOpen || ! window.isOpen())
            return false;

        // A host asks for the size first and makes its window to fit.
        auto [width, height] = editorSize();
        window.create (width > 0 ? width : 100, height > 0 ? height : 100, 0xff00ff);
        dispatch (effEditOpen, 0, 0, (void*) window.windowId());
        editorOpen = true;
        return true;
    }

    void Vst2Instance::closeEditor()
    {
        if (! editorOpen)
            return;
        dispatch (effEditClose);
        editorOpen = false;
        window.destroy();
    }

    bool Vst2Instance::idleUntil (const std::function<bool()>& done)
    {
        return testing_support::waitUntil (done, [this]
        {
            if (editorOpen)
                dispatch (effEditIdle);
            window.handleEvents();
            juce::Thread::sleep (1);
        });
    }
}
