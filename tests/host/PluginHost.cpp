/*
 * Test-side host helpers that load the built plug-in through the framework's VST3 or VST2 format
 * classes, drive its audio and parameters, and take its own state chunk out of, or splice one
 * into, the host-side state blob. Loading runs describe, then createInstanceFromDescription, then
 * enables buses and sets rates, and the audio, parameter and state helpers all work on the
 * resulting instance. The chunk helpers share one layout, found by scanning: a "VC2!" marker, a
 * little-endian length, that many text bytes and one zero byte. VST3 state is first unwrapped from
 * base64 inside the host's XML. The VST3-only helpers reach the plug-in's IComponent through the
 * instance's extensions and give an empty or kNotImplemented answer for any other instance.
 */
#include "PluginHost.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace host
{
    juce::String pluginPath (Kind kind)
    {
        // The VST3 path is resolved to an absolute name through juce::File; the VST2 path is
        // passed on as given.
        return kind == Kind::vst3 ? juce::File (MBFX_VST3_PATH).getFullPathName() : juce::String (MBFX_VST2_PATH);
    }

    static juce::AudioPluginFormat& formatFor (Kind kind)
    {
        // Function-local statics: each format object is built once on first use and shared by
        // every later call, from both describe and load.
        static juce::VST3PluginFormat vst3;
        static juce::VSTPluginFormat vst2;
        if (kind == Kind::vst3)
            return vst3;
        return vst2;
    }

    juce::PluginDescription describe (Kind kind)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        // Only the first description found is used; a file yielding none makes describe return a
        // default description, whose empty name load treats as failure.
        formatFor (kind).findAllTypesForFile (found, pluginPath (kind));
        if (found.isEmpty())
            return {};
        return *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (Kind kind, double sampleRate, int blockSize, bool prepare)
    {
        const auto desc = describe (kind);
        if (desc.name.isEmpty())
            return {};

        juce::String error;
        // On failure the instance is null and the error text is dropped, so callers see only an
        // empty pointer.
        auto instance = formatFor (kind).createInstanceFromDescription (desc, sampleRate, blockSize, error);
        if (instance == nullptr)
            return {};

        // All buses are enabled before the rates are set, so the channel counts that process reads
        // include a side-chain bus when the plug-in has one.
        instance->enableAllBuses();
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        // With prepare false the caller must call prepareToPlay itself before processing.
        if (prepare)
            instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& p)
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        // The bypass parameter is skipped, except when the instance reports exactly 155 parameters
        // in total, where every parameter is kept; the result keeps the instance's own order.
        for (auto* param : p.getParameters())
            if (param != p.getBypassParameter() || p.getParameters().size() == 155)
                result.add (param);
        return result;
    }

    void setPlain (juce::AudioPluginInstance& p, int index, float plain, float rangeEnd)
    {
        auto params = pluginParameters (p);
        // The index is not checked against the list's size.
        auto* param = params[index];
        // Normalises by the range end: plain 5 with rangeEnd 20 sends 0.25; a rangeEnd of zero or
        // less passes plain through as an already normalised value.
        param->setValueNotifyingHost (rangeEnd > 0.0f ? plain / rangeEnd : plain);
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    bool pumpUntil (const std::function<bool()>& done)
    {
        // Pumps the message loop one millisecond at a time between checks of done.
        return testing_support::waitUntil (done, [] { pump (1); });
    }

    void expectWorkingInstance (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> io (2, 256);
        io.clear();
        // A unit impulse on the left channel's first sample with everything else silent, so any
        // non-finite output comes from the plug-in's processing.
        io.setSample (0, 0, 1.0f);
        process (p, io);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (io.getSample (ch, i)));
        // Values are read after processing, so the check also covers anything processing changed.
        for (auto* param : pluginParameters (p))
        {
            ASSERT_TRUE (std::isfinite (param->getValue()));
            EXPECT_GE (param->getValue(), 0.0f);
            EXPECT_LE (param->getValue(), 1.0f);
        }
    }

    void process (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& stereo, const float* sideChain)
    {
        const int n = stereo.getNumSamples();
        // The scratch buffer is as wide as the wider side of the plug-in, so processBlock finds
        // every channel it expects; channels beyond the stereo pair start silent.
        const int channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, n);
        buffer.clear();
        // Only channels 0 and 1 go in and come back out.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, stereo, ch, 0, n);

        // The side-chain is the input channel after the stereo main input, on a second bus.
        const int scChannel = p.getTotalNumInputChannels() - 1;
        // With only two inputs there is no side-chain channel and the side-chain samples are
        // ignored; when used, sideChain must hold at least n samples.
        if (sideChain != nullptr && scChannel >= 2)
            buffer.copyFrom (scChannel, 0, sideChain, n);

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            stereo.copyFrom (ch, 0, buffer, ch, 0, n);
    }

    // Scans for the first marker whose declared length fits in the blob and copies from there; a
    // marker whose length overruns the blob is skipped and the scan goes on.
    static juce::MemoryBlock chunkFrom (const juce::MemoryBlock& blob)
    {
        const auto* bytes = static_cast<const char*> (blob.getData());
        const auto size = blob.getSize();
        for (size_t i = 0; i + 8 <= size; ++i)
        {
            if (std::memcmp (bytes + i, "VC2!", 4) != 0)
                continue;
            const auto length = juce::ByteOrder::littleEndianInt (bytes + i + 4);
            // Example: length 100 found at offset 40 needs a blob of at least 149 bytes and yields
            // a 109-byte chunk: 8 header bytes, 100 text bytes, one zero byte.
            if (i + 8 + length + 1 <= size)
                return juce::MemoryBlock (bytes + i, 8 + length + 1);
        }
        // A blob with no fitting marker gives an empty block.
        return {};
    }

    juce::MemoryBlock pluginChunk (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock hostState;
        p.getStateInformation (hostState);

        // The VST3 host wraps the component state as base64 text inside XML of its own.
        if (auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            // Only a VST3 host's wrapper XML is unwrapped; other XML, or bytes that are not XML,
            // are scanned as they are.
            if (outer->hasTagName ("VST3PluginState"))
            {
                juce::MemoryBlock component;
                // Without an IComponent child the component stays empty and the result is an empty
                // chunk.
                if (auto* c = outer->getChildByName ("IComponent"))
                    component.fromBase64Encoding (c->getAllSubText());
                return chunkFrom (component);
            }
        }
        return chunkFrom (hostState);
    }

    // Offset of the plug-in's chunk inside a host blob, or -1.
    static int chunkOffset (const juce::MemoryBlock& blob)
    {
        const auto* bytes = static_cast<const char*> (blob.getData());
        // Unlike chunkFrom, the first marker is taken whatever length follows it.
        for (size_t i = 0; i + 8 <= blob.getSize(); ++i)
            if (std::memcmp (bytes + i, "VC2!", 4) == 0)
                return (int) i;
        return -1;
    }

    static juce::MemoryBlock replaceChunk (const juce::MemoryBlock& blob, const juce::MemoryBlock& chunk)
    {
        // A blob without the marker comes back unchanged.
        const int at = chunkOffset (blob);
        if (at < 0)
            return blob;
        // The old chunk spans its declared length plus nine bytes: marker, length field and the
        // trailing zero.
        const auto oldLength = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + at + 4) + 9;
        juce::MemoryBlock result (blob.getData(), (size_t) at);
        result.append (chunk.getData(), chunk.getSize());
        const auto tail = (size_t) at + oldLength;
        // Bytes after the old chunk are kept; when the declared length reaches past the end there
        // is no tail to copy.
        if (tail < blob.getSize())
            result.append (static_cast<const char*> (blob.getData()) + tail, blob.getSize() - tail);
        return result;
    }

    juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
    {
        if (auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        {
            if (outer->hasTagName ("VST3PluginState"))
            {
                if (auto* c = outer->getChildByName ("IComponent"))
                {
                    juce::MemoryBlock component;
                    component.fromBase64Encoding (c->getAllSubText());
                    // The old base64 text is removed rather than appended to, so the child holds
                    // exactly one encoded component.
                    c->deleteAllTextElements();
                    c->addTextElement (replaceChunk (component, chunk).toBase64Encoding());
                }
                juce::MemoryBlock result;
                // The tree is written back in the framework's binary XML layout, the same one
                // pluginChunk reads, even when IComponent was missing and nothing changed.
                juce::AudioProcessor::copyXmlToBinary (*outer, result);
                return result;
            }
        }

        // A VST2 host keeps the chunk in an "FBCh" bank: big-endian total size after the first
        // eight bytes at offset 4, and the chunk's own size in the four bytes before it.
        const int at = chunkOffset (hostState);
        // A marker before offset 8 leaves no room for the bank header and size field, so the state
        // is returned untouched.
        if (at < 8)
            return hostState;
        auto result = replaceChunk (hostState, chunk);
        auto* bytes = static_cast<char*> (result.getData());
        const auto putBigEndian = [bytes] (int offset, juce::uint32 v) {
            for (int k = 0; k < 4; ++k)
                bytes[offset + k] = (char) ((v >> (24 - 8 * k)) & 0xff);
        };
        // Rewrites the bank's total size after splicing: a 500-byte result stores 492, big-endian,
        // in bytes 4 to 7.
        putBigEndian (4, (juce::uint32) result.getSize() - 8);
        // The chunk's size goes in the four bytes just before the marker, which the splice left at
        // the same offset.
        putBigEndian (at - 4, (juce::uint32) chunk.getSize());
        return result;
    }

    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& p)
    {
        const auto chunk = pluginChunk (p);
        // The chunk itself is binary XML, so parsing it gives the plug-in's state tree; an empty
        // chunk gives null.
        return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    }

    juce::String presetNameFromState (juce::AudioPluginInstance& p)
    {
        if (auto xml = pluginStateXml (p))
            return xml->getStringAttribute ("presetName");
        // Returned when no chunk is found or it does not parse, which keeps it apart from an empty
        // presetName attribute.
        return "<no state>";
    }

    juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;
        // No tag check here, unlike pluginChunk: any parsable XML with an IComponent child is
        // decoded.
        if (auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* c = outer->getChildByName ("IComponent"))
                component.fromBase64Encoding (c->getAllSubText());
        return component;
    }

    namespace
    {
        // A host's stream over a component state, read-only; sized, it also tells its size
        // (ISizeableStream), as most hosts' memory streams do, and the wrapper reads it at once.
        class StateStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
        {
        public:
            // Holds a reference to the bytes, so the block must outlive the stream; tellsSize
            // decides whether ISizeableStream is offered.
            StateStream (const juce::MemoryBlock& b, bool tellsSize) : bytes (b), sized (tellsSize) {}

            Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
            {
                // Clamps the count to what remains: size 10, position 8, 5 asked reads 2; a
                // negative request or a position past the end reads 0 bytes and still succeeds.
                const auto n = (Steinberg::int32) juce::jlimit<Steinberg::int64> (0, juce::jmax (numBytes, 0), (Steinberg::int64) bytes.getSize() - position);
                std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
                position += n;
                if (numBytesRead != nullptr)
                    *numBytesRead = n;
                return Steinberg::kResultOk;
            }

            // Read-only: writing and resizing both report kResultFalse.
            Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override { return Steinberg::kResultFalse; }

            Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
            {
                const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (Steinberg::int64) bytes.getSize()
                                                                                     : 0;
                // Only a negative target is refused; seeking past the end is allowed, and later
                // reads then return nothing.
                if (base + pos < 0)
                    return Steinberg::kInvalidArgument;
                position = base + pos;
                if (result != nullptr)
                    *result = position;
                return Steinberg::kResultOk;
            }

            Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
            {
                if (pos != nullptr)
                    *pos = position;
                return Steinberg::kResultOk;
            }

            Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
            {
                size = (Steinberg::int64) bytes.getSize();
                return Steinberg::kResultOk;
            }

            Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kResultFalse; }

            Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
            {
                using Steinberg::FUnknownPrivate::iidEqual;
                if (iidEqual (iid, Steinberg::IBStream::iid) || iidEqual (iid, Steinberg::FUnknown::iid))
                {
                    *obj = static_cast<Steinberg::IBStream*> (this);
                    return Steinberg::kResultOk;
                }
                // The unsized stream answers kNoInterface here, which is the only way the two
                // streams differ.
                if (sized && iidEqual (iid, Steinberg::ISizeableStream::iid))
                {
                    *obj = static_cast<Steinberg::ISizeableStream*> (this);
                    return Steinberg::kResultOk;
                }
                *obj = nullptr;
                return Steinberg::kNoInterface;
            }

            // No reference count is kept; the stream lives on the caller's stack and goes away at
            // the end of its loop pass.
            Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
            Steinberg::uint32 PLUGIN_API release() override { return 1000; }

        private:
            const juce::MemoryBlock& bytes;
            const bool sized;
            // Shared by read, seek and tell; starts at the beginning of the block.
            Steinberg::int64 position = 0;
        };
    }

    Steinberg::tresult vst3SetStateAnswer (juce::AudioPluginInstance& p, const juce::MemoryBlock& componentBytes)
    {
        // Picks up the IComponent pointer only when the instance is a VST3 client; for any other
        // it stays null.
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };
        ComponentOf visitor;
        p.getExtensions (visitor);
        if (visitor.component == nullptr)
            return Steinberg::kNotImplemented;

        Steinberg::tresult answers[2] {};
        // The sized stream goes first, so its load happens before the unsized one's; each new
        // stream starts at position 0.
        for (const bool sized : { true, false })
        {
            StateStream stream (componentBytes, sized);
            answers[sized ? 0 : 1] = visitor.component->setState (&stream);
        }
        // Matching answers are returned as they are; differing ones collapse into kInternalError.
        return answers[0] == answers[1] ? answers[0] : Steinberg::kInternalError;
    }

    juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& p)
    {
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        ComponentOf visitor;
        p.getExtensions (visitor);
        juce::StringArray names;
        if (visitor.component == nullptr)
            return names;

        Steinberg::Vst::IUnitInfo* units = nullptr;
        // The unit-info interface is asked of the component; without it the list stays empty.
        if (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units) != Steinberg::kResultOk || units == nullptr)
            return names;

        // Lists whose info cannot be read are skipped, as are names the plug-in refuses.
        for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            Steinberg::Vst::ProgramListInfo info {};
            if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                continue;
            for (Steinberg::int32 k = 0; k < info.programCount; ++k)
            {
                Steinberg::Vst::String128 name {};
                // String128 holds zero-terminated UTF-16 characters, read here through a UTF-16
                // pointer.
                if (units->getProgramName (info.id, k, name) == Steinberg::kResultOk)
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
            }
        }
        // Balances the reference that queryInterface added.
        units->release();
        return names;
    }
}
