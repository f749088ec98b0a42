#pragma once

namespace mbfx::dsp
{

// A time setting at a sample rate and the per-sample coefficient of a one-pole smoother derived
// from the two; the subclass says how (recompute), and every change of either recomputes it.
class OnePoleTimeConstant
{
public:
    virtual ~OnePoleTimeConstant() = default;

    virtual void setTime (float seconds)
    {
        time = seconds;
        recompute();
    }

    virtual float getTime() const { return time; }

    virtual void setSampleRate (float newSampleRate)
    {
        sampleRate = newSampleRate;
        recompute();
    }

    virtual float getSampleRate() const { return sampleRate; }
    virtual void recompute() = 0;

    float getCoefficient() const { return coefficient; }

protected:
    OnePoleTimeConstant (float seconds, float newSampleRate) : sampleRate (newSampleRate), time (seconds) {}

    float sampleRate;
    float time;
    float coefficient = 0.0f;
};

} // namespace mbfx::dsp
