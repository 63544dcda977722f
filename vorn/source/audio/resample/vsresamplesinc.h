// VsResampleSinc, the windowed-sinc resampling strategy: 17 frames weighted by a sinc whose
// pass band follows the step, times a tabulated window.
#pragma once

#include "audio/resample/vsiresamplestrategy.h"

#include <memory>

namespace vorn::Tarvolund {

// The block operations remember the step that the interpolations then read: the shared
// instance must not run blocks of different steps on two threads at once, and setKernel must
// not run while another thread interpolates.
template <class T>
class VsResampleSinc : public VsIResampleStrategy<T>
{
public:
    enum WindowType : int32_t
    {
        kBlackman = 0,
        kHamming = 1,
        kHann = 2,
        kKaiser = 3,
    };

    VsResampleSinc();

    bool isStateful() const override { return false; }
    bool isRateDependent() const override { return true; }
    int32_t centre() const override { return this->length >> 1; }

    // An even, positive order up to 67108862 (its table of 32 x order entries counted in int32);
    // the window holds order + 1 frames afterwards. Any other order, or memory running out, keeps
    // the kernel as it was.
    void setKernel(int32_t order, int32_t windowType, T beta);
    // False, keeping the table, for a resolution below 1 or above 2^31 - 3, or when memory runs
    // out.
    bool buildWindowTable(int32_t resolution, int32_t windowType, T beta);
    // The window at distance x >= 0 from the kernel centre; 0 from length >> 1 on.
    T windowValue(T x, int32_t windowType, T beta) const;
    static T besselI0(T x);

    void interpolateMono(const T* window, T* out, float phase) override;
    void interpolateStereo(const T* window, T* out, float phase) override;
    void interpolateChannels(const T* window, T* out, int32_t channels, float phase) override;
    void resampleMono(const T* src, T* dst, float phase, float step, int32_t count) override;
    void resampleStereo(const T* src, T* dst, float phase, float step, int32_t count) override;
    void resampleChannels(const T* src, T* dst, int32_t channels, float phase, float step, int32_t count) override;

    int32_t getTableResolution() const { return tableResolution; }
    T getTableStep() const { return tableStep; }
    // Entry i of the table: the window value at i table steps.
    T tableValue(int32_t i) const { return windowTable[size_t(i)].value; }

private:
    struct Entry
    {
        T value;
        T delta;
    };

    // The weights of up to this many frame pairs are made at a time, so that a kernel of any
    // order needs no more room on the stack.
    static constexpr int32_t kChunk = 32;

    // The pass band b of a step and pi b, the factor of the sinc's argument.
    struct Band
    {
        T band;
        T piBand;
    };

    Band bandOf(T step) const;
    // The window at signed distance u, 0 beyond the table.
    T windowAt(T u) const;
    // The weight at signed distance u: sin(pi b u) / (pi u) times the window.
    T weight(T u, const Band& band) const;
    // The weights of the frames first ... first + pairs - 1 after and before the phase: entry 2j
    // is the frame first + j after it, entry 2j + 1 the one as far before it; out has room for
    // 2 pairs rounded up to a multiple of 4.
    void chunkWeights(float phase, int32_t first, int32_t pairs, const Band& band, T* out) const;
    // The sums of all channels of one output frame; the weights are made once for every channel.
    void sum(const T* window, T* out, int32_t channels, float phase, const Band& band) const;

    std::unique_ptr<Entry[]> windowTable;
    int32_t tableResolution = 0;
    T tableStep = 0;
    T tableScale = 0;
    T pi;
    T currentStep = 1;
};

template <>
void VsResampleSinc<float>::chunkWeights(float phase, int32_t first, int32_t pairs, const Band& band,
                                         float* out) const;

extern template class VsResampleSinc<float>;
extern template class VsResampleSinc<double>;

} // namespace vorn::Tarvolund
