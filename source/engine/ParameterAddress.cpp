/*
 * Maps each parameter ID string to a decoded ParameterAddress (kind, band, unit, index, control)
 * through one hash table that is built on the first call to ParameterAddress::of and only read
 * after that. The table's constructor walks every ID family the Ids helpers produce: unit controls
 * and modulation assignments per band and unit, band controls, LFOs, envelope followers, macros,
 * crossover points and the modulation window. Each family is inserted through add. An ID not in
 * the table yields a default address of kind none.
 */
#include "engine/ParameterAddress.h"
#include "engine/BandEngine.h"
#include "engine/MainEngine.h"
#include "core/ParameterIds.h"

#include <unordered_map>

namespace mbfx::engine
{

namespace parameter_address
{
    using Ids = core::ParameterIds;
    using Kind = ParameterAddress::Kind;

    struct IdHash
    {
        // Uses JUCE's 64-bit string hash, cut down to size_t where that type is narrower.
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
    };

    struct AddressTable
    {
        AddressTable()
        {
            // Reserving buckets up front means the insertions below rehash rarely or not at all.
            map.reserve (1024);
            constexpr int numUnits = BandEngine::numUnits;

            // A unit's IDs are its prefix and a name the same for every unit; joining the two
            // costs a fraction of building each ID from its pieces.
            const auto firstPrefix = Ids::unitPrefix (0, 0);
            // Strips band 0, unit 0's prefix from an ID, leaving the part that is shared by all
            // units. That part can then be appended to any other unit's prefix.
            auto nameAfterPrefix = [&firstPrefix] (const juce::String& id) { return id.substring (firstPrefix.length()); };
            juce::StringArray controlNames, assignmentNames;
            for (int c = 0; c < Ids::numUnitControls; ++c)
                controlNames.add (nameAfterPrefix (Ids::unitControl (0, 0, (Ids::UnitControl) c)));
            for (int i = 0; i < Ids::numModAssignments; ++i)
                assignmentNames.add (nameAfterPrefix (Ids::modAssignment (0, 0, i)));

            // The master's unit IDs are the same for every unit: one entry, unit 0.
            for (int b = 0; b <= Ids::masterBand; ++b)
            {
                // b runs over every band index up to and including masterBand.
                const int units = b == Ids::masterBand ? 1 : numUnits;
                for (int u = 0; u < units; ++u)
                {
                    const auto prefix = Ids::unitPrefix (b, u);
                    for (int c = 0; c < Ids::numUnitControls; ++c)
                        add (prefix + controlNames[c], Kind::unitControl, b, u, 0, c);
                    for (int i = 0; i < Ids::numModAssignments; ++i)
                        add (prefix + assignmentNames[i], Kind::modAssignment, b, u, 0, i);
                }
            }

            for (int b = 0; b < Ids::numBands; ++b)
                for (int c = 0; c < Ids::numBandControls; ++c)
                    add (Ids::bandControl (b, (Ids::BandControl) c), Kind::bandControl, b, 0, 0, c);
            // The master section has no solo and no width: those IDs lead nowhere.
            for (auto control : Ids::masterControls)
                add (Ids::bandControl (Ids::masterBand, control), Kind::bandControl, Ids::masterBand, 0, 0, (int) control);

            for (int n = 0; n < MainEngine::numLfos; ++n)
                for (int c = 0; c < Ids::numLfoControls; ++c)
                    add (Ids::lfo (n, (Ids::LfoControl) c), Kind::lfo, 0, 0, n, c);
            for (int n = 0; n < MainEngine::numEnvelopeFollowers; ++n)
                for (int c = 0; c < Ids::numEnvelopeControls; ++c)
                    add (Ids::envelopeFollower (n, (Ids::EnvelopeControl) c), Kind::envelopeFollower, 0, 0, n, c);
            for (int n = 0; n < MainEngine::numMacros; ++n)
                add (Ids::macro (n), Kind::macro, 0, 0, n, 0);

            for (int point = 0; point < Ids::numCrossoverPoints; ++point)
                add (Ids::crossover (point), Kind::crossover, 0, 0, point, 0);
            add (Ids::modulationWindow(), Kind::modulationWindow, 0, 0, 0, 0);
        }

        void add (const juce::String& id, Kind kind, int band, int unit, int index, int control)
        {
            // Every number is narrowed to int8_t, so each must fit in -128..127. emplace never
            // overwrites an entry: on a duplicate ID, second is false and the first address is
            // kept.
            const bool added = map.emplace (id, ParameterAddress { kind, (std::int8_t) band, (std::int8_t) unit,
                                                                   (std::int8_t) index, (std::int8_t) control })
                                   .second;
            jassert (added); // every ID leads to one place
            // Keeps the variable used in builds where jassert compiles to nothing.
            juce::ignoreUnused (added);
        }

        std::unordered_map<juce::String, ParameterAddress, IdHash> map;
    };
}

ParameterAddress ParameterAddress::of (const juce::String& parameterID)
{
    // C++ makes the initialisation of a function-local static happen once, even with concurrent
    // first calls. Later calls only read the table.
    static const parameter_address::AddressTable table;
    const auto found = table.map.find (parameterID);
    // An unknown ID gives a default address: kind none and every number 0.
    return found != table.map.end() ? found->second : ParameterAddress {};
}

} // namespace mbfx::engine
