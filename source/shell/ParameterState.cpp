#include "shell/ParameterState.h"

#include "core/NumberText.h"

namespace mbfx::shell
{

namespace
{
    bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // Up to nine digits every int reader takes without overflow.
    constexpr int maxIntegerDigits = 9;

    // The lists hold four or five flags or unit numbers; the bound keeps a saved state small
    // whatever a loaded one held.
    constexpr int maxListTokens = 16;

    // A band-view position is written with six significant digits (or as the default "0.f").
    constexpr int maxBandViewPosChars = 32;

    // The order, collapse and lock texts: up to maxListTokens integers joined by "_", each an
    // optional minus sign and one to nine digits. Empty tokens, other characters, longer numbers
    // and longer lists fail.
    bool isIntegerList (const juce::String& text)
    {
        auto p = text.getCharPointer();
        for (int tokens = 1; tokens <= maxListTokens; ++tokens)
        {
            if (*p == '-')
                ++p;
            int digits = 0;
            for (; isAsciiDigit (*p); ++p)
                ++digits;
            if (digits == 0 || digits > maxIntegerDigits)
                return false;
            if (p.isEmpty())
                return true;
            if (p.getAndAdvance() != '_')
                return false;
        }
        return false;
    }

    // The number at the start of a position's text, as written there, with the float suffix
    // of the default "0.f"; whatever follows it is not kept. A number written longer than any
    // position is comes back in the form setBandViewPos writes.
    juce::String bandViewPosText (const juce::String& text, double position)
    {
        const auto span = core::leadingNumberSpan (text);
        if (! span.has_value())
            return juce::String (position);

        auto end = span->getEnd();
        if (text[end] == 'f')
            ++end;
        return end - span->getStart() <= maxBandViewPosChars ? text.substring (span->getStart(), end) : juce::String (position);
    }
}

ParameterState::ParameterState()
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

ParameterState::~ParameterState()
{
    for (int i = 0; i < 8; ++i)
        stopTimer (i);
    cancelUiMirrorUpdate();
}

void ParameterState::setFxOrder (int, const int[5]) {}

void ParameterState::createParametersAndState()
{
    auto& tree = *valueTreeState;
    parameterIds.clear();

    for (int i = 0; i < ParameterTable::numParameters; ++i)
    {
        const auto& id = parameterTable.ids[i];
        const auto& name = parameterTable.names[i];

        using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;
        auto* parameter = tree.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID { id, 1 }, name, parameterTable.ranges[i], parameterTable.defaults[i],
            Attributes().withLabel (name).withMeta (parameterTable.isMeta (i)).withAutomatable (false)));
        setRowParameter (i, parameter);

        tree.addParameterListener (id, this);
        parameterIds.add (id);
        parameterChanged (id, parameterTable.defaults[i]);
    }

    tree.state = juce::ValueTree (stateTreeType);

    juce::ValueTree ui (uiStateType);
    {
        const juce::ScopedLock sl (stateLock);
        for (int k = 0; k < numUiStates; ++k)
        {
            uiValues[k] = uiStateDefaults[k].defaultValue;
            ui.setProperty (uiStateDefaults[k].propertyName, uiValues[k], nullptr);
        }
    }
    tree.state.addChild (ui, 0, nullptr);
    boundUndoSteps();
}

juce::ValueTree ParameterState::getUiState() const
{
    if (valueTreeState == nullptr)
        return {};
    return valueTreeState->state.getChildWithName (uiStateType);
}

int ParameterState::uiIndexOf (const juce::String& name) const
{
    for (int k = 0; k < numUiStates; ++k)
        if (uiStateDefaults[k].propertyName == name)
            return k;
    return -1;
}

juce::String ParameterState::getUiStateText (int index) const
{
    const juce::ScopedLock sl (stateLock);
    return juce::isPositiveAndBelow (index, numUiStates) ? uiValues[index] : juce::String();
}

void ParameterState::setUiStateText (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, numUiStates))
        return;

    {
        const juce::ScopedLock sl (stateLock);
        if (valueTreeState == nullptr)
            return;
        uiValues[index] = text;
    }

    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        writeUiMirror();
    else
        uiMirrorUpdater.triggerAsyncUpdate();
}

void ParameterState::writeUiMirror()
{
    const juce::ScopedLock sl (stateLock);
    auto ui = getUiState();
    if (! ui.isValid())
        return;
    for (int k = 0; k < numUiStates; ++k)
        ui.setProperty (uiStateDefaults[k].propertyName, uiValues[k], nullptr);
}

juce::String ParameterState::getUiProperty (const juce::String& name) const
{
    return getUiStateText (uiIndexOf (name));
}

void ParameterState::setUiProperty (const juce::String& name, const juce::String& value)
{
    if (const int index = uiIndexOf (name); index >= 0)
        setUiStateText (index, value);
    else if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        getUiState().setProperty (name, value, nullptr); // not one of the ten: never saved or read
}

juce::String ParameterState::getLockStates() const { return getUiProperty ("lockStates"); }
juce::String ParameterState::getFxHideStates (int band) const { return getUiProperty ("fxHideStates" + juce::String (band + 1)); }
juce::String ParameterState::getFxOrder (int band) const { return getUiProperty ("fxOrder" + juce::String (band + 1)); }

double ParameterState::getBandViewPos (int band) const
{
    return core::finiteNumber (getUiProperty ("bandViewPos" + juce::String (band + 1))).value_or (0.0);
}

void ParameterState::setBandViewPos (int band, double position)
{
    // The editor reads the position back as a number; a non-finite one is not kept.
    if (! std::isfinite (position))
        return;
    setUiProperty ("bandViewPos" + juce::String (band + 1), juce::String (position));
}

juce::String ParameterState::uiStateTextOrDefault (int index, const juce::String& text) const
{
    const auto& fallback = uiStateDefaults[index].defaultValue;
    if (index >= firstBandViewPosIndex && index <= lastBandViewPosIndex)
    {
        // Read as getBandViewPos reads it: the number at the start, so "0.f" is 0.
        const auto position = core::finiteNumber (text);
        return position.has_value() ? bandViewPosText (text, *position) : fallback;
    }
    return isIntegerList (text) ? text : fallback;
}

void ParameterState::setLockStates (int index, bool locked) { setFlagToken ("lockStates", index, locked, 3); }

void ParameterState::setFxHideStates (int band, int index, bool hidden)
{
    setFlagToken ("fxHideStates" + juce::String (band + 1), index, hidden, 4);
}

void ParameterState::setFlagToken (const juce::String& name, int index, bool on, int lastIndex)
{
    const juce::ScopedLock sl (stateLock);
    const auto current = getUiProperty (name);
    if (current.isEmpty())
        return;

    const auto tokens = juce::StringArray::fromTokens (current, "_", "\"");
    juce::String text;
    for (int k = 0; k < tokens.size(); ++k)
    {
        text << (k == index ? juce::String (on ? "1" : "0") : tokens[k]);
        if (k != lastIndex)
            text << "_";
    }
    setUiProperty (name, text);
}

} // namespace mbfx::shell
