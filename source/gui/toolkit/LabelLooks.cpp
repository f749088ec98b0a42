/*
 * Draws the editor's labels. Each drawLabel clips to its widget through drawing::WidgetClip, stops
 * when nothing of it is visible, fills the background, and then draws either the label's text on
 * one fitted line or an icon. The caption looks share drawCaption and differ only in font keyword
 * and in font height per label height. The slider, tooltip, info-icon and equaliser looks add
 * their own alpha, text inset or icon paths. EqLabelLook builds its two icon paths once, in its
 * constructor, and reuses them on every paint.
 */
#include "gui/toolkit/LabelLooks.h"

#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui
{
namespace
{
    // Text too wide for its area may be squeezed horizontally down to half its width before
    // drawFittedText shortens it.
    constexpr float kLabelMinimumTextScale = 0.5f;
    constexpr float kMinimumTooltipScale = 0.1f;
    constexpr juce::uint8 kDisabledCaptionAlpha = 0x59;
    constexpr juce::uint32 kInfoIconColour = 0xffcccccc;
    constexpr float kEqIconInsetPerHeight = 0.17f;
    constexpr float kEqIconThickness = 2.0f;

    // The keyword is passed as the typeface name, with the bold flag always set; the height is in
    // pixels.
    juce::Font plainHeightFont (const char* keyword, float height)
    {
        return juce::Font (keyword, height, juce::Font::bold);
    }

    void fillBackground (juce::Graphics& g, const juce::Label& label)
    {
        drawing::fillWidget (g, label, label.findColour (juce::Label::backgroundColourId));
    }

    void drawTextLine (juce::Graphics& g, const juce::Label& label, const juce::Font& font, juce::Colour colour,
                       juce::Rectangle<int> area, juce::Justification justification, float minimumScale)
    {
        g.setColour (colour);
        g.setFont (font);
        // The text is limited to one line, so any line breaks in the label's text never add rows.
        g.drawFittedText (label.getText(), area, justification, 1, minimumScale);
    }

    // The text looks that differ only in weight and size.
    void drawCaption (juce::Graphics& g, juce::Label& label, const char* keyword, float heightPerLabelHeight)
    {
        const drawing::WidgetClip clip (g, label);

        // An empty clip means none of the label is visible, so the background and the text are
        // skipped together.
        if (clip.isEmpty())
            return;

        fillBackground (g, label);

        // The font height follows the label height, so a 20 px label with a factor of 0.97 gets a
        // 19.4 px font.
        drawTextLine (g, label, plainHeightFont (keyword, heightPerLabelHeight * (float) label.getHeight()),
                      label.findColour (juce::Label::textColourId), label.getLocalBounds(),
                      label.getJustificationType(), kLabelMinimumTextScale);
    }

    juce::Path makeForkIcon()
    {
        juce::Path fork;
        // The stem runs left from x = 60 to x = 52 at y = 15, and the two branches bend to y =
        // 10.5 and y = 19.5, ending at x = 40.
        fork.startNewSubPath (60.0f, 15.0f);
        fork.lineTo (52.0f, 15.0f);
        fork.lineTo (47.0f, 10.5f);
        fork.lineTo (40.0f, 10.5f);
        fork.startNewSubPath (52.0f, 15.0f);
        fork.lineTo (47.0f, 19.5f);
        fork.lineTo (40.0f, 19.5f);
        return fork;
    }

    juce::Path makePeakIcon()
    {
        juce::Path peak;
        peak.startNewSubPath (-10.0f, 15.0f);
        peak.lineTo (15.0f, 15.0f);
        // The control points at y = -16.5 and y = 46.5 lie 31.5 above and below the baseline, so
        // the two bumps mirror each other; the baseline reaches out to x = -10 and x = 110.
        peak.quadraticTo (50.0f, -16.5f, 85.0f, 15.0f);
        peak.lineTo (110.0f, 15.0f);
        peak.startNewSubPath (15.0f, 15.0f);
        peak.quadraticTo (50.0f, 46.5f, 85.0f, 15.0f);
        return peak;
    }
}

//==============================================================================
void LogoLabelLook::drawLabel (juce::Graphics& g, juce::Label& label) { drawCaption (g, label, "Bold", 0.97f); }

void CrossoverLabelLook::drawLabel (juce::Graphics& g, juce::Label& label) { drawCaption (g, label, "Bold", 1.0f); }

void SectionLabelLook::drawLabel (juce::Graphics& g, juce::Label& label) { drawCaption (g, label, "Bold", 1.01f); }

void SliderLabelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const drawing::WidgetClip clip (g, label);

    if (clip.isEmpty())
        return;

    fillBackground (g, label);

    // This alpha replaces the text colour's own alpha, so a translucent text colour still draws
    // fully opaque while the label is enabled.
    const auto alpha = label.isEnabled() ? (juce::uint8) 0xff : kDisabledCaptionAlpha;
    // The height is 1.05 times the label height, and the text is centred whatever justification
    // the label has.
    drawTextLine (g, label, plainHeightFont ("SemiBold", 1.05f * (float) label.getHeight()),
                  label.findColour (juce::Label::textColourId).withAlpha (alpha), label.getLocalBounds(),
                  juce::Justification::centred, kLabelMinimumTextScale);
}

//==============================================================================
void TooltipLabelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const drawing::WidgetClip clip (g, label);

    if (clip.isEmpty())
        return;

    fillBackground (g, label);

    const auto w = label.getWidth();
    const auto h = label.getHeight();
    // The font height is rounded to whole pixels: a 20 px label gives 17.6 px, which becomes 18
    // px. The text area is inset 1 px on each side, with jmax keeping its size at zero or more for
    // labels 2 px or smaller. A minimum scale of 0.1 lets a long tooltip squeeze far before it is
    // shortened.
    drawTextLine (g, label, drawing::keywordFont ("Medium", (float) juce::roundToInt (0.88f * (float) h)),
                  label.findColour (juce::Label::textColourId),
                  { 1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2) }, label.getJustificationType(),
                  kMinimumTooltipScale);
}

// This hands the label's own font back to the framework unchanged, while drawLabel draws with its
// own font.
juce::Font TooltipLabelLook::getLabelFont (juce::Label& label) { return label.getFont(); }

//==============================================================================
void InfoIconLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const drawing::WidgetClip clip (g, label);

    if (clip.isEmpty())
        return;

    fillBackground (g, label);

    // The icon uses a fixed colour, not the label's text colour.
    g.setColour (juce::Colour (kInfoIconColour));
    drawing::fillFitted (g, icons->information, label.getLocalBounds().toFloat());
}

//==============================================================================
EqLabelLook::EqLabelLook() : forkIcon (makeForkIcon()), peakIcon (makePeakIcon()) {}

void EqLabelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const drawing::WidgetClip clip (g, label);

    if (clip.isEmpty())
        return;

    fillBackground (g, label);

    const auto text = label.getText();
    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();
    // The fork is drawn inside an inset of 0.17 times the height on every side: a 100 by 30 label
    // gives an inset of 5.1 and an area of 89.8 by 19.8. The peak instead fills the whole bounds.
    const auto inset = kEqIconInsetPerHeight * h;
    const juce::Rectangle<float> forkArea (inset, inset, juce::jmax (0.0f, w - 2.0f * inset),
                                           juce::jmax (0.0f, h - 2.0f * inset));
    const juce::PathStrokeType stroke (kEqIconThickness, juce::PathStrokeType::mitered,
                                       juce::PathStrokeType::butt);

    g.setColour (label.findColour (juce::Label::textColourId));

    // The text is compared exactly, so any other spelling such as "Low" leaves only the
    // background.
    if (text == "low")
    {
        drawing::strokeFitted (g, forkIcon, forkArea, stroke);
    }
    else if (text == "mid")
    {
        drawing::strokeFitted (g, peakIcon, label.getLocalBounds().toFloat(), stroke);
    }
    else if (text == "high")
    {
        auto turned = forkIcon;
        // Rotating the path by pi about the origin maps each point (x, y) to (-x, -y), so the stem
        // ends up on the left and the branches run to the right.
        turned.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
        drawing::strokeFitted (g, turned, forkArea, stroke);
    }
}
}
