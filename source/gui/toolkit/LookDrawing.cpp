/*
 * Implements the drawing steps that the widget looks share: clipping to a widget, fonts chosen by
 * keyword, paths fitted into a rectangle, and the glossy button body with its hover glow. The
 * fitted fill and stroke both go through canFit, so a target under kMinFitSidePixels on either
 * side, or a path whose bounds are empty, draws nothing. fillGlossy paints a gradient fill, then a
 * highlight stroke, then a dark rim, each over the last. connectedRoundedRectangle builds outlines
 * for it that stay square on the sides where buttons join.
 */
#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui::drawing
{
namespace
{
    constexpr float kGlossShade = 0.15f;
    // The gradient ends this many referenceHeights below y 0, so an outline that starts at 0 and
    // is referenceHeight tall stops short of the darkest shade.
    constexpr float kGlossDepth = 1.3f;
    constexpr float kHighlightInsetPixels = 1.6f;
    constexpr float kHighlightStrength = 0.4f;
    constexpr float kGlowBrightness = 0.35f;
    constexpr juce::uint32 kRimColour = 0xcc000000;
    constexpr juce::uint8 kGlowAlpha = 0x80;
}

// The saved state is taken before the clip is reduced, so destroying the clip object gives the
// caller back its own clip. The flag comes from the bounds, and callers check isEmpty to skip
// drawing.
WidgetClip::WidgetClip (juce::Graphics& g, const juce::Component& widget)
    : saved (g), empty (widget.getLocalBounds().isEmpty())
{
    g.reduceClipRegion (widget.getLocalBounds());
}

void fillWidget (juce::Graphics& g, const juce::Component& widget, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRect (widget.getLocalBounds());
}

juce::Font keywordFont (const char* keyword, float pointHeight)
{
    // The keyword stands as the typeface name, and the height of 1 lasts only until
    // withPointHeight replaces it.
    return juce::Font (keyword, 1.0f, juce::Font::bold).withPointHeight (pointHeight);
}

bool canFit (const juce::Path& path, juce::Rectangle<float> target)
{
    // A 0.5-pixel-wide target fails, and so does a path with empty bounds, since either would
    // leave nothing to scale to.
    return target.getWidth() >= kMinFitSidePixels && target.getHeight() >= kMinFitSidePixels
           && ! path.getBounds().isEmpty();
}

void fillFitted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> target)
{
    if (canFit (path, target))
        g.fillPath (path, path.getTransformToScaleToFit (target, true));
}

void strokeFitted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> target,
                   const juce::PathStrokeType& stroke)
{
    if (canFit (path, target))
        g.strokePath (path, stroke, path.getTransformToScaleToFit (target, true));
}

void fillGlossy (juce::Graphics& g, const juce::Path& outline, juce::Colour fill, juce::Colour reference,
                 float referenceHeight)
{
    // With no height to shade, the body is filled plain and returns early, so it gets neither a
    // highlight nor a rim.
    if (referenceHeight <= 0.0f)
    {
        g.setColour (fill);
        g.fillPath (outline);
        return;
    }

    // A vertical gradient from y 0 down to 1.3 times referenceHeight; for a referenceHeight of 20
    // it ends at y 26.
    g.setGradientFill (juce::ColourGradient (fill.brighter (kGlossShade), 0.0f, 0.0f, fill.darker (kGlossShade),
                                             0.0f, kGlossDepth * referenceHeight, false));
    g.fillPath (outline);

    // The highlight is the outline squeezed towards the top; with too little height the
    // squeeze would turn it over and draw it above the button.
    if (referenceHeight > kHighlightInsetPixels)
    {
        const auto brightness = reference.getBrightness();
        // The highlight weakens with the square of the reference brightness: an opaque reference
        // of brightness 0.5 gives 0.4 × 1 × 0.25 = 0.1. With inputs in 0..1 the result stays at or
        // below 0.4.
        const auto alpha = kHighlightStrength * reference.getFloatAlpha() * brightness * brightness;
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        // Each y maps to (y + 1) × s, where s = (h − 1.6) / h. For h 20, s is 0.92, so y 0 lands
        // at 0.92 and y 20 at 19.32, and the stroke stays inside the body.
        g.strokePath (outline, juce::PathStrokeType (1.0f),
                      juce::AffineTransform::translation (0.0f, 1.0f)
                          .scaled (1.0f, (referenceHeight - kHighlightInsetPixels) / referenceHeight));
    }

    // The rim is drawn last, so it covers the edges of both the fill and the highlight.
    g.setColour (juce::Colour (kRimColour));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void fillHoverGlow (juce::Graphics& g, const juce::Path& outline, juce::Colour base)
{
    g.setColour (base.brighter (kGlowBrightness).withAlpha (kGlowAlpha));
    g.fillPath (outline);
}

juce::Path connectedRoundedRectangle (juce::Rectangle<float> area, float cornerSize, const juce::Button& button)
{
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path outline;
    // A corner is rounded only when neither of its two sides is connected. A button connected on
    // its left alone gets square top-left and bottom-left corners.
    outline.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize,
                                 cornerSize, ! (left || top), ! (right || top), ! (left || bottom),
                                 ! (right || bottom));
    return outline;
}

ButtonColours::ButtonColours (const juce::Button& button)
    : body (button.findColour (juce::TextButton::buttonColourId)),
      bodyOn (button.findColour (juce::TextButton::buttonOnColourId)),
      text (button.findColour (juce::TextButton::textColourOffId)),
      textOn (button.findColour (juce::TextButton::textColourOnId))
{
}
}
