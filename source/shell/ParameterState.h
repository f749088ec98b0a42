#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "shell/ParameterTable.h"
#include "shell/ParameterTree.h"

namespace mbfx::shell
{

struct UiStateDefault
{
    juce::String defaultValue;
    juce::String propertyName;
};

// The parameter layer of the processor: creates the parameters, holds the GUI state (mirrored in
// the tree's "uistate" child), and carries the processor's listener and timer set.
class ParameterState : public ParameterTree,
                       public juce::MultiTimer,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numUiStates = 10;
    static constexpr int firstBandViewPosIndex = 6, lastBandViewPosIndex = 8;
    static constexpr int lockStatesIndex = 9;
    static inline const juce::Identifier stateTreeType { "ZUZUROZE2" };
    static inline const juce::Identifier uiStateType { "uistate" };

    ParameterState();
    ~ParameterState() override;

    juce::AudioProcessorValueTreeState* getValueTreeState() override { return valueTreeState.get(); }

    virtual void setFxOrder (int band, const int order[5]);

    void timerCallback (int) override {}

    void createParametersAndState();

    juce::ValueTree getUiState() const;

    juce::String getLockStates() const;
    void setLockStates (int index, bool locked);
    juce::String getFxHideStates (int band) const;
    void setFxHideStates (int band, int index, bool hidden);
    juce::String getFxOrder (int band) const;
    double getBandViewPos (int band) const;
    void setBandViewPos (int band, double position);

    // What a loaded state leaves in GUI-state property `index`: for a band-view position the
    // number `text` starts with (nothing after it), for a list `text` when it holds the numbers
    // the list expects, otherwise the property's default.
    juce::String uiStateTextOrDefault (int index, const juce::String& text) const;

    // GUI-state property `index` (0..9) by its place in uiStateDefaults; any thread.
    juce::String getUiStateText (int index) const;
    void setUiStateText (int index, const juce::String& text);

    UiStateDefault uiStateDefaults[numUiStates];
    bool bandMuteSoloFlags[6] {};

protected:
    // Drops a mirror update still waiting for the message thread (before the tree goes).
    void cancelUiMirrorUpdate() { uiMirrorUpdater.cancelPendingUpdate(); }

    // By property name; a name that is not one of the ten reads empty and goes to the tree only.
    juce::String getUiProperty (const juce::String& name) const;
    void setUiProperty (const juce::String& name, const juce::String& value);

private:
    void setFlagToken (const juce::String& name, int index, bool on, int lastIndex);
    int uiIndexOf (const juce::String& name) const;
    void writeUiMirror();

    // The GUI state itself, under stateLock. The tree's "uistate" child mirrors it, written only
    // on the message thread, where the tree's own timer writes the rest of the tree: at once for
    // a change made there, through uiMirrorUpdater for a change made on another thread.
    juce::String uiValues[numUiStates];

    struct UiMirrorUpdater : public juce::AsyncUpdater
    {
        explicit UiMirrorUpdater (ParameterState& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.writeUiMirror(); }
        ParameterState& owner;
    };
    UiMirrorUpdater uiMirrorUpdater { *this };
};

} // namespace mbfx::shell
