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

namespace mbfx::nodes
{

std::unique_ptr<EffectNode> createEffectNode (int effectType)
{
    switch (effectType)
    {
        case 1: return std::make_unique<delay::SimpleDelay>();

        case 2: return std::make_unique<delay::PingPongDelay>();

        case 3: return std::make_unique<delay::ReverseDelay>();

        case 4: return std::make_unique<delay::MultiTapDelay>();

        case 5: return std::make_unique<delay::HaasDelay>();

        case 6: return std::make_unique<filter::StateVariableFilter>();

        case 7: return std::make_unique<filter::HighLowPass>();

        case 8: return std::make_unique<filter::FormantFilter>();

        case 9: return std::make_unique<filter::CombFilter>();

        case 10: return std::make_unique<modulation::Chorus>();

        case 11: return std::make_unique<modulation::Flanger>();

        case 12: return std::make_unique<modulation::Phaser>();

        case 13: return std::make_unique<modulation::TremoloPan>();

        case 14: return std::make_unique<shifter::PitchShifter>();

        case 15: return std::make_unique<shifter::FrequencyShifter>();

        case 16: return std::make_unique<nonlinear::LoFi>();

        case 17: return std::make_unique<nonlinear::Overdrive>();

        case 18: return std::make_unique<nonlinear::Clipper>();

        case 19: return std::make_unique<dynamics::Compressor>();

        case 20: return std::make_unique<dynamics::Gate>();

        case 21: return std::make_unique<dynamics::EnvelopeShaper>();

        case 22: return std::make_unique<reverb::PlateReverb>();

        case 0:
        default: return std::make_unique<PassThroughNode>();
    }
}

} // namespace mbfx::nodes
