#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

namespace
{
    constexpr int listCapacity = juce::jmax (SignalView::initialPoints, SignalView::maxPendingPoints);
}

SignalView::SignalView()
{
    for (auto* list : { &pendingPoints, &handOverBatch, &takenPoints })
        list->ensureStorageAllocated (listCapacity);

    // Two batches of silence: the first repaint draws one, the display thread's single digest
    // hands over the other, which completes the first sweep.
    pendingPoints.insertMultiple (0, 0.0f, initialPoints);
    handOverBatch.insertMultiple (0, 0.0f, initialPoints);

    traceColour = (*colourScheme)[lfoColourEntry];
    startTimer (firstRepaintMs);
}

SignalView::~SignalView()
{
    cutSliceLink();
    stopTimer();
    newData = false;
}

//==============================================================================
void SignalView::prepare (int maximumBlockSize)
{
    const juce::ScopedLock sl (viewLock);
    if (block.getNumChannels() != 1 || block.getNumSamples() != maximumBlockSize)
        block.setSize (1, maximumBlockSize);
    block.clear();
}

void SignalView::pushSamples (const float* samples, int count)
{
    if (! captureEnabled.load())
        return;

    const juce::ScopedLock sl (viewLock);
    if (samples == nullptr || block.getNumChannels() == 0)
    {
        block.clear();
        count = 0;
    }
    else
    {
        count = juce::jlimit (0, block.getNumSamples(), count);
        if (count > 0)
            block.copyFrom (0, 0, samples, count);
    }
    blockLength = count;
    decimate();
}

int SignalView::useTimeSlice()
{
    if (busy.load() || ! newData.load())
        return timeSliceIntervalMs;

    const juce::ScopedLock sl (viewLock);
    decimate();
    newData = false;
    return timeSliceIntervalMs;
}

void SignalView::processNewData()
{
    const juce::ScopedLock sl (viewLock);
    decimate();
}

void SignalView::decimate()
{
    if (paused.load())
        return;

    // Picking continues every 128 samples across block boundaries: the overshoot past this
    // block is where the next block starts.
    int p = blockPosition;
    if (blockLength > 0)
    {
        const float* data = block.getReadPointer (0);
        for (; p < blockLength; p += decimationStep)
            if (pendingPoints.size() < maxPendingPoints)
                pendingPoints.add (data[p]);
    }
    blockPosition = p - blockLength;

    if (pendingPoints.size() >= handOverThreshold)
    {
        // A batch the timer has not taken yet is dropped. Swapping keeps both lists' storage.
        handOverBatch.swapWith (pendingPoints);
        pendingPoints.clearQuick();
        requestRepaint();
    }

    // The engine's clearing feed: nothing to add, but the view is drawn again at once.
    if (blockLength == 0)
        requestRepaint();
}

void SignalView::requestRepaint()
{
    if (messageThread.isCurrentThread())
        startTimer (pointsReadyRepaintMs);
    else
        repaintRequest.request();
}

void SignalView::startRequestedTimers()
{
    messageThread.markCurrentThread();
    if (repaintRequest.take())
        startTimer (pointsReadyRepaintMs);
}

int SignalView::getNumPendingPoints() const
{
    const juce::ScopedLock sl (viewLock);
    return pendingPoints.size();
}

juce::Array<float> SignalView::getHandOverBatch() const
{
    const juce::ScopedLock sl (viewLock);
    return handOverBatch;
}

void SignalView::setCaptureEnabled (bool enabled)
{
    captureEnabled = enabled;
    if (! enabled)
        newData = false;
}

//==============================================================================
void SignalView::timerCallback()
{
    messageThread.markCurrentThread();
    stopTimer();
    rebuildPath();
    repaint();
}

void SignalView::rebuildPath()
{
    if (paused.load())
        return;

    ready = false;
    {
        const juce::ScopedLock sl (viewLock);
        takenPoints.swapWith (handOverBatch); // takenPoints is empty here: so is the batch now
    }

    for (const float v : takenPoints)
    {
        if (++pointIndex >= pointsPerSweep)
        {
            trace.clear();
            traceStarted = false;
            pointIndex = 0;
        }

        const float x = plotArea.getX() + plotArea.getWidth() * (float) pointIndex * xStep;
        const float y = plotArea.getY() + plotArea.getHeight() * juce::jlimit (0.0f, 1.0f, 1.0f - v);
        const auto point = juce::Point<float> (juce::jlimit (plotArea.getX(), plotArea.getRight(), x),
                                               juce::jlimit (plotArea.getY(), plotArea.getBottom(), y));

        // Path::isEmpty() would stay true over a run of sub-path starts, so that no line were
        // ever drawn: a sweep's first point starts the path, every later one extends it.
        if (pointIndex == 0 || ! traceStarted)
        {
            trace.startNewSubPath (point);
            traceStarted = true;
        }
        else
        {
            trace.lineTo (point);
        }
    }
    takenPoints.clearQuick();

    trace = trace.createPathWithRoundedCorners (cornerRadius);
    ready = true;
}

//==============================================================================
void SignalView::resized()
{
    // Holds off the feed's picking while the layout changes.
    paused = true;

    viewBounds = { 0, 0, getWidth(), getHeight() };
    viewBoundsF = viewBounds.toFloat();
    plotArea = viewBoundsF.reduced (plotInsetPerHeight * viewBoundsF.getHeight());
    lineThickness = juce::jlimit (minThickness, maxThickness, plotArea.getHeight() * thicknessPerPlotHeight);
    makeGradient();

    paused = false;
}

void SignalView::setTraceColour (juce::Colour colour)
{
    traceColour = colour;
    makeGradient();
}

void SignalView::makeGradient()
{
    // Faint at both ends, bright in the middle.
    const float midY = viewBoundsF.getHeight() * 0.5f;
    const auto end = traceColour.withAlpha (gradientEndAlpha);
    gradient = juce::ColourGradient (end, 0.0f, midY, end, viewBoundsF.getWidth(), midY, false);
    gradient.addColour (0.5, traceColour.brighter (gradientCentreBrightening));
}

void SignalView::paint (juce::Graphics& g)
{
    g.fillAll ((*colourScheme)[backgroundColourEntry].brighter (backgroundBrightening));
    if (ready)
    {
        g.setGradientFill (gradient);
        g.strokePath (trace, juce::PathStrokeType (lineThickness, juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
    }
}

} // namespace mbfx::gui
