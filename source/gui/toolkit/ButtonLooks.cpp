/*
 * Paints the editor's button looks: unit toggles, band buttons, preset-bar buttons, flat buttons,
 * LFO option icons, modulation selectors and waveform buttons. Each draw method first creates a
 * drawing::WidgetClip and returns if it is empty, takes its colours from drawing::ButtonColours
 * for the button, and usually paints a surround before an inner body. In the unit, band and LFO
 * looks, a disabled button or one captioned drawing::kUnusedName is not live: it keeps its off
 * body and gets no hover effect. Some captions are treated specially: two-state unit captions
 * split the body into a lit and an unlit half, and certain preset, LFO and waveform captions are
 * drawn as icon paths instead of text.
 */
#include "gui/toolkit/ButtonLooks.h"

#include "gui/toolkit/LookDrawing.h"

namespace mbfx::gui
{
using drawing::ButtonColours;

namespace
{
    constexpr juce::uint32 kUnitSurround = 0xff494948;
    constexpr juce::uint32 kLfoSurround = 0xff515150;
    constexpr juce::uint32 kModSelectorSurround = 0xff202020;
    constexpr juce::uint32 kPresetFrame = 0xff454545;
    constexpr juce::uint32 kBandHoverFrame = 0xffdddddd;
    // drawFittedText may squeeze a caption horizontally down to 30% of its width before it
    // truncates.
    constexpr float kMinimumTextScale = 0.3f;

    // Live requires both the enabled state and a real caption.
    bool isLive (const juce::Button& button)
    {
        return button.isEnabled() && button.getButtonText() != drawing::kUnusedName;
    }

    // The whole button, and the body inside its one-pixel surround.
    juce::Rectangle<float> wholeArea (const juce::Component& c) { return c.getLocalBounds().toFloat(); }

    // A one-pixel inset clamped at zero: a 1 by 1 button gets an empty body at (1, 1) instead of a
    // negative size.
    juce::Rectangle<float> innerBody (const juce::Component& c)
    {
        return { 1.0f, 1.0f, (float) juce::jmax (c.getWidth() - 2, 0), (float) juce::jmax (c.getHeight() - 2, 0) };
    }

    juce::Path roundedBody (juce::Rectangle<float> area, float cornerSize)
    {
        juce::Path outline;
        outline.addRoundedRectangle (area, cornerSize);
        return outline;
    }

    // One less than the component height, passed to fillGlossy as the reference height for the
    // body's shading.
    float referenceHeight (const juce::Component& c) { return (float) c.getHeight() - 1.0f; }

    void drawCaption (juce::Graphics& g, const juce::String& text, const char* keyword, float pointHeight,
                      juce::Rectangle<int> area)
    {
        g.setFont (drawing::keywordFont (keyword, pointHeight));
        // Always a single line, centred in the given area.
        g.drawFittedText (text, area, juce::Justification::centred, 1, kMinimumTextScale);
    }

    // Captions of unit toggles that name both states. The word in force is lit; the last one
    // names its right word "16/1", although the caption says 8/1.
    struct TwoStateCaption
    {
        const char* caption;
        const char* left;
        const char* right;
        // Scales the inner text height to a point height: with an inner height of 14, "LP" is
        // drawn at 13.02 points and "+" at 23.8.
        float pointHeightPerInnerHeight;
    };

    constexpr TwoStateCaption kTwoStateCaptions[] = {
        { "LP/HP", "LP", "HP", 0.93f },
        { "+/-", "+", "-", 1.7f },
        { "Sin/Tri", "Sin", "Tri", 0.93f },
        { "1/2", "1", "2", 0.93f },
        { "4/1/8/1", "4/1", "16/1", 0.68f },
    };

    // Exact string match; null means the caption is drawn as ordinary text.
    const TwoStateCaption* findTwoStateCaption (const juce::String& text)
    {
        for (const auto& caption : kTwoStateCaptions)
            if (text == caption.caption)
                return &caption;

        return nullptr;
    }

    // Rectangle A reduced by a fraction of its height on every side, in whole pixels.
    juce::Rectangle<int> reducedByHeight (const juce::Component& c, float fraction)
    {
        const auto area = wholeArea (c);
        // Example: a 100 by 20 button with fraction 0.15 is reduced by 3 on every side, giving 94
        // by 14 at (3, 3).
        return area.reduced (fraction * area.getHeight()).toNearestInt();
    }
}

//==============================================================================
void UnitButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto live = isLive (button);
    const auto toggled = button.getToggleState();
    const auto* twoState = findTwoStateCaption (button.getButtonText());

    drawing::fillWidget (g, button, juce::Colour (kUnitSurround));

    // Two-state buttons keep the plain body colour; their state is shown by the lit half drawn
    // below instead.
    const auto base = toggled && live && twoState == nullptr ? palette.bodyOn : palette.body;
    const auto outline = roundedBody (innerBody (button), 3.0f);
    drawing::fillGlossy (g, outline, base, base, referenceHeight (button));

    if (live && twoState != nullptr)
    {
        const auto whole = wholeArea (button);
        // Toggled lights the right half, untoggled the left. The corner flags round only the
        // half's outer corners, so its inner edge meets the other half square.
        const auto half = toggled ? whole.withTrimmedLeft (whole.getWidth() / 2.0f)
                                  : whole.withWidth (whole.getWidth() / 2.0f);
        juce::Path lit;
        lit.addRoundedRectangle (half.getX(), half.getY(), half.getWidth(), half.getHeight(), 3.0f, 3.0f,
                                 ! toggled, toggled, ! toggled, toggled);
        drawing::fillGlossy (g, lit, palette.bodyOn, base, referenceHeight (button));
    }

    // The glow follows the full rounded body, including on two-state buttons.
    if (highlighted && live)
        drawing::fillHoverGlow (g, outline, base);
}

void UnitButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    // A disabled unit button draws no caption at all, not even a dimmed one.
    if (clip.isEmpty() || ! button.isEnabled())
        return;

    const ButtonColours palette (button);
    const auto text = button.getButtonText();
    const auto toggled = button.getToggleState();
    // The body height minus 15% on top and bottom: a 20-pixel button gives 14.
    const auto innerHeight = (float) reducedByHeight (button, 0.15f).getHeight();

    if (const auto* twoState = findTwoStateCaption (text))
    {
        const auto whole = wholeArea (button);
        const auto leftHalf = whole.withWidth (whole.getWidth() / 2.0f).toNearestInt();
        const auto rightHalf = whole.withTrimmedLeft (whole.getWidth() / 2.0f).toNearestInt();
        const auto pointHeight = twoState->pointHeightPerInnerHeight * innerHeight;

        // Untoggled lights the left word with textOn and toggled lights the right, matching the
        // lit half from the background.
        g.setColour (toggled ? palette.text : palette.textOn);
        drawCaption (g, twoState->left, "Bold", pointHeight, leftHalf);
        g.setColour (toggled ? palette.textOn : palette.text);
        drawCaption (g, twoState->right, "Bold", pointHeight, rightHalf);
        return;
    }

    g.setColour (toggled && text != drawing::kUnusedName ? palette.textOn : palette.text);
    // Plain captions use 91% of the inner height, inside the same reduced area.
    drawCaption (g, text, "Bold", 0.91f * innerHeight, reducedByHeight (button, 0.15f));
}

//==============================================================================
void BandButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto live = isLive (button);

    drawing::fillWidget (g, button, juce::Colour (kUnitSurround));
    // Band buttons use a flat rounded fill and no gloss; the on colour shows only while the button
    // is live and toggled.
    g.setColour (button.getToggleState() && live ? palette.bodyOn : palette.body);
    g.fillRoundedRectangle (innerBody (button), 2.0f);

    if (highlighted && live)
    {
        // Hover is shown as a 1-pixel frame on the body rather than a glow.
        g.setColour (juce::Colour (kBandHoverFrame));
        g.drawRoundedRectangle (innerBody (button), 2.0f, 1.0f);
    }
}

void BandButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty() || ! button.isEnabled())
        return;

    const ButtonColours palette (button);
    const auto text = button.getButtonText();
    // Reduced by 10% of the height on every side, and the caption fills 97% of what is left.
    const auto area = reducedByHeight (button, 0.1f);

    g.setColour (button.getToggleState() && text != drawing::kUnusedName ? palette.textOn : palette.text);
    drawCaption (g, text, "Bold", 0.97f * (float) area.getHeight(), area);
}

//==============================================================================
void PresetButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    // The body colour fills the whole widget first; the frame and on-state fill go on top of it.
    drawing::fillWidget (g, button, palette.body);

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // Too small for the half-pixel inset outline, so only the plain fill is shown.
    if (w - 1.0f <= 0.0f || h - 1.0f <= 0.0f)
        return;

    // The half-pixel inset puts the 1-pixel frame stroke on whole pixels.
    const auto outline = drawing::connectedRoundedRectangle ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 4.0f, button);
    g.setColour (juce::Colour (kPresetFrame));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // The on fill comes after the frame stroke and covers the stroke's inner half, for toggled and
    // pressed buttons alike.
    if (button.getToggleState() || down)
    {
        g.setColour (palette.bodyOn);
        g.fillPath (outline);
    }

    // Hover redraws the outline with a thicker 1.8-pixel stroke in the on colour.
    if (highlighted)
    {
        g.setColour (palette.bodyOn);
        g.strokePath (outline, juce::PathStrokeType (1.8f));
    }
}

void PresetButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    // The text colour depends only on the pressed state, not on the toggle state.
    g.setColour (button.getState() == juce::Button::buttonDown ? palette.textOn : palette.text);

    const auto text = button.getButtonText();
    const auto h = button.getHeight();

    // Icons stand in for these captions, with a margin of a fraction of the height.
    const struct
    {
        const char* caption;
        const juce::Path& icon;
        float margin;
    } iconCaptions[] = {
        { "<", icons->chevronLeft, 0.25f },
        { "Undo", icons->undo, 0.15f },
        { "Redo", icons->redo, 0.15f },
        { "Menu", icons->menuBars, 0.25f },
    };

    for (const auto& entry : iconCaptions)
    {
        if (text == entry.caption)
        {
            // The margin is taken from top and bottom only: at height 30 with margin 0.25, m is 7
            // and the icon is fitted into full width by 16 pixels at y = 7.
            const auto m = (int) (entry.margin * (float) h);
            drawing::fillFitted (g, entry.icon,
                                 juce::Rectangle<int> (0, m, button.getWidth(), juce::jmax (h - 2 * m, 0)).toFloat());
            return;
        }
    }

    // Any caption not in the table is drawn as text at 60% of the height over the whole button.
    drawCaption (g, text, "SemiBold", 0.6f * (float) h, button.getLocalBounds());
}

//==============================================================================
void FlatButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool highlighted, bool down)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto base = down ? palette.bodyOn : palette.body;
    // Pressing switches to the on body; hover darkens whichever body colour is in use.
    drawing::fillWidget (g, button, highlighted ? base.darker (0.3f) : base);
}

void FlatButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    // A 10% margin on every side, with the text at 70% of the remaining height: a 40-pixel button
    // has a 4-pixel margin and a 22.4-point font.
    const auto margin = (int) (0.1f * (float) button.getHeight());
    const juce::Rectangle<int> area (margin, margin, juce::jmax (button.getWidth() - 2 * margin, 0),
                                     juce::jmax (button.getHeight() - 2 * margin, 0));

    g.setColour (button.getState() == juce::Button::buttonDown ? palette.textOn : palette.text);
    drawCaption (g, button.getButtonText(), "SemiBold", 0.7f * (float) area.getHeight(), area);
}

//==============================================================================
void LfoOptionButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto live = isLive (button);

    drawing::fillWidget (g, button, juce::Colour (kLfoSurround));

    // Same glossy rounded body and hover glow as the unit look, on a different surround colour.
    const auto base = button.getToggleState() && live ? palette.bodyOn : palette.body;
    const auto outline = roundedBody (innerBody (button), 3.0f);
    drawing::fillGlossy (g, outline, base, base, referenceHeight (button));

    if (highlighted && live)
        drawing::fillHoverGlow (g, outline, base);
}

void LfoOptionButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty() || ! button.isEnabled())
        return;

    const ButtonColours palette (button);
    const auto text = button.getButtonText();
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto margin = (int) (0.2f * (float) h);
    // Icons span the full width, with a vertical margin of 20% of the height at top and bottom.
    const auto area = juce::Rectangle<int> (0, margin, juce::jmax (w, 0), juce::jmax (h - 2 * margin, 0)).toFloat();

    g.setColour (button.getToggleState() && text != drawing::kUnusedName ? palette.textOn : palette.text);

    // Only these exact captions draw anything; any other caption leaves the text pass empty.
    if (text == "Sync")
        drawing::fillFitted (g, icons->metronome, area);
    else if (text == "Phi")
        drawing::fillFitted (g, icons->phaseInvert, area);
    else if (text == "Exp")
        drawing::fillFitted (g, icons->exponent, area);
    else if (text == "Sat")
        drawing::fillFitted (g, icons->fuelPump, area);
    else if (text == "SC")
        drawing::fillFitted (g, icons->plugs, area.reduced (0.1f * (float) w));
}

//==============================================================================
void ModSelectorButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    auto caption = button.getLocalBounds();
    // The bottom 15% of the height is a status strip: a 40-pixel button keeps a 6-pixel strip and
    // a 34-pixel caption area.
    const auto strip = caption.removeFromBottom (juce::jmin ((int) (0.15f * (float) button.getHeight()),
                                                             button.getHeight()));

    drawing::fillWidget (g, button, juce::Colour (kModSelectorSurround));
    g.setColour (palette.body);
    g.fillRect (caption);

    // Toggled lights only the strip; the caption area keeps the body colour.
    if (button.getToggleState())
    {
        g.setColour (palette.bodyOn);
        g.fillRect (strip);
    }

    if (highlighted)
    {
        g.setColour (palette.bodyOn);
        // The hover frame covers the whole button, strip included.
        g.drawRect (button.getLocalBounds(), 1);
    }
}

void ModSelectorButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    auto caption = button.getLocalBounds();
    // The same split as the background, so the caption is centred above the strip.
    caption.removeFromBottom (juce::jmin ((int) (0.15f * (float) button.getHeight()), button.getHeight()));

    g.setColour (button.getToggleState() ? palette.textOn : palette.text);
    drawCaption (g, button.getButtonText(), "SemiBold", 0.85f * (float) caption.getHeight(), caption);
}

//==============================================================================
void WaveformButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    drawing::fillWidget (g, button, juce::Colour (kUnitSurround));

    // Unlike the unit and LFO looks, this one checks only isEnabled, so a kUnusedName caption can
    // still show the on colour.
    const auto base = button.getToggleState() && button.isEnabled() ? palette.bodyOn : palette.body;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The glossy body is skipped when the button is too small for the half-pixel inset.
    if (w - 1.0f > 0.0f && h - 1.0f > 0.0f)
        drawing::fillGlossy (g, drawing::connectedRoundedRectangle ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, 4.0f, button),
                             base, base, referenceHeight (button));
}

void WaveformButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const drawing::WidgetClip clip (g, button);

    if (clip.isEmpty())
        return;

    const ButtonColours palette (button);
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto margin = (int) (0.2f * (float) h);
    const juce::Rectangle<int> area (margin, margin, juce::jmax (w - 2 * margin, 0), juce::jmax (h - 2 * margin, 0));
    // Stroke width is 6% of (height − 1), at least 1 pixel: 31 pixels gives 1.8, and 11 pixels
    // gives 1.0 instead of 0.6.
    const auto thickness = juce::jmax (0.06f * (float) (h - 1), 1.0f);

    // A toggled button ignores hover; an untoggled one is brightened while hovered.
    if (button.getToggleState())
        g.setColour (palette.textOn);
    else
        g.setColour (highlighted ? palette.text.brighter (0.7f) : palette.text);

    // The caption's position in waveformNames selects the icon path, which is stroked with mitred
    // joins and butt ends inside a 20% margin.
    drawing::strokeFitted (g, waveforms->icon (waveformNames.indexOf (button.getButtonText())), area.toFloat(),
                           juce::PathStrokeType (thickness, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}
}
