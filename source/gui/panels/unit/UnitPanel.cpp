/*
 * Builds and runs the panel of one effect unit. The constructor binds the knob columns, toggles,
 * power switch, type selector and mix to the unit's parameters with the loading flag set. A type
 * change goes through effectTypeChanged, which resets values only for the user's own choice
 * outside a load and then relabels from the effect-type table. Layout is computed into one Layout
 * struct by updateLayout and layOutTitle, which resized applies to the children and paint draws
 * from. Drag-and-drop between units of one band ends in the parent UnitList's moveUnit.
 */
#include "gui/panels/unit/UnitPanel.h"
#include "gui/toolkit/PixelTruncation.h"

#include "core/ParameterIds.h"
#include "gui/panels/editor/PluginEditor.h"
#include "gui/panels/unit/UnitList.h"

namespace mbfx::gui
{
namespace
{
    using Ids = core::ParameterIds;
    using Table = nodes::EffectTypeTable;

    constexpr int kNumUnitsPerBand = 5;
    constexpr int kFirstAccentEntry = 7; // scheme colours 7..13 follow the menu's groups

    const juce::Colour kToggleOn { 0xff87ceeb };
    const juce::Colour kToggleTextOff { 0xffa5a5a5 };
    const juce::Colour kToggleTextOn { 0xff202020 };
    const juce::Colour kUnitLightText { 0xffdddddd };
    const juce::Colour kCollapseTextOff { 0xff707070 };
    const juce::Colour kMenuTextOff { 0xff606060 };
    const juce::Colour kRandomClearTextOff { 0xff707070 };
    const juce::Colour kRandomClearTextOn { 0xffeeeeee };
    const juce::Colour kSelectorOutline { 0xff606060 };
    const juce::Colour kDragOverOutline { 0xffffffff };

    constexpr float kDragImageScale = 0.7f;
    constexpr float kDragImageAlpha = 0.68f;


    // Rectangles of the layout: a width or height below 0 becomes 0.
    juce::Rectangle<int> rect (int x, int y, int w, int h)
    {
        return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
    }

    juce::Rectangle<int> rectBetween (int left, int top, int right, int bottom)
    {
        return rect (left, top, right - left, bottom - top);
    }
}

const juce::Colour UnitPanel::noTypeAccent { 0xff707070 };

// Band 1, unit 0 gives "mid1"; band 7, unit 2 gives "3", since the name part is empty.
juce::String unitDescription (int band, int unit)
{
    static const char* const bandNames[] = { "low", "mid", "high", "master" };
    const juce::String name = juce::isPositiveAndBelow (band, 4) ? bandNames[band] : "";
    return name + juce::String (unit + 1);
}

UnitPanel::UnitPanel (juce::AudioProcessorValueTreeState& tree, int band, int unit)
    : bandIndex (band), unitIndex (unit), description (unitDescription (band, unit)), isMaster (band == Ids::masterBand)
{
    // From here on a type change only relabels: the type the binding shows below is a stored
    // one, and the values stored with it stay.
    loadingFlag = true;

    // Every unit of this band, this one included, is accepted as a drop source;
    // isInterestedInDragSource then excludes this panel's own name.
    for (int u = 0; u < kNumUnitsPerBand; ++u)
        acceptedDescriptions.add (unitDescription (band, u));

    for (int k = 0; k < numKnobs; ++k)
    {
        addAndMakeVisible (knobPanels[(size_t) k]);
        knobPanels[(size_t) k].attachToParameters (tree, band, unit, k);
    }

    const auto& scheme = *colourScheme;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    // A control whose parameter id is not in the tree gets no attachment and stays an unbound
    // button.
    const auto attachButton = [this, &tree] (juce::TextButton& button, Ids::UnitControl control) {
        const auto id = Ids::unitControl (bandIndex, unitIndex, control);
        if (tree.getParameter (id) != nullptr)
            buttonAttachments.add (new ButtonAttachment (tree, id, button));
    };

    // Each knob column gets one toggle, coloured from the scheme here and recoloured by relabel
    // once the type is known.
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& toggle = toggles[(size_t) k];
        setUpButton (toggle, *toggleLook, true, "FX Button  :  ", kToggleOn, darkenedBy (scheme[1], 0.952381f),
                     kToggleTextOff, kToggleTextOn);
        toggle.setButtonText ("Test");
        attachButton (toggle, Ids::button (k));
    }

    // Toggles 1 and 2 switch knobs 1 and 2 between times and note values.
    for (int k = 0; k < 2; ++k)
        toggles[(size_t) k].onClick = [this, k] { knobPanels[(size_t) k].setSyncFlag (toggles[(size_t) k].getToggleState()); };

    // Shared on-colour of the power, collapse, menu, "R" and "C" buttons.
    const auto controlOn = lightenedBy (scheme[0], 0.990099f);

    setUpButton (powerButton, *powerLook, true,
                 "Fx Unit On/Off :  if turn off this fx this fx process will be bypassed", controlOn, scheme[5],
                 lightenedBy (scheme[0], 0.7692308f), kUnitLightText);
    powerButton.setButtonText ("Power");
    attachButton (powerButton, Ids::UnitControl::onOff);
    powerButton.onClick = [this] { updateEnablement(); };

    setUpButton (collapseArrow, *collapseLook, true,
                 "Panel Minimize/Maximize Button :  minimizes/maxmizes the fx panel", controlOn, scheme[5],
                 kCollapseTextOff, kUnitLightText);
    collapseArrow.onClick = [this] { collapseClicked(); };
    // Laid out nowhere, so a key must not reach it either: the user could never open the
    // unit again. The drag arrow is never shown.
    collapseArrow.setWantsKeyboardFocus (false);
    dragArrow.setWantsKeyboardFocus (false);

    setUpButton (menuButton, *menuLook, false, "FX Preset Menu  :  loads and saves presets of this fx unit",
                 controlOn, scheme[6], kMenuTextOff, kUnitLightText);
    menuButton.setButtonText ("Menu");
    menuButton.onClick = [this] { showPresetMenu(); };

    selectorLook->setColour (juce::PopupMenu::backgroundColourId, scheme[19]);
    selectorLook->setColour (juce::PopupMenu::textColourId, scheme[20]);
    selectorLook->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
    selectorLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, lightenedBy (scheme[19], 0.8333333f));

    addAndMakeVisible (typeSelector);
    typeSelector.setName ("FX Type");
    typeSelector.setLookAndFeel (selectorLook);
    typeSelector.setOpaque (true);
    typeSelector.setEditableText (false);
    typeSelector.setJustificationType (juce::Justification::centredLeft);
    typeSelector.setColour (juce::ComboBox::backgroundColourId, scheme[6]);
    typeSelector.setColour (juce::ComboBox::textColourId, kUnitLightText);
    typeSelector.setColour (juce::ComboBox::outlineColourId, kSelectorOutline);
    typeSelector.setTooltip ("FX Type  :  selects fx type");
    addEffectTypeItems (typeSelector);
    typeSelector.onChange = [this] { effectTypeChanged(); };

    // The binding shows the stored type and, with the loading flag set, the change it causes only
    // relabels.
    if (auto* typeParameter = tree.getParameter (Ids::unitControl (band, unit, Ids::UnitControl::effectType)))
        typeBinding = std::make_unique<EffectTypeBinding> (*typeParameter, typeSelector, tree.undoManager);
    else
        effectTypeChanged(); // no type to show: type 0's labels

    setUpButton (randomButton, *randomClearLook, false, "Randomize :  randomize fx param values", controlOn,
                 scheme[5], kRandomClearTextOff, kRandomClearTextOn);
    randomButton.setButtonText ("R");
    randomButton.onClick = [this] { randomizeOrInitialize (true); };

    setUpButton (clearButton, *randomClearLook, false, "Initialize :  initialize fx param values", controlOn,
                 scheme[5], kRandomClearTextOff, kRandomClearTextOn);
    clearButton.setButtonText ("C");
    clearButton.onClick = [this] { randomizeOrInitialize (false); };

    addAndMakeVisible (mix);
    mix.attachToParameters (tree, band, unit);

    setOpaque (true);
    // Runs after the power attachment, so the enablement follows the stored on/off state.
    updateEnablement();
    // The sync flags follow whatever state the attachments gave the first two toggles, since the
    // onClick handlers only run when a toggle changes.
    for (int k = 0; k < 2; ++k)
        knobPanels[(size_t) k].setSyncFlag (toggles[(size_t) k].getToggleState());
}

UnitPanel::~UnitPanel()
{
    // Stopping the timers first keeps a callback from reaching a half-destroyed panel.
    stopTimer (endLoadingTimer);
    stopTimer (applyPresetTimer);

    // The bindings listen to the controls: they go first.
    typeBinding.reset();
    buttonAttachments.clear();

    // Declared before the looks, so it would outlive its own.
    collapseArrow.setLookAndFeel (nullptr);
}

// Adds the button as a visible child; togglesOnClick decides whether a click flips its toggle
// state, as the power switch and toggles do and the menu, "R" and "C" buttons do not.
void UnitPanel::setUpButton (juce::TextButton& button, juce::LookAndFeel& look, bool togglesOnClick,
                             const juce::String& tooltip, juce::Colour on, juce::Colour body, juce::Colour textOff,
                             juce::Colour textOn)
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&look);
    button.setOpaque (true);
    button.setClickingTogglesState (togglesOnClick);
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::buttonColourId, body);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}

//==============================================================================
int UnitPanel::rowFor (int type)
{
    // A selector with no item selected reports -1, which maps to row 0, as does any index past the
    // table.
    return juce::isPositiveAndBelow (type, Table::numTypes) ? type : 0;
}

juce::Colour UnitPanel::accentForType (int type) const
{
    const auto group = Table::getGroupOfType (type);
    // A type in group 2 takes scheme colour 9; a negative group means no type and takes
    // noTypeAccent.
    return group < 0 ? noTypeAccent : (*colourScheme)[kFirstAccentEntry + group];
}

void UnitPanel::effectTypeChanged()
{
    // The selector's item index is used directly as the type number and table row.
    const auto type = typeSelector.getSelectedItemIndex();

    // Only the user's own choice resets; a type that comes from the parameter brings its
    // values along (or they follow, in a load).
    const bool chosenHere = typeBinding == nullptr || ! typeBinding->isApplyingParameter();
    // From the host, undo or a load the binding is applying the parameter, so chosenHere is false
    // and only the labels change.
    if (chosenHere && ! loadingFlag)
        resetToTypeDefaults (type);

    relabel (type);
}

void UnitPanel::resetToTypeDefaults (int type)
{
    // The same row supplies the knob defaults in columns 0..numKnobs-1 and the mix default in
    // column numKnobs.
    const auto row = rowFor (type);
    for (int k = 0; k < numKnobs; ++k)
    {
        knobPanels[(size_t) k].initValues (table->defaultValues[row][k]);
        // Sending the change synchronously lets the attachments and the first two toggles' sync
        // handlers see the cleared state before this returns.
        toggles[(size_t) k].setToggleState (false, juce::sendNotificationSync);
    }
    mix.initValues (table->defaultValues[row][numKnobs]);
}

void UnitPanel::relabel (int type)
{
    // The accent is stored so that paint and the mix can use it after relabelling.
    accentColour = accentForType (type);
    const auto row = rowFor (type);

    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        panel.setValuePopup (table->popupFlags[row][k]);
        panel.setKnobName (table->knobLabels[row][k]);
        panel.setAccentColour (accentColour);
        panel.repaint();

        auto& toggle = toggles[(size_t) k];
        // An active toggle shows in the type's accent colour.
        toggle.setColour (juce::TextButton::buttonOnColourId, accentColour);
        toggle.setButtonText (table->toggleLabels[row][k]);
    }

    mix.setAccentColour (accentColour);
    repaint();
}

void UnitPanel::randomizeOrInitialize (bool randomise)
{
    // Index 0 of setKnobOrAssignedDepth is the knob value, indices 1 and 2 its two depths.
    if (randomise)
    {
        // Three draws per knob, also for a slot without a source.
        for (auto& panel : knobPanels)
        {
            const auto knobValue = random.nextFloat();
            const auto depth1 = random.nextFloat();
            const auto depth2 = random.nextFloat();
            panel.setKnobOrAssignedDepth (0, knobValue);
            panel.setKnobOrAssignedDepth (1, depth1);
            panel.setKnobOrAssignedDepth (2, depth2);
        }
        // Randomising leaves the mix unchanged.
        return;
    }

    // Initialising restores the current type's default knob and mix values and sets every depth to
    // 0.5.
    const auto row = rowFor (typeSelector.getSelectedItemIndex());
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        panel.setKnobOrAssignedDepth (0, table->defaultValues[row][k]);
        panel.setKnobOrAssignedDepth (1, 0.5);
        panel.setKnobOrAssignedDepth (2, 0.5);
    }

    mix.setSliderOrAssignedDepth (0, table->defaultValues[row][numKnobs]);
    mix.setSliderOrAssignedDepth (1, 0.5);
    mix.setSliderOrAssignedDepth (2, 0.5);
}

void UnitPanel::updateEnablement()
{
    // Read after the click has flipped the power switch, so the controls follow its new state.
    const auto on = powerButton.getToggleState();
    for (auto& panel : knobPanels)
        panel.setEnabled (on);
    for (auto& toggle : toggles)
        toggle.setEnabled (on);
    mix.setEnabled (on);
}

void UnitPanel::collapseClicked()
{
    // The list lays its units out again, so a collapsed unit shrinks to its title row.
    if (auto* list = findParentComponentOfClass<UnitList>())
        list->relayout();

    // The collapse state is stored through the editor services when the panel sits inside an
    // editor; otherwise only the relayout happens.
    if (auto* services = findEditorServices (*this))
        services->setFxHideStates (bandIndex, unitIndex, collapseArrow.getToggleState());
}

void UnitPanel::timerCallback (int timerId)
{
    if (timerId == endLoadingTimer)
    {
        // Timer 0 is one-shot: it stops on its first tick, so the loading flag clears once.
        stopTimer (endLoadingTimer);
        loadingFlag = false;
    }
    else if (timerId == applyPresetTimer)
    {
        // Timer 1 is not stopped here; it keeps running unless applyStoredPreset stops it.
        applyStoredPreset();
    }
}

//==============================================================================
bool UnitPanel::isInterestedInDragSource (const SourceDetails& details)
{
    // "mid2" accepts "mid1" or "mid3" but neither itself nor "low1", because only this band's
    // names are listed.
    const auto dragged = details.description.toString();
    return dragged != description && acceptedDescriptions.contains (dragged);
}

void UnitPanel::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void UnitPanel::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void UnitPanel::itemDropped (const SourceDetails& details)
{
    dragOver = false;
    repaint();

    // The list receives the target's name first and the dragged unit's name second.
    if (auto* list = findParentComponentOfClass<UnitList>())
        list->moveUnit (description, details.description.toString());
}

void UnitPanel::mouseDrag (const juce::MouseEvent&)
{
    if (! dragArrow.isDown())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // No second drag starts while one is active.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    if (! image.isValid())
        return;

    // A 200 by 100 panel gives a 140 by 70 image; each side is at least 1 pixel. ARGB conversion
    // gives the image an alpha channel for the fade.
    image = image.rescaled (juce::jmax (1, truncToInt (w * kDragImageScale)), juce::jmax (1, truncToInt (h * kDragImageScale)))
                .convertedToFormat (juce::Image::ARGB);
    image.multiplyAllAlphas (kDragImageAlpha);

    // The image is held 63% of the width and 5% of the height up-left of the pointer: -126 and -5
    // for a 200 by 100 panel.
    const juce::Point<int> offset (-truncToInt (w * 0.63f), -truncToInt (h * 0.05f));
    container->startDragging (description, this, juce::ScaledImage (image, 1.0), false, &offset);
}

//==============================================================================
void UnitPanel::layOutTitle (juce::Rectangle<int> t0)
{
    // The power button is a square the height of the title area at its left edge; c is an inset of
    // 12% of the width on both sides.
    const int s = t0.getHeight();
    const int c = truncToInt ((float) t0.getWidth() * 0.12f);
    layout.power = rect (t0.getX(), t0.getY(), s, s);
    auto t = rect (t0.getX() + c, t0.getY(), t0.getWidth() - 2 * c, t0.getHeight());

    const int g = truncToInt ((float) s * 0.18f);
    // The inner strip loses c + g at its right, room for the random and clear squares; a 200-pixel
    // title 20 high gives c = 24, g = 3 and a strip 125 wide.
    t.setWidth (juce::jmax (0, t.getWidth() - (c + g)));
    layout.random = rect (t.getRight() + c - s, t0.getY(), s, s);
    layout.clear = layout.random.translated (s + g, 0);

    const int mw = truncToInt ((float) t.getWidth() * 0.16f);
    const int cut = truncToInt ((float) mw * 0.1f);
    // The menu takes the strip's first 16% less a tenth of that and a 1-pixel border; the selector
    // starts 30% of the menu's width to its right.
    layout.menu = rect (t.getX() + cut + 1, t.getY() + 1, mw - cut - 2, t.getHeight() - 2);

    layout.selector = rectBetween (layout.menu.getRight() + truncToInt ((float) layout.menu.getWidth() * 0.3f), layout.menu.getY(),
                                   t.getX() + truncToInt ((float) t.getWidth() * 0.996f), layout.menu.getBottom());

    // The title fill spans t; its height is settled by the caller.
    layout.title = rect (t.getX(), t0.getY(), t.getWidth(), t0.getHeight());
}

void UnitPanel::updateLayout()
{
    recordLayoutArea();
    const int width = layoutArea.getWidth();
    const int height = layoutArea.getHeight();

    // The margin is clamped to 1..3 pixels: 300 pixels wide gives 2.1, 100 wide gives 1.
    const auto margin = juce::jlimit (1.0f, 3.0f, (float) width * (isMaster ? 0.009f : 0.007f));
    layout.frame = layoutAreaF.reduced (margin);
    layout.header = layout.frame.withHeight (layout.frame.getHeight() * 0.15f);
    layout.headerPath.clear();
    // Only the top two corners are rounded, so the header joins the frame body below it.
    layout.headerPath.addRoundedRectangle (layout.header.getX(), layout.header.getY(), layout.header.getWidth(),
                                           layout.header.getHeight(), 4.0f, 4.0f, true, true, false, false);

    const auto fx = juce::roundToInt (layout.frame.getX()), fy = juce::roundToInt (layout.frame.getY());
    const auto fw = juce::roundToInt (layout.frame.getWidth()), fh = juce::roundToInt (layout.frame.getHeight());
    const auto sy = juce::roundToInt (layout.header.getY());
    const auto sw = juce::roundToInt (layout.header.getWidth()), sh = juce::roundToInt (layout.header.getHeight());

    // Collapsed, only the title row is laid out, centred in the middle 52% of the height and 76%
    // of the width, and the method returns before the knob area.
    if (isCollapsed())
    {
        const int r = truncToInt ((float) height * 0.24f);
        const auto t0 = rectBetween (truncToInt ((float) width * 0.12f), r, truncToInt ((float) width * 0.88f), height - r);
        layOutTitle (t0);
        return;
    }

    const int a = juce::jmax (1, truncToInt ((float) sh * 0.09f));
    const auto t0 = rect (truncToInt ((float) sw * 0.14f), sy + a, truncToInt ((float) sw * 0.86f) - truncToInt ((float) sw * 0.14f), sh - 2 * a);
    layOutTitle (t0);
    // Expanded, the title fill widens vertically to the whole header.
    layout.title = rectBetween (layout.title.getX(), truncToInt (layout.header.getY()), layout.title.getRight(),
                                truncToInt (layout.header.getY() + layout.header.getHeight()));

    const int t1 = truncToInt ((float) fh * 0.01f);
    const int t3 = truncToInt ((float) fh * 0.03f);
    // The knob area's right edge is 83% of the frame width, measured from 0 and not from the
    // frame's x.
    auto k = rectBetween (fx + t1, fy + t3, truncToInt ((float) fw * 0.83f), fy + fh - t3);
    k.removeFromTop (truncToInt ((float) sh * 1.03f));
    k.removeFromBottom (truncToInt ((float) k.getHeight() * 0.16f));
    layout.knobArea = k;

    // Four columns of 24.2% of the knob area with 5% gaps: 400 pixels wide gives columns 96 wide
    // starting at offsets 1, 101, 201 and 301.
    const int cw = truncToInt ((float) k.getWidth() * 0.242f);
    const int gap = truncToInt ((float) cw * 0.05f);
    for (int i = 0; i < numKnobs; ++i)
        layout.knobPanels[i] = rect (k.getX() + 1 + i * (cw + gap), k.getY(), cw, k.getHeight());

    const int r = truncToInt ((float) cw * 0.08f);
    const int inner = k.getHeight() - 2 * r;
    // The toggle row starts just below the knob area less the inset r and runs down to 95.2% of
    // the panel height.
    const int top = k.getY() + r + inner + juce::jmax (1, truncToInt ((float) inner * 0.02f));
    const int th = truncToInt ((float) height * 0.952f) - top;
    layout.toggles[0] = rect (layout.knobPanels[0].getX() + r, top, cw - 2 * r, th);
    // Every other toggle copies the first's size and row and centres on its own column.
    for (int i = 1; i < numKnobs; ++i)
        layout.toggles[i] = layout.toggles[0].withCentre ({ layout.knobPanels[i].getCentreX(), layout.toggles[0].getCentreY() });

    const auto& last = layout.knobPanels[numKnobs - 1];
    // The mix runs from just right of the last column to 99.1% of the frame width and 98% of its
    // height.
    layout.mix = rectBetween (last.getRight() + juce::jmax (1, truncToInt ((float) last.getWidth() * 0.03f)),
                              layout.knobPanels[0].getY(), truncToInt ((float) fw * 0.991f), truncToInt ((float) fh * 0.98f));
}

void UnitPanel::resized()
{
    // The layout is recomputed on every resize, so the children and paint use the same rectangles.
    updateLayout();

    powerButton.setBounds (layout.power);
    menuButton.setBounds (layout.menu);
    typeSelector.setBounds (layout.selector);
    randomButton.setBounds (layout.random);
    clearButton.setBounds (layout.clear);

    for (int k = 0; k < numKnobs; ++k)
    {
        knobPanels[(size_t) k].setBounds (layout.knobPanels[k]);
        // Toggles and mix are made visible again on each resize.
        toggles[(size_t) k].setVisible (true);
        toggles[(size_t) k].setBounds (layout.toggles[k]);
    }

    mix.setVisible (true);
    mix.setBounds (layout.mix);
}

void UnitPanel::paint (juce::Graphics& g)
{
    const auto& scheme = *colourScheme;
    const bool collapsed = isCollapsed();

    // Layers go from back to front: background, frame, header or whole frame when collapsed, title
    // fill, accent outline and drag-over outline.
    g.fillAll (scheme[4]);
    g.setColour (scheme[2]);
    g.fillRoundedRectangle (layout.frame, 2.0f);

    g.setColour (scheme[5]);
    if (collapsed)
        g.fillRoundedRectangle (layout.frame, 2.0f);
    else
        g.fillPath (layout.headerPath);

    g.setColour (scheme[6]);
    g.fillRect (layout.title);

    // The accent outline is drawn at about 75% opacity when collapsed and 50% when expanded.
    g.setColour (accentColour.withAlpha ((juce::uint8) (collapsed ? 0xbf : 0x80)));
    g.drawRoundedRectangle (layout.frame, 2.0f, 1.0f);

    if (dragOver)
    {
        // The 2-pixel drop highlight is drawn last so it lies over the accent outline.
        g.setColour (kDragOverOutline);
        g.drawRoundedRectangle (layout.frame, 2.0f, 2.0f);
    }
}
}
