#include "gui/toolkit/LevelMeter.h"

namespace mbfx::gui
{

namespace
{
    constexpr float kSilenceDb = -100.0f;
    const juce::Colour kUnlitFill { 0xff423f3f };
}

// The repaint timer runs while a pair shows the meter on screen; the pair starts and stops it.
LevelMeter::LevelMeter() : SampleDisplay (false)
{
    // The processor builds its meters on whatever thread the host builds the plug-in on, so
    // nothing here may repaint: the pair that shows a meter makes it opaque.
    if (getWidth() > 0 && getHeight() > 0)
        renderImages();
}

LevelMeter::~LevelMeter()
{
    cutSliceLink();
}

void LevelMeter::processNewData()
{
    if (sampleBuffer.getNumChannels() == 0)
        return;

    const int n = validCount;
    const float blockMaximum = n > 0 ? juce::FloatVectorOperations::findMaximum (sampleBuffer.getReadPointer (0), n) : 0.0f;
    if (blockMaximum > pendingPeak)
        pendingPeak = blockMaximum;

    // The level rises only at hold boundaries. After the first boundary in a block the pending
    // peak is 0, which never beats a level, so later boundaries only restart the count.
    holdCounter += juce::jmax (0, n);
    if (holdCounter >= holdLengthSamples)
    {
        if (pendingPeak > level.load())
            level.store (pendingPeak);
        pendingPeak = 0.0f;
        holdCounter %= holdLengthSamples;
    }
}

void LevelMeter::timerCallback()
{
    const float current = level.load();
    const float dB = current > 0.0f ? juce::jmax (kSilenceDb, 20.0f * std::log10 (current)) : kSilenceDb;

    previousStep = currentStep;
    // roundToInt rounds halves to even.
    currentStep = juce::roundToInt ((float) (totalSteps - redSteps) + dB / dBPerStep);
    if (currentStep < 1)
        currentStep = 0;

    level.store (current * decayPerTick);

    if (currentStep != previousStep || dirty)
        repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (kUnlitFill);

    if (litImage.isValid())
    {
        g.drawImageAt (litImage, 0, 0);

        // The overlay is measured on the whole height, the segments on h - 1.
        const int lit = juce::roundToInt ((float) currentStep / (float) totalSteps * (float) imageHeight);
        const int overlayHeight = juce::jmax (0, getHeight() - lit);
        if (overlayHeight > 0 && darkImage.isValid())
            g.drawImage (darkImage, 0, 0, imageWidth, overlayHeight, 0, 0, imageWidth, overlayHeight);
    }

    dirty = false;
}

void LevelMeter::resized()
{
    renderImages();
}

void LevelMeter::moved()
{
    dirty = true;
}

void LevelMeter::setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red)
{
    greenColour = green;
    yellowColour = yellow;
    redColour = red;
    if (getWidth() > 0 && getHeight() > 0)
        renderImages();
}

void LevelMeter::setLineColour (juce::Colour colour)
{
    lineColour = colour;
    if (getWidth() > 0 && getHeight() > 0)
        renderImages();
}

void LevelMeter::renderImages()
{
    imageWidth = getWidth();
    imageHeight = getHeight();
    dirty = true;

    if (imageWidth <= 0 || imageHeight <= 0)
    {
        litImage = {};
        darkImage = {};
        return;
    }

    litImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, true);
    darkImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, true);

    const auto w = (float) imageWidth;
    const auto h = (float) imageHeight;
    const float segmentHeight = (h - 1.0f) / (float) totalSteps;

    juce::Graphics lit (litImage);
    juce::Graphics dark (darkImage);

    for (int k = 1; k <= totalSteps; ++k)
    {
        const float y = h - 1.0f - (float) k * segmentHeight;
        const auto segment = juce::Rectangle<float> (1.0f, y, w - 2.0f, segmentHeight);

        lit.setColour (k <= greenSteps ? greenColour : k <= greenSteps + yellowSteps ? yellowColour
                                                                                     : redColour);
        lit.fillRect (segment);
        dark.setColour (darkColour);
        dark.fillRect (segment);

        for (auto* g : { &lit, &dark })
        {
            g->setColour (lineColour);
            g->drawLine (1.0f, y, w - 1.0f, y, 2.0f);
        }
    }

    for (auto* g : { &lit, &dark })
    {
        g->setColour (lineColour);
        g->drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
    }
}

} // namespace mbfx::gui
