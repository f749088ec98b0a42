#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "shell/ParameterTable.h"

namespace mbfx::shell
{

// Owns the parameter tree, its undo manager and the index-to-ID list through which the
// rest of the plug-in sets a parameter by its table row.
class ParameterTree
{
public:
    ParameterTree();
    virtual ~ParameterTree();

    virtual juce::AudioProcessorValueTreeState* getValueTreeState() = 0;

    // Sets row `index` (0..154) to a plain value, notifying the host and every listener.
    void setParameterValue (int index, float plainValue);

    // Row `index`'s parameter and its plain value, null before the parameters exist or for a
    // row outside the table.
    juce::RangedAudioParameter* parameterAt (int index) const noexcept;
    std::atomic<float>* rawValueAt (int index) const noexcept;

    // Runs on the setting thread once every listener has seen a change made by setParameterValue.
    virtual void afterParameterSet() {}

    // Puts every parameter back to its table default, in row order.
    void resetAllParameters();

    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    juce::UndoManager undoManager;

    // Most changes one undo step holds: every parameter twice over, more than a gesture, a
    // preset load or a reset in the editor makes.
    static constexpr int maxChangesPerUndoStep = 2 * ParameterTable::numParameters;

    const ParameterTable& parameterTable = ParameterTable::shared();
    bool isInitialised = false;
    juce::StringArray parameterIds;
    juce::CriticalSection resetLock;

    // Guards the GUI state in the tree, the preset name and the band rules against host calls
    // on other threads; taken by every reader and writer of them, never by the audio thread.
    juce::CriticalSection stateLock;

protected:
    // Taken when the parameters are made, so that setting and saving by row need no search.
    void setRowParameter (int index, juce::RangedAudioParameter* parameter);

    // Keeps the undo history within its limits once the tree's state exists (see StepBound).
    void boundUndoSteps();

private:
    // The undo manager drops old steps once the history outgrows its limit but never cuts the
    // step under way, and the tree's timer writes every value a host sets through it (up to 50
    // times a second): with a host automating between two gestures in the editor, or with no
    // editor at all, one step would grow for as long as the host sets values. A step that holds
    // the most changes one may hold is closed before the next change.
    struct StepBound : public juce::ValueTree::Listener
    {
        explicit StepBound (juce::UndoManager& u) : undo (u) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        juce::UndoManager& undo;
    };
    StepBound stepBound { undoManager };

    juce::RangedAudioParameter* rowParameters[ParameterTable::numParameters] {};
    std::atomic<float>* rowValues[ParameterTable::numParameters] {};

    JUCE_DECLARE_NON_COPYABLE (ParameterTree)
};

} // namespace mbfx::shell
