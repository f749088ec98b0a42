#pragma once

// The VST 2.4 numbers the test hosts send and expect, written out as every VST 2.4 host has them:
// taken from the interface headers the plug-in is built with, a wrong number there would be
// wrong on both sides of a test alike and go unseen.
namespace vst24
{
    // Effect opcodes: the host's calls of the plug-in's dispatcher.
    constexpr int effOpen = 0;
    constexpr int effClose = 1;
    constexpr int effGetProgramName = 5;
    constexpr int effGetParamName = 8;
    constexpr int effSetSampleRate = 10;
    constexpr int effSetBlockSize = 11;
    constexpr int effMainsChanged = 12;
    constexpr int effEditGetRect = 13;
    constexpr int effEditOpen = 14;
    constexpr int effEditClose = 15;
    constexpr int effEditIdle = 19;
    constexpr int effGetChunk = 23;
    constexpr int effSetChunk = 24;
    constexpr int effGetProgramNameIndexed = 29;
    constexpr int effGetInputProperties = 33;
    constexpr int effGetOutputProperties = 34;
    constexpr int effSetBypass = 44;
    constexpr int effStartProcess = 71;
    constexpr int effStopProcess = 72;

    // Host opcodes: the plug-in's calls of the host's callback.
    constexpr int audioMasterAutomate = 0;
    constexpr int audioMasterVersion = 1;
    constexpr int audioMasterGetTime = 7;
    constexpr int audioMasterIOChanged = 13;
    constexpr int audioMasterSizeWindow = 15;
    constexpr int audioMasterGetCurrentProcessLevel = 23;
    constexpr int audioMasterCanDo = 37;

    // Pin flags (VstPinProperties::flags) and speaker arrangement types.
    constexpr int kVstPinIsActive = 1;
    constexpr int kVstPinIsStereo = 2;
    constexpr int kVstPinUseSpeaker = 4;
    constexpr int kSpeakerArrMono = 0;
    constexpr int kSpeakerArrStereo = 1;

    // The longest program name, without its terminating zero.
    constexpr int kVstMaxProgNameLen = 24;
}
