// prepareAnalysisData, the driver that gives an algorithm the analysis data it needs: the data
// kept with the medium when its analyser accepts it, else a new analysis of the medium's stream.
#pragma once

#include <cstdint>

namespace vorn {

class AnalysisProgress;
class AudioStream;
class IAudioAlgorithm;
class PMediaDescriptor;

// For an algorithm that needs analysis data: the medium's descriptor (may be null) is asked for
// data under the analyser's data type that the analyser finds compatible; else the analyser runs
// over the whole stream (with the progress and cancel flag when given) and, with keep, the
// result is kept (retained) in the descriptor's attributes under its data type. True when the
// algorithm needs no data or took the data; false when there is no analyser, the analysis failed
// or was cancelled, or the algorithm refused the data.
bool prepareAnalysisData(IAudioAlgorithm* algorithm, AudioStream* stream, PMediaDescriptor* descriptor, bool keep,
                         AnalysisProgress* progress, const uint8_t* cancel);

} // namespace vorn
