// VsResampler, the owner of the process-wide table of shared resampling strategies per sample
// type.
#pragma once

#include "audio/resample/vsiresamplestrategy.h"

#include <boost/noncopyable.hpp>

namespace vorn::Tarvolund {

// Constructing a resampler fills the class-wide table of its sample type with new strategies
// (destroying those there were); the table outlives every resampler and is torn down at exit.
// Create the resampler before the audio threads read the table: lookups take no lock.
template <class T>
class VsResampler : private boost::noncopyable
{
public:
    static constexpr int32_t kStrategyCount = 7;

    VsResampler();
    virtual ~VsResampler() = default;

    // The strategy of type 0 ... 6, null while no resampler of the type was made or for a type
    // outside the table. Any thread; not owned by the caller.
    static VsIResampleStrategy<T>* getStrategy(int32_t type);
    // The process-wide resampler, made (and the table filled) on the first call. GUI thread.
    static VsResampler* getInstance();
    // Destroys the process-wide resampler; the table keeps its strategies. GUI thread.
    static void releaseInstance();
};

extern template class VsResampler<float>;
extern template class VsResampler<double>;

} // namespace vorn::Tarvolund
