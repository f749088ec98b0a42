/*
 * Gives row-based access to the plug-in's parameters: setRowParameter caches each row's parameter
 * and raw value once, and setParameterValue clamps a plain value, converts it to the normalised
 * range, notifies the host, then runs the afterParameterSet hook. A tree listener starts a new
 * undo transaction once the current one holds maxChangesPerUndoStep changes.
 */
#include "shell/ParameterTree.h"
#include <cmath>

namespace mbfx::shell
{

ParameterTree::ParameterTree() = default;

ParameterTree::~ParameterTree()
{
    // The listener was only added when the state existed, so removal is guarded the same way.
    if (valueTreeState != nullptr)
        valueTreeState->state.removeListener (&stepBound);
}

void ParameterTree::setParameterValue (int index, float plainValue)
{
    auto* tree = getValueTreeState();
    // The index must also be within parameterIds, not only within the table that parameterAt
    // checks.
    if (tree == nullptr || ! juce::isPositiveAndBelow (index, parameterIds.size()))
        return;

    if (auto* param = parameterAt (index))
    {
        // A non-finite value would poison the tree; it counts as a missing value (0).
        const auto safeValue = std::isfinite (plainValue) ? plainValue : 0.0f;
        param->setValueNotifyingHost (param->convertTo0to1 (safeValue));
        afterParameterSet();
    }
}

juce::RangedAudioParameter* ParameterTree::parameterAt (int index) const noexcept
{
    return valueTreeState != nullptr && juce::isPositiveAndBelow (index, ParameterTable::numParameters) ? rowParameters[index] : nullptr;
}

std::atomic<float>* ParameterTree::rawValueAt (int index) const noexcept
{
    return valueTreeState != nullptr && juce::isPositiveAndBelow (index, ParameterTable::numParameters) ? rowValues[index] : nullptr;
}

void ParameterTree::setRowParameter (int index, juce::RangedAudioParameter* parameter)
{
    if (! juce::isPositiveAndBelow (index, ParameterTable::numParameters))
        return;
    rowParameters[index] = parameter;
    // A non-null parameter requires the tree's state to exist already.
    rowValues[index] = parameter != nullptr ? valueTreeState->getRawParameterValue (parameter->paramID) : nullptr;
}

void ParameterTree::boundUndoSteps()
{
    if (valueTreeState != nullptr)
        valueTreeState->state.addListener (&stepBound);
}

// No new transaction begins while an undo or redo is replaying.
void ParameterTree::StepBound::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Called inside the change's own perform, before the step takes it.
    if (! undo.isPerformingUndoRedo() && undo.getNumActionsInCurrentTransaction() >= maxChangesPerUndoStep)
        undo.beginNewTransaction();
}

void ParameterTree::resetAllParameters()
{
    // Holding resetLock stops two resets from interleaving their row writes.
    const juce::ScopedLock sl (resetLock);
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        setParameterValue (i, parameterTable.defaults[i]);
}

} // namespace mbfx::shell
