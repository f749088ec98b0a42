/*
 * Loads the VST2 library with dlopen, gets its effect from VSTPluginMain and then talks to it only
 * through its dispatcher, as a plain VST 2.4 host does. Vst2Library opens the effect on
 * construction and closes it, then unloads the library, on destruction. Each test makes its own
 * instance, checks that loading worked, and then asks for pin properties or program names.
 */
#include "Vst2Numbers.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstring>
#include <dlfcn.h>

// The VST2 library driven through its entry point and dispatcher alone, as a plain VST 2.4 host
// does: what the plug-in itself reports, with no hosting framework reading it in between.
namespace
{
    // Answers only the version request, with 2400 (VST 2.4); every other request the plug-in makes
    // gets 0.
    t_fstPtrInt answerHost (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        return opcode == vst24::audioMasterVersion ? 2400 : 0;
    }

    class Vst2Library
    {
    public:
        Vst2Library()
        {
            // RTLD_NOW makes an unresolved symbol fail here rather than on first use; RTLD_LOCAL
            // keeps the plug-in's symbols from binding other libraries loaded later.
            library = dlopen (MBFX_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
            // On failure effect stays null, which each test checks first, printing dlerror().
            if (library == nullptr)
                return;
            using Entry = AEffect* (*) (audioMasterCallback);
            if (auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")))
                effect = entry (answerHost);
            if (effect != nullptr)
                dispatch (vst24::effOpen);
        }

        ~Vst2Library()
        {
            // effClose goes to the plug-in before dlclose, while its code is still mapped.
            if (effect != nullptr)
                dispatch (vst24::effClose);
            if (library != nullptr)
                dlclose (library);
        }

        // Needs a non-null effect; every call passes 0.0f as the float argument.
        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, 0.0f);
        }

        AEffect* effect = nullptr;

    private:
        void* library = nullptr;
    };
}

TEST (Vst2EntryPoint, EveryPinIsAnActiveSpeakerPinAndTheMainPinsPairUp)
{
    Vst2Library vst;
    ASSERT_NE (vst.effect, nullptr) << dlerror();
    ASSERT_EQ (vst.effect->numInputs, 3);
    ASSERT_EQ (vst.effect->numOutputs, 2);

    // The first pin of a stereo pair carries the stereo flag; the side-chain is a mono speaker.
    struct Pin
    {
        const char* what;
        int opcode;
        int index;
        bool startsPair;
        int arrangement;
    };
    const Pin pins[] = {
        { "input 0 (main left)", vst24::effGetInputProperties, 0, true, vst24::kSpeakerArrStereo },
        { "input 1 (main right)", vst24::effGetInputProperties, 1, false, vst24::kSpeakerArrStereo },
        { "input 2 (side-chain)", vst24::effGetInputProperties, 2, false, vst24::kSpeakerArrMono },
        { "output 0 (left)", vst24::effGetOutputProperties, 0, true, vst24::kSpeakerArrStereo },
        { "output 1 (right)", vst24::effGetOutputProperties, 1, false, vst24::kSpeakerArrStereo },
    };

    for (const auto& pin : pins)
    {
        SCOPED_TRACE (pin.what);
        VstPinProperties properties {};
        // The dispatcher returns 1 for a pin it has.
        ASSERT_EQ (vst.dispatch (pin.opcode, pin.index, 0, &properties), 1);
        EXPECT_EQ (properties.flags & (vst24::kVstPinIsActive | vst24::kVstPinUseSpeaker), vst24::kVstPinIsActive | vst24::kVstPinUseSpeaker) << properties.flags;
        // Only the first pin of each stereo pair carries the stereo flag.
        EXPECT_EQ ((properties.flags & vst24::kVstPinIsStereo) != 0, pin.startsPair) << properties.flags;
        EXPECT_EQ (properties.arrangementType, pin.arrangement);
    }

    VstPinProperties beyond {};
    // Past the last pin (inputs 0 to 2, outputs 0 to 1) it returns 0.
    EXPECT_EQ (vst.dispatch (vst24::effGetInputProperties, 3, 0, &beyond), 0);
    EXPECT_EQ (vst.dispatch (vst24::effGetOutputProperties, 2, 0, &beyond), 0);
}

TEST (Vst2EntryPoint, TheOneProgramIsNamedDefault)
{
    Vst2Library vst;
    ASSERT_NE (vst.effect, nullptr) << dlerror();
    EXPECT_EQ (vst.effect->numPrograms, 1);

    // One byte more than the longest name, so a name of full length still ends in zero.
    char name[vst24::kVstMaxProgNameLen + 1] {};
    vst.dispatch (vst24::effGetProgramName, 0, 0, name);
    EXPECT_STREQ (name, "Default");

    // Cleared so the name left by the first query cannot pass the second check.
    std::memset (name, 0, sizeof (name));
    EXPECT_EQ (vst.dispatch (vst24::effGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ (name, "Default");
}
