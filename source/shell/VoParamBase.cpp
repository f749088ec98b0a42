/*
 * Keeps the plug-in's parameters and a tree of editor state. `createParametersAndState` must run
 * first, with `valueTreeState` set. It creates one parameter per entry of `parameterTable`,
 * records their ids in table order, and adds a UI child holding default texts. After that,
 * parameters are set by table index through `setParameterValue`. The editor's per-band texts are
 * read and written as properties of the UI child, addressed by 0-based band numbers.
 */
#include "VoParamBase.h"

VoValueTreeHandler::VoValueTreeHandler() = default;

VoValueTreeHandler::~VoValueTreeHandler() = default;

void VoValueTreeHandler::setParameterValue (int index, float plainValue)
{
    auto* tree = getValueTreeState();
    // An index outside the recorded ids, or a missing state, is ignored.
    if (tree == nullptr || ! juce::isPositiveAndBelow (index, parameterIds.size()))
        return;

    if (auto* param = tree->getParameter (parameterIds[index]))
    {
        // A non-finite value would poison the tree; it counts as a missing value (0).
        const auto safeValue = std::isfinite (plainValue) ? plainValue : 0.0f;
        // Plain values are converted into the parameter's 0-to-1 range before the host is told.
        param->setValueNotifyingHost (param->convertTo0to1 (safeValue));
        // Runs only when the parameter was found and set.
        afterParameterSet();
    }
}

void VoValueTreeHandler::resetAllParameters()
{
    // Holds the reset lock so that every default is set in one pass without another reset
    // interleaving.
    const juce::ScopedLock sl (resetLock);
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        setParameterValue (i, parameterTable.defaults[i]);
}

VoParamBase::VoParamBase()
    : uiStateDefaults { { "0_1_2_3_4", "fxOrder1" },
                        { "0_1_2_3_4", "fxOrder2" },
                        { "0_1_2_3_4", "fxOrder3" },
                        { "0_1_1_1_1", "fxHideStates1" },
                        { "0_1_1_1_1", "fxHideStates2" },
                        { "0_1_1_1_1", "fxHideStates3" },
                        { "0.f", "bandViewPos1" },
                        { "0.f", "bandViewPos2" },
                        { "0.f", "bandViewPos3" },
                        { "0_0_0_0", "lockStates" } }
{
}

VoParamBase::~VoParamBase()
{
    for (int i = 0; i < 8; ++i)
        stopTimer (i);
}

void VoParamBase::setFxOrder (int, const int[5]) {}

void VoParamBase::createParametersAndState()
{
    auto& tree = *valueTreeState;
    parameterIds.clear();

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = parameterTable.ids[i];
        const auto& name = parameterTable.names[i];

        using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;
        tree.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID { id, 1 }, name, parameterTable.ranges[i], parameterTable.defaults[i],
            Attributes().withLabel (name)
                        .withMeta (parameterTable.isMeta (i))
                        .withAutomatable (false)));

        // Ids are added in table order, so index i in `parameterIds` matches entry i of the table.
        tree.addParameterListener (id, this);
        parameterIds.add (id);
        // Reports each default once, so the listener side starts from the same values as the
        // parameters.
        parameterChanged (id, parameterTable.defaults[i]);
    }

    // Replaces the whole state tree, so any earlier UI child is dropped.
    tree.state = juce::ValueTree (stateTreeType);

    juce::ValueTree ui (uiStateType);
    for (const auto& d : uiStateDefaults)
        ui.setProperty (d.propertyName, d.defaultValue, nullptr);
    // The UI child is inserted at position 0, holding the default texts.
    tree.state.addChild (ui, 0, nullptr);
}

juce::ValueTree VoParamBase::getUiState() const
{
    if (valueTreeState == nullptr)
        return {};
    // Without a state, or without a UI child, this is an invalid tree, which reads as empty text
    // and ignores writes.
    return valueTreeState->state.getChildWithName (uiStateType);
}

juce::String VoParamBase::getUiProperty (const juce::String& name) const
{
    return getUiState().getProperty (name).toString();
}

void VoParamBase::setUiProperty (const juce::String& name, const juce::String& value)
{
    auto ui = getUiState();
    if (ui.isValid())
        ui.setProperty (name, value, nullptr);
}

juce::String VoParamBase::getLockStates() const { return getUiProperty ("lockStates"); }
// Bands count from 0 while property names count from 1: band 0 reads "fxHideStates1".
juce::String VoParamBase::getFxHideStates (int band) const { return getUiProperty ("fxHideStates" + juce::String (band + 1)); }
juce::String VoParamBase::getFxOrder (int band) const { return getUiProperty ("fxOrder" + juce::String (band + 1)); }

double VoParamBase::getBandViewPos (int band) const
{
    // A stored "0.f" reads as 0.
    return getUiProperty ("bandViewPos" + juce::String (band + 1)).getDoubleValue();
}

void VoParamBase::setBandViewPos (int band, double position)
{
    setUiProperty ("bandViewPos" + juce::String (band + 1), juce::String (position));
}

// lockStates holds four tokens, indices 0 to 3.
void VoParamBase::setLockStates (int index, bool locked) { setFlagToken ("lockStates", index, locked, 3); }

void VoParamBase::setFxHideStates (int band, int index, bool hidden)
{
    // Each hide state holds five tokens, indices 0 to 4.
    setFlagToken ("fxHideStates" + juce::String (band + 1), index, hidden, 4);
}

void VoParamBase::setFlagToken (const juce::String& name, int index, bool on, int lastIndex)
{
    const auto current = getUiProperty (name);
    // An empty or absent property is left as it is and never created.
    if (current.isEmpty())
        return;

    const auto tokens = juce::StringArray::fromTokens (current, "_", "\"");
    juce::String text;
    for (int k = 0; k < tokens.size(); ++k)
    {
        // Replaces only the token at `index`: lockStates "0_0_0_0" with index 1 set on becomes
        // "0_1_0_0".
        text << (k == index ? juce::String (on ? "1" : "0") : tokens[k]);
        // No separator follows the token at `lastIndex`, which keeps the text in its
        // underscore-joined shape.
        if (k != lastIndex)
            text << "_";
    }
    setUiProperty (name, text);
}
