/*
 * Turns an effect-type number into a newly created node owned by the caller. Types 1..22 each map
 * to their own node class. Type 0, and any number outside 1..22, yields a VoFxNode_None. Each call
 * builds a fresh node, so a caller that switches type replaces the whole node, together with its
 * state.
 */
#include "VoFxNodeFactory.h"

// One include line and one case line per effect type, each between blank lines, so that every
// node can be wired in on its own without touching its neighbours' lines.

#include "VoFxNode_None.h"

#include "VoFxNode_SimpleDelay.h"

#include "VoFxNode_PingPongDelay.h"

#include "VoFxNode_RevDelay.h"

#include "VoFxNode_MTapDelay.h"

#include "VoFxNode_Haas.h"

#include "VoFxNode_SVF.h"

#include "VoFxNode_HpLp.h"

#include "VoFxNode_Formant2.h"

#include "VoFxNode_Comb.h"

#include "VoFxNode_Chorus.h"

#include "VoFxNode_Flanger.h"

#include "VoFxNode_Phaser.h"

#include "VoFxNode_TrePan.h"

#include "VoFxNode_PitchShifter.h"

#include "VoFxNode_FreqShifter.h"

#include "VoFxNode_Lofi.h"

#include "VoFxNode_Drive.h"

#include "VoFxNode_Clipper.h"

#include "VoFxNode_Comp.h"

#include "VoFxNode_Gate.h"

#include "VoFxNode_EnvShape.h"

#include "VoFxNode_Reverb.h"

// The node is returned as its VoFxUnitProcBase base, so callers drive every type through the same
// interface.
std::unique_ptr<VoFxUnitProcBase> createFxNodeOfType (int effectType)
{
    // The case numbers are the effect-type numbers; the node class for each number is fixed here.
    switch (effectType)
    {
        case 1: return std::make_unique<VoFxNode_SimpleDelay>();

        case 2: return std::make_unique<VoFxNode_PingPongDelay>();

        case 3: return std::make_unique<VoFxNode_RevDelay>();

        case 4: return std::make_unique<VoFxNode_MTapDelay>();

        case 5: return std::make_unique<VoFxNode_Haas>();

        case 6: return std::make_unique<VoFxNode_SVF>();

        case 7: return std::make_unique<VoFxNode_HpLp>();

        case 8: return std::make_unique<VoFxNode_Formant2>();

        case 9: return std::make_unique<VoFxNode_Comb>();

        case 10: return std::make_unique<VoFxNode_Chorus>();

        case 11: return std::make_unique<VoFxNode_Flanger>();

        case 12: return std::make_unique<VoFxNode_Phaser>();

        case 13: return std::make_unique<VoFxNode_TrePan>();

        case 14: return std::make_unique<VoFxNode_PitchShifter>();

        case 15: return std::make_unique<VoFxNode_FreqShifter>();

        case 16: return std::make_unique<VoFxNode_Lofi>();

        case 17: return std::make_unique<VoFxNode_Drive>();

        case 18: return std::make_unique<VoFxNode_Clipper>();

        case 19: return std::make_unique<VoFxNode_Comp>();

        case 20: return std::make_unique<VoFxNode_Gate>();

        case 21: return std::make_unique<VoFxNode_EnvShape>();

        case 22: return std::make_unique<VoFxNode_Reverb>();

        // Type 0 and every unmatched number, negatives included, share this branch, so the
        // function never returns null for a bad type.
        case 0:
        default: return std::make_unique<VoFxNode_None>();
    }
}
