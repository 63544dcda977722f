// MParamEvent, MParamValueCommand and MParamEndPointCommand: automation points, their stored
// forms, their faces and their undoable value and curve-end changes.
#include "automation/mparamevent.h"

#include "base/clampedint.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/fuid.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "engine/iprojectedit.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/pprojectedit.h"
#include "storage/cmobjectarchive.h"
#include "tempobeat/mtempocommands.h"

#include <cmath>
#include <strings.h>

namespace vorn {

const FUID& IParameterObject::iid()
{
    static const FUID id = FUID::fromInts(0x501B33DD, 0xB7174533, 0xB793E140, 0x8425375F);
    return id;
}

const FUID& IParameterObject2::iid()
{
    static const FUID id = FUID::fromInts(0xA17080F9, 0x9F904198, 0xA6ED641A, 0x168E119E);
    return id;
}

namespace {

FUnknown* createPoint() { return static_cast<FObject*>(static_cast<MEvent*>(new MParamEvent)); }
// The same default point, handed out by its face: what a component gets that asks the class
// registry for a point by one of the two interface identifiers.
FUnknown* createPointFace() { return static_cast<IParameterObject2*>(new MParamEvent); }
FUnknown* createValueCommand() { return static_cast<FObject*>(new MParamValueCommand); }
FUnknown* createEndPointCommand() { return static_cast<FObject*>(new MParamEndPointCommand); }

// The first class version whose points carry their attribute list, and the one before, which
// lost the leading tag.
constexpr int16_t kVersionWithAttributes = 2;
constexpr int16_t kVersionWithoutTag = 1;

// Runs the change directly without a session that wants commands, else hands the session the
// command made for the context's list node.
template <class Direct, class MakeCommand>
tresult changePoint(FUnknown* context, FUnknown* edit, Direct direct, MakeCommand makeCommand)
{
    PProjectEdit* session = PProjectEdit::commandingEdit(edit);
    if (!session) {
        direct();
        return kEditOk;
    }
    MContext* ctx = programObject<MContext>(context, "MContext");
    if (!ctx)
        return kEditInvalidArgument;
    session->performCommand(makeCommand(ctx->getListNode()));
    return kEditOk;
}

} // namespace

MetaClass MParamEvent::metaClass("MParamEvent", &createPoint, nullptr, &MEvent::metaClass, kVersionWithAttributes);
MetaClass MParamValueCommand::metaClass("MParamValueCommand", &createValueCommand, nullptr, &MCommand::metaClass);
MetaClass MParamEndPointCommand::metaClass("MParamEndPointCommand", &createEndPointCommand, nullptr,
                                           &MCommand::metaClass);

namespace {

// Nameless records: the class identifiers are the interface identifiers.
MetaClass pointByFace(nullptr, &createPointFace, IParameterObject::iid().data(), nullptr);
MetaClass pointByFace2(nullptr, &createPointFace, IParameterObject2::iid().data(), nullptr);

} // namespace

// ---- MParamEvent ----

MParamEvent::MParamEvent(double start, float value, bool curveEnd) : start_(start), value_(value)
{
    setFlag(kLengthFixed | kNotMutable | kNoShuffle, true);
    setFlag(kCurveEnd, curveEnd);
}

MParamEvent::MParamEvent(const MParamEvent& other)
    : MEvent(other), IParameterObject2(), start_(other.start_), value_(other.value_)
{
    setFlag(kCurveEnd, other.hasFlag(kCurveEnd));
}

tresult MParamEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (IParameterObject::iid().equals(iid) || IParameterObject2::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IParameterObject2*>(this);
        return kResultOk;
    }
    return MEvent::queryInterface(iid, obj);
}

double MParamEvent::getLength() const
{
    const MEvent* next = static_cast<const MEvent*>(getNext());
    return next ? next->getStart() - start_ : kLastLength;
}

int32_t MParamEvent::getVertical() const
{
    // The product stays a float, as the position has always been measured; only its conversion
    // is held in range, since a value from a file or a component may be any float.
    return truncateToInt32(double(value_ * 1000.0f));
}

bool MParamEvent::isKind(const char* kind) const
{
    return (kind && strcasecmp(kind, "automation") == 0) || MEvent::isKind(kind);
}

tresult MParamEvent::setValue(FUnknown* context, float value, FUnknown* edit)
{
    return changePoint(
        context, edit,
        [&] {
            noteDirectChange();
            value_ = value;
        },
        [&](MListNode* list) { return new MParamValueCommand(this, list, value); });
}

tresult MParamEvent::setCurveEnd(FUnknown* context, bool end, FUnknown* edit)
{
    return changePoint(
        context, edit,
        [&] {
            noteDirectChange();
            setFlag(kCurveEnd, end);
        },
        [&](MListNode* list) { return new MParamEndPointCommand(this, list, end ? 1 : 0); });
}

void MParamEvent::noteDirectChange()
{
    // Nothing is announced, but the list learns which point changed: the curve that its next
    // announced change makes around the changed points then covers this one too.
    if (MDataNode* list = getParentNode())
        list->childChanged(this, true);
}

bool MParamEvent::store(FAttributes& attributes) const
{
    attributes.setFloat("Start", start_);
    attributes.setFloat("Value", value_);
    if (hasFlag(kCurveEnd))
        attributes.setInt("IsCurveEnd", 1);
    storeAttributeList(attributes);
    return true;
}

bool MParamEvent::restore(const FAttributes& attributes)
{
    attributes.getDouble("Start", start_);
    attributes.getFloat("Value", value_);
    bool curveEnd = false;
    attributes.getBool("IsCurveEnd", curveEnd);
    setFlag(kCurveEnd, curveEnd);
    restoreAttributeList(attributes);
    return true;
}

bool MParamEvent::writeBinary(CmStreamContext& archive) const
{
    // readBinary refuses a point at no finite number: the write fails instead, and the save
    // keeps the file there was.
    if (!hasFinitePosition(*this))
        return false;
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeDouble(start_) || !streamer.writeFloat(value_))
        return false;
    // The flag travels as an attribute for this form only.
    auto* self = const_cast<MParamEvent*>(this);
    const bool curveEnd = hasFlag(kCurveEnd);
    if (curveEnd)
        self->setIntAttribute(kIdTerminator, 1);
    const bool written = writeAttributeList(archive);
    if (curveEnd)
        self->removeAttribute(kIdTerminator);
    return written && archive.getResult() == 0;
}

bool MParamEvent::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    const int16_t version = CmObjectArchive::storedVersion(archive, metaClass);
    if (version < kVersionWithoutTag) {
        int32_t tag = 0;
        if (!streamer.readInt32(tag))
            return false;
        setIntAttribute(kIdTag, tag);
    }
    double start = 0.0;
    float value = 0.0f;
    if (!streamer.readDouble(start) || !streamer.readFloat(value))
        return false;
    // A point at no finite number would sort before every other and end each walk there.
    if (!std::isfinite(start)) {
        archive.setError(CmObjectArchive::kBadObject, className());
        return false;
    }
    start_ = start;
    value_ = value;
    if (version >= kVersionWithAttributes) {
        if (!readAttributeList(archive))
            return false;
        int64_t terminator = 0;
        if (getIntAttribute(kIdTerminator, terminator)) {
            setFlag(kCurveEnd, terminator > 0);
            removeAttribute(kIdTerminator);
        }
    }
    return archive.getResult() == 0;
}

// ---- the commands ----

bool MParamValueCommand::doAction()
{
    if (!point_ || !list_)
        return false;
    list_->childChanged(point_, true);
    const float previous = point_->getValue();
    point_->setValueDirect(value_);
    value_ = previous;
    list_->deferUpdate(kMsgChanged);
    return true;
}

void MParamValueCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, list_, point_);
}

bool MParamEndPointCommand::doAction()
{
    if (!point_ || !list_)
        return false;
    list_->childChanged(point_, true);
    const int32_t previous = point_->isCurveEnd() ? 1 : 0;
    point_->setCurveEndDirect(end_ != 0);
    end_ = previous;
    list_->deferUpdate(kMsgChanged);
    return true;
}

void MParamEndPointCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, list_, point_);
}

} // namespace vorn
