/*
 * Implements one modulation slot from a visible depth knob and a hidden source slider, each bound
 * to its own parameter. Every change of the source slider runs filterSource. It either refreshes
 * the look or writes a folded source back into the slider and schedules handleAsyncUpdate to push
 * that value to the parameter inside a change gesture. Sources also arrive through setSource, from
 * the right-click menu via sourceMenuResult, and from drops via itemDropped. Each path ends in
 * updateSourceLook, which takes the tag from kTags and the colour from scheme entries 14 to 17.
 */
#include "gui/panels/unit/ModSlotKnob.h"
#include "gui/panels/editor/EditorPopups.h"

#include "core/ParameterIds.h"

#include <cmath>

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;

    // JUCE measures rotary angles clockwise from 12 o'clock, so 1.05π to 2.95π leaves a gap of
    // 0.1π centred at the bottom.
    const float kStartAngle = 1.05f * juce::MathConstants<float>::pi;
    const float kEndAngle = 2.95f * juce::MathConstants<float>::pi;

    // Single-precision bounds compared as double.
    constexpr float kSnapLow = 0.495f, kSnapHigh = 0.505f;

    const juce::Colour kSlotIdleTrack { 0xff87ceeb };
    const juce::Colour kSlotTextColour { 0xff999999 };
    const juce::Colour kDropIdle { 0xff303030 };
    const juce::Colour kDropHighlight { 0xffaaaaaa };
    constexpr float kSlotOutlineLightening = 0.8695652f;

    // The table is indexed by source number, one tag for each of the numSources sources.
    const char* const kTags[ModSlotKnob::numSources] = { "-", "L1", "L2", "L3", "L4", "E1", "E2", "M1", "M2", "M3", "M4" };

    // Menu item ids: 1 "None", 2 "LFO 1", 6 "EnvF 1"; the others stand for sources this
    // edition does not render.
    constexpr int kLfoItem = 2, kEnvelopeItem = 6, kNumMenuItems = 11;

    // The source as a table index: 0 for anything outside 0..10 or not finite.
    int sourceIndex (double source)
    {
        // The range test runs before the cast because converting NaN or an out-of-range double to
        // int is undefined. Fractions truncate, so 3.7 reads as 3.
        return std::isfinite (source) && source >= 0.0 && source < (double) ModSlotKnob::numSources ? (int) source : 0;
    }
}

//==============================================================================
void ModSlotKnob::PopupSlider::mouseDown (const juce::MouseEvent& e)
{
    // The base mouseDown is skipped on a right press, so no drag starts. Outside a ModSlotKnob the
    // press does nothing.
    if (e.mods.isRightButtonDown())
    {
        if (auto* slot = findParentComponentOfClass<ModSlotKnob>())
            slot->showSourceMenu();
        return;
    }

    juce::Slider::mouseDown (e);
}

double ModSlotKnob::PopupSlider::snapValue (double attemptedValue, DragMode)
{
    // This is called while dragging. For example, 0.503 becomes 0.5, while 0.505 and 0.495 stay as
    // they are.
    return attemptedValue > kSnapLow && attemptedValue < kSnapHigh ? 0.5 : attemptedValue;
}

//==============================================================================
ModSlotKnob::ModSlotKnob()
{
    addAndMakeVisible (depthKnob);
    depthKnob.setName ("Mod");
    depthKnob.setTooltip ("Mod Depth  :  sets the mod depth for this parameter");
    depthKnob.setLookAndFeel (look);
    depthKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    depthKnob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // With stopAtEnd true, a drag stops at either end of the arc instead of wrapping around.
    depthKnob.setRotaryParameters (kStartAngle, kEndAngle, true);

    const auto scheme2 = (*colourScheme)[2];
    depthKnob.setColour (juce::Slider::backgroundColourId, scheme2);
    depthKnob.setColour (juce::Slider::rotarySliderOutlineColourId, lightenedBy (scheme2, kSlotOutlineLightening));
    depthKnob.setColour (juce::Slider::trackColourId, kSlotIdleTrack);
    depthKnob.setColour (juce::Slider::textBoxTextColourId, kSlotTextColour);
    depthKnob.setColour (juce::Slider::textBoxBackgroundColourId, kDropIdle);
    depthKnob.setTextValueSuffix (kTags[0]);

    // This is set before any binding exists, so every later value the source slider takes,
    // including those the binding sets, passes through filterSource.
    sourceValue.onValueChange = [this] { filterSource(); };

    setOpaque (true);
    updateSourceLook();
}

ModSlotKnob::~ModSlotKnob()
{
    // Drops a queued parameter write, so handleAsyncUpdate cannot run on a slot being destroyed.
    cancelPendingUpdate();
}

void ModSlotKnob::attachToParameters (juce::AudioProcessorValueTreeState& tree, int band, int unit, int knob, int slot)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // The parameter IDs count knobs and slots from 1. For example, knob 4 (the mix), slot 0 gives
    // knob 5, slot 1.
    const auto depthId = Ids::modDepth (band, unit, knob + 1, slot + 1);
    const auto sourceId = Ids::modSource (band, unit, knob + 1, slot + 1);

    if (tree.getParameter (depthId) != nullptr)
        depthBinding = std::make_unique<SliderAttachment> (tree, depthId, depthKnob);

    if (auto* parameter = tree.getParameter (sourceId))
    {
        // The parameter is kept only when its ID exists. Without it, handleAsyncUpdate writes
        // nothing.
        sourceParameter = parameter;
        sourceBinding = std::make_unique<SliderAttachment> (tree, sourceId, sourceValue);
    }
}

void ModSlotKnob::setDepth (double depth)
{
    depthKnob.setValue (depth, juce::sendNotificationSync);
}

void ModSlotKnob::setSource (double source)
{
    // Sources come from unit preset files too: one that is not a number is none.
    sourceValue.setValue (std::isfinite (source) ? source : 0.0, juce::sendNotificationSync);
    // setValue notifies only when the value changes, so the look is refreshed here as well for a
    // source that was already set.
    updateSourceLook();
}

void ModSlotKnob::resetAssignment()
{
    setDepth (0.5);
    setSource (0.0);
}

juce::String ModSlotKnob::tagFor (int source)
{
    return kTags[sourceIndex (source)];
}

// Source 0 uses entry 14, 1 to 4 use 15, 5 and 6 use 16, and 7 to 10 use 17. For example, source 5
// gives 16.
int ModSlotKnob::colourEntryFor (int source)
{
    const auto n = sourceIndex (source);
    if (n == 0)
        return 14;
    if (n <= 4)
        return 15;
    if (n <= 6)
        return 16;
    return 17;
}

void ModSlotKnob::updateSourceLook()
{
    const auto n = sourceIndex (sourceValue.getValue());
    depthKnob.setTextValueSuffix (tagFor (n));

    const auto colour = (*colourScheme)[colourEntryFor (n)];
    depthKnob.setColour (juce::Slider::trackColourId, colour);
    depthKnob.setColour (juce::Slider::textBoxTextColourId, colour);
}

void ModSlotKnob::filterSource()
{
    const auto v = sourceValue.getValue();

    // Setting the folded value re-enters filterSource, which then reaches an updateSourceLook
    // branch. For example, 3 becomes 1 and 8 becomes 0, each then refreshing the look.
    const auto fold = [this] (double source) {
        sourceValue.setValue (source, juce::sendNotificationSync);
        triggerAsyncUpdate();
    };

    // Fractions also fold: 2.5 falls in the LFO range, is not 1, and so becomes 1.
    if (! (v >= 1.0)) // also a source that is not a number
        updateSourceLook();
    else if (v <= 4.0)
        v == 1.0 ? updateSourceLook() : fold (lfoSource);
    else if (v <= 6.0)
        v == 5.0 ? updateSourceLook() : fold (envelopeSource);
    else
        fold (0.0);
}

void ModSlotKnob::handleAsyncUpdate()
{
    if (sourceParameter == nullptr)
        return;

    // The parameter is compared in its normalised 0..1 form. The gesture is opened only when the
    // value differs, so a value the binding already stored causes no extra host change.
    const auto target = sourceParameter->convertTo0to1 ((float) sourceValue.getValue());
    if (sourceParameter->getValue() != target)
    {
        sourceParameter->beginChangeGesture();
        sourceParameter->setValueNotifyingHost (target);
        sourceParameter->endChangeGesture();
    }
}

//==============================================================================
juce::PopupMenu ModSlotKnob::createSourceMenu()
{
    // Item IDs start at 1 because a JUCE menu reports 0 for a dismissal.
    juce::PopupMenu menu;
    for (int item = 1; item <= kNumMenuItems; ++item)
        menu.addItem (item, item == 1 ? "None" : item == kLfoItem    ? "LFO 1"
                                             : item == kEnvelopeItem ? "EnvF 1"
                                                                     : "----");
    return menu;
}

int ModSlotKnob::sourceForMenuResult (int result)
{
    if (result == kLfoItem)
        return lfoSource;
    if (result == kEnvelopeItem)
        return envelopeSource;
    return 0;
}

void ModSlotKnob::showSourceMenu()
{
    // The menu is sized from the slot width. For example, w = 20 gives a minimum width of 60 and
    // items 20 pixels high.
    const auto w = layoutArea.getWidth();
    const auto options = juce::PopupMenu::Options()
                             .withMinimumWidth (3 * w)
                             .withStandardItemHeight (w)
                             .withMaximumNumColumns (8)
                             .withTargetComponent (&depthKnob)
                             .withParentComponent (getTopLevelComponent());

    // The callback checks the SafePointer, so a slot deleted while the menu is open is not
    // touched.
    showEditorMenu (*this, createSourceMenu(), options, [safe = SafePointer<ModSlotKnob> (this)] (int result) {
        if (safe != nullptr)
            safe->sourceMenuResult (result);
    });
}

void ModSlotKnob::sourceMenuResult (int result)
{
    setSource (sourceForMenuResult (result));
    updateSourceLook();
    depthKnob.repaint();
}

//==============================================================================
bool ModSlotKnob::isInterestedInDragSource (const SourceDetails& details)
{
    // Descriptions are matched as whole strings against acceptedDescriptions.
    return acceptedDescriptions.contains (details.description.toString());
}

void ModSlotKnob::setDropHighlight (bool on)
{
    depthKnob.setColour (juce::Slider::textBoxBackgroundColourId, on ? kDropHighlight : kDropIdle);
    depthKnob.repaint();
}

void ModSlotKnob::itemDragEnter (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        setDropHighlight (true);
}

void ModSlotKnob::itemDragExit (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        setDropHighlight (false);
}

void ModSlotKnob::itemDropped (const SourceDetails& details)
{
    const auto index = acceptedDescriptions.indexOf (details.description.toString());
    if (index < 0)
        return;

    // The list position plus one is the source number: "lfo1" at index 0 gives 1, "env1" at index
    // 4 gives 5.
    setSource (index + 1);
    updateSourceLook();
    setDropHighlight (false);
}

//==============================================================================
void ModSlotKnob::updateLayout()
{
    recordLayoutArea();
}

void ModSlotKnob::resized()
{
    updateLayout();
    // The depth knob fills the whole slot.
    depthKnob.setBounds (layoutArea);
}

void ModSlotKnob::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[2]);
}
}
