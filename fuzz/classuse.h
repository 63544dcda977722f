// The uses the class harnesses put an object through once it was read: copied, compared, hashed,
// used as its class is (a warp scale maps positions, pitch marks are looked up, a cluster of
// audio streams is read through, speakers are named, a value is shown and stepped, a time is
// shown in every kind, a text buffer is previewed, written out and converted, marker attributes
// are looked up and one is added, colours are looked up by name, curves and the curves of fade
// settings are evaluated), and stored in the other form (the attribute tree or the binary
// record), from which a new object of the class reads itself, as a file opened in one form and
// saved in the other.
#pragma once

#include "audio/curves/minterpolator.h"
#include "audio/edit/mautofadesetting.h"
#include "audio/pitch/ppitchmarklist.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "audio/streams/audiocluster.h"
#include "audio/warp/pwarpscale.h"
#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/cmassociation.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "graphed/ucolorset.h"
#include "gui/controls/utexteditorview.h"
#include "gui/values/uvalue.h"
#include "marker/pmarkerattributesettings.h"
#include "storage/cmobjectarchive.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"
#include "transport/ttimetext.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vorn::fuzz {

// One reference of an object that the harness holds alone, given up as the object's holder would
// give it up: an association keeps plain pointers to its key and value, each with a reference
// its dictionary releases, so one held alone releases them with it.
class HeldAlone
{
public:
    explicit HeldAlone(CmObject* object) : object_(object) {}
    HeldAlone(const HeldAlone&) = delete;
    HeldAlone& operator=(const HeldAlone&) = delete;
    ~HeldAlone()
    {
        if (!object_)
            return;
        if (object_->isTypeOf("CmAssociation")) {
            auto* pair = static_cast<CmAssociation*>(object_);
            for (CmObject* held : {pair->getKey(), pair->getValue()})
                if (held)
                    held->release();
        }
        object_->release();
    }

    explicit operator bool() const { return object_ != nullptr; }
    CmObject& operator*() const { return *object_; }
    CmObject* operator->() const { return object_; }

private:
    CmObject* object_;
};

// A new object of the class; aborts when the class makes none, as the class lists name only
// classes that do.
inline CmObject* newObjectOf(const MetaClass& record)
{
    FUnknown* made = record.create ? record.create() : nullptr;
    CmObject* object = made ? toCmObject(made) : nullptr;
    if (!object)
        std::abort();
    return object;
}

inline void compareWithCopy(const CmObject& object)
{
    const HeldAlone copy(object.clone());
    if (!copy)
        return;
    object.isEqual(&*copy);
    object.compare(&*copy);
    copy->hash(97);
}

inline void mapPositions(const PFlexornScale& scale)
{
    std::vector<double> positions = {-1.0, 0.0, 1.0, 44100.0, 1.0e12};
    for (int32_t i = 0; i < scale.countTabs() && i < 64; ++i) {
        const PWarpTab* tab = scale.getTab(i);
        const double audio = tab->getAudioPosition();
        const double warped = tab->getWarpedPosition();
        positions.insert(positions.end(), {audio, audio + 0.5, warped, warped - 0.5});
    }
    for (const double x : positions) {
        scale.findNearestTab(x);
        scale.warpedToAudio(scale.audioToWarped(x));
    }
}

inline void lookUpMarks(PPitchMarkList& marks)
{
    const int32_t count = std::min(marks.countMarks(), int32_t(256));
    for (int32_t i = -1; i <= count; ++i) {
        const PitchMark* mark = marks.getMark(i);
        const int64_t position = mark ? mark->position : int64_t(i) * 100;
        marks.findNearestMark(position, 0);
        marks.findNearestMark(position, i);
    }
}

// Reads the first frames of the stream through an access stream of its own.
inline void readThrough(AudioStream& stream)
{
    stream.isValid();
    const int32_t frameSize = stream.getFrameSize();
    if (frameSize <= 0 || frameSize > 65536)
        return;
    AudioAccessStream* access = stream.openAccess(0);
    if (!access)
        return;
    std::vector<uint8_t> block(size_t(64) * size_t(frameSize));
    for (int64_t at = 0; at < stream.getFrameCount() && at < 4096; at += 64)
        if (access->read(64, block.data()) <= 0)
            break;
    access->setPosition(stream.getFrameCount() / 2);
    access->read(64, block.data());
    access->close();
    access->dispose();
}

inline void nameSpeakers(const ASpeakerArrangement& speakers)
{
    String name;
    for (int32_t i = 0; i < speakers.countSpeakers() && i < 256; ++i) {
        const ASpeakerProperty* speaker = speakers.getSpeaker(i);
        speaker->getName(name);
        speaker->getShortName(name, true);
        speaker->getKey();
    }
    speakers.getSpeakerMask();
    speakers.getNextFreeSpeakerType();
}

inline void showAndStep(UValue& value)
{
    String text;
    value.toString(text);
    const float normalized = value.getNormalized();
    value.formatNormalized(normalized, text);
    value.formatInt(value.getInt(), text);
    value.setNormalized(normalized);
    value.increment();
    value.decrement();
    value.toString(text);
}

// The time shown in its own domain (with the tracks it was read with) and converted into each
// kind and shown in it.
inline void showInEveryKind(const TTime& time)
{
    String text;
    TTimeFields own(time.getKind());
    toFields(own, time);
    formatTimeFields(own, false, text);
    for (int32_t kind = kTimeTicks; kind < kTimeKindCount; kind++) {
        const TTime shown(kind, 48000.0, time);
        TTimeFields fields(kind);
        toFields(fields, shown);
        formatTimeFields(fields, kind % 2 == 0, text);
    }
    time.getSeconds();
}

inline void previewAndConvert(UTextEditorBuffer& buffer)
{
    String preview;
    buffer.textLength();
    buffer.hasVisibleText();
    buffer.getPreview(preview, 64);
    for (const bool wide : {false, true}) {
        auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        buffer.writeTo(*out, wide);
    }
    buffer.detectEncoding();
    buffer.toMultibyteString(kCodePageUtf8);
    buffer.toWideString(kCodePageSystem);
    buffer.getPreview(preview, 64);
}

inline void lookUpAttributes(PMarkerAttributeSettings& settings)
{
    const int32_t count = std::min(settings.countAttributes(), int32_t(256));
    for (int32_t i = 0; i < count; ++i) {
        const char* id = settings.getAttributeID(i);
        PMarkerAttributeSettings::getAttributeSetName(settings.getAttributeSet(i));
        settings.getAttributeTypeByID(id);
        if (const String* name = settings.getAttributeNameByID(id))
            settings.findAttributeID(name->text16(), settings.getAttributeType(i));
    }
    // A name as the user types it.
    String typed(u"Cue");
    settings.makeUniqueAttributeName(typed);
    settings.addUserAttribute(typed, 0);
}

inline void lookUpColours(const UColorSet& colours)
{
    for (int32_t i = 0; i < colours.count() && i < 256; ++i) {
        const String name = colours.getName(i);
        int32_t index = -1;
        colours.findName(name, index);
        colours.getColorByName(name);
        colours.indexOfColor(colours.getColor(i));
    }
}

// The curve's value at its points, between them and across and beyond its range.
inline void evaluate(MInterpolator& curve)
{
    std::vector<double> xs;
    const int32_t count = std::min(curve.countPoints(), int32_t(64));
    for (int32_t i = 0; i < count; ++i)
        xs.insert(xs.end(), {curve.getPointX(i), curve.getPointX(i) + 0.25});
    const double from = curve.getXMin();
    const double span = curve.getXMax() - from;
    for (int32_t step = -1; step <= 17; ++step)
        xs.push_back(from + span * step / 16.0);
    int32_t hint = 0;
    for (const double x : xs) {
        curve.valueAt(x);
        curve.getValueWithHint(x, hint);
    }
}

inline void useAsItsClass(CmObject& object)
{
    if (object.isTypeOf("PFlexornScale", true))
        mapPositions(static_cast<PFlexornScale&>(object));
    else if (object.isTypeOf("PPitchMarkList", true))
        lookUpMarks(static_cast<PPitchMarkList&>(object));
    else if (object.isTypeOf("AudioCluster", true))
        readThrough(static_cast<AudioCluster&>(object));
    else if (object.isTypeOf("ASpeakerArrangement", true))
        nameSpeakers(static_cast<ASpeakerArrangement&>(object));
    else if (object.isTypeOf("TTime", true))
        showInEveryKind(static_cast<TTime&>(object));
    else if (object.isTypeOf("UTextEditorBuffer", true))
        previewAndConvert(static_cast<UTextEditorBuffer&>(object));
    else if (object.isTypeOf("PMarkerAttributeSettings", true))
        lookUpAttributes(static_cast<PMarkerAttributeSettings&>(object));
    else if (object.isTypeOf("UColorSet", true))
        lookUpColours(static_cast<UColorSet&>(object));
    else if (object.isTypeOf("MInterpolator", true))
        evaluate(static_cast<MInterpolator&>(object));
    else if (object.isTypeOf("MAutoFadeSetting", true)) {
        for (int32_t which = 0; which < MAutoFadeSetting::kCurveCount; ++which)
            if (MInterpolator* curve = static_cast<MAutoFadeSetting&>(object).getCurve(
                    MAutoFadeSetting::Curve(which)))
                evaluate(*curve);
    } else if (object.isTypeOf("UValue", true))
        showAndStep(static_cast<UValue&>(object));
}

// The object stored as an attribute tree, restored into a new object of its class.
inline void restoreFromStored(const CmObject& object)
{
    auto tree = IPtr<FAttributes>::adopt(new FAttributes);
    if (object.store(*tree))
        HeldAlone(newObjectOf(*object.getMetaClass()))->restore(*tree);
}

// The object written as a record of an object archive and read back.
inline void readFromWritten(const CmObject& object)
{
    auto written = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*written, true);
        if (!writer.writeObject(&object))
            return;
    }
    written->seek(0, FStreamer::kSeekSet);
    CmObjectArchive reader(*written, false);
    const HeldAlone reread(reader.readObject(nullptr));
}

} // namespace vorn::fuzz
