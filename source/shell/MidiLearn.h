#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mbfx::shell
{

// MIDI-learn state with its learn window and popup menu. The plug-in takes no MIDI, so the
// handler stays idle; it is the base of the settings holder.
class MidiLearn : public juce::Timer
{
public:
    static constexpr int learnWindowMs = 5000;

    MidiLearn();
    ~MidiLearn() override;

    void timerCallback() override;
    virtual void showMidiLearnMenu (const juce::MouseEvent& e);

    juce::PopupMenu createLearnMenu (const juce::String& parameterId) const;
    void runLearnMenu (const juce::MouseEvent& e, const juce::String& parameterId);

    // Applies a chosen item of the learn menu for parameterId.
    void handleMenuResult (int item, const juce::String& parameterId);

    juce::String learnTarget;
    bool learning = false;
    juce::StringArray ccAssignments;
    juce::StringArray learnableIds;

private:
    void buildLearnableIds();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiLearn)
};

} // namespace mbfx::shell
