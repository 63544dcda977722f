// The classes of the class-records, class-attributes and class-documents harnesses, by their
// stored names; the first byte of an input chooses one by its place in the list, and the seed
// writer makes one input of each.
#pragma once

#include <cstddef>

namespace vorn::fuzz {

// Classes with a binary record of their own (the values' is their integer; the curves' are their
// points) that the object, attribute, window-form, track, root, mixer, audio-stream and
// preset-pool harnesses do not read.
inline constexpr const char* kRecordClasses[] = {
    "AClusterSegment", "ASpeakerArrangement", "ASpeakerProperty", "AudioCluster", "AudioFile",
    "CmAssociation", "CmBitSet", "CmBuffer", "CmUID", "FFileType", "FMessage", "FMultiPreset", "FNPath",
    "FPreset", "FPresetList", "GTree", "GTreeEntry", "MArrayNode", "MAutoFadeSetting", "MAutomationNode",
    "MAutomationTrackEvent", "MBezierCurve", "MChordEvent", "MDataNode", "MGroupEvent", "MListNode",
    "MMarkerEvent", "MMarkerTrackEvent", "MMidiNote", "MMidiPartEvent", "MMidiSysex", "MParamEvent", "MPoint",
    "MScaleEvent", "MTransposeEvent", "MTransposeTrackEvent", "MVirtualGroup", "PAppVersion", "PArrangeSetup",
    "PArrangement", "PFlexornScale", "PMarkerAttributeDef", "PMarkerAttributeSettings", "PMidiChannel",
    "PPitchMarkList", "PPool", "PSysexChunk", "PWarpTab", "TTime", "TTimeValue", "TransportDevice", "UBrush",
    "UColor", "UColorSet", "UColumn", "UColumnList", "UFloatValue", "UFontDesc", "UPen", "UPoint", "URect",
    "USavePrinterSettings", "UStringListValue", "UStringValue", "UTextEditorBuffer", "UValue", "VSTBusValue",
    "VstCtrlEQ", "VstOpBus", "VstOpFreezePlayer", "VstOpPatcher", "VstOpVelkorBus", "VstOperator",
    "TrvdAlgoDescription", "SoloistAlgoDescription", "MpexAlgoDescription",
    "URationalValue", "UColorValue", "USecondsValue", "UDateValue", "UIntValue", "UIntDefValue",
    "UFloatDefValue", "UMenuValue", "VSTVolumeValue2", "VSTPanValue", "VSTInputGainValue", "VSTGainValue",
    "VSTFreqValue", "VSTQValue", "VstEqTypeValue", "TTimeDomainValue", "TTimeFormatValue", "TTempoValue",
    "TSignatureValue", "TPrerollValue", "TDiffTimeValue", "UAlphaValue",
    "MSineInterpolator", "MSquareInterpolator", "MTriangleInterpolator", "MParabolaInterpolator",
    "MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator", "MPowerInterpolator",
    "MEqualPowerInterpolator", "MSincInterpolator", "MSpline", "MFramedSpline", "MConstrainedSpline",
    "MAutomationTrack",
};
inline constexpr size_t kRecordClassCount = sizeof(kRecordClasses) / sizeof(kRecordClasses[0]);

// Classes that restore themselves from an attribute tree, other than the project document's,
// the mixer's and the preset pool's, which their harnesses read.
inline constexpr const char* kAttributeClasses[] = {
    "AClusterSegment", "ASpeakerArrangement", "AudioCluster", "AudioFile", "CmAssociation", "CmBitSet",
    "CmRational", "CmUID", "CmVariant", "Collection", "CustomPart", "CustomPartCollection", "FFileType",
    "FMultiPreset", "FNPath", "FNode", "FPreset", "FPresetList", "FPresetPointer", "GEditModifierPool",
    "GEditModifiers", "GRecentDocumentPaths", "GTree", "GTreeEntry", "MAutoFadeSetting", "MAutomationNode",
    "MDataNode", "MEventList", "MListNode", "MMarkerEvent", "MMidiSysex", "MTempoEvent",
    "MTimeSignatureEvent", "MVirtualGroupEvent", "PAppVersion", "PArrangeSetup", "PArrangement",
    "PFlexornScale", "PMarkerAttributeDef", "PMarkerAttributeSettings", "PMidiChannel", "PPitchMarkList",
    "PWarpTab", "Reference", "TTime", "TTimeValue", "TransportDevice",
    "TypeInfo", "UBaseView", "UBrush", "UColor", "UColorSet", "UColumn", "UColumnList", "UExtensibleView",
    "UFloatValue", "UPoint", "URecentStringListValue", "URect", "USeparatorView", "UStringListValue",
    "UStringValue", "UTextEditorBuffer", "UValue", "VPortMap", "VSTBusValue", "VSTEqPreset", "VSTVolumeValue",
    "VstCtrlEQ", "VstOpBus", "VstOpFreezePlayer", "VstOpPatcher", "VstOpVelkorBus",
    "TrvdAlgoDescription", "SoloistAlgoDescription", "MpexAlgoDescription",
    "URationalValue", "UColorValue", "USecondsValue", "UDateValue", "UIntValue", "UIntDefValue",
    "UFloatDefValue", "UMenuValue", "VSTVolumeValue2", "VSTPanValue", "VSTInputGainValue", "VSTGainValue",
    "VSTFreqValue", "VSTQValue", "VstEqTypeValue", "TTimeDomainValue", "TTimeFormatValue", "TTempoValue",
    "TSignatureValue", "TPrerollValue", "TDiffTimeValue", "UAlphaValue",
    "MSineInterpolator", "MSquareInterpolator", "MTriangleInterpolator", "MParabolaInterpolator",
    "MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator", "MPowerInterpolator",
    "MEqualPowerInterpolator", "MSincInterpolator", "MSpline", "MFramedSpline", "MConstrainedSpline",
    "MAutomationTrack",
};
inline constexpr size_t kAttributeClassCount = sizeof(kAttributeClasses) / sizeof(kAttributeClasses[0]);

} // namespace vorn::fuzz
