/*
 * Maps each effect type to a newly built node of its class and hands ownership to the caller
 * through a unique_ptr. Every enumerator from simpleDelay to plateReverb has its own case;
 * passThrough and anything else reach the pass-through node. Until the caller prepares the node,
 * its maxBlock stays 0 and process leaves every block untouched, so preparing it is the caller's
 * first step.
 */
#include "fxnodes/EffectNodeFactory.h"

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

std::unique_ptr<EffectNode> createEffectNode (EffectType effectType)
{
    // A type added to EffectType without a case here still compiles and silently becomes the
    // pass-through node, because default catches it; add the case together with its include.
    switch (effectType)
    {
        case EffectType::simpleDelay: return std::make_unique<delay::SimpleDelay>();
        case EffectType::pingPongDelay: return std::make_unique<delay::PingPongDelay>();
        case EffectType::reverseDelay: return std::make_unique<delay::ReverseDelay>();
        case EffectType::multiTapDelay: return std::make_unique<delay::MultiTapDelay>();
        case EffectType::haasDelay: return std::make_unique<delay::HaasDelay>();
        case EffectType::stateVariableFilter: return std::make_unique<filter::StateVariableFilter>();
        case EffectType::highLowPass: return std::make_unique<filter::HighLowPass>();
        case EffectType::formantFilter: return std::make_unique<filter::FormantFilter>();
        case EffectType::combFilter: return std::make_unique<filter::CombFilter>();
        case EffectType::chorus: return std::make_unique<modulation::Chorus>();
        case EffectType::flanger: return std::make_unique<modulation::Flanger>();
        case EffectType::phaser: return std::make_unique<modulation::Phaser>();
        case EffectType::tremoloPan: return std::make_unique<modulation::TremoloPan>();
        case EffectType::pitchShifter: return std::make_unique<shifter::PitchShifter>();
        case EffectType::frequencyShifter: return std::make_unique<shifter::FrequencyShifter>();
        case EffectType::loFi: return std::make_unique<nonlinear::LoFi>();
        case EffectType::overdrive: return std::make_unique<nonlinear::Overdrive>();
        case EffectType::clipper: return std::make_unique<nonlinear::Clipper>();
        case EffectType::compressor: return std::make_unique<dynamics::Compressor>();
        case EffectType::gate: return std::make_unique<dynamics::Gate>();
        case EffectType::envelopeShaper: return std::make_unique<dynamics::EnvelopeShaper>();
        case EffectType::plateReverb: return std::make_unique<reverb::PlateReverb>();
        // effectTypeOf casts any int without checking, so numbers such as -1 or 23 also end up
        // here.
        case EffectType::passThrough:
        default: return std::make_unique<PassThroughNode>();
    }
}

} // namespace mbfx::nodes
