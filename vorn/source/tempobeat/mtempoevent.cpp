// MTempoEvent: a tempo point's values, its stored form and its undoable setters.
#include "tempobeat/mtempoevent.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "engine/iprojectedit.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/pprojectedit.h"
#include "tempobeat/mtempocommands.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace vorn {

namespace {

// The most decimals a tempo read back from its seconds per beat is rounded to.
constexpr int32_t kTempoDecimals = 4;

// MTempoEvent has two FUnknown bases, one through MEvent and one through ITempoObject; the casts
// choose the MEvent side, as a direct conversion would be ambiguous.
FUnknown* createTempoEvent() { return static_cast<FObject*>(static_cast<MEvent*>(new MTempoEvent)); }

} // namespace

PProjectEdit* recordingEdit(FUnknown* edit)
{
    PProjectEdit* projectEdit = programObject<PProjectEdit>(edit, "PProjectEdit");
    return projectEdit && projectEdit->getMode() != PProjectEdit::kPerformWithoutUndo ? projectEdit : nullptr;
}

MetaClass MTempoEvent::metaClass("MTempoEvent", &createTempoEvent, nullptr, &MEvent::metaClass);

const FUID& ITempoObject::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x744BA1A4, 0x81F44B37, 0xB0702929, 0xFB512527));
    return id;
}

MTempoEvent::MTempoEvent(double position, float bpm, int32_t type)
    : secondsPerBeat_(secondsPerBeatOf(bpm)), position_(position), type_(type)
{
}

// Copies the seconds per beat as they are, without a detour through BPM that could round them. The
// cached seconds come along too and fit only a map with the same points before this one.
MTempoEvent::MTempoEvent(const MTempoEvent& other)
    : MEvent(other), ITempoObject(), secondsPerBeat_(other.secondsPerBeat_), seconds_(other.seconds_),
      position_(other.position_), type_(other.type_)
{
}

tresult MTempoEvent::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<ITempoObject>(this, iid, obj))
        return kResultOk;
    return MEvent::queryInterface(iid, obj);
}

bool MTempoEvent::isKind(const char* kind) const
{
    // strcasecmp needs a real string, so null skips it and goes on to MEvent::isKind.
    return (kind && strcasecmp(kind, "tempo") == 0) || MEvent::isKind(kind);
}

// 120 BPM gives 0.5; 0.25 BPM is raised to 1 and gives 60.
float MTempoEvent::secondsPerBeatOf(float bpm)
{
    // A tempo that is no number is below 1 BPM as far as the setters go.
    return float(60.0 / double(bpm >= 1.0f ? std::min(bpm, kMaxTempo) : 1.0f));
}

float MTempoEvent::tempoOf(float secondsPerBeat)
{
    // Tries 0 to 4 decimals and takes the first tempo that gives the same float back. For 120.5
    // BPM the whole number fails, as 120 would be 0.5 seconds per beat, and one decimal matches.
    const double exact = 60.0 / double(secondsPerBeat);
    double scale = 1.0;
    for (int32_t decimals = 0; decimals <= kTempoDecimals; ++decimals, scale *= 10.0) {
        const float tempo = float(std::round(exact * scale) / scale);
        // A slow tempo can round to 0 at first: 200 seconds per beat is 0.3 BPM. The test keeps
        // that from being divided by.
        if (tempo > 0.0f && float(60.0 / double(tempo)) == secondsPerBeat)
            return tempo;
    }
    return float(exact);
}

void MTempoEvent::putTempo(float bpm) { secondsPerBeat_ = secondsPerBeatOf(bpm); }

tresult MTempoEvent::setTempo(FUnknown* context, float bpm, FUnknown* edit)
{
    PProjectEdit* projectEdit = recordingEdit(edit);
    if (!projectEdit) {
        // The direct path needs no context and only sets the field; telling the tempo track that
        // its cached times are stale is left to the caller.
        putTempo(bpm);
        return kEditOk;
    }
    MContext* ctx = programObject<MContext>(context, "MContext");
    if (!ctx)
        return kEditInvalidArgument;
    projectEdit->performCommand(new MSetTempoCommand(this, ctx->getListNode(), bpm));
    return kEditOk;
}

tresult MTempoEvent::setTempoType(FUnknown* context, int32_t type, FUnknown* edit)
{
    // A point is given only a jump or a ramp: another type is kept only as read from a file.
    if (!isCurveType(type))
        return kEditInvalidArgument;
    PProjectEdit* projectEdit = recordingEdit(edit);
    if (!projectEdit) {
        type_ = type;
        return kEditOk;
    }
    MContext* ctx = programObject<MContext>(context, "MContext");
    if (!ctx)
        return kEditInvalidArgument;
    projectEdit->performCommand(new MTempoTypeCommand(this, ctx->getListNode(), type));
    return kEditOk;
}

bool MTempoEvent::store(FAttributes& attributes) const
{
    // Writes the plain quotient, not getTempo(): a point set to 100 BPM goes out as about
    // 99.99999, which restore turns back into the same float.
    attributes.setFloat("BPM", double(float(60.0f / secondsPerBeat_)));
    attributes.setFloat("PPQ", position_);
    // A jump is left out, and restore reads a missing "Func" as 0.
    if (type_ != 0)
        attributes.setInt("Func", type_);
    return true;
}

bool MTempoEvent::restore(const FAttributes& attributes)
{
    double bpm = 0.0;
    double secondsPerBeat = 0.0;
    if (attributes.getDouble("BPM", bpm))
        secondsPerBeat_ = float(60.0 / bpm);
    else if (attributes.getDouble("TempoSPB", secondsPerBeat))
        secondsPerBeat_ = float(secondsPerBeat);
    else
        secondsPerBeat_ = 0.5f;
    // A tempo that converts no time (0, negative, not a number, endless) would stop the clock.
    if (!isUsableSecondsPerBeat(secondsPerBeat_))
        return false;
    double position = position_;
    attributes.getDouble("PPQ", position);
    position_ = position;
    // Kept without isCurveType, so a stored 2 survives here though setTempoType would refuse it.
    int32_t type = 0;
    attributes.getInt32("Func", type);
    type_ = type;
    return true;
}

} // namespace vorn
