/*
 * Paints every button, knob and slider look at degenerate sizes and, for buttons, in each
 * ButtonState. Each paint must leave the margin around the widget empty and raise no framework
 * assertion. Buttons go through paintButton, which styles a fresh TextButton and maps the state
 * onto toggle, enabled and mouse state. Sliders go through a lambda that restyles one slider for
 * each look. The looks are SharedResourcePointer fields of the fixture, and each widget drops its
 * look before it goes away. Two more tests cover a glossy body lower than its highlight and one
 * look reused by several buttons.
 */
#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/ButtonLooks.h"
#include "gui/toolkit/IconButtonLooks.h"
#include "gui/toolkit/KnobLooks.h"
#include "gui/toolkit/LookDrawing.h"

#include <vector>

using namespace mbfx::gui;
using namespace testing_support;

// The fixtures keep short names that other look tests of the room also use.
namespace lookSizesTest
{

    namespace
    {
        // Blank border in pixels on each side of the painted widget; any non-empty pixel there
        // counts as drawing outside the widget.
        constexpr int kMargin = 8;

        const ButtonColours kColours { juce::Colour (0xff373736), juce::Colour (0xff3cb37a), juce::Colour (0xffcccccc),
                                       juce::Colour (0xffffffff) };
        const SliderColours kSliderColours { juce::Colour (0xff494948), juce::Colour (0xff3cb37a), juce::Colour (0xff000000),
                                             juce::Colour (0xffcccccc), juce::Colour (0xff1a1a19) };

        // The numeric value of a state is printed in failure messages, so normal reads as 0 and
        // disabled as 4.
        enum class ButtonState
        {
            normal,
            toggled,
            highlighted,
            down,
            disabled
        };

        // The tests iterate over this list, so each button look is tried in all five states.
        constexpr ButtonState kButtonStates[] = { ButtonState::normal, ButtonState::toggled, ButtonState::highlighted,
                                                  ButtonState::down, ButtonState::disabled };

        class LookSizesTest : public GuiTest
        {
        protected:
            // The button painted with a margin around it; also reports the pixels inside.
            static juce::Image paintButton (juce::LookAndFeel& look, const juce::String& caption, int w, int h,
                                            ButtonState state, int margin = kMargin)
            {
                juce::TextButton button;
                styleButton (button, look, caption, w, h, kColours);
                // Only toggled sets the toggle and only disabled clears the enabled flag; the
                // other states leave both at their defaults.
                button.setToggleState (state == ButtonState::toggled, juce::dontSendNotification);
                button.setEnabled (state != ButtonState::disabled);

                // Down and highlighted also set the button's mouse state, so looks that read the
                // button itself see the same state as the flags passed to drawButton.
                if (state == ButtonState::down)
                    button.setState (juce::Button::buttonDown);
                else if (state == ButtonState::highlighted)
                    button.setState (juce::Button::buttonOver);

                // Down passes both flags as true; highlighted passes only the first.
                const auto highlighted = state == ButtonState::highlighted || state == ButtonState::down;
                auto image = paintWithMargin (w, h, margin, [&] (juce::Graphics& g) {
                    drawButton (g, look, button, highlighted, state == ButtonState::down);
                });
                // Detaches the shared look before the local button is destroyed.
                button.setLookAndFeel (nullptr);
                return image;
            }

            // Each look is held for the fixture's lifetime and reached through these fields, so
            // the tests in this file paint with the same shared instances.
            juce::SharedResourcePointer<UnitButtonLook> unitLook;
            juce::SharedResourcePointer<BandButtonLook> bandLook;
            juce::SharedResourcePointer<PresetButtonLook> presetLook;
            juce::SharedResourcePointer<FlatButtonLook> flatLook;
            juce::SharedResourcePointer<LfoOptionButtonLook> lfoLook;
            juce::SharedResourcePointer<ModSelectorButtonLook> selectorLook;
            juce::SharedResourcePointer<WaveformButtonLook> waveformLook;
            juce::SharedResourcePointer<CollapseArrowLook> collapseLook;
            juce::SharedResourcePointer<ArrowButtonLook> arrowLook;
            juce::SharedResourcePointer<LockButtonLook> lockLook;
            juce::SharedResourcePointer<RandomClearButtonLook> randomClearLook;
            juce::SharedResourcePointer<MenuButtonLook> menuLook;
            juce::SharedResourcePointer<PowerButtonLook> powerLook;

            juce::SharedResourcePointer<UnitKnobLook> unitKnobLook;
            juce::SharedResourcePointer<MacroKnobLook> macroKnobLook;
            juce::SharedResourcePointer<EqKnobLook> eqKnobLook;
            juce::SharedResourcePointer<BandKnobLook> bandKnobLook;
            juce::SharedResourcePointer<CrossoverKnobLook> crossoverKnobLook;
            juce::SharedResourcePointer<ModDepthKnobLook> modDepthLook;
            juce::SharedResourcePointer<SmoothingSliderLook> smoothingLook;
            juce::SharedResourcePointer<MixSliderLook> mixLook;
        };
    }

    TEST_F (LookSizesTest, TinyButtonsDrawNothingOutsideThemselves)
    {
        // One look under test: a label for messages, the look itself, the captions to draw and the
        // sizes to try.
        struct Case
        {
            const char* look;
            juce::LookAndFeel& lookAndFeel;
            std::vector<juce::String> captions;
            std::vector<juce::Point<int>> sizes;
        };

        // Each look at zero size, at one pixel, and at the sizes where its geometry runs out:
        // bodies 1 to 3 pixels high (the glossy ones squeeze their highlight into h - 2.6 pixels),
        // icon areas narrower than a pixel.
        const std::vector<juce::Point<int>> everyLook { { 0, 0 }, { 1, 1 }, { 0, 20 }, { 20, 0 } };
        const std::vector<juce::Point<int>> bodies { { 40, 1 }, { 40, 2 }, { 40, 3 }, { 3, 3 }, { 2, 40 } };
        const std::vector<juce::Point<int>> narrow { { 1, 10 }, { 2, 20 }, { 10, 1 }, { 20, 2 }, { 3, 3 } };

        // Returns a copy of a with b appended; for example with (everyLook, bodies) gives the 4
        // common sizes plus 5 body sizes, 9 in all.
        const auto with = [] (std::vector<juce::Point<int>> a, const std::vector<juce::Point<int>>& b) {
            a.insert (a.end(), b.begin(), b.end());
            return a;
        };

        // Each look is painted for every caption, size and state. The unit look alone makes 5
        // captions x 9 sizes x 5 states = 225 paints. The lfo option and waveform looks take both
        // extra lists, which gives 14 sizes.
        const Case cases[] = {
            { "unit", *unitLook, { "Sync", "LP/HP", "+/-", "4/1/8/1", "----" }, with (everyLook, bodies) },
            { "band", *bandLook, { "M", "----" }, with (everyLook, bodies) },
            { "preset", *presetLook, { "Save", "<", "Undo", "Redo", "Menu" }, with (everyLook, narrow) },
            { "flat", *flatLook, { "Cancel" }, with (everyLook, narrow) },
            { "lfo option", *lfoLook, { "Sync", "Phi", "Exp", "Sat", "SC" }, with (everyLook, with (bodies, narrow)) },
            { "selector", *selectorLook, { "LFO 1" }, with (everyLook, narrow) },
            { "waveform", *waveformLook, { "Sin", "UpC1", "Rnd" }, with (everyLook, with (bodies, narrow)) },
            { "collapse", *collapseLook, { "" }, with (everyLook, narrow) },
            { "up/down", *arrowLook, { "" }, with (everyLook, narrow) },
            { "lock", *lockLook, { "" }, with (everyLook, narrow) },
            { "randomize", *randomClearLook, { "R", "C" }, with (everyLook, narrow) },
            { "menu", *menuLook, { "" }, with (everyLook, narrow) },
            { "power", *powerLook, { "" }, with (everyLook, narrow) },
        };

        for (const auto& c : cases)
            for (const auto& caption : c.captions)
                for (const auto size : c.sizes)
                    for (const auto state : kButtonStates)
                    {
                        // A new log is made for each paint, so the failure count checked below
                        // belongs to this paint.
                        const AssertionLog assertions;
                        const auto image = paintButton (c.lookAndFeel, caption, size.x, size.y, state);
                        // Names the look, caption, size and state number, e.g. unit "Sync" 40 x 1
                        // state 3, so a failing case can be found among hundreds.
                        const auto where = juce::String (c.look) + " \"" + caption + "\" " + juce::String (size.x) + " x "
                                           + juce::String (size.y) + " state " + juce::String ((int) state);
                        EXPECT_EQ (countPixelsOutside (image, size.x, size.y, kMargin), 0) << where;
                        EXPECT_EQ (assertions.failures(), 0) << where;
                    }
    }

    TEST_F (LookSizesTest, GlossyBodiesTooLowForTheirHighlightLeaveItOut)
    {
        // Drawn without the widget's clip: the highlight squeezed into h - 2.6 pixels would turn
        // over above a body lower than that, and a body 1 pixel high has no height to shade over.
        constexpr int w = 40;

        for (const auto h : { 1, 2 })
        {
            const AssertionLog assertions;
            // The outline is inset half a pixel. The last value passed is h - 1, which is 0 for h
            // = 1 and 1 for h = 2; both are below 2.6.
            const auto image = paintWithMargin (w, h, kMargin, [h] (juce::Graphics& g) {
                juce::Path outline;
                outline.addRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, 4.0f);
                drawing::fillGlossy (g, outline, juce::Colour (0xff00a3a7), juce::Colour (0xff00a3a7), (float) h - 1.0f);
            });

            // The top margin rows above the body; a highlight that turned over would land here.
            const juce::Rectangle<int> above (0, 0, image.getWidth(), kMargin);
            EXPECT_EQ (countPixelsUnlike (image, above, juce::Colours::transparentBlack), 0) << h;
            EXPECT_EQ (assertions.failures(), 0) << h;
        }
    }

    TEST_F (LookSizesTest, ArrowButtonsTooNarrowForAnIconShowOnlyTheirBody)
    {
        // A button 2 pixels wide leaves an icon area 0 pixels wide: no icon, not one at its own size.
        for (auto* look : { (juce::LookAndFeel*) &collapseLook.get(), (juce::LookAndFeel*) &arrowLook.get() })
            for (const auto state : kButtonStates)
                for (const auto toggled : { false, true })
                {
                    juce::ignoreUnused (toggled);
                    // Margin 0 makes the image exactly the 2 x 20 button, so every pixel must be
                    // the body colour; any icon pixel would differ.
                    const auto image = paintButton (*look, "", 2, 20, state, 0);
                    EXPECT_EQ (countPixelsUnlike (image, image.getBounds(), kColours.body), 0) << (int) state;
                }
    }

    TEST_F (LookSizesTest, ZeroSizeSlidersDrawNothing)
    {
        // Zero width, zero height, or both.
        const std::vector<juce::Point<int>> sizes { { 0, 0 }, { 0, 40 }, { 40, 0 } };

        for (const auto size : sizes)
            for (const auto* name : { "Cutoff", "Offset", "Type", "----", "Pan" })
                for (const auto enabled : { true, false })
                    for (const auto pointerOver : { false, true })
                    {
                        juce::Slider slider;

                        // Styles the shared slider for one look at value 0.3 in the given style
                        // and paints it through draw into a margin image. It checks for assertions
                        // and for pixels outside the widget, then detaches the look so the next
                        // check starts from none.
                        const auto check = [&] (const char* look, auto& lookAndFeel, juce::Slider::SliderStyle style,
                                                auto&& draw) {
                            styleSlider (slider, lookAndFeel, name, size.x, size.y, 0.3, kSliderColours, style);
                            slider.setTextValueSuffix ("L1");
                            slider.setEnabled (enabled);
                            const AssertionLog assertions;
                            const auto image = paintWithMargin (size.x, size.y, kMargin, [&] (juce::Graphics& g) { draw (g); });
                            EXPECT_EQ (assertions.failures(), 0);
                            EXPECT_EQ (countPixelsOutside (image, size.x, size.y, kMargin), 0)
                                << look << " \"" << name << "\" " << size.x << " x " << size.y << " enabled " << enabled
                                << " pointer over " << pointerOver;
                            slider.setLookAndFeel (nullptr);
                        };

                        // 3 sizes x 5 names x 2 enabled states x 2 pointer states = 60 rounds,
                        // each checking the eight looks below.
                        const auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
                        check ("unit", *unitKnobLook, rotary, [&] (auto& g) { drawRotary (g, *unitKnobLook, slider, pointerOver); });
                        check ("macro", *macroKnobLook, rotary, [&] (auto& g) { drawRotary (g, *macroKnobLook, slider, pointerOver); });
                        check ("eq", *eqKnobLook, rotary, [&] (auto& g) { drawRotary (g, *eqKnobLook, slider, pointerOver); });
                        check ("band", *bandKnobLook, rotary, [&] (auto& g) { drawRotary (g, *bandKnobLook, slider, pointerOver); });
                        check ("crossover", *crossoverKnobLook, rotary,
                               [&] (auto& g) { drawRotary (g, *crossoverKnobLook, slider, pointerOver); });
                        check ("mod depth", *modDepthLook, rotary, [&] (auto& g) { drawRotary (g, *modDepthLook, slider, pointerOver); });
                        check ("smoothing", *smoothingLook, rotary,
                               [&] (auto& g) { drawRotary (g, *smoothingLook, slider, pointerOver); });
                        // Mix is the one linear slider here, so it is styled LinearVertical and
                        // painted through drawLinear.
                        check ("mix", *mixLook, juce::Slider::LinearVertical,
                               [&] (auto& g) { drawLinear (g, *mixLook, slider, pointerOver); });
                    }
    }

    TEST_F (LookSizesTest, ASharedLookDrawsEachButtonFromItsOwnSize)
    {
        // One look serves every button of its kind; a paint of another button between a button's
        // background and its text must not change that text.
        for (auto* look : { (juce::LookAndFeel*) &unitLook.get(), (juce::LookAndFeel*) &bandLook.get(),
                            (juce::LookAndFeel*) &lfoLook.get(), (juce::LookAndFeel*) &menuLook.get(),
                            (juce::LookAndFeel*) &selectorLook.get(), (juce::LookAndFeel*) &waveformLook.get() })
        {
            juce::TextButton first, other;
            styleButton (first, *look, "Sync", 80, 30, kColours);
            styleButton (other, *look, "LP/HP", 20, 8, kColours);

            // Reference image: the first button drawn by drawButton with nothing in between.
            const auto alone = paint (80, 30, [&] (juce::Graphics& g) { drawButton (g, *look, first, false, false); });
            const auto interleaved = paint (80, 30, [&] (juce::Graphics& g) {
                look->drawButtonBackground (g, first, kColours.body, false, false);

                // The scratch image is sized like the other button, so that button's background is
                // drawn at its own 20 x 8 size without touching the image under test.
                juce::Image scratch (juce::Image::ARGB, 20, 8, true);
                juce::Graphics elsewhere (scratch);
                look->drawButtonBackground (elsewhere, other, kColours.body, false, false);

                look->drawButtonText (g, first, false, false);
            });

            // Any difference means the look carried something from the other button's background,
            // such as its size, into the first button's text.
            EXPECT_EQ (countDifferences (alone, interleaved), 0);
            first.setLookAndFeel (nullptr);
            other.setLookAndFeel (nullptr);
        }
    }

} // namespace lookSizesTest
