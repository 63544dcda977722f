// The analysis driver: stored data first, a new analysis over a stream input otherwise.
#include "audio/algorithms/audioanalysisdriver.h"

#include "audio/algorithms/audioalgorithmstreaminput.h"
#include "audio/algorithms/iaudioalgorithm.h"
#include "audio/algorithms/iaudioanalyzer.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/streams/audiostream.h"
#include "collect/fattributelist.h"
#include "collect/fattributevalue.h"
#include "media/pmediadescriptor.h"

namespace vorn {

namespace {

// The data kept under the type, when it offers the analysis-data interface; retained.
IPtr<IAnalysisData> storedData(PMediaDescriptor* descriptor, const char* type)
{
    // Without a descriptor or a type there is nothing to look up, and the empty result sends the
    // caller on to a new analysis.
    if (!descriptor || !type)
        return IPtr<IAnalysisData>();
    const FStringIDAttribute* entry = descriptor->attributes().find(ConstString(type));
    CmObject* object = entry ? entry->getObject() : nullptr;
    return object ? queryInterface<IAnalysisData>(object) : IPtr<IAnalysisData>();
}

} // namespace

// Makes an analyzer first, because both the storage key and the compatibility test come from it.
// Stored data is tried next, and the stream is read only when none fits.
bool prepareAnalysisData(IAudioAlgorithm* algorithm, AudioStream* stream, PMediaDescriptor* descriptor, bool keep,
                         AnalysisProgress* progress, const uint8_t* cancel)
{
    if (!algorithm)
        return false;
    if (!algorithm->needsAnalysis())
        return true;
    FUnknown* made = algorithm->createAnalyzer();
    IPtr<IAudioAnalyzer> analyzer = made ? queryInterface<IAudioAnalyzer>(made) : IPtr<IAudioAnalyzer>();
    // The analyzer pointer holds its own reference from the query, so the one from createAnalyzer
    // can go.
    if (made)
        made->release();
    if (!analyzer)
        return false;
    const char* type = analyzer->getDataType();
    if (IPtr<IAnalysisData> stored = storedData(descriptor, type)) {
        // Compatible stored data settles the result: if the algorithm refuses it, the answer is
        // false and no new analysis is started. Incompatible data falls through to the analysis.
        if (analyzer->isCompatible(stored->getAnalyzerInfo()))
            return algorithm->setAnalysisData(stored.get()) == 0;
    }
    if (!stream)
        return false;
    auto input = IPtr<AudioAlgorithmStreamInput>::adopt(new AudioAlgorithmStreamInput(stream, 0, -1));
    IAnalysisData* data = analyzer->analyze(input.get(), progress, cancel);
    if (!data)
        return false;
    const bool taken = algorithm->setAnalysisData(data) == 0;
    // Only data the algorithm has accepted is stored with the medium.
    if (taken && keep && descriptor) {
        if (IPtr<FObject> object = queryInterface<FObject>(data)) {
            // The class test has to precede the static_cast below, since the query proves only an
            // FObject.
            if (object->isTypeOf("CmObject", true))
                descriptor->attributes().setObject(ConstString(data->getDataType()),
                                                   static_cast<CmObject*>(object.get()), FAttributeList::kAddReference);
        }
    }
    // Gives up the reference that analyze returned; the descriptor keeps its own through
    // kAddReference.
    data->release();
    return taken;
}

} // namespace vorn
