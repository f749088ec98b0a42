/* A VST2 library that a host loads in place of the plug-in (VST2_CALL_LOG_PLUGIN, the real
 * library's path): it hands the host the real plug-in's effect unchanged and writes the opcode of
 * every call the plug-in makes into the host, one a line, to VST2_CALL_LOG. The real-host stage
 * reads the numbers a plug-in sends to a host that numbers them itself.
 * Build: cc -shared -fPIC -o vst2_call_log.so vst2_call_log.c -ldl */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef intptr_t (*HostCallback) (void* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
typedef void* (*EntryPoint) (HostCallback);

static HostCallback hostCallback;
static FILE* callLog;

static intptr_t loggedCallback (void* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (callLog != NULL)
    {
        fprintf (callLog, "%d\n", (int) opcode);
        fflush (callLog);
    }
    return hostCallback (effect, opcode, index, value, ptr, opt);
}

__attribute__ ((visibility ("default"))) void* VSTPluginMain (HostCallback callback)
{
    const char* pluginPath = getenv ("VST2_CALL_LOG_PLUGIN");
    const char* logPath = getenv ("VST2_CALL_LOG");
    void* library = pluginPath != NULL ? dlopen (pluginPath, RTLD_NOW | RTLD_LOCAL) : NULL;
    EntryPoint entry = library != NULL ? (EntryPoint) dlsym (library, "VSTPluginMain") : NULL;
    if (entry == NULL)
        return NULL;
    if (callLog == NULL && logPath != NULL)
        callLog = fopen (logPath, "a");
    hostCallback = callback;
    return entry (loggedCallback);
}
