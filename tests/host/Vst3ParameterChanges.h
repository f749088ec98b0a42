/*
 * Fixed-capacity VST3 parameter change lists that a host fills and hands to a plug-in's process
 * call, also usable as the output list the plug-in writes into. ParamChanges holds up to 64
 * ParamQueue slots, and each queue holds up to 16 points. clear() rewinds the queue count, and
 * queueFor() either reuses the queue already holding an ID or resets the next free slot for it.
 * Neither class counts references: each object lives as long as its owner does.
 */
#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>

// A host's parameter changes for one VST3 process call, in room made before processing starts,
// so that handing them to the plug-in allocates nothing on the host's side either.
namespace host::native
{
    // A parameter's points in one block.
    class ParamQueue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        // Starts the slot afresh for another parameter; the old points stay in the array but fall
        // beyond numPoints, so getPoint no longer returns them.
        void reset (Steinberg::Vst::ParamID newId)
        {
            id = newId;
            numPoints = 0;
        }

        // Host-side append: past the 16th point the value is dropped without notice, where
        // addPoint reports kResultFalse instead.
        void add (Steinberg::int32 offset, double value)
        {
            if (numPoints < (Steinberg::int32) points.size())
                points[(size_t) numPoints++] = { offset, value };
        }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override
        {
            if (index < 0 || index >= numPoints)
                return Steinberg::kResultFalse;
            sampleOffset = points[(size_t) index].offset;
            value = points[(size_t) index].value;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override
        {
            // Full queue: index is left untouched and the caller gets kResultFalse.
            if (numPoints >= (Steinberg::int32) points.size())
                return Steinberg::kResultFalse;
            // The new point's position, e.g. 2 when two points are already held.
            index = numPoints;
            add (sampleOffset, value);
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            if (Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::Vst::IParamValueQueue::iid)
                || Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::FUnknown::iid))
            {
                *obj = this;
                return Steinberg::kResultOk;
            }
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        // Fixed counts with nothing freed, so the plug-in's addRef and release calls can never
        // destroy an object that lives inside its owner.
        Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    private:
        struct Point
        {
            Steinberg::int32 offset;
            double value;
        };

        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 numPoints = 0;
        std::array<Point, 16> points {};
    };

    // The queues of one process call: the host's input changes, or room for the plug-in's
    // output changes.
    class ParamChanges final : public Steinberg::Vst::IParameterChanges
    {
    public:
        // Queues past numQueues keep their old contents; queueFor resets each slot as it hands it
        // out again.
        void clear() { numQueues = 0; }

        ParamQueue* queueFor (Steinberg::Vst::ParamID id)
        {
            // One queue per parameter: a second change of an ID lands in the queue that ID already
            // has.
            for (Steinberg::int32 i = 0; i < numQueues; ++i)
                if (queues[(size_t) i].getParameterId() == id)
                    return &queues[(size_t) i];
            // All 64 slots are taken: the change has nowhere to go, and add() drops it.
            if (numQueues >= (Steinberg::int32) queues.size())
                return nullptr;
            auto& q = queues[(size_t) numQueues++];
            q.reset (id);
            return &q;
        }

        void add (Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value)
        {
            if (auto* q = queueFor (id))
                q->add (offset, value);
        }

        Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }

        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
        {
            return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
        }

        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                       Steinberg::int32& index) override
        {
            auto* q = queueFor (id);
            // The index is the slot's position, e.g. 2 for queues[2]; when every slot is used,
            // index is left as it was and null comes back.
            if (q != nullptr)
                index = (Steinberg::int32) (q - queues.data());
            return q;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            if (Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::Vst::IParameterChanges::iid)
                || Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::FUnknown::iid))
            {
                *obj = this;
                return Steinberg::kResultOk;
            }
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
        Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    private:
        std::array<ParamQueue, 64> queues {};
        Steinberg::int32 numQueues = 0;
    };
}
