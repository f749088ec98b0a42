#pragma once

#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace mbfx::gui
{
// One modulation slot of an effect-unit knob or of the mix: a small depth knob (0..1, 0.5 =
// no modulation) and a source number 0..10 (0 none, 1..4 LFO 1..4, 5 and 6 envelope
// follower 1 and 2, 7..10 macro 1..4), bound to the unit's "moddep" and "modsrc" parameters.
// The source is chosen from the right-click menu or by dropping the "lfo1" or "env1" drag
// handle on the knob. Only the sources this edition renders stay assigned: every change of
// the source, from wherever it comes, folds 2..4 to LFO 1, 6 to envelope follower 1 and the
// macros to none, and the binding stores the folded value.
//
// The depth knob shows the source's tag and colour: its text value suffix holds the tag,
// which only the knob's look reads (the knob has no text box and no value popup), and its
// track and text colours the source colour. Message thread only.
class ModSlotKnob : public PanelBase,
                    public juce::DragAndDropTarget
{
public:
    static constexpr int numSources = 11;
    static constexpr int lfoSource = 1, envelopeSource = 5;

    // The depth knob: a right press opens the slot's source menu instead of dragging, and a
    // dragged depth within 0.495 .. 0.505 (exclusive) snaps to 0.5.
    class PopupSlider : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        double snapValue (double attemptedValue, DragMode) override;
    };

    ModSlotKnob();
    ~ModSlotKnob() override;

    // Binds depth and source of slot `slot` (0, 1) of knob `knob` (0..3, 4 the mix) of a
    // unit; an ID the tree lacks leaves that value unbound.
    void attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit, int knob, int slot);

    double getDepth() const { return depthKnob.getValue(); }
    void setDepth (double depth);
    double getSource() const { return sourceValue.getValue(); }
    // A source that is not a number sets none.
    void setSource (double source);
    bool hasSource() const { return getSource() > 0.0; }

    // Depth 0.5 and no source.
    void resetAssignment();

    // Sets the tag and colours from the source; a source outside 0..10 or not finite reads as 0.
    void updateSourceLook();

    void showSourceMenu();

    // The source a menu result gives: 1 for "LFO 1" (2), 5 for "EnvF 1" (6), otherwise 0,
    // also for a dismissed menu.
    static int sourceForMenuResult (int result);
    static juce::PopupMenu createSourceMenu();
    void sourceMenuResult (int result);

    // The tag and scheme colour entry of a source 0..10.
    static juce::String tagFor (int source);
    static int colourEntryFor (int source);

    PopupSlider& getDepthKnob() { return depthKnob; }
    juce::Slider& getSourceValue() { return sourceValue; }

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void updateLayout() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    // Folds the source to a rendered one; runs on every change of the source value.
    void filterSource();

    // Stores a folded source that arrived from the parameter: the binding ignores changes
    // its own update makes, so the write waits for the message loop.
    void handleAsyncUpdate() override;

    void setDropHighlight (bool on);

    juce::SharedResourcePointer<ModDepthKnobLook> look;
    PopupSlider depthKnob;
    juce::Slider sourceValue;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> depthBinding, sourceBinding;
    juce::RangedAudioParameter* sourceParameter = nullptr;
    const juce::StringArray acceptedDescriptions { "lfo1", "----", "----", "----", "env1",
                                                   "----", "----", "----", "----", "----" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlotKnob)
};
}
