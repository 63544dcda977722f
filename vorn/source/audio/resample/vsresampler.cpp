// The resampler and its strategy tables.
#include "audio/resample/vsresampler.h"

#include "audio/resample/vsresamplepolynomial.h"
#include "audio/resample/vsresamplesinc.h"

#include <memory>

namespace vorn::Tarvolund {

namespace {

// Function-level statics: built before first use by any start-up code, destroyed at exit.
template <class T>
std::unique_ptr<VsIResampleStrategy<T>>* strategyTable()
{
    // One table per sample type, its slots null until a VsResampler constructor fills them.
    static std::unique_ptr<VsIResampleStrategy<T>> table[VsResampler<T>::kStrategyCount];
    return table;
}

template <class T>
std::unique_ptr<VsResampler<T>>& instanceSlot()
{
    static std::unique_ptr<VsResampler<T>> instance;
    return instance;
}

} // namespace

template <class T>
VsResampler<T>::VsResampler()
{
    // Each reset deletes the strategy it replaces, so pointers obtained earlier from getStrategy
    // dangle once another resampler is constructed.
    auto* table = strategyTable<T>();
    table[0].reset(new VsResampleNearestNeighbor<T>);
    table[1].reset(new VsResampleLinear<T>);
    table[2].reset(new VsResampleQuadratic<T>);
    table[3].reset(new VsResampleCubic<T>);
    table[4].reset(new VsResampleHermite<T>);
    // The index must match the type the strategy's constructor passes to its base, here 5.
    table[5].reset(new VsResampleSinc<T>);
    table[6].reset(new VsResampleSpline<T>);
}

template <class T>
VsIResampleStrategy<T>* VsResampler<T>::getStrategy(int32_t type)
{
    if (type < 0 || type >= kStrategyCount)
        return nullptr;
    return strategyTable<T>()[type].get();
}

template <class T>
VsResampler<T>* VsResampler<T>::getInstance()
{
    auto& slot = instanceSlot<T>();
    // Runs again after releaseInstance, and the new resampler then replaces every strategy in the
    // table.
    if (!slot)
        slot.reset(new VsResampler<T>);
    return slot.get();
}

template <class T>
void VsResampler<T>::releaseInstance()
{
    instanceSlot<T>().reset();
}

// The member bodies are defined only in this source file, so a further sample type needs its own
// instantiation here.
template class VsResampler<float>;
template class VsResampler<double>;

} // namespace vorn::Tarvolund
