#include "gui/toolkit/SignalView.h"

namespace mbfx::gui
{

SignalView::SignalView()
{
    pendingPoints.insertMultiple (0, 0.0f, 512);
    handOverBatch.insertMultiple (0, 0.0f, 512);
    pendingPoints.ensureStorageAllocated (maxPendingPoints + 512);
    handOverBatch.ensureStorageAllocated (maxPendingPoints + 512);
    startTimer (10);
}

SignalView::~SignalView()
{
    stopTimer();
    newData = false;
}

void SignalView::prepare (int maximumBlockSize)
{
    if (block.getNumChannels() != 1 || block.getNumSamples() != maximumBlockSize)
        block.setSize (1, maximumBlockSize);
    block.clear();
}

void SignalView::pushSamples (const float* samples, int count)
{
    if (! captureEnabled.load())
        return;

    const juce::ScopedLock sl (viewLock);
    if (samples == nullptr)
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

void SignalView::decimate()
{
    if (paused)
        return;

    int p = blockPosition;
    const auto* data = block.getNumChannels() > 0 ? block.getReadPointer (0) : nullptr;
    while (p < blockLength && data != nullptr)
    {
        if (pendingPoints.size() < maxPendingPoints)
            pendingPoints.add (data[p]);
        p += decimationStep;
    }
    blockPosition = juce::jmax (0, p - blockLength);

    if (pendingPoints.size() >= handOverThreshold)
    {
        // Swapping keeps both lists' storage, so the audio thread never allocates here.
        handOverBatch.swapWith (pendingPoints);
        pendingPoints.clearQuick();
        restartTimerRequested = true;
    }
    if (blockLength == 0)
        restartTimerRequested = true;
}

juce::Array<float> SignalView::takeHandOverBatch()
{
    const juce::ScopedLock sl (viewLock);
    juce::Array<float> taken (handOverBatch);
    handOverBatch.clearQuick();
    return taken;
}

void SignalView::setCaptureEnabled (bool enabled)
{
    captureEnabled = enabled;
    if (! enabled)
        newData = false;
}

void SignalView::timerCallback()
{
    if (isShowing())
        repaint();
}

void SignalView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

} // namespace mbfx::gui
