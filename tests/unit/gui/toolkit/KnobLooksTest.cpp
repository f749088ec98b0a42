/*
 * Draws the rotary and linear slider looks through a real juce::Slider and checks pixels where the
 * geometry places the pointer, value arc, caption, marks, digits or hover brackets. geometryOf
 * reproduces where the knob looks put the knob inside a w x h slider, and pixelAtAngle turns a
 * centre, radius and angle into the pixel to read, so most expectations come from a few
 * proportions. Each fixture styles a new slider for every drawing and resets its look before
 * returning. The slider's name also changes what is drawn: "----" marks an unused knob, "Type" a
 * selector, and "Offset" or "Gain" a split track.
 */
#include "GuiTestSupport.h"
#include "LookPainting.h"

#include "gui/toolkit/KnobLooks.h"

using namespace mbfx::gui;
using namespace testing_support;

namespace
{
    constexpr float kPi = juce::MathConstants<float>::pi;

    const juce::Colour kBackground (0xff494948), kValue (0xff3cb37a), kOutline (0xff000000), kText (0xffcccccc),
        kTextBackground (0xff1a1a19);
    // The colour set used for every knob and for the smoothing and mix sliders; the expectations
    // below refer to its members through the named constants.
    const SliderColours kKnobColours { kBackground, kValue, kOutline, kText, kTextBackground };

    enum class Knob
    {
        unit,
        macro,
        eq,
        band,
        crossover
    };

    // Used only in trace messages; the final return is reached only for a value outside the
    // enumeration.
    const char* nameOf (Knob knob)
    {
        switch (knob)
        {
            case Knob::unit: return "unit";
            case Knob::macro: return "macro";
            case Knob::eq: return "eq";
            case Knob::band: return "band";
            case Knob::crossover: return "crossover";
        }

        return "";
    }

    // Where a knob look puts the knob in a w x h slider: caption area h - trunc(0.7 h) high
    // (none on the crossover knob), a gap of trunc(G h) pixels (at least 1), the knob below.
    struct KnobGeometry
    {
        int captionHeight;
        juce::Point<float> centre;
        float radius;
    };

    // Worked for a unit knob at 160 x 220: caption 220 - 154 = 66, gap trunc(6.6) = 6, top 72,
    // radius (220 - 72) / 2 = 74, centre (80, 146). For the crossover knob at 160 x 160: caption
    // 0, gap 4, radius 78. Only the centre's x depends on w.
    KnobGeometry geometryOf (Knob knob, int w, int h)
    {
        const auto gapFactor = knob == Knob::macro ? 0.06f : 0.03f;
        const auto captionHeight = knob == Knob::crossover ? 0 : h - (int) (0.7f * (float) h);
        const auto top = captionHeight + juce::jmax (1, (int) (gapFactor * (float) h));
        const auto radius = (float) (h - top) / 2.0f;
        return { captionHeight, { (float) w / 2.0f, (float) top + radius }, radius };
    }

    class KnobLooksTest : public GuiTest
    {
    protected:
        // draw is a generic lambda, so one body serves each look type; the switch picks the shared
        // look for the enum value, and the empty image at the end is reached only for a value
        // outside the enumeration.
        juce::Image paintKnob (Knob knob, const juce::String& name, double value, int w, int h, bool enabled = true,
                               bool mouseOverOrDragging = false)
        {
            juce::Slider slider;

            const auto draw = [&] (auto& look) {
                styleSlider (slider, look, name, w, h, value, kKnobColours);
                slider.setEnabled (enabled);
                // mouseOverOrDragging is passed straight to the draw call, so hover can be tested
                // without real mouse events.
                auto image = paint (w, h, [&] (juce::Graphics& g) { drawRotary (g, look, slider, mouseOverOrDragging); });
                slider.setLookAndFeel (nullptr);
                return image;
            };

            switch (knob)
            {
                case Knob::unit: return draw (*unitLook);
                case Knob::macro: return draw (*macroLook);
                case Knob::eq: return draw (*eqLook);
                case Knob::band: return draw (*bandLook);
                case Knob::crossover: return draw (*crossoverLook);
            }

            return {};
        }

        juce::SharedResourcePointer<UnitKnobLook> unitLook;
        juce::SharedResourcePointer<MacroKnobLook> macroLook;
        juce::SharedResourcePointer<EqKnobLook> eqLook;
        juce::SharedResourcePointer<BandKnobLook> bandLook;
        juce::SharedResourcePointer<CrossoverKnobLook> crossoverLook;
    };
}

TEST_F (KnobLooksTest, UnusedOrDisabledKnobsHaveNoPointerAndAFadedCaption)
{
    constexpr int w = 160, h = 220;

    // Captions are drawn at alpha 1 while active, 0.35 otherwise.
    const auto faded = kBackground.overlaidWith (kText.withAlpha (0.35f));

    // pointerOffset is where the pointer starts, as a fraction of the radius above the centre, and
    // pointerLength is how far it reaches inward; rows with "----" or enabled false expect no
    // pointer.
    const struct
    {
        Knob knob;
        const char* name;
        bool enabled;
        bool active;
        float pointerOffset, pointerLength; // per radius
        juce::Colour pointerColour;
    } cases[] = {
        { Knob::unit, "Cutoff", true, true, 0.59f, 0.55f, juce::Colour (0xffe7e7e7) },
        { Knob::unit, "----", true, false, 0.59f, 0.55f, juce::Colour (0xffe7e7e7) },
        { Knob::unit, "Cutoff", false, false, 0.59f, 0.55f, juce::Colour (0xffe7e7e7) },
        { Knob::macro, "Macro 1", true, true, 0.73f, 0.65f, kValue },
        { Knob::macro, "----", true, false, 0.73f, 0.65f, kValue },
        { Knob::eq, "Gain", true, true, 0.65f, 0.59f, juce::Colour (0xffe7e7e7) },
        { Knob::eq, "----", true, false, 0.65f, 0.59f, juce::Colour (0xffe7e7e7) },
        { Knob::band, "Input", true, true, 0.70f, 0.63f, juce::Colour (0xffe7e7e7) },
        { Knob::band, "Input", false, false, 0.70f, 0.63f, juce::Colour (0xffe7e7e7) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (nameOf (c.knob)) + " \"" + c.name + "\" enabled " + juce::String ((int) c.enabled));

        // At 0.5 the pointer stands upright above the centre.
        const auto image = paintKnob (c.knob, c.name, 0.5, w, h, c.enabled);
        const auto geometry = geometryOf (c.knob, w, h);
        // The pointer's middle lies (offset - length / 2) x radius above the centre; for the unit
        // knob that is 74 x (0.59 - 0.275) = 23.3, so the probe is at y 122.
        const auto pointerMiddle = geometry.centre.y - (c.pointerOffset - 0.5f * c.pointerLength) * geometry.radius;
        const auto pointerPixel = image.getPixelAt ((int) geometry.centre.x, (int) pointerMiddle);
        // Only active knobs show the pointer in its colour; for an unused or disabled knob the
        // probe must be more than 3 away from that colour.
        EXPECT_EQ (nearColour (pointerPixel, c.pointerColour, 3), c.active) << pointerPixel.toDisplayString (true);

        const juce::Rectangle<int> caption (0, 0, w, geometry.captionHeight);
        // The caption is probed by its brightest level, and that level is compared with the red
        // components of the reference colours.
        const auto captionLevel = brightestLevel (image, caption);

        if (c.active)
        {
            EXPECT_NEAR (captionLevel, kText.getRed(), 2);
        }
        else
        {
            // An inactive caption must be no brighter than the faded colour, yet at least 20 above
            // the background, so the text is still drawn and not left out.
            EXPECT_LE (captionLevel, faded.getRed() + 2);
            EXPECT_GE (captionLevel, kBackground.getRed() + 20) << "the caption is still there";
        }
    }
}

TEST_F (KnobLooksTest, ValueArcsRunFromTheirTableStarts)
{
    constexpr int w = 160, h = 220, squareSide = 160;

    const auto track = kOutline;
    const auto value = kValue;
    const auto none = kBackground;

    const struct
    {
        Knob knob;
        const char* name;
        double value;
        float angle; // of the probe, in units of pi
        juce::Colour expected;
        // Rows that leave out enabled get true from the member's default.
        bool enabled = true;
    } cases[] = {
        // Bipolar: a value arc only outside 0.48 .. 0.52, from the value to the centre gap.
        { Knob::unit, "Offset", 0.5, 1.961f, track },
        { Knob::unit, "Offset", 0.47, 1.961f, value },
        { Knob::unit, "Offset", 0.47, 1.5f, track },
        { Knob::unit, "Offset", 0.53, 2.039f, value },
        { Knob::unit, "Offset", 0.53, 2.5f, track },
        { Knob::unit, "Offset", 0.5, 2.0f, none },
        // Plain names: from the start of the sweep, no gap in the track.
        { Knob::unit, "Cutoff", 0.47, 1.5f, value },
        { Knob::unit, "Cutoff", 0.47, 1.961f, track },
        { Knob::unit, "Cutoff", 0.3, 2.0f, track },
        { Knob::unit, "Cutoff", 0.47, 1.5f, track, false },
        // Unused knobs show their track only; "Type" not even that.
        { Knob::unit, "----", 0.47, 1.5f, track },
        { Knob::unit, "Type", 0.47, 1.5f, none },
        { Knob::macro, "Offset", 0.47, 1.961f, value.brighter (0.1f) },
        // The macro knob's track is its value colour at alpha 0.2, unbroken.
        { Knob::macro, "Offset", 0.5, 2.0f, none.overlaidWith (value.withAlpha (0.2f)) },
        // The equaliser knob always splits its track and draws from the centre.
        { Knob::eq, "Gain", 0.47, 1.961f, value },
        { Knob::eq, "Gain", 0.47, 1.5f, track },
        { Knob::eq, "Gain", 0.5, 2.0f, none },
        // Band and crossover knobs: by the slider value around a wider gap; exactly 0.5 none.
        { Knob::band, "Input", 0.49, 1.962f, value },
        { Knob::band, "Input", 0.5, 1.962f, none },
        { Knob::band, "Input", 0.51, 2.038f, value },
        { Knob::band, "Input", 0.3, 1.5f, track },
        { Knob::crossover, "", 0.49, 1.962f, value },
        { Knob::crossover, "", 0.5, 1.962f, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (nameOf (c.knob)) + " \"" + c.name + "\" at " + juce::String (c.value) + ", probe at "
                      + juce::String (c.angle) + " pi, enabled " + juce::String ((int) c.enabled));

        // The crossover knob is drawn in a 160 x 160 square, and its geometry must be computed for
        // that same height.
        const auto height = c.knob == Knob::crossover ? squareSide : h;
        const auto image = paintKnob (c.knob, c.name, c.value, w, height, c.enabled);
        const auto geometry = geometryOf (c.knob, w, height);
        // Reads at 0.95 of the radius, on the ring where the track and the value arc are drawn;
        // the angle is in units of pi, with 2 pi at the top.
        const auto probe = pixelAtAngle (geometry.centre, 0.95f * geometry.radius, c.angle * kPi);
        const auto pixel = image.getPixelAt (probe.x, probe.y);
        EXPECT_TRUE (nearColour (pixel, c.expected, 3))
            << pixel.toDisplayString (true) << " expected " << c.expected.toDisplayString (true);
    }
}

TEST_F (KnobLooksTest, BodyDiscsStayWhenDisabledExceptTheEqualisersInnerDisc)
{
    constexpr int w = 160, h = 220;

    // At the centre, a vertical gradient over a disc shows the mean of its two colours.
    const auto midway = [] (juce::uint32 top, juce::uint32 bottom) {
        return juce::Colour (top).interpolatedWith (juce::Colour (bottom), 0.5f);
    };

    const struct
    {
        Knob knob;
        bool enabled;
        juce::Colour centre;
    } cases[] = {
        { Knob::unit, true, midway (0xff909090, 0xff525252) },
        { Knob::unit, false, midway (0xff909090, 0xff525252) },
        { Knob::eq, true, midway (0xffa2a2a2, 0xff606060) },
        { Knob::eq, false, juce::Colour (0xff282828) },
        { Knob::band, false, midway (0xff8b8b8b, 0xff555555) },
        { Knob::macro, true, kBackground },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (nameOf (c.knob)) + " enabled " + juce::String ((int) c.enabled));

        // At 0 the pointer points down to the left, away from the centre.
        const auto image = paintKnob (c.knob, "Gain", 0.0, w, h, c.enabled);
        // Probes the exact knob centre; with the value at 0 the pointer is turned away, so only
        // the disc colour is read.
        const auto centre = geometryOf (c.knob, w, h).centre;
        const auto pixel = image.getPixelAt ((int) centre.x, (int) centre.y);
        EXPECT_TRUE (nearColour (pixel, c.centre, 3)) << pixel.toDisplayString (true);
    }
}

TEST_F (KnobLooksTest, CentreMarksGiveWayToHoverBrackets)
{
    constexpr int w = 160, h = 220;
    const auto geometry = geometryOf (Knob::unit, w, h);

    // "+" sits right in the mark row (trunc(0.85 h) .. trunc(0.99 h)); the brackets fit the
    // square knob area centred in the slider.
    const juce::Rectangle<int> plusArea (110, (int) (0.85f * h), 38, (int) (0.99f * h) - (int) (0.85f * h));
    const auto bracketLeft = (int) (geometry.centre.x - geometry.radius);
    // A 4 x 8 box starting one pixel left of the knob square, at its top: for the unit knob, x =
    // 80 - 74 - 1 = 5 and y = 146 - 74 = 72.
    const juce::Rectangle<int> bracketCorner (bracketLeft - 1, (int) (geometry.centre.y - geometry.radius), 4, 8);
    // Marks are drawn in the text colour at alpha 0.55 over the background.
    const auto markLevel = kBackground.overlaidWith (kText.withAlpha (0.55f)).getRed();

    const struct
    {
        const char* name;
        bool enabled;
        bool pointerOver;
        bool marks;
        // The marks appear only for the split-track "Offset" knob while it is not hovered; the
        // brackets appear on hover for enabled knobs other than "----".
        bool brackets;
    } cases[] = {
        { "Offset", true, false, true, false },
        { "Offset", true, true, false, true },
        // Only an enabled knob counts as hovered.
        { "Offset", false, true, true, false },
        { "Cutoff", true, false, false, false },
        { "Cutoff", true, true, false, true },
        { "----", true, true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.name + "\" enabled " + juce::String ((int) c.enabled) + " pointer over "
                      + juce::String ((int) c.pointerOver));

        const auto image = paintKnob (Knob::unit, c.name, 0.5, w, h, c.enabled, c.pointerOver);

        // With marks, the brightest pixel must be within 3 of the mark level; without them,
        // nothing in the area may be brighter than the background.
        if (c.marks)
            EXPECT_NEAR (brightestLevel (image, plusArea), markLevel, 3);
        else
            EXPECT_LE (brightestLevel (image, plusArea), kBackground.getRed());

        EXPECT_EQ (brightestLevel (image, bracketCorner) > kBackground.getRed() + 20, c.brackets);
    }
}

TEST_F (KnobLooksTest, TypeKnobShowsSelectorTagsInsteadOfCaptionAndTrack)
{
    constexpr int w = 160, h = 220;
    // The tag strip is the bottom 15 % of the height (33 rows at 220), starting 8 % of the width
    // in (trunc(12.8) = 12) and 40 pixels wide.
    const auto strip = (int) (0.15f * h);
    const auto margin = (int) (0.08f * w);
    const juce::Rectangle<int> lowerLeft (margin, h - strip, 40, strip);
    // Tags are drawn in the text colour darkened by 0.3; the other drawings must stay at least 20
    // below that level.
    const auto tagLevel = kText.darker (0.3f).getRed();

    const auto type = paintKnob (Knob::unit, "Type", 0.5, w, h);
    EXPECT_NEAR (brightestLevel (type, lowerLeft), tagLevel, 2);

    // No brackets and no other change while the mouse is over it.
    EXPECT_EQ (countDifferences (type, paintKnob (Knob::unit, "Type", 0.5, w, h, true, true)), 0);

    // A plain knob has nothing there (at 0 its value arc is empty).
    EXPECT_LT (brightestLevel (paintKnob (Knob::unit, "Cutoff", 0.0, w, h), lowerLeft), tagLevel - 20);

    // The equaliser look draws no tags: "Type" is an effect-unit knob's name.
    EXPECT_LT (brightestLevel (paintKnob (Knob::eq, "Type", 0.5, w, h), lowerLeft), tagLevel - 20);
}

//==============================================================================
namespace
{
    class ModDepthKnobLookTest : public GuiTest
    {
    protected:
        // A square slider, so the ring is centred at (60, 60) with an outer radius of 60.
        static constexpr int side = 120;

        // The suffix is the modulation source's label, and the look writes only its digit;
        // disabling keeps the digit but drops the depth segment.
        juce::Image paintDepth (double value, const juce::String& suffix, bool enabled = true,
                                bool mouseOverOrDragging = false)
        {
            juce::Slider slider;
            styleSlider (slider, *look, "Depth", side, side, value, colours);
            // The modulation slot's angles: a full depth ends where the ring ends.
            slider.setRotaryParameters (1.05f * kPi, 2.95f * kPi, true);
            slider.setTextValueSuffix (suffix);
            slider.setEnabled (enabled);
            auto image = paint (side, side, [&] (juce::Graphics& g) { drawRotary (g, *look, slider, mouseOverOrDragging); });
            slider.setLookAndFeel (nullptr);
            return image;
        }

        const SliderColours colours { juce::Colour (0xff272726), juce::Colour (0xff00a3a7), juce::Colour (0xff909090),
                                      juce::Colour (0xffffffff), juce::Colour (0xff1a1a19) };
        juce::SharedResourcePointer<ModDepthKnobLook> look;
    };
}

TEST_F (ModDepthKnobLookTest, DepthSegmentRunsFromBesideTheTopGap)
{
    const auto ring = colours.outline;
    const auto background = colours.background;
    // The segment is the track colour brightened by 0.05 at alpha 0xc4, laid over the ring where
    // they overlap and over the background inside the top gap.
    const auto segment = colours.track.brighter (0.05f).withAlpha ((juce::uint8) 0xc4);

    // The ring's middle: radius r = 60 with the inner edge at 0.72 r.
    const juce::Point<float> centre (60.0f, 60.0f);
    // 0.86 r is halfway between the inner edge at 0.72 r and the outer edge at r: 51.6 pixels from
    // the centre.
    const auto middle = 0.86f * 60.0f;

    // Depth is centred at 0.5: below it the segment runs from beside the top gap toward the left,
    // above it toward the right, and at exactly 0.5 nothing is drawn. Angles are in radians,
    // measured from twelve o'clock.
    const struct
    {
        double value;
        float angle; // radians
        bool enabled;
        juce::Colour expected;
    } cases[] = {
        // At 0 the segment covers the whole left half of the ring.
        { 0.0, -0.5f * kPi, true, ring.overlaidWith (segment) },
        { 0.0, -0.9f * kPi, true, ring.overlaidWith (segment) },
        { 0.0, 0.5f * kPi, true, ring },
        { 0.0, -0.5f * kPi, false, ring },
        { 0.5, -0.5f * kPi, true, ring },
        { 1.0, 0.5f * kPi, true, ring.overlaidWith (segment) },
        // The segment starts 0.1 radians from twelve o'clock, inside the ring's top gap.
        { 0.6, 0.13f, true, background.overlaidWith (segment) },
        { 0.6, 0.05f, true, background },
        { 0.4, -0.13f, true, background.overlaidWith (segment) },
        { 0.4, 0.13f, true, background },
        // Just off the centre the depth lies inside the gap: a thin wedge back to 0.1.
        { 0.51, 0.08f, true, background.overlaidWith (segment) },
        { 0.5, 0.08f, true, background },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("value " + juce::String (c.value) + ", probe at " + juce::String (c.angle) + " rad");
        const auto image = paintDepth (c.value, "L1", c.enabled);
        const auto probe = pixelAtAngle (centre, middle, c.angle);
        const auto pixel = image.getPixelAt (probe.x, probe.y);
        EXPECT_TRUE (nearColour (pixel, c.expected, 3))
            << pixel.toDisplayString (true) << " expected " << c.expected.toDisplayString (true);
    }
}

TEST_F (ModDepthKnobLookTest, ShowsTheSourceNumberOnly)
{
    const juce::Rectangle<int> digitArea (30, 30, 60, 60);

    // "E2" must light the centre to full brightness; "L2" gives an identical image and "E1" a
    // different one, so only the digit is drawn.
    const auto e2 = paintDepth (0.0, "E2");
    EXPECT_EQ (brightestLevel (e2, digitArea), 255);
    EXPECT_EQ (countDifferences (e2, paintDepth (0.0, "L2")), 0) << "the kind of source is not written";
    EXPECT_GT (countDifferences (e2, paintDepth (0.0, "E1")), 0);

    // A slot without a source shows "-" as its suffix: no digit.
    for (const auto* suffix : { "-", "", "E3" })
        EXPECT_LT (brightestLevel (paintDepth (0.0, suffix), digitArea), 0x40) << suffix;

    // The digit stays when the slot is disabled.
    EXPECT_EQ (brightestLevel (paintDepth (0.0, "E2", false), digitArea), 255);
}

TEST_F (ModDepthKnobLookTest, LongBracketsWhileHovered)
{
    // Brackets of 20 units of the 100-unit square: a corner pixel and one 20 % along.
    const struct
    {
        // With the 100-unit square spread over 120 pixels, a bracket leg is 24 pixels, so (0, 15)
        // on the left edge lies on the leg only while brackets are drawn.
        bool enabled, pointerOver, brackets;
    } cases[] = { { true, false, false }, { true, true, true }, { false, true, false } };

    for (const auto& c : cases)
    {
        const auto image = paintDepth (0.5, "L1", c.enabled, c.pointerOver);
        const auto corner = image.getPixelAt (0, 15);
        EXPECT_EQ (corner.getRed() > 0x80, c.brackets) << corner.toDisplayString (true);
    }
}

//==============================================================================
namespace
{
    class SmoothingSliderLookTest : public GuiTest
    {
    protected:
        juce::Image paintSmoothing (double value)
        {
            juce::Slider slider;
            styleSlider (slider, *look, "Smooth", 80, 36, value, kKnobColours);
            auto image = paint (80, 36, [&] (juce::Graphics& g) { drawRotary (g, *look, slider, false); });
            slider.setLookAndFeel (nullptr);
            return image;
        }

        juce::SharedResourcePointer<SmoothingSliderLook> look;
    };
}

TEST_F (SmoothingSliderLookTest, ShowsTheWholePercentBelowTheValue)
{
    // Whole percents rounded down, with three digits: 0.999 gives 099 and 0.009 gives 000; 0.29
    // gives 028, as 0.29 x 100 evaluates in double to just under 29.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "000 %" },
        { 0.07, "007 %" },
        { 0.29, "028 %" },
        { (double) 0.29f, "028 %" },
        { 0.5, "050 %" },
        { 0.999, "099 %" },
        { 1.0, "100 %" },
        { 0.28, "028 %" },
        { 0.3, "030 %" },
        { 0.009, "000 %" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (SmoothingSliderLook::valueText (value), text) << value;
}

TEST_F (SmoothingSliderLookTest, DrawsTheValueText)
{
    // A parameter's 0.29 reaches the slider as the float just below it.
    const auto image = paintSmoothing ((double) 0.29f);
    // 0.29f and 0.28 both read 028, so their images must match exactly; 0.3 reads 030 and must
    // differ somewhere.
    EXPECT_EQ (countDifferences (image, paintSmoothing (0.28)), 0);
    EXPECT_GT (countDifferences (image, paintSmoothing (0.3)), 0);
}

//==============================================================================
namespace
{
    class MixSliderLookTest : public GuiTest
    {
    protected:
        // 31 pixels wide, so column 15 is the centre, and 150 pixels tall.
        static constexpr int w = 31, h = 150;

        struct Painted
        {
            juce::Image image;
            float thumbY;
        };

        // Also returns the thumb's y from getPositionOfValue, so the test can place its probes
        // relative to the thumb wherever the value puts it.
        Painted paintMix (double value, bool enabled, bool mouseOverOrDragging = false)
        {
            juce::Slider slider;
            styleSlider (slider, *look, "Mix", w, h, value, kKnobColours, juce::Slider::LinearVertical);
            slider.setEnabled (enabled);
            auto image = paint (w, h, [&] (juce::Graphics& g) { drawLinear (g, *look, slider, mouseOverOrDragging); });
            const auto thumbY = slider.getPositionOfValue (value);
            slider.setLookAndFeel (nullptr);
            return { image, thumbY };
        }

        juce::SharedResourcePointer<MixSliderLook> look;
    };
}

TEST_F (MixSliderLookTest, ThumbAndTrackByEnabledState)
{
    constexpr auto x = w / 2;

    // The thumb is 19 % of 150 = 28.5 pixels tall, so offsets of 10 stay on it beside the centre
    // bar and 30 leave it; below the thumb the value line is only coloured while enabled.
    const struct
    {
        double value;
        bool enabled;
        int offset; // from the thumb's centre, pixels down
        juce::Colour expected;
    } cases[] = {
        // The thumb is 19 % of the height: a light centre bar only while enabled.
        { 0.5, true, 0, juce::Colour (0xffdddddd) },
        { 0.5, false, 0, juce::Colour (0xff505050) },
        { 0.8, true, 0, juce::Colour (0xffdddddd) },
        { 0.5, true, -10, juce::Colour (0xff505050) },
        { 0.5, true, 10, juce::Colour (0xff505050) },
        // The track above the thumb, the value line from the bottom up to it.
        { 0.5, true, -30, kOutline },
        { 0.5, true, 30, kValue },
        { 0.5, false, 30, kOutline },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("value " + juce::String (c.value) + " enabled " + juce::String ((int) c.enabled) + " offset "
                      + juce::String (c.offset));
        const auto painted = paintMix (c.value, c.enabled);
        const auto pixel = painted.image.getPixelAt (x, (int) painted.thumbY + c.offset);
        EXPECT_TRUE (nearColour (pixel, c.expected, 2)) << pixel.toDisplayString (true);
    }
}

TEST_F (MixSliderLookTest, WideBracketsCoverTheSliderWhileHovered)
{
    const struct
    {
        bool enabled, pointerOver, brackets;
    } cases[] = { { true, false, false }, { true, true, true }, { false, true, false } };

    for (const auto& c : cases)
    {
        const auto painted = paintMix (0.5, c.enabled, c.pointerOver);
        // Brackets show as a bright pixel in the top 10 rows of the left column and in the bottom
        // 10 rows of the right column; both appear only for an enabled slider under the pointer.
        EXPECT_EQ (brightestLevel (painted.image, { 0, 0, 1, 10 }) > kBackground.getRed() + 20, c.brackets);
        EXPECT_EQ (brightestLevel (painted.image, { w - 1, h - 10, 1, 10 }) > kBackground.getRed() + 20, c.brackets);
    }
}
