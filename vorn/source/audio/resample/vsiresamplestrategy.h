// VsIResampleStrategy, the interface of the interchangeable resampling strategies: one output
// frame at a fractional position inside a short window, and blocks at a constant step.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn::Tarvolund {

// A window is `length` interleaved input frames; phase 0 reproduces the frame at centre(), and
// the output stands at window start + centre + phase. No operation checks its arguments: the
// window and a block's input range lie inside the caller's buffers. All but the sinc strategy
// only read the object, so any number of threads may share one.
template <class T>
class VsIResampleStrategy
{
public:
    virtual ~VsIResampleStrategy() = default;

    virtual bool isStateful() const = 0;
    void setOrder(int32_t value) { order = value; }
    virtual bool isRateDependent() const = 0;
    virtual void interpolateMono(const T* window, T* out, float phase) = 0;
    virtual void interpolateStereo(const T* window, T* out, float phase) = 0;
    virtual void interpolateChannels(const T* window, T* out, int32_t channels, float phase) = 0;
    virtual void resampleMono(const T* src, T* dst, float phase, float step, int32_t count)
    {
        runBlock(src, dst, 1, phase, step, count, [this](const T* w, T* o, float x) { interpolateMono(w, o, x); });
    }
    virtual void resampleStereo(const T* src, T* dst, float phase, float step, int32_t count)
    {
        runBlock(src, dst, 2, phase, step, count, [this](const T* w, T* o, float x) { interpolateStereo(w, o, x); });
    }
    virtual void resampleChannels(const T* src, T* dst, int32_t channels, float phase, float step, int32_t count)
    {
        if (channels <= 0)
            return;
        runBlock(src, dst, channels, phase, step, count,
                 [this, channels](const T* w, T* o, float x) { interpolateChannels(w, o, channels, x); });
    }

    int32_t getOrder() const { return order; }
    int32_t getLength() const { return length; }
    int32_t getType() const { return type; }
    // The window index that phase 0 reproduces: the strategy's delay.
    virtual int32_t centre() const = 0;

protected:
    VsIResampleStrategy(int32_t type, int32_t length) : length(length), type(type) {}

    // The block loop: a plain copy from the centre frame at phase 0 and step 1, else one
    // interpolation per output frame, the phase advanced by the step and reduced below 1 by
    // whole frames.
    template <class Interpolate>
    void runBlock(const T* src, T* dst, int32_t frameSize, float phase, float step, int32_t count,
                  Interpolate interpolate)
    {
        if (count <= 0)
            return;
        if (phase == 0.0f && step == 1.0f) {
            std::memmove(dst, src + int64_t(centre()) * frameSize, size_t(count) * size_t(frameSize) * sizeof(T));
            return;
        }
        for (int32_t k = 0; k < count; ++k) {
            interpolate(src, dst, phase);
            dst += frameSize;
            // Nothing reads the phase after the last output, however large the step.
            if (k + 1 == count)
                break;
            phase += step;
            // Whole frames at once: from 2^24 on subtracting 1 leaves a float as it is, so frame
            // by frame would never end; below that both give the same phase.
            if (phase >= 1.0f) {
                const float whole = std::floor(phase);
                phase -= whole;
                src += int64_t(whole) * frameSize;
            }
        }
    }

    int32_t order = 1;
    int32_t length;
    int32_t type;
};

} // namespace vorn::Tarvolund
