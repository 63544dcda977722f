// MSetTempoCommand, MTempoTypeCommand and MTempoTrackEditMethods: undoable changes of tempo
// points, the tempo track's range edits and the scaling of a range's tempo.
#include "tempobeat/mtempocommands.h"

#include "base/classfactory.h"
#include "collect/cmcontainer.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcommandpreparer.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/minsertcommand.h"
#include "engine/mmacrocommand.h"
#include "engine/mmoveinsidecommand.h"
#include "engine/mroot.h"
#include "engine/mtransfertrack.h"
#include "gui/menus/gaction.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn {

namespace {

FUnknown* createSetTempo() { return static_cast<FObject*>(new MSetTempoCommand); }
FUnknown* createTempoType() { return static_cast<FObject*>(new MTempoTypeCommand); }

// Tolerances in ticks: insert and delete time, and copy and paste.
constexpr double kTimeTolerance = MTempoTrackEvent::kPointTolerance;
constexpr double kCopyTolerance = 0.001;

bool near(double a, double b, double tolerance) { return a == b || std::fabs(a - b) < tolerance; }

MTempoTrackEvent* tempoTrackOf(const MContext& ctx)
{
    MEvent* container = ctx.getContainer();
    return container && container->isTypeOf("MTempoTrackEvent", true) ? static_cast<MTempoTrackEvent*>(container)
                                                                     : nullptr;
}

MTempoEvent* nextPoint(const MTempoEvent* point)
{
    return static_cast<MTempoEvent*>(static_cast<MEvent*>(point->getNext()));
}

// The first point stays where it is: the range edits pass it by.
bool isMovable(const MTempoTrackEvent& track, const MTempoEvent* point)
{
    return point != track.getTempoNode()->firstPoint() && point->isEditable();
}

// A new point at the position holding the seconds per beat themselves (another point's, or
// those in force somewhere): a tempo read back and set again could land on a neighbouring float.
MTempoEvent* pointWith(float secondsPerBeat, double position, int32_t type)
{
    auto* point = new MTempoEvent(position, 120.0f, type);
    point->setSecondsPerBeat(secondsPerBeat);
    return point;
}

// Whether a point lies just after the position, where a jump following a ramp's end goes:
// one left there by an earlier reinterpretation goes on in its place.
bool pointJustAfter(const std::vector<MTempoEvent*>& points, double position)
{
    return std::any_of(points.begin(), points.end(), [position](const MTempoEvent* point) {
        return point->getStart() > position && near(point->getStart(), position + kTimeTolerance, kTimeTolerance);
    });
}

// The seconds per beat that last as long over a bar made ratio times as long, kept within
// those a map counts with (no 1 BPM floor: a slower tempo would change the bar's time).
float scaledSecondsPerBeat(float secondsPerBeat, double ratio)
{
    const float scaled = float(double(secondsPerBeat) / ratio);
    if (MTempoEvent::isUsableSecondsPerBeat(scaled))
        return scaled;
    // Beyond them: the largest tempo's, or the slowest below the 3600 that are refused.
    return scaled < MTempoEvent::kMinSecondsPerBeat ? MTempoEvent::kMinSecondsPerBeat : std::nextafter(3600.0f, 0.0f);
}

} // namespace

MetaClass MSetTempoCommand::metaClass("MSetTempoCommand", &createSetTempo, nullptr, &MCommand::metaClass);
MetaClass MTempoTypeCommand::metaClass("MTempoTypeCommand", &createTempoType, nullptr, &MCommand::metaClass);

void collectNodeAndEvent(CmContainer* nodes, CmContainer* objects, MListNode* node, MEvent* event)
{
    if (nodes && node)
        nodes->add(node);
    if (objects && event)
        objects->add(event);
}

// ---- the point commands ----

MSetTempoCommand::MSetTempoCommand(MTempoEvent* point, MListNode* node, float bpm)
    : point_(point), node_(node), secondsPerBeat_(MTempoEvent::secondsPerBeatOf(bpm))
{
}

MSetTempoCommand* MSetTempoCommand::ofSecondsPerBeat(MTempoEvent* point, MListNode* node, float secondsPerBeat)
{
    auto* command = new MSetTempoCommand(point, node);
    command->secondsPerBeat_ = secondsPerBeat;
    return command;
}

bool MSetTempoCommand::doAction()
{
    if (!point_ || !node_)
        return false;
    // Seconds per beat, not BPM: a round trip through BPM changes many stored values.
    const float previous = point_->getSecondsPerBeat();
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    point_->setSecondsPerBeat(secondsPerBeat_);
    node_->childChanged(point_, true);
    secondsPerBeat_ = previous;
    accessor->release();
    return true;
}

void MSetTempoCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, node_, point_);
}

bool MTempoTypeCommand::doAction()
{
    if (!point_ || !node_)
        return false;
    const int32_t previous = point_->getTempoType();
    MAccessor* accessor = node_->newAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    point_->putTempoType(value_);
    node_->childChanged(point_, true);
    value_ = previous;
    accessor->release();
    return true;
}

void MTempoTypeCommand::collectObjects(CmContainer* nodes, CmContainer* objects) const
{
    collectNodeAndEvent(nodes, objects, node_, point_);
}

// ---- MTempoTrackEditMethods ----

MTempoTrackEditMethods& MTempoTrackEditMethods::instance()
{
    static MTempoTrackEditMethods methods;
    return methods;
}

bool MTempoTrackEditMethods::acceptsObject(CmObject* object, const MContext*) const
{
    return object && object->isTypeOf("MTempoEvent", true);
}

int32_t MTempoTrackEditMethods::interpretAction(const MContext&, CmObject* action, bool) const
{
    if (action && action->isTypeOf("GAction", true) &&
        static_cast<GAction*>(action)->getName() == ConstString("Process Tempo"))
        return 5;
    return 0;
}

bool MTempoTrackEditMethods::insertTime(MCommandPreparer& preparer, const MContext& ctx, const MRangeTriple& range,
                                        bool checkOnly, bool, MAccessor*) const
{
    MTempoTrackEvent* track = tempoTrackOf(ctx);
    if (!track || !(range.seconds.end - range.seconds.start > 0.0))
        return false;
    const double f = track->secondsToTicks(range.seconds.start);
    const double shift = track->secondsToTicks(range.seconds.end) - f;
    MListNode* node = track->getListNode();
    MTempoEvent* atInsert = nullptr;
    MTempoEvent* firstMoved = nullptr;
    for (MTempoEvent* point : track->points()) {
        if (!isMovable(*track, point))
            continue;
        if (near(point->getStart(), f, kTimeTolerance)) {
            atInsert = point;
        } else if (point->getStart() > f) {
            if (checkOnly)
                return true;
            preparer.addCommand(new MMoveInsideCommand(point, node, point->getStart() + shift, point->getPriority()));
            if (!firstMoved)
                firstMoved = point;
        }
    }
    if (checkOnly)
        return false;
    // A ramp across the insert position is split: the inserted stretch keeps one tempo.
    if (firstMoved && firstMoved->getTempoType() == MTempoEvent::kRamp) {
        if (atInsert) {
            // The point put in its place keeps its curve: a ramp ending there still does.
            preparer.addCommand(new MMoveInsideCommand(atInsert, node, atInsert->getStart() + shift, atInsert->getPriority()));
            preparer.insertEvent(pointWith(atInsert->getSecondsPerBeat(), f, atInsert->getTempoType()), ctx, false);
        } else {
            const float secondsPerBeat = track->getSecondsPerBeatByRule(f);
            // At the start the first point holds that tempo already; a ramp point beside it
            // would be a second point at 0.
            if (std::fabs(f) >= kTimeTolerance)
                preparer.insertEvent(pointWith(secondsPerBeat, f, MTempoEvent::kRamp), ctx, false);
            preparer.insertEvent(pointWith(secondsPerBeat, f + shift, MTempoEvent::kJump), ctx, false);
        }
    }
    return true;
}

double MTempoTrackEditMethods::insertedSeconds(const MTempoTrackEvent& track, double position, double ticks)
{
    return ticks * double(track.getSecondsPerBeatByRule(position)) / kTicksPerQuarter;
}

bool MTempoTrackEditMethods::deleteTime(MCommandPreparer& preparer, const MContext& ctx, double start, double length,
                                        bool checkOnly, bool, MAccessor*) const
{
    MTempoTrackEvent* track = tempoTrackOf(ctx);
    if (!track || !(length > 0.0))
        return false;
    const double o = track->secondsToTicks(start);
    const double t = track->secondsToTicks(start + length);
    const double diff = t - o;
    MListNode* node = track->getListNode();
    MTempoEvent* firstAffected = nullptr;
    MTempoEvent* atStart = nullptr;
    MTempoEvent* atEnd = nullptr;
    for (MTempoEvent* point : track->points()) {
        if (!isMovable(*track, point))
            continue;
        const double j = point->getStart();
        const bool endsHere = near(j, t, kTimeTolerance);
        const bool startsHere = near(j, o, kTimeTolerance);
        if (j > t || endsHere) {
            if (checkOnly)
                return true;
            if (!firstAffected)
                firstAffected = point;
            if (endsHere) {
                preparer.removeEvent(point, ctx, false, true);
                atEnd = point;
            } else {
                preparer.addCommand(new MMoveInsideCommand(point, node, j - diff, point->getPriority()));
            }
        } else if (j > o || startsHere) {
            if (checkOnly)
                return true;
            if (!firstAffected)
                firstAffected = point;
            if (startsHere)
                atStart = point;
            preparer.removeEvent(point, ctx, false, true);
        }
    }
    if (!firstAffected)
        return !checkOnly;
    // The seconds per beat of the removed point, else those in force at the ticks.
    const auto secondsPerBeatAt = [track](const MTempoEvent* removed, double ticks) {
        return removed ? removed->getSecondsPerBeat() : track->getSecondsPerBeatByRule(ticks);
    };
    if (std::fabs(o) < kTimeTolerance) {
        // The first point stays: it takes the tempo after the cut, which a ramp the cut reaches
        // goes on from. A point inserted beside it would be pinned to 0 and displace it.
        preparer.addCommand(
            MSetTempoCommand::ofSecondsPerBeat(track->getTempoNode()->firstPoint(), node, secondsPerBeatAt(atEnd, t)));
    } else if (firstAffected->getTempoType() == MTempoEvent::kRamp) {
        // The ramp into the deleted stretch ends just before the cut; the tempo after it starts at once.
        preparer.insertEvent(pointWith(secondsPerBeatAt(atStart, o), o - kTimeTolerance, MTempoEvent::kRamp), ctx,
                             false);
        preparer.insertEvent(pointWith(secondsPerBeatAt(atEnd, t), o + kTimeTolerance, MTempoEvent::kJump), ctx, false);
    } else {
        preparer.insertEvent(pointWith(secondsPerBeatAt(atEnd, t), o, MTempoEvent::kJump), ctx, false);
    }
    return true;
}

MTransferTrack* MTempoTrackEditMethods::copyRange(const MContext& ctx, double start, double length, int32_t flags,
                                                  int32_t, MLinkMap*) const
{
    MTempoTrackEvent* track = tempoTrackOf(ctx);
    if (!track)
        return nullptr;
    const double c = track->secondsToTicks(start);
    const double d = track->secondsToTicks(start + length);
    std::vector<MEvent*> taken;
    bool pointAtStart = false;
    bool pointAtEnd = false;
    MTempoEvent* firstAfter = nullptr;
    for (MTempoEvent* point : track->points()) {
        const double position = point->getStart();
        if (near(position, d, kCopyTolerance)) {
            taken.push_back(point);
            pointAtEnd = true;
            break;
        }
        if (position > d) {
            firstAfter = point;
            break;
        }
        const bool atStart = near(position, c, kCopyTolerance);
        if (position >= c || atStart) {
            // Points within the tolerance of the start are one start point, the last of them:
            // its tempo is the one in force from the start on.
            if (atStart && pointAtStart)
                taken.back() = point;
            else
                taken.push_back(point);
            pointAtStart = pointAtStart || atStart;
        }
    }
    std::vector<MEvent*> copies;
    if (!copyEvents(track->getRoot(), taken, copies, kCopyPlain, false))
        return nullptr;
    auto* transfer = new MTransferTrack(ctx, 0, !(flags & kCopyNoTemplate));
    // The copies count ticks, whatever the track's node counts in.
    if (MRoot* root = track->getRoot())
        transfer->setTimeBase(TTimeDomain(root->getTempoTrack(), root->getSignatureTrack()));
    if (!pointAtStart)
        transfer->addEvent(pointWith(track->getSecondsPerBeatByRule(c), 0.0, MTempoEvent::kJump));
    for (MEvent* copy : copies) {
        // The point at the copy's start, which may lie just before it, starts the copy at 0. The
        // curve leading into it lies before the copied stretch: a ramp ending there arrives as a
        // jump, which a paste puts in without bending the tempo before it.
        const bool startPoint = pointAtStart && copy == copies.front();
        copy->setStart(startPoint ? 0.0 : copy->getStart() - c);
        if (startPoint)
            static_cast<MTempoEvent*>(copy)->putTempoType(MTempoEvent::kJump);
        copy->setFlags(copy->getFlags() & ~uint32_t(MEvent::kPositionLocked | MEvent::kNotDeletable));
        transfer->addEvent(copy);
    }
    if (!pointAtEnd)
        transfer->addEvent(pointWith(track->getSecondsPerBeatByRule(d), d - c,
                                     firstAfter ? firstAfter->getTempoType() : MTempoEvent::kJump));
    return transfer;
}

bool MTempoTrackEditMethods::pasteRange(MCommandPreparer& preparer, const MContext& ctx, MTransferTrack* source,
                                        const MRangeTriple& range, int32_t flags, int32_t, MLinkMap*) const
{
    MTempoTrackEvent* track = tempoTrackOf(ctx);
    if ((flags & kPasteNoAdoption) || !track || !source || track->isLocked())
        return false;
    // The range in ticks keeps the length of the copy, whatever the tempo at the target.
    const double c = range.ticks.start;
    const double b = range.ticks.end;
    if (c < 0.0)
        return false;
    const bool insertMode = (flags & kPasteInsertTime) != 0;
    std::vector<MEvent*> accepted;
    for (CmIDLink* link = source->getEvents().getHead(); link; link = link->getNext())
        if (acceptsObject(link, &ctx))
            accepted.push_back(static_cast<MEvent*>(link));
    std::vector<MEvent*> made;
    if (!copyEvents(track->getRoot(), accepted, made, kCopyPlain, false))
        return false;
    std::vector<MTempoEvent*> copies;
    for (MEvent* copy : made)
        copies.push_back(static_cast<MTempoEvent*>(copy));
    const auto dropAll = [&copies] {
        for (MTempoEvent* copy : copies)
            copy->release();
        copies.clear();
        return true;
    };
    // The copies are placed first: a refused paste collects nothing.
    MTempoEvent* copyAtStart = nullptr;
    MTempoEvent* copyAtEnd = nullptr;
    for (MTempoEvent* copy : copies) {
        copy->setStart(copy->getStart() + c);
        if (copy->getStart() < 0.0) {
            dropAll();
            return false;
        }
        if (!copyAtStart && near(copy->getStart(), c, kCopyTolerance))
            copyAtStart = copy;
        if (near(copy->getStart(), b, kCopyTolerance))
            copyAtEnd = copy;
    }
    const std::vector<MTempoEvent*> targets = track->points();
    MTempoEvent* lastBefore = nullptr;
    MTempoEvent* pointAtStart = nullptr;
    MTempoEvent* pointAtEnd = nullptr;
    MTempoEvent* firstAfter = nullptr;
    for (MTempoEvent* point : targets) {
        const double g = point->getStart();
        const bool startsHere = near(g, c, kCopyTolerance);
        if (g < c && !startsHere)
            lastBefore = point;
        else if (startsHere)
            pointAtStart = pointAtStart ? pointAtStart : point;
        if (near(g, b, kCopyTolerance))
            pointAtEnd = point;
        if (!firstAfter && g > c && !startsHere)
            firstAfter = point;
    }
    // A paste that would repeat the tempo already in force changes nothing; seconds per beat one
    // float step apart read as the same tempo.
    if (copies.size() == 2 && copyAtStart && copies[0]->getSecondsPerBeat() == copies[1]->getSecondsPerBeat() &&
        lastBefore && !pointAtStart && !firstAfter && lastBefore->getSecondsPerBeat() == copyAtStart->getSecondsPerBeat())
        return dropAll();
    MListNode* node = track->getListNode();
    // A ramp ending at the range start stays there in insert mode too, so that nothing before
    // the range changes; the tempo it reaches resumes at the range end.
    const bool rampEndStays = insertMode && pointAtStart && isMovable(*track, pointAtStart) &&
                              pointAtStart->getTempoType() == MTempoEvent::kRamp;
    for (MTempoEvent* point : targets) {
        if (!isMovable(*track, point))
            continue;
        const double g = point->getStart();
        const bool startsHere = near(g, c, kCopyTolerance);
        const bool endsHere = near(g, b, kCopyTolerance);
        if (insertMode) {
            if ((g > c || startsHere) && !(rampEndStays && point == pointAtStart))
                preparer.addCommand(new MMoveInsideCommand(point, node, g + (b - c), point->getPriority()));
        } else {
            if (g > b && !endsHere)
                break;
            if (g > c && g < b && !startsHere && !endsHere)
                preparer.removeEvent(point, ctx, false, true);
        }
    }
    const auto drop = [&copies](MTempoEvent*& copy) {
        copies.erase(std::find(copies.begin(), copies.end(), copy));
        copy->release();
        copy = nullptr;
    };
    // In insert mode a jump at the range start moves to its end and resumes its tempo there: the
    // copy's end point, or a closing jump, would be a second point beside it.
    const bool startMovesToEnd = insertMode && pointAtStart && isMovable(*track, pointAtStart) &&
                                 pointAtStart->getTempoType() == MTempoEvent::kJump;
    if (startMovesToEnd && copyAtEnd && copyAtEnd->getTempoType() != MTempoEvent::kRamp) {
        if (copyAtEnd == copyAtStart)
            copyAtStart = nullptr;
        drop(copyAtEnd);
    }
    bool endDropped = startMovesToEnd;
    // Over a point at the range end a copy's end point goes, that point giving the tempo after
    // the stretch; the end of a ramp stays, just before it, or the ramp would be lost and the
    // pasted stretch last as long as at its first tempo.
    if (!insertMode && pointAtEnd && copyAtEnd && copyAtEnd != copyAtStart &&
        copyAtEnd->getTempoType() == MTempoEvent::kRamp) {
        copyAtEnd->setStart(b - kCopyTolerance);
    } else if (!insertMode && pointAtEnd && copyAtEnd) {
        if (copyAtEnd == copyAtStart)
            copyAtStart = nullptr;
        drop(copyAtEnd);
        endDropped = true;
    }
    // The seconds per beat in force at the range start, then those that go on after its end.
    float secondsPerBeat = 0.0f;
    if (pointAtStart) {
        secondsPerBeat = pointAtStart->getSecondsPerBeat();
        // A ramp's end at the start stays, the copy starting just after it on a jump; any other
        // point there is replaced by the copy's first, the first point taking its tempo. In
        // insert mode the points there move to the range end, all but those that stay: a ramp's
        // end, and the first point (or a locked one), which the copy's first would lie beside.
        if (copyAtStart && (!insertMode || rampEndStays || !isMovable(*track, pointAtStart))) {
            if (isMovable(*track, pointAtStart)) {
                if (pointAtStart->getTempoType() != MTempoEvent::kRamp)
                    preparer.removeEvent(pointAtStart, ctx, false, true);
                else
                    copyAtStart->setStart(c + kCopyTolerance);
                copyAtStart->putTempoType(MTempoEvent::kJump);
            } else {
                preparer.addCommand(
                    MSetTempoCommand::ofSecondsPerBeat(pointAtStart, node, copyAtStart->getSecondsPerBeat()));
                if (copyAtEnd == copyAtStart)
                    copyAtEnd = nullptr;
                drop(copyAtStart);
            }
        }
    } else {
        secondsPerBeat = track->getSecondsPerBeatByRule(c);
        // The old ramp ends at the range start with the value it has there, the copy starting
        // just after it on a jump.
        if (firstAfter && firstAfter->getTempoType() == MTempoEvent::kRamp) {
            preparer.insertEvent(pointWith(secondsPerBeat, c, MTempoEvent::kRamp), ctx, false);
            if (copyAtStart) {
                copyAtStart->setStart(c + kCopyTolerance);
                copyAtStart->putTempoType(MTempoEvent::kJump);
            }
        }
    }
    for (MTempoEvent* copy : copies)
        preparer.insertEvent(copy, ctx, false);
    if (!insertMode && pointAtEnd)
        return true;
    if (!insertMode)
        secondsPerBeat = track->getSecondsPerBeatByRule(b);
    if (copyAtEnd) {
        if (copyAtEnd->getTempoType() == MTempoEvent::kRamp) {
            copyAtEnd->setStart(b - kCopyTolerance);
            if (!startMovesToEnd)
                preparer.insertEvent(pointWith(secondsPerBeat, b, MTempoEvent::kJump), ctx, false);
        } else {
            copyAtEnd->setSecondsPerBeat(secondsPerBeat);
        }
    } else if (!endDropped) {
        preparer.insertEvent(pointWith(secondsPerBeat, b, MTempoEvent::kJump), ctx, false);
    }
    return true;
}

// ---- scaling a range ----

bool MTempoTrackEvent::scaleTempo(double start, double end, float factor)
{
    MTempoTrackNode* node = getTempoNode();
    // A backward range would scale every point after its start, an endless end would put a
    // point where no map reaches; an endless factor or one that is no number would put in no
    // usable tempo.
    if (!node || !node->firstPoint() || !std::isfinite(start) || !std::isfinite(end) || !(start <= end) ||
        !std::isfinite(factor))
        return false;
    // A range of no length holds no tempo to scale; a point there would only bend the curve
    // before it or add a jump after it.
    if (start == end)
        return true;
    MRoot* root = getRoot();
    MTempoEvent* afterQ = nullptr;
    MTempoEvent* q = segmentAt(start, afterQ);
    MTempoEvent* afterR = nullptr;
    MTempoEvent* r = segmentAt(end, afterR);
    const bool insertsEnd = std::fabs(end - r->getStart()) >= 0.1;
    const bool insertsStart = std::fabs(start - q->getStart()) >= 0.1;
    // Every tempo the scale will put in, on the map as it is, must stay within the largest
    // tempo a point holds; else nothing changes.
    const auto fits = [factor](float bpm) { return !(bpm * factor > MTempoEvent::kMaxTempo); };
    bool scalable = !insertsStart || fits(getTempoByRule(start));
    for (MTempoEvent* point = insertsStart ? nextPoint(q) : q; scalable && point; point = nextPoint(point)) {
        if (point == r && !insertsEnd) {
            scalable = point->getTempoType() == MTempoEvent::kJump || fits(point->getTempo());
            break;
        }
        if (point->getStart() > end)
            break;
        scalable = fits(point->getTempo());
    }
    if (insertsEnd && afterR && afterR->getTempoType() != MTempoEvent::kJump)
        scalable = scalable && fits(getTempoByRule(end));
    if (!scalable)
        return false;
    IPtr<MMacroCommand> inserts = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    if (insertsEnd) {
        // Past a jump's segment the end point holds the ruling point's own seconds per beat.
        auto* endPoint =
            pointWith(getSecondsPerBeatByRule(end), end, afterR ? afterR->getTempoType() : MTempoEvent::kJump);
        inserts->addCommand(new MInsertCommand(endPoint, node));
        r = endPoint;
    }
    if (insertsStart) {
        auto* startPoint =
            new MTempoEvent(start, getTempoByRule(start), afterQ ? afterQ->getTempoType() : MTempoEvent::kJump);
        inserts->addCommand(new MInsertCommand(startPoint, node));
    }
    if (!inserts->isEmpty() && !inserts->executeAsAction(UTranslator::translateText(u"Insert Tempo Events"), root))
        return false;
    IPtr<MMacroCommand> scale = IPtr<MMacroCommand>::adopt(new MMacroCommand);
    MTempoEvent* following = nullptr;
    MTempoEvent* const first = node->firstPoint();
    // A jump just after a point, unless a point lies there already (one an earlier scaling
    // left goes on in its place: the distance to it may miss the tolerance by a rounding).
    const auto jumpAfter = [&](MTempoEvent* point, float secondsPerBeat, MTempoEvent* next) {
        if (next && near(next->getStart(), point->getStart() + kTimeTolerance, kTimeTolerance))
            return;
        MTempoEvent* jump = pointWith(secondsPerBeat, point->getStart() + kTimeTolerance, MTempoEvent::kJump);
        scale->addCommand(new MInsertCommand(jump, node));
    };
    for (MTempoEvent* point = segmentAt(start, following); point; point = following) {
        following = nextPoint(point);
        if (point == r && point->getTempoType() == MTempoEvent::kJump)
            break;
        const bool endsRamp = point != first && point->getTempoType() != MTempoEvent::kJump;
        if (endsRamp && point != r && point->getStart() <= start) {
            // The ramp into the range keeps its end; the scaled tempo comes on just after it.
            jumpAfter(point, MTempoEvent::secondsPerBeatOf(point->getTempo() * factor), following);
            continue;
        }
        scale->addCommand(new MSetTempoCommand(point, node, point->getTempo() * factor));
        if (point == r) {
            // After the scaled end of a ramp the tempo it had goes on, as after the range.
            if (endsRamp)
                jumpAfter(point, point->getSecondsPerBeat(), following);
            break;
        }
    }
    if (!scale->isEmpty())
        scale->executeAsAction(UTranslator::translateText(u"Process Tempo"), root);
    return true;
}

// ---- rescaling for reinterpreted bars ----

void rescaleTempoForBars(MTempoTrackEvent& tempo, MSignatureTrackEvent& signature, MCommandPreparer& preparer,
                         int64_t a, int64_t n, int32_t numerator, int32_t denominator, int64_t shift)
{
    MListNode* node = tempo.getListNode();
    if (!node || !MTimeSignatureEvent::isUsableSignature(numerator, denominator) || n <= a)
        return;
    // Bars are measured as the signature map counts them, also a stored denominator of 0. The
    // map's count is the one every track's positions follow, so the tempo points stay in line
    // with the bars of all tracks.
    const double newLength = double(TSignatureMap::barLengthOf(int16_t(numerator), int16_t(denominator)));
    const double e = double(signature.barStart(a));
    const double oldEnd = double(signature.barStart(n));
    const std::vector<MTempoEvent*> points = tempo.points();
    const MContext ctx(MContext(tempo.getRoot()), &tempo);
    // The ratio of the bar before; the tempo before the bars stays as it is.
    double previousRatio = 1.0;
    for (int64_t m = a; m < n; ++m) {
        const double v = double(signature.barStart(m));
        const double u = double(signature.barStart(m + 1));
        BarInfo info;
        if (!signature.barInfo(v, info))
            continue;
        const double oldLength = double(TSignatureMap::barLengthOf(info.numerator, info.denominator));
        if (!(oldLength > 0.0))
            continue;
        const double ratio = newLength / oldLength;
        const double target = double(m - a) * newLength + e;
        MTempoEvent* atOrBefore = nullptr;
        MTempoEvent* following = nullptr;
        for (MTempoEvent* point : points) {
            if (point->getStart() <= v)
                atOrBefore = point;
            else if (!following)
                following = point;
        }
        if (atOrBefore && atOrBefore->getStart() != v) {
            // The curve across the bar start is the one leading to the following point. It ends
            // at the start with the tempo it had there, as the bar before it is scaled, and the
            // bar's own scaled tempo follows: at once on a jump's segment, else just after, in
            // the point already there (scaled as the bar) or in a new jump.
            const float secondsPerBeat = tempo.getSecondsPerBeatByRule(v);
            const float scaled = scaledSecondsPerBeat(secondsPerBeat, ratio);
            const int32_t type = following ? following->getTempoType() : MTempoEvent::kJump;
            if (type == MTempoEvent::kJump) {
                preparer.insertEvent(pointWith(scaled, target, MTempoEvent::kJump), ctx, false);
            } else {
                const float before = scaledSecondsPerBeat(secondsPerBeat, previousRatio);
                preparer.insertEvent(pointWith(before, target, type), ctx, false);
                if (scaled != before && !pointJustAfter(points, v))
                    preparer.insertEvent(pointWith(scaled, target + kTimeTolerance, MTempoEvent::kJump), ctx, false);
            }
        }
        for (MTempoEvent* point : points) {
            if (point->getStart() < v || point->getStart() >= u)
                continue;
            // The bar's ticks stretch as its tempo does, so a point inside it keeps its time from
            // the bar line; one just after the line, which carries the bar's tempo, stays there.
            const double offset = point->getStart() - v;
            const double moved = target + (offset <= kTimeTolerance ? offset : offset * ratio);
            if (moved != point->getStart() && isMovable(tempo, point))
                preparer.addCommand(new MMoveInsideCommand(point, node, moved, point->getPriority()));
            // A ramp ending at the bar start belongs to the bar before: it ends with the tempo
            // scaled as that bar, and the bar's own scaled tempo follows just after, in the
            // point already there (scaled as the bar) or in a new jump.
            const bool endsRamp = point->getStart() == v && point->getTempoType() != MTempoEvent::kJump &&
                                  point != tempo.getTempoNode()->firstPoint();
            const double pointRatio = endsRamp ? previousRatio : ratio;
            // Seconds per beat, not BPM: a tempo read back and set again could move by a float
            // step, and a bar that keeps its length keeps its points' tempo exactly.
            const float secondsPerBeat = point->getSecondsPerBeat();
            const float pointScaled = scaledSecondsPerBeat(secondsPerBeat, pointRatio);
            if (pointRatio != 1.0)
                preparer.addCommand(MSetTempoCommand::ofSecondsPerBeat(point, node, pointScaled));
            const float scaled = scaledSecondsPerBeat(secondsPerBeat, ratio);
            if (endsRamp && scaled != pointScaled && !pointJustAfter(points, v))
                preparer.insertEvent(pointWith(scaled, target + kTimeTolerance, MTempoEvent::kJump), ctx, false);
        }
        previousRatio = ratio;
    }
    // The points after the bars keep their place after the bars' new end, where the tempo in
    // force at the old end goes on. A ramp into the old end ends there scaled as the last bar,
    // so that bar keeps its time, and the tempo in force at the old end follows just after: in
    // the point already there, moved along with the others, or in a new jump.
    const double g = double(n - a) * newLength + e;
    MTempoEvent* firstAfter = nullptr;
    for (MTempoEvent* point : points) {
        if (point->getStart() < oldEnd)
            continue;
        firstAfter = firstAfter ? firstAfter : point;
        if (shift != 0)
            preparer.addCommand(
                new MMoveInsideCommand(point, node, point->getStart() + double(shift), point->getPriority()));
    }
    const bool pointAtEnd = firstAfter && near(firstAfter->getStart(), oldEnd, kTimeTolerance);
    const float endSecondsPerBeat =
        pointAtEnd ? firstAfter->getSecondsPerBeat() : tempo.getSecondsPerBeatByRule(oldEnd);
    const float endScaled = scaledSecondsPerBeat(endSecondsPerBeat, previousRatio);
    const int32_t endType = firstAfter ? firstAfter->getTempoType() : MTempoEvent::kJump;
    const bool rampsIntoEnd = endType != MTempoEvent::kJump && endScaled != endSecondsPerBeat;
    const double movedEnd = pointAtEnd ? firstAfter->getStart() + double(shift) : g;
    if (pointAtEnd && rampsIntoEnd)
        preparer.addCommand(MSetTempoCommand::ofSecondsPerBeat(firstAfter, node, endScaled));
    else if (!pointAtEnd)
        preparer.insertEvent(pointWith(rampsIntoEnd ? endScaled : endSecondsPerBeat, g, endType), ctx, false);
    if (rampsIntoEnd && !pointJustAfter(points, pointAtEnd ? firstAfter->getStart() : oldEnd))
        preparer.insertEvent(pointWith(endSecondsPerBeat, movedEnd + kTimeTolerance, MTempoEvent::kJump), ctx, false);
}

} // namespace vorn
