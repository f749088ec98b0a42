#include "fxnodes/EffectNodeFactory.h"

// One include line and one case line per effect type, each between blank lines, so that every
// node can be wired in on its own without touching its neighbours' lines.

#include "fxnodes/PassThroughNode.h"

#include "fxnodes/delay/SimpleDelay.h"

#include "fxnodes/delay/PingPongDelay.h"

#include "fxnodes/delay/ReverseDelay.h"

#include "fxnodes/delay/MultiTapDelay.h"

#include "fxnodes/delay/HaasDelay.h"

#include "fxnodes/filter/StateVariableFilter.h"

#include "fxnodes/filter/HighLowPass.h"

#include "fxnodes/filter/FormantFilter.h"

#include "fxnodes/filter/CombFilter.h"

#include "fxnodes/modulation/Chorus.h"

#include "fxnodes/modulation/Flanger.h"

#include "fxnodes/modulation/Phaser.h"

#include "fxnodes/modulation/TremoloPan.h"

#include "fxnodes/shifter/PitchShifter.h"

#include "fxnodes/shifter/FrequencyShifter.h"

#include "fxnodes/nonlinear/LoFi.h"

#include "fxnodes/nonlinear/Overdrive.h"

#include "fxnodes/nonlinear/Clipper.h"

#include "fxnodes/dynamics/Compressor.h"

#include "fxnodes/dynamics/Gate.h"

#include "fxnodes/dynamics/EnvelopeShaper.h"

#include "fxnodes/reverb/PlateReverb.h"

std::unique_ptr<VoFxUnitProcBase> createFxNodeOfType (int effectType)
{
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

        case 0:
        default: return std::make_unique<VoFxNode_None>();
    }
}
