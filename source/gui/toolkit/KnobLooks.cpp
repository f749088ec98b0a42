/*
 * Paints the knobs and sliders through juce::LookAndFeel overrides. RotaryKnobLook draws any
 * rotary knob from a Style of proportions and switches: fixed track arcs, a value arc, discs, a
 * pointer, hover brackets, a caption and marks. The band and crossover looks only build a Style
 * for it, and the unit, macro and equaliser looks hand theirs to CentreSnapKnobLook. The
 * mod-depth, smoothing and mix looks draw their own shapes. Each standard override passes the
 * slider's own hover state to an overload that takes it as an argument. Each drawing overload sets
 * up a drawing::WidgetClip, returns when it is empty, and fills the background before anything
 * else.
 */
#include "gui/toolkit/KnobLooks.h"

#include "gui/toolkit/LookDrawing.h"

#include <cmath>
#include <optional>

namespace mbfx::gui
{
namespace
{
    constexpr float kPi = juce::MathConstants<float>::pi;

    // Fixed ends of the tracks, clockwise from twelve o'clock; independent of the slider's
    // rotary angles, which every panel sets to the same sweep anyway.
    constexpr float kSweepStart = 1.2f * kPi;
    constexpr float kSweepEnd = 2.8f * kPi;
    // The sweep spans 1.6 pi, or 288 degrees, centred on twelve o'clock, so 72 degrees stay open
    // at the bottom; the narrow gap cuts 0.06 pi (about 11 degrees) out of the track around twelve
    // o'clock, and the wide gap cuts 0.12 pi.
    constexpr float kNarrowGapStart = 1.97f * kPi;
    constexpr float kNarrowGapEnd = 2.03f * kPi;
    constexpr float kWideGapStart = 1.94f * kPi;
    constexpr float kWideGapEnd = 2.06f * kPi;

    // A bipolar value arc shows only outside this band of proportions.
    constexpr float kCentreBandLow = 0.48f;
    // If the slider's angles match the fixed sweep, proportion 0.48 puts the pointer at 1.968 pi,
    // just short of the narrow gap at 1.97 pi, so the arc appears about where the pointer leaves
    // the gap.
    constexpr float kCentreBandHigh = 0.52f;

    constexpr float kArcRadius = 0.95f;
    // Alpha of the caption and the marks of inactive or disabled knobs.
    constexpr float kInactiveAlpha = 0.35f;
    constexpr float kMarkAlpha = 0.55f;
    constexpr float kMarkDarker = 0.3f;
    // Smallest horizontal squeeze drawFittedText may apply to a mark before it cuts the text
    // instead.
    constexpr float kMinimumMarkScale = 0.5f;
    constexpr float kBracketThickness = 1.1f;
    constexpr juce::uint32 kBracketColour = 0xffaaaaaa;
    // Knob name that makes a look with typeSelector draw the filter type selector, and that never
    // shows brackets in looks that know effect names.
    constexpr const char* kTypeName = "Type";

    // Angles in radians, clockwise from twelve o'clock; from may be the larger one, and
    // addCentredArc then runs backwards.
    struct ArcSpan
    {
        float from, to;
    };

    // Butt caps end each arc exactly at its angles, so the gaps at twelve o'clock keep their
    // width.
    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, ArcSpan span, float thickness)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, span.from, span.to, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Square bounds of the circle around cx, cy, as fillEllipse needs them.
    juce::Rectangle<float> disc (float cx, float cy, float radius)
    {
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }

    // Rectangle with side margins of 8 % of the width, trimmed to whole pixels.
    juce::Rectangle<int> markRow (int w, int top, int height)
    {
        // Example: w 50 gives a margin of (int) 4.0 = 4 and a row 42 wide; a negative height
        // becomes an empty row.
        const auto margin = (int) (0.08f * (float) w);
        return { margin, top, w - 2 * margin, juce::jmax (height, 0) };
    }

    // Draws one line, squeezed to at most half width before it is cut.
    void drawMark (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification)
    {
        g.drawFittedText (text, area, justification, 1, kMinimumMarkScale);
    }
}

//==============================================================================
RotaryKnobLook::RotaryKnobLook (const Style& s) : style (s) {}

// Passes the slider's own hover state to the overload that takes it as an argument.
void RotaryKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    drawRotarySlider (g, x, y, width, height, proportion, startAngle, endAngle, slider,
                      slider.isMouseOverOrDragging());
}

// Lays out from the slider's own size. Of the geometry arguments it uses only width, as the base
// of the stroke widths, so the pointer follows the slider's rotary angles while the tracks stay on
// the fixed sweep.
void RotaryKnobLook::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float proportion,
                                       float startAngle, float endAngle, juce::Slider& slider,
                                       bool mouseOverOrDragging)
{
    const drawing::WidgetClip clip (g, slider);

    if (clip.isEmpty())
        return;

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    const auto name = slider.getName();
    const auto enabled = slider.isEnabled();
    const auto hover = mouseOverOrDragging && enabled;
    // Inactive knobs keep their track but lose the value arc and the pointer, and their caption is
    // dimmed; in looks that know effect names, a knob named drawing::kUnusedName counts as
    // inactive even when it is enabled.
    const auto active = enabled && ! (style.knowsEffectNames && name == drawing::kUnusedName);
    // Decides the arc rule under Arcs::byName and whether centre marks are drawn.
    const auto bipolar = isBipolar (name);
    // The selector draws no track, value arc or caption, only its LP, HP and BP marks.
    const auto selector = style.typeSelector && name == kTypeName;

    // Layout in whole pixels: caption on top, a gap, the knob below.
    const auto captionHeight = style.captionPointsPerHeight > 0.0f ? h - (int) (0.7f * (float) h) : 0;
    const auto gap = juce::jmax (1, (int) (style.gapPerHeight * (float) h));
    // Both clamps keep the knob inside the slider when caption and gap take all of its height; the
    // knob area is then empty and is skipped below.
    const auto knobTop = juce::jmin (captionHeight + gap, h);
    const auto knobHeight = juce::jmax (0, h - captionHeight - gap);
    const juce::Rectangle<float> knobArea (0.0f, (float) knobTop, (float) w, (float) knobHeight);
    const auto r = (float) knobHeight / 2.0f;
    const auto cx = (float) w / 2.0f;
    const auto cy = (float) knobTop + r;
    const auto angle = startAngle + proportion * (endAngle - startAngle);
    // Stroke widths scale with the width argument, not with r: at width 40, a factor of 0.065
    // gives 2.6 pixels.
    const auto strokeWidth = (float) width;

    const auto text = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto valueColour = slider.findColour (juce::Slider::trackColourId).brighter (style.valueBrighter);
    // faintTrack draws the track in the track colour at 20 % alpha instead of the outline colour.
    const auto trackColour = style.faintTrack ? slider.findColour (juce::Slider::trackColourId).withAlpha (0.2f)
                                              : slider.findColour (juce::Slider::rotarySliderOutlineColourId);

    drawing::fillWidget (g, slider, slider.findColour (juce::Slider::backgroundColourId));

    // Too small a knob area skips the track, the arcs, the body, the pointer and the brackets, but
    // the caption and marks below are still drawn.
    if (knobArea.getHeight() >= drawing::kMinFitSidePixels)
    {
        const auto arcRadius = kArcRadius * r;

        // Arcs::byName becomes the narrow-gap rule for bipolar names and a full arc otherwise; the
        // other rules pass unchanged.
        const auto resolve = [&] (Arcs rule) {
            return rule == Arcs::byName ? (bipolar ? Arcs::narrowGap : Arcs::full) : rule;
        };

        // Track.
        if (! selector)
        {
            const auto rule = resolve (style.track);
            // At least one pixel thick, however narrow the slider.
            const auto thickness = juce::jmax (1.0f, style.trackPerWidth * strokeWidth);
            g.setColour (trackColour);

            // A full track is one arc over the whole sweep; the gap rules draw two arcs that stop
            // short of twelve o'clock.
            if (rule == Arcs::full)
            {
                strokeArc (g, cx, cy, arcRadius, { kSweepStart, kSweepEnd }, thickness);
            }
            else
            {
                const auto wide = rule == Arcs::wideGap;
                strokeArc (g, cx, cy, arcRadius, { kSweepStart, wide ? kWideGapStart : kNarrowGapStart }, thickness);
                strokeArc (g, cx, cy, arcRadius, { wide ? kWideGapEnd : kNarrowGapEnd, kSweepEnd }, thickness);
            }
        }

        // Value arc.
        if (active && ! selector)
        {
            const auto rule = resolve (style.value);
            // Stays empty, so no value arc is drawn, while a narrow-gap knob sits inside the
            // centre band or a wide-gap knob's value is exactly 0.5.
            std::optional<ArcSpan> span;

            if (rule == Arcs::full)
            {
                // Unipolar: from the start of the sweep up to the pointer.
                span = ArcSpan { kSweepStart, angle };
            }
            else if (rule == Arcs::narrowGap)
            {
                // Bipolar arcs run between the gap edge and the pointer, on the side the pointer
                // is on.
                if (proportion < kCentreBandLow)
                    span = ArcSpan { angle, kNarrowGapStart };
                else if (proportion > kCentreBandHigh)
                    span = ArcSpan { kNarrowGapEnd, angle };
            }
            else if (rule == Arcs::wideGap)
            {
                // The wide-gap rule tests the slider value itself against 0.5, not the proportion.
                const auto value = slider.getValue();

                if (value < 0.5)
                    span = ArcSpan { kWideGapStart, angle };
                else if (value > 0.5)
                    span = ArcSpan { kWideGapEnd, angle };
            }

            if (span)
            {
                g.setColour (valueColour);
                strokeArc (g, cx, cy, arcRadius, *span, juce::jmax (1.0f, style.valuePerWidth * strokeWidth));
            }
        }

        // Body.
        if (style.darkDiscRadius > 0.0f)
        {
            // Drawn even for inactive knobs, under the shaded disc and the pointer.
            g.setColour (juce::Colour (0xff282828));
            g.fillEllipse (disc (cx, cy, style.darkDiscRadius * r));
        }

        // shadedDiscWhenActiveOnly hides the shaded disc on inactive knobs, leaving the dark disc
        // or the background.
        if (style.shadedDiscRadius > 0.0f && (active || ! style.shadedDiscWhenActiveOnly))
        {
            const auto shaded = disc (cx, cy, style.shadedDiscRadius * r);
            // Vertical gradient from shadeTop at the disc's top edge to shadeBottom at its bottom
            // edge.
            g.setGradientFill (juce::ColourGradient (juce::Colour (style.shadeTop), cx, shaded.getY(),
                                                     juce::Colour (style.shadeBottom), cx, shaded.getBottom(),
                                                     false));
            g.fillEllipse (shaded);
        }

        // Pointer: upright above the centre at an angle of 2 pi.
        if (active)
        {
            // The pointer is built upright about the origin, then rotated by the pointer angle and
            // moved to the centre. Since y grows downwards, it spans from pointerOffset r above
            // the centre to (pointerOffset - pointerLength) r above it; in the unit look that is
            // 0.59 r to 0.04 r, and it is 0.27 r wide.
            const auto pointerWidth = style.pointerWidth * r;

            juce::Path pointer;
            pointer.addRoundedRectangle (-0.5f * pointerWidth, -style.pointerOffset * r, pointerWidth,
                                         style.pointerLength * r, style.pointerCorner);
            pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));

            // A pointerFill of 0 means no colour of its own: the pointer then takes the slider's
            // track colour.
            g.setColour (style.pointerFill != 0 ? juce::Colour (style.pointerFill)
                                                : slider.findColour (juce::Slider::trackColourId));
            g.fillPath (pointer);

            if (style.pointerOutlineThickness > 0.0f)
            {
                g.setColour (juce::Colour (style.pointerOutline));
                g.strokePath (pointer, juce::PathStrokeType (style.pointerOutlineThickness));
            }
        }

        // Looks that know effect names show brackets only on a hovered, active knob not named
        // Type; other looks show them on any hover, which already requires the slider to be
        // enabled.
        const auto bracketsShown = style.knowsEffectNames ? hover && active && name != kTypeName : hover;

        if (bracketsShown)
        {
            g.setColour (juce::Colour (kBracketColour));
            drawing::strokeFitted (g, corners.bracketsShort, knobArea, juce::PathStrokeType (kBracketThickness));
        }
    }

    // Caption.
    const auto captionFont = drawing::keywordFont ("SemiBold", style.captionPointsPerHeight * (float) captionHeight);

    if (style.captionPointsPerHeight > 0.0f && ! selector)
    {
        const auto area = juce::Rectangle<int> (0, style.captionOneDown ? 1 : 0, w, captionHeight);
        g.setColour (text.withAlpha (active ? 1.0f : kInactiveAlpha));
        g.setFont (captionFont);
        g.drawFittedText (name, area, juce::Justification::centredTop, 1, 0.5f);
    }

    // Marks.
    if (selector)
    {
        // Example: h 60 gives a strip of 9; LP and HP sit bottom-left and bottom-right in the row
        // at 51, and BP is centred in the row at (int) (0.28 * 51) = 14.
        const auto strip = juce::jmin (h, (int) (0.15f * (float) h));
        const auto lower = markRow (w, h - strip, strip);
        const auto upper = markRow (w, (int) (0.28f * (float) (h - strip)), strip);

        g.setColour (text.withAlpha (active ? 1.0f : kInactiveAlpha).darker (kMarkDarker));
        g.setFont (drawing::keywordFont ("Bold", 0.9f * (float) strip));
        drawMark (g, "LP", lower, juce::Justification::bottomLeft);
        drawMark (g, "HP", lower, juce::Justification::bottomRight);
        drawMark (g, "BP", upper, juce::Justification::centred);
    }
    else if (style.marks == Marks::centre && bipolar && ! hover)
    {
        // Centre marks are hidden while the knob is hovered. Example: h 60 gives a row from 51
        // that is (int) 59.4 - 51 = 8 high, with - at the left and + at the right.
        const auto top = (int) (0.85f * (float) h);
        const auto area = markRow (w, top, (int) (0.99f * (float) h) - top);

        g.setColour (text.withAlpha (kMarkAlpha));
        g.setFont (drawing::keywordFont ("SemiBold", 0.96f * (float) area.getHeight()));
        drawMark (g, "-", area, juce::Justification::left);
        drawMark (g, "+", area, juce::Justification::right);
    }
    else if (style.marks == Marks::ends)
    {
        // End marks dim by enabled rather than active, unlike the caption. Pan gets L and R at
        // half the caption height; other names get - and + in the caption font. Example: h 60
        // gives a strip of (int) 13.8 = 13 starting at 47.
        const auto strip = juce::jmin (h, (int) (0.23f * (float) h));
        const auto area = markRow (w, h - strip, strip);

        g.setColour (text.withAlpha (enabled ? 1.0f : kInactiveAlpha).darker (kMarkDarker));

        if (name == "Pan")
        {
            g.setFont (drawing::keywordFont ("SemiBold", 0.5f * (float) captionHeight));
            drawMark (g, "L", area, juce::Justification::topLeft);
            drawMark (g, "R", area, juce::Justification::topRight);
        }
        else
        {
            g.setFont (captionFont);
            drawMark (g, "-", area, juce::Justification::centredLeft);
            drawMark (g, "+", area, juce::Justification::centredRight);
        }
    }
}

//==============================================================================
namespace
{
    constexpr float kUnitPointerOffset = 0.59f, kUnitPointerLength = 0.55f, kUnitPointerWidth = 0.27f;
    constexpr juce::uint32 kLightPointer = 0xffe7e7e7; // white darker by 0.1
}

// The Style is built by a lambda called on the spot, so the base class receives it complete in its
// initialiser.
UnitKnobLook::UnitKnobLook()
    : CentreSnapKnobLook ([] {
          Style s;
          s.gapPerHeight = 0.03f;
          s.trackPerWidth = 0.065f;
          s.valuePerWidth = 0.065f;
          s.track = Arcs::byName;
          s.value = Arcs::byName;
          s.darkDiscRadius = 0.7f;
          // The shaded disc of 0.595 r lies on a dark disc of 0.7 r, leaving a dark rim 0.105 r
          // wide; the pointer reaches 0.59 r out, just inside the shaded disc.
          s.shadedDiscRadius = 0.7f * 0.85f;
          s.shadeTop = 0xff909090;
          s.shadeBottom = 0xff525252;
          s.pointerOffset = kUnitPointerOffset;
          s.pointerLength = kUnitPointerLength;
          s.pointerWidth = kUnitPointerWidth;
          s.pointerCorner = 2.0f;
          s.pointerFill = kLightPointer;
          s.pointerOutline = 0xff202020;
          s.pointerOutlineThickness = 0.7f;
          s.captionPointsPerHeight = 0.63f;
          s.captionOneDown = true;
          s.knowsEffectNames = true;
          s.typeSelector = true;
          s.marks = Marks::centre;
          return s;
      }())
{
}

// Unlike the unit look, it sets no disc radii and no pointer colours; its track is always full and
// drawn faint, while the value arc still follows the name.
MacroKnobLook::MacroKnobLook()
    : CentreSnapKnobLook ([] {
          Style s;
          s.gapPerHeight = 0.06f;
          s.trackPerWidth = 0.065f;
          s.valuePerWidth = 0.065f;
          s.track = Arcs::full;
          s.value = Arcs::byName;
          s.faintTrack = true;
          s.valueBrighter = 0.1f;
          s.pointerOffset = 0.73f;
          s.pointerLength = 0.65f;
          s.pointerWidth = 0.24f;
          s.pointerCorner = 1.0f;
          s.captionPointsPerHeight = 0.63f;
          s.captionOneDown = true;
          s.knowsEffectNames = true;
          s.typeSelector = true;
          s.marks = Marks::centre;
          return s;
      }())
{
}

// The narrow gap is fixed here rather than chosen by name, so every equaliser knob gets a gap at
// twelve o'clock and a value arc that grows from the centre; with no typeSelector, a knob named
// Type draws as an ordinary knob.
EqKnobLook::EqKnobLook()
    : CentreSnapKnobLook ([] {
          Style s;
          s.gapPerHeight = 0.03f;
          s.trackPerWidth = 0.08f;
          s.valuePerWidth = 0.08f;
          s.track = Arcs::narrowGap;
          s.value = Arcs::narrowGap;
          s.darkDiscRadius = 0.7f;
          s.shadedDiscRadius = 0.7f * 0.85f;
          s.shadeTop = 0xffa2a2a2;
          s.shadeBottom = 0xff606060;
          s.shadedDiscWhenActiveOnly = true;
          s.pointerOffset = 0.65f;
          s.pointerLength = 0.59f;
          s.pointerWidth = 0.31f;
          s.pointerCorner = 2.0f;
          s.pointerFill = kLightPointer;
          s.pointerOutline = 0xff202020;
          s.pointerOutlineThickness = 1.0f;
          s.captionPointsPerHeight = 0.68f;
          s.captionOneDown = true;
          s.knowsEffectNames = true;
          s.marks = Marks::centre;
          return s;
      }())
{
}

namespace
{
    // The band and crossover knobs differ in stroke widths and captions only.
    RotaryKnobLook::Style bandStyle (float trackPerWidth, float valuePerWidth, float captionPointsPerHeight)
    {
        // Wide-gap arcs for both track and value; end marks only when a caption is drawn, since
        // they use the caption's font and height.
        RotaryKnobLook::Style s;
        s.gapPerHeight = 0.03f;
        s.trackPerWidth = trackPerWidth;
        s.valuePerWidth = valuePerWidth;
        s.track = RotaryKnobLook::Arcs::wideGap;
        s.value = RotaryKnobLook::Arcs::wideGap;
        s.shadedDiscRadius = 0.61f;
        s.shadeTop = 0xff8b8b8b;
        s.shadeBottom = 0xff555555;
        s.pointerOffset = 0.70f;
        s.pointerLength = 0.63f;
        s.pointerWidth = 0.32f;
        s.pointerCorner = 2.0f;
        s.pointerFill = kLightPointer;
        s.pointerOutline = 0xff383838;
        s.pointerOutlineThickness = 1.0f;
        s.captionPointsPerHeight = captionPointsPerHeight;
        s.marks = captionPointsPerHeight > 0.0f ? RotaryKnobLook::Marks::ends : RotaryKnobLook::Marks::none;
        return s;
    }
}

BandKnobLook::BandKnobLook() : RotaryKnobLook (bandStyle (0.061f, 0.048f, 0.8f)) {}

// No caption and no marks, so the knob gets the slider's whole height less the gap.
CrossoverKnobLook::CrossoverKnobLook() : RotaryKnobLook (bandStyle (0.089f, 0.085f, 0.0f)) {}

//==============================================================================
namespace
{
    constexpr float kRingGap = 0.05f * kPi; // half of each ring gap, at twelve and at six o'clock
    constexpr float kDepthStart = 0.1f;     // radians either side of twelve o'clock
    constexpr float kBracketsPerWidth = 0.08f;
    constexpr float kDigitMargin = 0.25f;
    constexpr float kEllipseMargin = 0.16f;
    constexpr juce::uint8 kDepthAlpha = 0xc4;
}

// Maps the source tag, taken from the slider's value suffix, to the digit drawn in the middle;
// tags not in the map draw no digit.
ModDepthKnobLook::ModDepthKnobLook()
    : sourceDigits { { "L1", "1" }, { "L2", "2" }, { "L3", "3" }, { "L4", "4" }, { "E1", "1" }, { "E2", "2" }, { "M1", "1" }, { "M2", "2" }, { "M3", "3" }, { "M4", "4" } }
{
}

// Uses find rather than operator[], so an unknown tag adds nothing to the map.
juce::String ModDepthKnobLook::digitForSource (const juce::String& tag) const
{
    const auto found = sourceDigits.find (tag);
    return found != sourceDigits.end() ? found->second : juce::String();
}

void ModDepthKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    drawRotarySlider (g, x, y, width, height, proportion, startAngle, endAngle, slider,
                      slider.isMouseOverOrDragging());
}

// Unlike RotaryKnobLook, it places the ring by the x, y, width and height arguments, and only the
// backdrop ellipse, the digit and the brackets by the slider's bounds.
void ModDepthKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion,
                                         float startAngle, float endAngle, juce::Slider& slider,
                                         bool mouseOverOrDragging)
{
    const drawing::WidgetClip clip (g, slider);

    if (clip.isEmpty())
        return;

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    const auto enabled = slider.isEnabled();
    const auto hover = mouseOverOrDragging && enabled;

    // The ring from the arguments, everything else from the local bounds.
    const auto r = (float) juce::jmin (height / 2, width / 2);
    const auto cx = (float) x + (float) width / 2.0f;
    const auto cy = (float) y + (float) height / 2.0f;
    const auto ringBounds = disc (cx, cy, r);
    // Signed angle of the value away from the centre: with a sweep of 1.6 pi, proportion 0.75
    // gives 0.4 pi clockwise and 0.25 gives -0.4 pi.
    const auto depth = (endAngle - startAngle) * (proportion - 0.5f);

    juce::Path ring;
    // The left half runs from pi + gap to 2 pi - gap and the right half from 2 pi + gap to 3 pi -
    // gap, clockwise from twelve o'clock, so openings of 0.1 pi stay at six and at twelve o'clock.
    ring.addPieSegment (ringBounds, kPi + kRingGap, 2.0f * kPi - kRingGap, ringInnerProportion);
    ring.addPieSegment (ringBounds, 2.0f * kPi + kRingGap, 3.0f * kPi - kRingGap, ringInnerProportion);

    drawing::fillWidget (g, slider, slider.findColour (juce::Slider::backgroundColourId));

    g.setColour (slider.findColour (juce::Slider::textBoxBackgroundColourId));
    // Backdrop ellipse inset by 16 % of the height on every side.
    g.fillEllipse (slider.getLocalBounds().reduced ((int) (kEllipseMargin * (float) h)).toFloat());

    // r is 0 when the argument area is under two pixels in either direction; no ring is drawn
    // then.
    if (r > 0.0f)
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
        g.fillPath (ring);

        // No segment at exactly the centre or while disabled; the segment starts 0.1 radians off
        // twelve o'clock, on the side the depth goes.
        if (enabled && proportion != 0.5f)
        {
            juce::Path segment;
            segment.addPieSegment (ringBounds, proportion < 0.5f ? -kDepthStart : kDepthStart, depth,
                                   ringInnerProportion);
            g.setColour (slider.findColour (juce::Slider::trackColourId).brighter (0.05f).withAlpha (kDepthAlpha));
            g.fillPath (segment);
        }
    }

    // Inset by a quarter of the width on all sides; the font is as tall as the area, and the digit
    // may squeeze to 30 %.
    const auto digitArea = slider.getLocalBounds().reduced ((int) (kDigitMargin * (float) w));
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (drawing::keywordFont ("Numb", (float) digitArea.getHeight()));
    g.drawFittedText (digitForSource (slider.getTextValueSuffix()), digitArea, juce::Justification::centred, 1,
                      0.3f);

    if (hover)
    {
        g.setColour (juce::Colour (kBracketColour));
        // The stroke is 8 % of the width argument, at least one pixel: width 20 gives 1.6.
        drawing::strokeFitted (g, corners.bracketsLong, slider.getLocalBounds().toFloat(),
                               juce::PathStrokeType (juce::jmax (1.0f, kBracketsPerWidth * (float) width)));
    }
}

//==============================================================================
void SmoothingSliderLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float proportion, float startAngle, float endAngle,
                                            juce::Slider& slider)
{
    drawRotarySlider (g, x, y, width, height, proportion, startAngle, endAngle, slider,
                      slider.isMouseOverOrDragging());
}

// Ignores position, angles and proportion; the text comes from the slider's value.
void SmoothingSliderLook::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                            juce::Slider& slider, bool mouseOverOrDragging)
{
    const drawing::WidgetClip clip (g, slider);

    if (clip.isEmpty())
        return;

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    // The bottom 57 % holds the value and the rest the label: h 30 gives a bottom of (int) 17.1 =
    // 17 and a label row of 13.
    const auto bottomHeight = juce::jmin (h, (int) (0.57f * (float) h));
    const juce::Rectangle<int> top (0, 0, w, h - bottomHeight);
    const juce::Rectangle<int> bottom (0, h - bottomHeight, w, bottomHeight);

    drawing::fillWidget (g, slider, slider.findColour (juce::Slider::backgroundColourId));

    // Shaded under the pointer, whether or not the control is enabled.
    if (mouseOverOrDragging)
        drawing::fillWidget (g, slider, juce::Colour (0x33000000));

    g.setColour (juce::Colour (0xff999999));
    g.setFont (drawing::keywordFont ("SemiBold", 0.75f * (float) top.getHeight()));
    g.drawFittedText ("Smooth :", top, juce::Justification::topLeft, 1, 0.3f);

    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (drawing::keywordFont ("SemiBold", 0.8f * (float) bottomHeight));
    g.drawFittedText (valueText (slider.getValue()), bottom, juce::Justification::centredBottom, 1, 0.3f);
}

// Rounds down, then drops the sign, and pads to at least three digits: 0.5 gives 050 %, 1.0 gives
// 100 % and -0.5 gives 050 %; values of 10 or more give four digits.
juce::String SmoothingSliderLook::valueText (double value)
{
    const auto percent = (juce::int64) std::abs (std::floor (100.0 * value));
    return juce::String (percent).paddedLeft ('0', 3) + " %";
}

//==============================================================================
namespace
{
    constexpr juce::uint32 kThumbRim = 0xff151515;
    constexpr juce::uint32 kThumbBody = 0xff505050;
    constexpr juce::uint32 kThumbBar = 0xffdddddd;
    constexpr float kSliderBracketThickness = 1.5f;

    // Styles not listed here, vertical ones included, put the thumb on the vertical centre line.
    bool isHorizontal (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
               || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    }
}

// Drops the minimum and maximum thumb positions, which only two- and three-value styles use.
void MixSliderLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    drawLinearSlider (g, x, y, width, height, sliderPos, style, slider, slider.isMouseOverOrDragging());
}

void MixSliderLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      juce::Slider::SliderStyle style, juce::Slider& slider,
                                      bool mouseOverOrDragging)
{
    const drawing::WidgetClip clip (g, slider);

    if (clip.isEmpty())
        return;

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    const auto enabled = slider.isEnabled();

    drawing::fillWidget (g, slider, slider.findColour (juce::Slider::backgroundColourId));

    // Clamped to 2 to 12 pixels: width 40 gives 5.2 and width 100 gives 12.
    const auto trackWidth = juce::jmin (12.0f, juce::jmax (2.0f, 0.13f * (float) width));
    const auto cx = (float) x + (float) width / 2.0f;
    // The track line always runs up the middle of the given area, from its bottom to its top.
    const juce::Point<float> bottom (cx, (float) (y + height));
    const auto thumb = isHorizontal (style) ? juce::Point<float> (sliderPos, (float) y + (float) height / 2.0f)
                                            : juce::Point<float> (cx, sliderPos);

    const auto strokeLine = [&g] (juce::Point<float> from, juce::Point<float> to, float thickness) {
        juce::Path line;
        line.startNewSubPath (from);
        line.lineTo (to);
        g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    };

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    strokeLine (bottom, { cx, (float) y }, trackWidth);

    if (enabled)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        // Three pixels thinner than the track, but at least one pixel, so the outline colour shows
        // along both edges.
        strokeLine (bottom, thumb, juce::jmax (1.0f, trackWidth - 3.0f));
    }

    // Truncated to whole pixels: w 40 and h 100 give a 33 by 19 thumb, centred on the thumb point.
    const auto thumbWidth = (float) (int) (0.84f * (float) w);
    const auto thumbHeight = (float) (int) (0.19f * (float) h);
    const auto thumbArea = juce::Rectangle<float> (thumbWidth, thumbHeight).withCentre (thumb);

    g.setColour (juce::Colour (kThumbRim));
    g.fillRoundedRectangle (thumbArea, 4.0f);
    g.setColour (juce::Colour (kThumbBody));
    // Inset by 8 % of the thumb height on all sides, leaving the rim as a border.
    g.fillRoundedRectangle (thumbArea.reduced (0.08f * thumbHeight), 4.0f);

    if (enabled)
    {
        g.setColour (juce::Colour (kThumbBar));
        // A bar inset by 5 % of the width at each end and 41 % of the height top and bottom, so
        // about 18 % of the thumb height remains: a thumb 19 high gives a bar about 3.4 high.
        g.fillRoundedRectangle (thumbArea.reduced (juce::jmax (1.0f, 0.05f * thumbWidth),
                                                   juce::jmax (1.0f, 0.41f * thumbHeight)),
                                2.0f);

        if (mouseOverOrDragging)
        {
            const auto area = slider.getLocalBounds().toFloat();

            // Brackets are drawn only when drawing::canFit accepts the area, and are then scaled
            // to the whole slider without keeping their proportions.
            if (drawing::canFit (corners.bracketsWide, area))
            {
                g.setColour (juce::Colour (kBracketColour));
                g.strokePath (corners.bracketsWide, juce::PathStrokeType (kSliderBracketThickness),
                              corners.bracketsWide.getTransformToScaleToFit (area, false));
            }
        }
    }
}
}
