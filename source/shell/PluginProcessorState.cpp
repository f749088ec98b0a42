#include "shell/PluginProcessor.h"

#include "core/GuardedXml.h"
#include "core/NumberText.h"
#include "core/TextBounds.h"

namespace mbfx::shell
{

namespace
{
    constexpr core::XmlTextLimits chunkLimits { PluginProcessor::maxChunkTextBytes };
    constexpr core::XmlTextLimits pastedTextLimits { PluginProcessor::maxPastedTextBytes };

    // The general number form: at most 6 significant digits, no trailing zeros.
    juce::String numberText (float value) { return juce::String (value); }
}

void PluginProcessor::writeStateToXml (juce::XmlElement& xml)
{
    const juce::ScopedLock sl (stateLock);
    xml.setAttribute ("pluginVersion", numberText (juce::String (JucePlugin_VersionString).getFloatValue()));
    xml.setAttribute ("presetName", presetName.toString());
    xml.setAttribute ("lastPresetFolder", lastPresetFolder);

    if (valueTreeState != nullptr)
    {
        for (int k = 0; k < numUiStates; ++k)
            xml.setAttribute (uiStateDefaults[k].propertyName, getUiStateText (k));

        for (int i = 0; i < ParameterTable::numParameters; ++i)
        {
            const auto* raw = rawValueAt (i);
            xml.setAttribute (parameterTable.attributeNames.getReference (i), numberText (raw != nullptr ? raw->load() : 0.0f));
        }
    }
}

std::unique_ptr<juce::XmlElement> PluginProcessor::createStateXml()
{
    auto xml = std::make_unique<juce::XmlElement> (stateRootTag);
    writeStateToXml (*xml);
    return xml;
}

void PluginProcessor::getStateAsXmlText (juce::String& text)
{
    auto xml = createStateXml();
    text = xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml();
    copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    setStateInformationChecked (data, sizeInBytes);
}

std::optional<bool> PluginProcessor::setStateInformationChecked (const void* data, int sizeInBytes)
{
    // Same framing as the framework's binary XML reader; the text goes through the guarded parse.
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != juce::ByteOrder::littleEndianInt ("VC2!"))
        return false;

    // A stored length beyond the bytes present is a chunk cut short (a damaged project): what is
    // left of its text is no whole state.
    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength <= 0 || storedLength > sizeInBytes - 8)
        return false;

    if (auto xml = core::parseGuardedXml (bytes + 8, (size_t) storedLength, chunkLimits))
        return loadStateFromXml (xml.get());
    return false;
}

void PluginProcessor::loadStateFromXmlText (const juce::String& text)
{
    if (auto xml = core::parseGuardedXml (text, pastedTextLimits))
        loadStateFromXml (xml.get());
}

bool PluginProcessor::loadStateFromXml (const juce::XmlElement* xml)
{
    const juce::ScopedLock sl (stateLock);
    const bool isState = xml != nullptr && xml->hasTagName (stateRootTag);
    if (isState)
    {
        isLoading = true;
        ++stateLoads;

        // Bounded, so that the state saved next stays far below the load caps and loads back.
        presetName = core::utf8Prefix (xml->getStringAttribute ("presetName", "Preset"), core::maxPresetNameBytes);

        const bool treeExists = valueTreeState != nullptr;
        if (treeExists)
        {
            for (int k = 0; k < numUiStates; ++k)
            {
                if (k == lockStatesIndex && ! firstStateLoad)
                    continue;
                const auto& d = uiStateDefaults[k];
                const auto text = xml->getStringAttribute (d.propertyName, d.defaultValue);
                setUiStateText (k, uiStateTextOrDefault (k, text));
            }
        }

        bool locks[4] {};
        const auto lockText = treeExists ? getLockStates() : juce::String ("0_0_0_0");
        if (lockText.isNotEmpty())
        {
            const auto tokens = juce::StringArray::fromTokens (lockText, "_", "\"");
            for (int k = 0; k < juce::jmin (4, tokens.size()); ++k)
                locks[k] = tokens[k].getIntValue() > 0;
        }

        auto isLocked = [&locks] (int row) {
            return (locks[0] && row >= 4 && row <= 7)
                   || (locks[1] && row >= 43 && row <= 46)
                   || (locks[2] && row >= 82 && row <= 85)
                   || (locks[3] && row >= 120 && row <= 122);
        };

        {
            // The band mute and solo values load as the state holds them: with the rules running
            // row by row, a loaded solo would mute bands that the state holds unmuted.
            const juce::ScopedValueSetter<bool> holdRules (holdingBandRules, true);
            for (int i = 0; i < ParameterTable::numParameters; ++i)
            {
                if (! firstStateLoad && isLocked (i))
                    continue;

                // A missing attribute loads as 0; so does a value that is not a finite number.
                const auto value = core::finiteNumber (xml->getStringAttribute (parameterTable.ids[i]));
                const auto& range = parameterTable.ranges.getReference (i);
                setParameterValue (i, value.has_value() ? (float) juce::jlimit ((double) range.start, (double) range.end, *value)
                                                        : 0.0f);
            }
            settleLoadedBandControls();
        }

        // The changes queued before and during the load find the flags already agreeing with
        // their parameters, and change nothing.
        applyPendingBandRules();

        // A mark still pending from a change made before the load belongs to the old preset.
        presetMarkRequest.drop();
        juce::MultiTimer::stopTimer (presetFadeTimerId);
    }

    isLoading = false;
    firstStateLoad = false;
    return isState;
}

} // namespace mbfx::shell
