/*
 * Renders every widget look of the toolkit into one software image laid out as a grid of sample
 * widgets against states. renderLookGallery first collects rows, each holding a title, an unscaled
 * cell size and a function that paints one state; the lambdas buttonRow, knobRow and labelRow
 * build the common kinds, while the mod-depth knobs, mix slider, scroll bar and combo box get
 * their own painting code. The looks are held for the whole call, because each row's painting
 * function keeps a reference to one of them. Only after all rows exist are the cell width and
 * image height worked out, and then each row is painted cell by cell.
 */
#pragma once

#include "LookPainting.h"

#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LabelLooks.h"
#include "gui/toolkit/ScrollbarAndComboBoxLooks.h"

#include <functional>
#include <vector>

namespace testing_support
{
    // Every widget look of the toolkit in its states, for a person to look at: one row per
    // sample widget, one column per state. The states are normal, toggled (a knob or slider: a
    // higher value; the scroll bar: its thumb held), disabled, unused (caption or name "----",
    // toggled) and hovered. Needs the GUI side of the framework and the base look installed as
    // the default look (GuiTest), so that text uses the embedded faces.
    inline juce::Image renderLookGallery (float scale = 1.0f)
    {
        using namespace mbfx::gui;

        // The order of these values is the column order, and stateNames must follow it; numStates
        // is both the loop bound for the columns and the factor in the image width.
        enum State
        {
            normal,
            toggled,
            disabled,
            unused,
            hovered,
            numStates
        };

        // Header caption per column, indexed by the State value.
        const char* const stateNames[numStates] = { "normal", "toggled", "disabled", "----", "hovered" };

        // w and h are the widget's size in unscaled pixels; draw paints one state with its origin
        // at the widget's top-left corner and its clip already cut to w by h.
        struct Row
        {
            juce::String title;
            int w, h;
            std::function<void (juce::Graphics&, State)> draw;
        };

        // Each look is reached through a SharedResourcePointer, so one instance per look type
        // serves every row that uses it. The row functions capture references to these, which stay
        // valid because all drawing finishes before the function returns and the pointers are
        // released.
        juce::SharedResourcePointer<UnitButtonLook> unitButton;
        juce::SharedResourcePointer<BandButtonLook> bandButton;
        juce::SharedResourcePointer<PresetButtonLook> presetButton;
        juce::SharedResourcePointer<FlatButtonLook> flatButton;
        juce::SharedResourcePointer<LfoOptionButtonLook> lfoButton;
        juce::SharedResourcePointer<ModSelectorButtonLook> modSelector;
        juce::SharedResourcePointer<WaveformButtonLook> waveformButton;
        juce::SharedResourcePointer<CollapseArrowLook> collapseArrow;
        juce::SharedResourcePointer<ArrowButtonLook> arrowButton;
        juce::SharedResourcePointer<LockButtonLook> lockButton;
        juce::SharedResourcePointer<RandomClearButtonLook> randomClear;
        juce::SharedResourcePointer<MenuButtonLook> menuButton;
        juce::SharedResourcePointer<PowerButtonLook> powerButton;
        juce::SharedResourcePointer<UnitKnobLook> unitKnob;
        juce::SharedResourcePointer<MacroKnobLook> macroKnob;
        juce::SharedResourcePointer<EqKnobLook> eqKnob;
        juce::SharedResourcePointer<BandKnobLook> bandKnob;
        juce::SharedResourcePointer<CrossoverKnobLook> crossoverKnob;
        juce::SharedResourcePointer<ModDepthKnobLook> modDepthKnob;
        juce::SharedResourcePointer<SmoothingSliderLook> smoothing;
        juce::SharedResourcePointer<MixSliderLook> mixSlider;
        juce::SharedResourcePointer<ScrollbarLook> scrollbar;
        juce::SharedResourcePointer<ComboBoxLook> comboBox;
        juce::SharedResourcePointer<LogoLabelLook> logoLabel;
        juce::SharedResourcePointer<CrossoverLabelLook> crossoverLabel;
        juce::SharedResourcePointer<SectionLabelLook> sectionLabel;
        juce::SharedResourcePointer<SliderLabelLook> sliderLabel;
        juce::SharedResourcePointer<TooltipLabelLook> tooltipLabel;
        juce::SharedResourcePointer<InfoIconLook> infoIcon;
        juce::SharedResourcePointer<EqLabelLook> eqLabel;

        // Colours for the sample widgets only; they pass positionally into ButtonColours and
        // SliderColours, so the order in each brace list decides which part of a widget takes
        // which colour.
        const juce::Colour grey (0xffcccccc), dark (0xff1a1a19), white (0xffffffff);
        const juce::Colour delay (0xff3cb37a), modFx (0xffee7800), lfo (0xff00a3a7);
        const ButtonColours unitColours { juce::Colour (0xff373736), delay, grey, dark };
        const ButtonColours stripColours { juce::Colour (0xff494948), modFx, grey, dark };
        const ButtonColours barColours { juce::Colour (0xff262624), juce::Colour (0xff248984), grey, white };
        const ButtonColours promptColours { juce::Colour (0xff248984), juce::Colour (0xff1b6662), white, white };
        const ButtonColours lfoColours { juce::Colour (0xff494948), lfo, grey, dark };
        const ButtonColours selectorColours { lfo.darker (0.6f), lfo, grey, white };
        const ButtonColours iconColours { juce::Colour (0xff373736), delay, juce::Colour (0xff999999), white };
        const SliderColours knobColours { juce::Colour (0xff494948), delay, juce::Colour (0xff000000), grey, dark };
        const SliderColours slotColours { juce::Colour (0xff272726), lfo, juce::Colour (0xff909090), white,
                                          juce::Colour (0xff1a1a19) };

        // The look is captured by reference and the caption, size and colours by value, so the
        // returned Row still works after this lambda's parameters are gone. A fresh TextButton is
        // built for every cell, so no toggle, enabled or hover setting carries over from one state
        // to the next.
        const auto buttonRow = [] (juce::String title, juce::LookAndFeel& look, juce::String caption, int w, int h,
                                   ButtonColours colours) {
            return Row { title + " \"" + caption + "\"", w, h, [&look, caption, w, h, colours] (juce::Graphics& g, State state) {
                            juce::TextButton button;
                            styleButton (button, look, state == unused ? juce::String ("----") : caption, w, h, colours);
                            button.setToggleState (state == toggled || state == unused, juce::dontSendNotification);
                            button.setEnabled (state != disabled);

                            // The button is put in its over state and the hover flag is also
                            // passed to drawButton, so the hovered column shows hover whichever of
                            // the two a look reads.
                            if (state == hovered)
                                button.setState (juce::Button::buttonOver);

                            drawButton (g, look, button, state == hovered, false);
                            // Detaches the temporary button from the shared look before the button
                            // is destroyed at the end of the cell.
                            button.setLookAndFeel (nullptr);
                        } };
        };

        // look is taken as auto& so any look type can be passed; the toggled column replaces the
        // row's value with 0.85, e.g. Cutoff drawn at 0.3 in the normal column and at 0.85 in the
        // toggled one.
        const auto knobRow = [] (juce::String title, auto& look, juce::String name, int w, int h, double value,
                                 SliderColours colours) {
            return Row { title + " \"" + name + "\"", w, h,
                         [&look, name, w, h, value, colours] (juce::Graphics& g, State state) {
                             juce::Slider knob;
                             styleSlider (knob, look, state == unused ? juce::String ("----") : name, w, h,
                                          state == toggled ? 0.85 : value, colours);
                             knob.setEnabled (state != disabled);
                             drawRotary (g, look, knob, state == hovered);
                             knob.setLookAndFeel (nullptr);
                         } };
        };

        // Labels have no toggled or hovered look: those columns show them as normal.
        const auto labelRow = [] (juce::String title, juce::LookAndFeel& look, juce::String text, int w, int h,
                                  juce::Colour textColour, juce::Justification justification) {
            return Row { title + " \"" + text + "\"", w, h,
                         [&look, text, w, h, textColour, justification] (juce::Graphics& g, State state) {
                             // The label sits in a parent so that the disabled state comes from
                             // the parent: disabling the parent makes the label report itself as
                             // not enabled.
                             juce::Component parent;
                             juce::Label label;
                             parent.addAndMakeVisible (label);
                             parent.setEnabled (state != disabled);
                             label.setLookAndFeel (&look);
                             label.setText (state == unused ? juce::String ("----") : text, juce::dontSendNotification);
                             label.setJustificationType (justification);
                             label.setSize (w, h);
                             label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff262624));
                             label.setColour (juce::Label::textColourId, textColour);
                             // drawLabel is called on the look directly instead of painting the
                             // label, so the cell shows only what the look draws over the
                             // background colour set above.
                             look.drawLabel (g, label);
                             label.setLookAndFeel (nullptr);
                         } };
        };

        std::vector<Row> rows;

        // Several captions for the same look, from a short word to one with slashes, show how the
        // look fits text of different widths into 64 by 22.
        for (const auto* caption : { "Sync", "LP/HP", "4/1/8/1", "+/-" })
            rows.push_back (buttonRow ("UnitButtonLook", *unitButton, caption, 64, 22, unitColours));

        rows.push_back (buttonRow ("BandButtonLook", *bandButton, "M", 28, 22, stripColours));

        for (const auto* caption : { "Save", "<", "Undo", "Redo", "Menu" })
            rows.push_back (buttonRow ("PresetButtonLook", *presetButton, caption, 56, 24, barColours));

        rows.push_back (buttonRow ("FlatButtonLook", *flatButton, "Cancel", 80, 26, promptColours));

        for (const auto* caption : { "Sync", "Phi", "Exp", "Sat", "SC", "Other" })
            rows.push_back (buttonRow ("LfoOptionButtonLook", *lfoButton, caption, 36, 22, lfoColours));

        rows.push_back (buttonRow ("ModSelectorButtonLook", *modSelector, "LFO 1", 60, 24, selectorColours));

        // One row per name the waveform look itself lists, so the rows follow whatever set of
        // waveforms that look holds.
        for (const auto& caption : waveformButton->waveformNames)
            rows.push_back (buttonRow ("WaveformButtonLook", *waveformButton, caption, 40, 26, lfoColours));

        // Icon-only looks get an empty caption; their unused column still receives "----" from
        // buttonRow.
        rows.push_back (buttonRow ("CollapseArrowLook", *collapseArrow, "", 18, 18, iconColours));
        rows.push_back (buttonRow ("ArrowButtonLook", *arrowButton, "", 14, 22, iconColours));
        rows.push_back (buttonRow ("LockButtonLook", *lockButton, "", 16, 20, iconColours));
        rows.push_back (buttonRow ("RandomClearButtonLook", *randomClear, "R", 22, 22, iconColours));
        rows.push_back (buttonRow ("RandomClearButtonLook", *randomClear, "C", 22, 22, iconColours));
        rows.push_back (buttonRow ("MenuButtonLook", *menuButton, "", 22, 22, iconColours));
        rows.push_back (buttonRow ("PowerButtonLook", *powerButton, "", 22, 22, iconColours));

        rows.push_back (knobRow ("UnitKnobLook", *unitKnob, "Cutoff", 56, 76, 0.3, knobColours));
        rows.push_back (knobRow ("UnitKnobLook", *unitKnob, "Offset", 56, 76, 0.3, knobColours));
        rows.push_back (knobRow ("UnitKnobLook", *unitKnob, "Type", 56, 76, 0.5, knobColours));
        rows.push_back (knobRow ("MacroKnobLook", *macroKnob, "Macro 1", 56, 76, 0.3, knobColours));
        rows.push_back (knobRow ("EqKnobLook", *eqKnob, "mid", 56, 76, 0.3, knobColours));
        rows.push_back (knobRow ("BandKnobLook", *bandKnob, "Input", 56, 70, 0.3, knobColours));
        rows.push_back (knobRow ("BandKnobLook", *bandKnob, "Pan", 56, 70, 0.3, knobColours));
        rows.push_back (knobRow ("CrossoverKnobLook", *crossoverKnob, "Low-Mid", 48, 48, 0.3, knobColours));

        // Mod-depth knobs get their own row code because they need a rotary range and a text
        // suffix that knobRow does not set.
        for (const auto* source : { "L1", "E2", "-" })
        {
            rows.push_back (Row { juce::String ("ModDepthKnobLook \"") + source + "\"", 24, 24,
                                  [&look = *modDepthKnob, source, slotColours] (juce::Graphics& g, State state) {
                                      juce::Slider knob;
                                      styleSlider (knob, look, state == unused ? "----" : "Depth", 24, 24,
                                                   state == toggled ? 0.9 : 0.25, slotColours);
                                      // The arc runs from 1.05 pi to 2.95 pi, a sweep of 1.9 pi,
                                      // with the knob stopping at both ends.
                                      knob.setRotaryParameters (1.05f * juce::MathConstants<float>::pi,
                                                                2.95f * juce::MathConstants<float>::pi, true);
                                      // The source text (L1, E2 or -) travels as the slider's text
                                      // value suffix.
                                      knob.setTextValueSuffix (source);
                                      knob.setEnabled (state != disabled);
                                      drawRotary (g, look, knob, state == hovered);
                                      knob.setLookAndFeel (nullptr);
                                  } });
        }

        // The float 0.29f is widened to the double that knobRow takes.
        rows.push_back (knobRow ("SmoothingSliderLook", *smoothing, "Smooth", 60, 30, 0.29f, knobColours));

        // The mix slider is vertical and painted through drawLinear, which is why it cannot go
        // through knobRow.
        rows.push_back (Row { "MixSliderLook \"Mix\"", 22, 90, [&look = *mixSlider, knobColours] (juce::Graphics& g, State state) {
                                 juce::Slider slider;
                                 styleSlider (slider, look, state == unused ? "----" : "Mix", 22, 90,
                                              state == toggled ? 0.85 : 0.4, knobColours, juce::Slider::LinearVertical);
                                 slider.setEnabled (state != disabled);
                                 drawLinear (g, look, slider, state == hovered);
                                 slider.setLookAndFeel (nullptr);
                             } });

        // The scroll bar is drawn by calling drawScrollbar with a fixed thumb at 20 and 30 pixels
        // long in an 80-pixel track. The toggled column passes the mouse-down flag, so the thumb
        // shows as held, and the hovered column passes the mouse-over flag.
        rows.push_back (Row { "ScrollbarLook", 8, 80, [&look = *scrollbar] (juce::Graphics& g, State state) {
                                 juce::ScrollBar bar (true);
                                 bar.setLookAndFeel (&look);
                                 bar.setSize (8, 80);
                                 bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff909090));
                                 bar.setEnabled (state != disabled);
                                 // The cell is filled first so that the look draws over a known
                                 // background.
                                 g.fillAll (juce::Colour (0xff1a1a19));
                                 look.drawScrollbar (g, bar, 0, 0, 8, 80, true, 20, 30, state == hovered,
                                                     state == toggled);
                                 bar.setLookAndFeel (nullptr);
                             } });

        rows.push_back (Row { "ComboBoxLook", 110, 20, [&look = *comboBox] (juce::Graphics& g, State state) {
                                 juce::ComboBox box;
                                 box.setLookAndFeel (&look);
                                 box.addItemList ({ "Simple Delay", "Chorus", "----" }, 1);
                                 // Item IDs start at 1, but selection here is by index: the unused
                                 // column selects index 2, the "----" item, and every other column
                                 // selects "Simple Delay".
                                 box.setSelectedItemIndex (state == unused ? 2 : 0, juce::dontSendNotification);
                                 box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff272726));
                                 box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffffffff));
                                 box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff3cb37a));
                                 box.setEnabled (state != disabled);
                                 box.setSize (110, 20);
                                 // The whole component is painted, look and children, with the
                                 // alpha level ignored.
                                 box.paintEntireComponent (g, true);
                                 box.setLookAndFeel (nullptr);
                             } });

        const auto centred = juce::Justification::centred;
        rows.push_back (labelRow ("LogoLabelLook", *logoLabel, "VU-ZODOVA2 deza", 138, 20, juce::Colour (0xff6a6a6a), centred));
        rows.push_back (labelRow ("CrossoverLabelLook", *crossoverLabel, "320 Hz", 60, 12, grey, centred));
        rows.push_back (labelRow ("SectionLabelLook", *sectionLabel, "Low Band", 90, 16, grey, juce::Justification::centredLeft));
        rows.push_back (labelRow ("SliderLabelLook", *sliderLabel, "Width", 40, 12, grey, centred));
        rows.push_back (labelRow ("TooltipLabelLook", *tooltipLabel, "Save  :  overwrites current active preset", 200, 14,
                                  juce::Colour (0xffaaaaaa), juce::Justification::centredLeft));
        rows.push_back (labelRow ("InfoIconLook", *infoIcon, "", 14, 14, grey, centred));
        // One EqLabelLook row per band name, all at 49 by 31.
        for (const auto* band : { "low", "mid", "high" })
            rows.push_back (labelRow ("EqLabelLook", *eqLabel, band, 49, 31, juce::Colour (0xff757575), centred));

        // Layout in unscaled pixels: pad surrounds each widget on every side, titleWidth is the
        // left column for the row titles, and headerHeight is the row of state names.
        constexpr int pad = 8;
        constexpr int titleWidth = 230;
        constexpr int headerHeight = 24;

        // Every column shares one width, the widest widget plus padding. Here the tooltip label is
        // widest at 200, so cellWidth is 216 and the image is 230 + 5 * 216 = 1310 pixels wide
        // before scaling.
        int cellWidth = 0;
        int height = headerHeight;

        for (const auto& row : rows)
        {
            cellWidth = juce::jmax (cellWidth, row.w + 2 * pad);
            height += row.h + 2 * pad;
        }

        const auto width = titleWidth + numStates * cellWidth;

        // Only the pixel size is scaled and rounded; all drawing below keeps unscaled coordinates,
        // because the transform added next does the scaling. At scale 2 the width above becomes
        // 2620 pixels.
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                           juce::roundToInt ((float) height * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colour (0xff262624));
        g.setColour (juce::Colour (0xffdddddd));
        // Fonts are asked for by the typeface name "SemiBold", which relies on the default look
        // set up as the gallery comment above requires.
        g.setFont (juce::Font ("SemiBold", 14.0f, juce::Font::bold));

        for (int state = 0; state < numStates; ++state)
            g.drawText (stateNames[state], titleWidth + state * cellWidth, 0, cellWidth, headerHeight,
                        juce::Justification::centred);

        int y = headerHeight;

        for (const auto& row : rows)
        {
            const auto rowHeight = row.h + 2 * pad;
            g.setColour (juce::Colour (0xffdddddd));
            g.setFont (juce::Font ("SemiBold", 12.0f, juce::Font::bold));
            g.drawText (row.title, pad, y, titleWidth - pad, rowHeight, juce::Justification::centredLeft);

            for (int state = 0; state < numStates; ++state)
            {
                // Saving and restoring the graphics state after each cell matters because
                // setOrigin moves relative to the current origin and reduceClipRegion only shrinks
                // the clip; without it the offsets would add up and every later cell would be
                // clipped away.
                juce::Graphics::ScopedSaveState saved (g);
                // Centres the widget horizontally in its cell: a 28-pixel band button in a
                // 216-pixel cell starts at (216 - 28) / 2 = 94 pixels into the column.
                g.setOrigin (titleWidth + state * cellWidth + (cellWidth - row.w) / 2, y + pad);
                g.reduceClipRegion (0, 0, row.w, row.h);
                row.draw (g, (State) state);
            }

            // Each row takes its own height plus the padding above and below, matching the sum
            // used for the image height.
            y += rowHeight;
        }

        return image;
    }
}
