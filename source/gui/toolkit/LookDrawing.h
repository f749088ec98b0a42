#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing steps that several widget looks share. Message thread only, like the looks.
namespace mbfx::gui::drawing
{
// The name an effect type gives to a knob or toggle it does not use.
constexpr const char* kUnusedName = "----";

// A target narrower or lower than this gets no fitted path: the framework's fit turns an
// empty target into the identity transform, which would draw the path at its own size.
constexpr float kMinFitSidePixels = 1.0f;

// Confines a look's drawing to the widget, as the framework's paint of a component does, so
// that a look drawn anywhere else (a gallery, a test image) stays inside the widget too; a
// widget without area gets nothing drawn.
class WidgetClip
{
public:
    WidgetClip (juce::Graphics& g, const juce::Component& widget);

    bool isEmpty() const { return empty; }

private:
    juce::Graphics::ScopedSaveState saved;
    const bool empty;
};

// Fills the widget's own bounds.
void fillWidget (juce::Graphics& g, const juce::Component& widget, juce::Colour colour);

// A font that asks the looks for a weight by keyword ("SemiBold", "Bold", "Numb", ...), sized
// so that its height in points is pointHeight.
juce::Font keywordFont (const char* keyword, float pointHeight);

// The path scaled uniformly to fit target, centred in it.
bool canFit (const juce::Path& path, juce::Rectangle<float> target);
void fillFitted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> target);
void strokeFitted (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> target,
                   const juce::PathStrokeType& stroke);

// The raised body of a button: a gradient fill of fill over the outline, a white highlight
// whose strength follows reference, pressed towards the top, and a dark rim. referenceHeight
// is the button's height minus one; the highlight needs more than 1.6 pixels of it, and a
// body with none left is filled plain.
void fillGlossy (juce::Graphics& g, const juce::Path& outline, juce::Colour fill, juce::Colour reference,
                 float referenceHeight);

// The outline washed over with a lighter, half-transparent base colour.
void fillHoverGlow (juce::Graphics& g, const juce::Path& outline, juce::Colour base);

// A rounded rectangle whose corners are rounded except on the sides the button is connected.
juce::Path connectedRoundedRectangle (juce::Rectangle<float> area, float cornerSize, const juce::Button& button);

// The four colours of a text button: its own where set, else the look's.
struct ButtonColours
{
    explicit ButtonColours (const juce::Button& button);

    juce::Colour body, bodyOn, text, textOn;
};
}
