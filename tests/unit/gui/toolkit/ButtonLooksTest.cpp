/*
 * Renders each button look offscreen into an image and checks its pixels: body and frame colours
 * at fixed probe points, where each caption colour appears, and whether two renderings match
 * exactly. The fixture's paintButton builds a JUCE TextButton for a look, caption, size and state,
 * paints it with the support helpers, then detaches the look again. countPixelsLike turns the
 * helpers' count of unlike pixels into a count of like ones. The looks are held through
 * SharedResourcePointer members, so every test draws with one shared instance of each look for as
 * long as the fixture lives.
 */
#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/ButtonLooks.h"

using namespace mbfx::gui;
using namespace testing_support;

namespace
{
    // Text colours far from the bodies and from each other, so probes can tell them apart.
    const ButtonColours kColours { juce::Colour (0xff373736), juce::Colour (0xff3cb37a), juce::Colour (0xff0000ff),
                                   juce::Colour (0xffff0000) };

    // Fields are in the order aggregate initialisers fill them: a three-value list such as { true,
    // true, false } sets toggled, enabled and highlighted and leaves down false.
    struct ButtonState
    {
        bool toggled = false;
        bool enabled = true;
        bool highlighted = false;
        bool down = false;
    };

    class ButtonLooksTest : public GuiTest
    {
    protected:
        // Caption, size and colours are set first, then the toggle and enabled state, then the
        // button's own over or down state, so the button agrees with the flags passed to
        // drawButton. Down wins over highlighted, and a down button is also painted as
        // highlighted. The toggle is set with dontSendNotification, so no listener runs.
        static juce::Image paintButton (juce::LookAndFeel& look, const juce::String& caption, int w, int h,
                                        ButtonState state = {}, const ButtonColours& colours = kColours)
        {
            juce::TextButton button;
            styleButton (button, look, caption, w, h, colours);
            button.setToggleState (state.toggled, juce::dontSendNotification);
            button.setEnabled (state.enabled);

            if (state.down)
                button.setState (juce::Button::buttonDown);
            else if (state.highlighted)
                button.setState (juce::Button::buttonOver);

            auto image = paint (w, h, [&] (juce::Graphics& g) {
                drawButton (g, look, button, state.highlighted || state.down, state.down);
            });
            // Resets the button to the default look before it is destroyed at the end of this
            // function, so it no longer refers to the shared look.
            button.setLookAndFeel (nullptr);
            return image;
        }

        // Pixels close to colour in area.
        static int countPixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
        {
            // Takes the whole area's pixel count and subtracts the pixels countPixelsUnlike
            // reports at tolerance 24; for a 64 x 24 button, 1536 pixels with 1530 unlike leaves 6
            // like.
            return area.getWidth() * area.getHeight() - countPixelsUnlike (image, area, colour, 24);
        }

        // Each SharedResourcePointer adds a reference to one shared look, created on first use and
        // deleted when the last reference goes.
        juce::SharedResourcePointer<UnitButtonLook> unitLook;
        juce::SharedResourcePointer<BandButtonLook> bandLook;
        juce::SharedResourcePointer<LfoOptionButtonLook> lfoLook;
        juce::SharedResourcePointer<PresetButtonLook> presetLook;
        juce::SharedResourcePointer<FlatButtonLook> flatLook;
        juce::SharedResourcePointer<ModSelectorButtonLook> selectorLook;
        juce::SharedResourcePointer<WaveformButtonLook> waveformLook;
    };
}

TEST_F (ButtonLooksTest, BandButtonLightsOnlyWhenToggledAndLive)
{
    constexpr int w = 60, h = 30;
    const auto frame = juce::Colour (0xffdddddd);

    // A lit body is expected only for a toggled, enabled button whose caption is not "----", and a
    // frame only for a highlighted, enabled one with a real caption; the "----" rows show that
    // this caption overrides both toggle and highlight.
    const struct
    {
        const char* caption;
        ButtonState state;
        juce::Colour body;
        bool frameShown;
    } cases[] = {
        { "M", { true, true, false }, kColours.bodyOn, false },
        { "M", { false, true, false }, kColours.body, false },
        { "M", { true, false, false }, kColours.body, false },
        { "----", { true, true, false }, kColours.body, false },
        { "M", { true, true, true }, kColours.bodyOn, true },
        { "M", { false, true, true }, kColours.body, true },
        { "M", { false, false, true }, kColours.body, false },
        { "----", { false, true, true }, kColours.body, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.caption) + " toggled " + juce::String ((int) c.state.toggled) + " enabled "
                      + juce::String ((int) c.state.enabled) + " highlighted " + juce::String ((int) c.state.highlighted));

        const auto image = paintButton (*bandLook, c.caption, w, h, c.state);
        // x = 4 at mid-height probes the body fill, allowing 1 per channel.
        EXPECT_TRUE (nearColour (image.getPixelAt (4, h / 2), c.body, 1)) << image.getPixelAt (4, h / 2).toDisplayString (true);
        // The corner pixel is expected to be this same colour in every case, whatever the state.
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff494948));

        // The frame runs along the body's edge, one pixel in.
        const auto edge = image.getPixelAt (1, h / 2);
        // A shown frame is more than 40 brighter than the body in red at x = 1; at x = 0 it is
        // expected half-blended with the corner colour, within 12.
        EXPECT_EQ (edge.getRed() > c.body.getRed() + 40, c.frameShown) << edge.toDisplayString (true);
        EXPECT_EQ (nearColour (image.getPixelAt (0, h / 2), frame.interpolatedWith (juce::Colour (0xff494948), 0.5f), 12),
                   c.frameShown);
    }
}

TEST_F (ButtonLooksTest, DisabledTogglesShowOnlyTheirBackground)
{
    const struct
    {
        juce::LookAndFeel& look;
        const char* caption;
    } cases[] = {
        { *unitLook, "Sync" },
        { *unitLook, "LP/HP" },
        { *unitLook, "4/1/8/1" },
        { *bandLook, "BYP" },
        { *lfoLook, "Sync" },
        { *lfoLook, "SC" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);

        for (const auto toggled : { false, true })
        {
            const ButtonState disabled { toggled, false, false };
            // The disabled image without a caption is the reference: a disabled button with a
            // caption must match it exactly, toggled or not, while an enabled one must draw
            // something beyond it.
            const auto empty = paintButton (c.look, "", 64, 24, disabled);
            EXPECT_EQ (countDifferences (paintButton (c.look, c.caption, 64, 24, disabled), empty), 0);

            const ButtonState enabled { toggled, true, false };
            EXPECT_GT (countDifferences (paintButton (c.look, c.caption, 64, 24, enabled), empty), 0);
        }
    }
}

TEST_F (ButtonLooksTest, UnusedUnitToggleKeepsTheButtonColourAndNoGlow)
{
    const auto toggled = paintButton (*unitLook, "----", 64, 24, { true, true, false });
    const auto plain = paintButton (*unitLook, "Sync", 64, 24, { false, true, false });
    // Highlighting a toggled "----" button changes nothing in its image.
    EXPECT_EQ (countDifferences (toggled, paintButton (*unitLook, "----", 64, 24, { true, true, true })), 0);

    // The body as an untoggled button has it; the caption in the text-off colour.
    EXPECT_EQ (toggled.getPixelAt (4, 12), plain.getPixelAt (4, 12));
    EXPECT_GT (countPixelsLike (toggled, toggled.getBounds(), kColours.text), 0);
    EXPECT_EQ (countPixelsLike (toggled, toggled.getBounds(), kColours.textOn), 0);
}

TEST_F (ButtonLooksTest, TwoStateCaptionsLightTheWordInForce)
{
    constexpr int w = 80, h = 24;
    // Two 40-pixel halves of the 80-pixel button, one for each word of an "A/B" caption.
    const juce::Rectangle<int> left (0, 0, w / 2, h), right (w / 2, 0, w / 2, h);

    for (const auto toggled : { false, true })
    {
        SCOPED_TRACE ("toggled " + juce::String ((int) toggled));
        const auto image = paintButton (*unitLook, "LP/HP", w, h, { toggled, true, false });

        // Not toggled: "LP" in the text-on colour on a lit left half; toggled: "HP" on the right.
        const auto lit = toggled ? right : left;
        const auto unlit = toggled ? left : right;
        EXPECT_GT (countPixelsLike (image, lit, kColours.textOn), 0);
        EXPECT_EQ (countPixelsLike (image, lit, kColours.text), 0);
        EXPECT_GT (countPixelsLike (image, unlit, kColours.text), 0);
        EXPECT_EQ (countPixelsLike (image, unlit, kColours.textOn), 0);

        // Besides the caption colour, the body of each half is probed 4 pixels in from its left
        // edge: green above 120 on the lit half, below 80 on the other.
        EXPECT_GT (image.getPixelAt (lit.getX() + 4, h / 2).getGreen(), 120);
        EXPECT_LT (image.getPixelAt (unlit.getX() + 4, h / 2).getGreen(), 80);
    }
}

TEST_F (ButtonLooksTest, TwoStateCaptionsShowTheirTwoWords)
{
    constexpr int w = 80, h = 24;

    // Each word fitted into its half of the button, in "Bold" at a share of the inner height
    // (the button less 15 % of its height on every side).
    const struct
    {
        const char* caption;
        const char* left;
        const char* right;
        float pointsPerInnerHeight;
    } cases[] = {
        { "LP/HP", "LP", "HP", 0.93f },
        { "+/-", "+", "-", 1.7f },
        { "Sin/Tri", "Sin", "Tri", 0.93f },
        { "1/2", "1", "2", 0.93f },
        { "4/1/8/1", "4/1", "16/1", 0.68f },
    };

    // 0.15 x 24 = 3.6 off each side leaves 16.8, rounded to 17; so "LP/HP" expects 0.93 x 17 =
    // 15.81 points and "+/-" 1.7 x 17 = 28.9.
    const auto innerHeight = (float) juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.15f * h).toNearestInt().getHeight();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);

        for (const auto toggled : { false, true })
        {
            juce::TextButton button;
            styleButton (button, *unitLook, c.caption, w, h, kColours);
            button.setToggleState (toggled, juce::dontSendNotification);

            // Reference image: the look's own background for this toggle state, with neither
            // highlight nor press, then each word fitted on one line, centred in its half and
            // squeezed to no less than 0.3 of its width if needed; the left word takes textOn when
            // untoggled, the right word when toggled.
            const auto expected = paint (w, h, [&] (juce::Graphics& g) {
                unitLook->drawButtonBackground (g, button, {}, false, false);
                g.setFont (juce::Font ("Bold", 1.0f, juce::Font::bold).withPointHeight (c.pointsPerInnerHeight * innerHeight));
                g.setColour (toggled ? kColours.text : kColours.textOn);
                g.drawFittedText (c.left, { 0, 0, w / 2, h }, juce::Justification::centred, 1, 0.3f);
                g.setColour (toggled ? kColours.textOn : kColours.text);
                g.drawFittedText (c.right, { w / 2, 0, w / 2, h }, juce::Justification::centred, 1, 0.3f);
            });

            button.setLookAndFeel (nullptr);
            // An exact match, so any change in the font, size, fit or colour of either word fails.
            EXPECT_EQ (countDifferences (paintButton (*unitLook, c.caption, w, h, { toggled, true, false }), expected), 0)
                << "toggled " << toggled;
        }
    }
}

TEST_F (ButtonLooksTest, PresetButtonSquaresTheCornersItIsConnectedOn)
{
    const ButtonColours colours { juce::Colour (0xff262624), juce::Colour (0xff248984), juce::Colour (0xffcccccc),
                                  juce::Colour (0xffffffff) };
    constexpr int w = 50, h = 24;

    const struct
    {
        int connectedEdges;
        bool topLeftSquare, bottomRightSquare;
    } cases[] = {
        { 0, false, false },
        { juce::Button::ConnectedOnLeft, true, false },
        { juce::Button::ConnectedOnTop, true, false },
        { juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom, false, true },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        styleButton (button, *presetLook, "Save", w, h, colours);
        // Connected edges are a bit mask: ConnectedOnLeft and ConnectedOnTop each square the
        // top-left corner, ConnectedOnRight | ConnectedOnBottom the bottom-right one, and with no
        // edges both stay round.
        button.setConnectedEdges (c.connectedEdges);
        const auto image = paint (w, h, [&] (juce::Graphics& g) { drawButton (g, *presetLook, button, false, false); });
        button.setLookAndFeel (nullptr);

        // A square corner runs the frame through the corner pixel.
        EXPECT_EQ (image.getPixelAt (0, 0) != colours.body, c.topLeftSquare) << c.connectedEdges;
        // A round corner leaves exactly the body colour in the corner pixel, so any other colour
        // there marks a square one.
        EXPECT_EQ (image.getPixelAt (w - 1, h - 1) != colours.body, c.bottomRightSquare) << c.connectedEdges;
    }
}

TEST_F (ButtonLooksTest, PresetAndFlatButtonsFillWhenPressed)
{
    // Preset fills with bodyOn when toggled or pressed; the flat look ignores the toggle, darkens
    // the body by 0.3 when only hovered, and darkens bodyOn by 0.3 when pressed.
    const struct
    {
        juce::LookAndFeel& look;
        const char* caption;
        ButtonState state;
        juce::Colour inside;
    } cases[] = {
        { *presetLook, "Save", {}, kColours.body },
        { *presetLook, "Save", { true, true, false, false }, kColours.bodyOn },
        { *presetLook, "Save", { false, true, true, true }, kColours.bodyOn },
        { *flatLook, "OK", {}, kColours.body },
        { *flatLook, "OK", { false, true, true, false }, kColours.body.darker (0.3f) },
        { *flatLook, "OK", { false, true, true, true }, kColours.bodyOn.darker (0.3f) },
        { *flatLook, "OK", { true, true, false, false }, kColours.body },
    };

    for (const auto& c : cases)
    {
        const auto image = paintButton (c.look, c.caption, 60, 24, c.state);
        // x = 3 at mid-height of the 60 x 24 button probes the fill, allowing 1 per channel.
        EXPECT_TRUE (nearColour (image.getPixelAt (3, 12), c.inside, 1)) << image.getPixelAt (3, 12).toDisplayString (true);

        // The caption takes the text-on colour while pressed only.
        EXPECT_EQ (countPixelsLike (image, image.getBounds(), kColours.textOn) > 0, c.state.down);
    }
}

TEST_F (ButtonLooksTest, SelectorButtonMarksItsSourceWithAStrip)
{
    constexpr int w = 60, h = 24;
    // 24 - (int) 3.6 = 21, so the strip covers the bottom 3 rows, and row 20 just above it must
    // still be the plain body.
    const auto stripTop = h - (int) (0.15f * h);

    const struct
    {
        ButtonState state;
        juce::Colour strip;
        bool frame;
    } cases[] = {
        { {}, juce::Colour (0xff202020), false },
        { { true, true, false }, kColours.bodyOn, false },
        { { false, true, true }, juce::Colour (0xff202020), true },
    };

    for (const auto& c : cases)
    {
        const auto image = paintButton (*selectorLook, "LFO 1", w, h, c.state);
        // The strip has a fixed dark colour unless toggled, when it turns bodyOn; the left edge at
        // row 5 shows bodyOn only as the hover frame.
        EXPECT_EQ (image.getPixelAt (2, stripTop), c.strip);
        EXPECT_EQ (image.getPixelAt (2, stripTop - 1), kColours.body);
        EXPECT_EQ (image.getPixelAt (0, 5) == kColours.bodyOn, c.frame);
        // The caption turns textOn with the toggle only, not on hover.
        EXPECT_EQ (countPixelsLike (image, image.getBounds(), kColours.textOn) > 0, c.state.toggled);
    }
}

TEST_F (ButtonLooksTest, WaveformButtonsPickTheirIconByCaption)
{
    constexpr int w = 40, h = 26;
    const auto sine = paintButton (*waveformLook, "Sin", w, h);

    // Unknown captions, the empty caption and lower-case "sin" all draw the sine: name matching is
    // case-sensitive, and anything else gives the sine.
    for (const auto* caption : { "Foo", "", "sin" })
        EXPECT_EQ (countDifferences (paintButton (*waveformLook, caption, w, h), sine), 0) << caption;

    // Every other listed name must draw something that differs from the sine.
    for (const auto& caption : waveformLook->waveformNames)
    {
        if (caption != "Sin")
        {
            EXPECT_GT (countDifferences (paintButton (*waveformLook, caption, w, h), sine), 0) << caption;
        }
    }

    // The sine's overhang is fitted in too: in an icon area narrower than the sine's proportions
    // it reaches both sides.
    constexpr int tall = 60;
    // margin = (int) (0.2 x 60) = 12, so the icon spans columns 12 to 27 of the 40-pixel button;
    // the sine must pass level 200 in both edge columns, over rows 12 to 47, and stay below it in
    // column 10, outside the area.
    const auto margin = (int) (0.2f * tall);
    const auto tallSine = paintButton (*waveformLook, "Sin", w, tall);
    EXPECT_GT (brightestLevel (tallSine, { margin, margin, 1, tall - 2 * margin }), 200);
    EXPECT_GT (brightestLevel (tallSine, { w - margin - 1, margin, 1, tall - 2 * margin }), 200);
    EXPECT_LT (brightestLevel (tallSine, { margin - 2, margin, 1, tall - 2 * margin }), 200);
}

TEST_F (ButtonLooksTest, WaveformButtonColours)
{
    constexpr int w = 40, h = 26;
    // The icon is probed in this 24 x 10 box, x 8 to 31 and y 8 to 17.
    const juce::Rectangle<int> icon (8, 8, 24, 10);

    const struct
    {
        ButtonState state;
        juce::Colour iconColour;
        bool litBody;
    } cases[] = {
        { {}, kColours.text, false },
        { { false, true, true }, kColours.text.brighter (0.7f), false },
        { { true, true, false }, kColours.textOn, true },
        // A disabled waveform keeps the button colour but still shows its state in the icon.
        { { true, false, false }, kColours.textOn, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paintButton (*waveformLook, "Up", w, h, c.state);
        EXPECT_GT (countPixelsLike (image, icon, c.iconColour), 0);
        // A lit body means green above 120 at x = 3, mid-height; only a toggled, enabled button
        // has it.
        EXPECT_EQ (image.getPixelAt (3, h / 2).getGreen() > 120, c.litBody);
    }
}

TEST_F (ButtonLooksTest, LfoOptionButtonsDrawOnlyTheirFiveIcons)
{
    const auto empty = paintButton (*lfoLook, "", 40, 24);
    // A caption outside the five draws nothing beyond the empty button, pixel for pixel.
    EXPECT_EQ (countDifferences (paintButton (*lfoLook, "Other", 40, 24), empty), 0);

    for (const auto* caption : { "Sync", "Phi", "Exp", "Sat", "SC" })
        EXPECT_GT (countDifferences (paintButton (*lfoLook, caption, 40, 24), empty), 0) << caption;
}
