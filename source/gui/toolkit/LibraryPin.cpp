#include "gui/toolkit/LibraryPin.h"

#include <juce_core/juce_core.h>

// The system's headers: on Windows one whose macros would break any file after this one in its
// unity file, so the build puts this file last in its room.
#if JUCE_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mbfx::gui
{

bool pinThisLibrary()
{
#if JUCE_WINDOWS
    HMODULE module = nullptr;
    return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR> (&pinThisLibrary), &module)
           != 0;
#else
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&pinThisLibrary), &info) == 0 || info.dli_fname == nullptr)
        return false;

    // Opened again, never closed, and marked never to be unloaded.
    return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}

} // namespace mbfx::gui
