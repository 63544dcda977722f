// MPartEvent: content ownership, copies by mode, split and glue with content.
#include "engine/mpartevent.h"

#include "audio/edit/meventfilter.h"
#include "base/classfactory.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"
#include "engine/mdatanode.h"
#include "engine/meventcontroller.h"
#include "engine/mtrack.h"
#include "base/onetimeprocedure.h"
#include "storage/fcomponentregistry.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

namespace vorn {

MetaClass MPartEvent::metaClass("MPartEvent", nullptr, nullptr, &MEvent::metaClass, 1);

namespace {

constexpr double kSplitTolerance = 0.00001;

// Places a copy of an event at a local start and adds it to a node, keeping its auxiliary
// position.
void placeAt(MEvent* event, double start, MListNode* node)
{
    double aux = event->getAuxPosition();
    event->setStart(start);
    event->setAuxPosition(aux);
    if (!node->addEvent(event))
        event->release();
}

// The same at an absolute start in a context.
void place(MEvent* event, const MContext& ctx, double start, MListNode* node)
{
    placeAt(event, ctx.absoluteToLocal(start), node);
}

// Where a part's split compares its content with the cut and places it in the pieces: absolute
// seconds, or, in a list counting in bars, local positions, as the seconds of a position inside a
// bar would give the whole bar (a note two beats into a bar would move onto a bar line). Where
// the content counts in bars as the list does, those are the part's own bars with the parts of
// bars; where it counts in other units (ticks, seconds), the content's own positions.
class CutFrame
{
public:
    CutFrame(const MContext& ctx, const MPartEvent& part, double x)
        : here_(ctx, const_cast<MPartEvent*>(&part)), x_(x), bars_(ctx.getDomain().getKind() == kTimeBars),
          shared_(bars_ && MContext::sameDomain(part.getListNode()->getDomain(), ctx.getDomain())),
          origin_(shared_ ? part.getStart() - part.getOffset() : 0.0),
          at_(shared_ ? ctx.absoluteToLocalPosition(x) : bars_ ? here_.absoluteToLocal(x) : x)
    {
    }

    bool inBars() const { return bars_; }
    // The cut, in the frame's units.
    double at() const { return at_; }
    // The part's start in the frame's units: its start in the list's bars, or the position of
    // its content it starts at.
    double partStart(const MEvent& part) const { return origin_ + part.getOffset(); }
    // A child's start and end in the frame's units.
    double start(const MEvent* e) const { return bars_ ? origin_ + e->getStart() : here_.getAbsoluteStart(e); }
    double end(const MEvent* e) const { return bars_ ? origin_ + here_.getLocalEnd(e) : here_.getAbsoluteEnd(e); }
    // Cuts a child at the cut; in bars a leaf is cut in its own units.
    bool cut(const MEvent* e, MEvent*& left, MEvent*& right) const
    {
        if (bars_ && !e->getListNode())
            return e->cutAt(at_ - origin_, left, right);
        return e->split(here_, x_, left, right);
    }
    // Adds the event to a piece, whose context and start in the frame's units are given, at the
    // position in the frame's units; a piece's content begins at its start.
    void put(MEvent* event, const MContext& piece, double pieceStart, double position) const
    {
        MListNode* node = piece.getContainer()->getListNode();
        if (bars_)
            placeAt(event, position - pieceStart, node);
        else
            place(event, piece, position, node);
    }

private:
    const MContext here_;
    const double x_;
    // The list holding the part counts in bars.
    const bool bars_;
    // The part's content counts in the same bars.
    const bool shared_;
    // The local zero of the part's content, in the frame's units.
    const double origin_;
    const double at_;
};

} // namespace

MPartEvent::MPartEvent(const MPartEvent& other)
    : MEvent(other), start_(other.start_), length_(other.length_), vertical_(other.vertical_)
{
    setListNode(other.content_);
}

MPartEvent::~MPartEvent()
{
    setListNode(nullptr);
}

MEvent* MPartEvent::copy(int32_t mode) const { return copyContainerEvent(*this, content_, mode); }

bool MPartEvent::setListNode(MListNode* node)
{
    holdContentNode(this, content_, node);
    return true;
}

bool MPartEvent::split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const
{
    return splitFiltered(ctx, position, nullptr, left, right);
}

bool MPartEvent::splitFiltered(const MContext& ctx, double x, const MEventFilter* filter, MEvent*& left,
                               MEvent*& right) const
{
    left = right = nullptr;
    if (!content_)
        return MEvent::split(ctx, x, left, right);
    const CutFrame frame(ctx, *this, x);
    const double cut = frame.at();
    const double a = frame.inBars() ? frame.partStart(*this) : ctx.getAbsoluteStart(this);
    const double b = frame.inBars() ? a + getLength() : ctx.getAbsoluteEnd(this);
    if (cut <= a || cut >= b)
        return false;
    IPtr<MListNode> leftNode = IPtr<MListNode>::adopt(newNodeLike(content_));
    IPtr<MListNode> rightNode = IPtr<MListNode>::adopt(newNodeLike(content_));
    if (!leftNode || !rightNode)
        return false;
    auto* l = static_cast<MPartEvent*>(copy(kCopyWithoutContent));
    auto* r = static_cast<MPartEvent*>(copy(kCopyWithoutContent));
    if (!l || !r) {
        if (l)
            l->release();
        if (r)
            r->release();
        return false;
    }
    l->setListNode(leftNode.get());
    r->setListNode(rightNode.get());
    if (frame.inBars()) {
        l->setLength(cut - a);
        r->setStart(ctx.absoluteToLocalPosition(x));
        r->setLength(b - cut);
    } else {
        ctx.setEventStartFromAbsolute(l, a);
        ctx.setEventLengthFromAbsolute(l, x - a);
        ctx.setEventStartFromAbsolute(r, x);
        ctx.setEventEndFromAbsolute(r, b);
    }

    MContext leftCtx(ctx, l);
    MContext rightCtx(ctx, r);
    bool ok = true;
    std::vector<MEvent*> children;
    MAccessor* accessor = content_->newAccessor(MAccessor::kRead);
    while (MEvent* e = accessor->next())
        children.push_back(e);
    accessor->release();
    for (MEvent* e : children) {
        const double s = frame.start(e);
        const double t = frame.end(e);
        if (s >= cut || std::fabs(s - cut) < kSplitTolerance) {
            if (MEvent* c = e->copy(kCopyDeep))
                frame.put(c, rightCtx, cut, s);
        } else if (t <= cut || std::fabs(t - cut) < kSplitTolerance || (filter && !filter->accept(e))) {
            if (MEvent* c = e->copy(kCopyDeep))
                frame.put(c, leftCtx, a, s);
        } else {
            MEvent* pieceLeft = nullptr;
            MEvent* pieceRight = nullptr;
            if (!frame.cut(e, pieceLeft, pieceRight)) {
                ok = false;
                break;
            }
            frame.put(pieceLeft, leftCtx, a, s);
            frame.put(pieceRight, rightCtx, cut, cut);
        }
    }
    if (!ok) {
        l->release();
        r->release();
        return false;
    }
    l->setRoot(getRoot());
    r->setRoot(getRoot());
    left = l;
    right = r;
    return true;
}

MEvent* MPartEvent::merge(const MContext& ctx, MEvent* other) const
{
    if (!other || !other->isA(className()) || !content_ || !other->getListNode())
        return nullptr;
    const MEvent* first = this;
    const MEvent* second = other;
    if (other->getStart() < getStart())
        std::swap(first, second);
    double e1 = ctx.getAbsoluteEnd(first);
    double e2 = ctx.getAbsoluteEnd(second);
    double s2 = ctx.getAbsoluteStart(second);
    // A track whose parts play their events whole (a MIDI track's notes) keeps them whole: a note
    // held past the first part's end is not cut, one that begins before the second part, which
    // that part never played, is not taken.
    const MTrack* track = ctx.getTrack();
    const bool keepWhole = track && (track->getTrackFlags() & MTrack::kGlueKeepsEventsWhole);

    MEvent* merged = first->copy(kCopyDeep);
    if (!merged)
        return nullptr;
    ctx.setEventEndFromAbsolute(merged, std::max(e1, e2));
    MListNode* node = merged->getListNode();
    if (!node)
        return merged;

    MContext mergedCtx(ctx, merged);
    std::vector<MEvent*> beyond;
    MAccessor* write = node->newAccessor(MAccessor::kUnlocked);
    while (MEvent* e = write->next()) {
        double s = mergedCtx.getAbsoluteStart(e);
        if (s >= e1 || std::fabs(s - e1) < 0.000001)
            beyond.push_back(e);
        else if (!keepWhole && mergedCtx.getAbsoluteEnd(e) > e1)
            mergedCtx.setEventEndFromAbsolute(e, e1);
    }
    for (MEvent* e : beyond)
        if (write->remove(e))
            e->release();
    write->release();

    MContext secondCtx(ctx, const_cast<MEvent*>(second));
    std::vector<MEvent*> taken;
    MAccessor* read = second->newAccessor(MAccessor::kRead);
    while (MEvent* e = read->next()) {
        const bool fromStart = keepWhole || e->isPointEvent();
        bool take = fromStart ? (secondCtx.getAbsoluteStart(e) >= s2 ||
                                 std::fabs(secondCtx.getAbsoluteStart(e) - s2) < kSplitTolerance)
                              : secondCtx.getAbsoluteEnd(e) > s2;
        if (take)
            taken.push_back(e);
    }
    read->release();
    for (MEvent* e : taken) {
        MEvent* c = e->copy(kCopyDeep);
        if (!c)
            continue;
        double start = secondCtx.getAbsoluteStart(e);
        if (!c->isPointEvent()) {
            // Length and offset are counted again in the merged part's units, which need not be
            // the second part's; a start before the part's is then trimmed in those units.
            const double aux = c->getAuxPosition();
            mergedCtx.setEventStartFromAbsolute(c, start);
            mergedCtx.setEventEndFromAbsolute(c, secondCtx.getAbsoluteEnd(e));
            c->setOffset(-mergedCtx.absoluteLengthToLocal(c, secondCtx.getAbsoluteContentStart(e) - start));
            c->setAuxPosition(aux);
            if (!keepWhole && start < s2) {
                mergedCtx.moveEventStartKeepingEnd(c, s2);
                start = s2;
            }
        }
        place(c, mergedCtx, start, node);
    }
    return merged;
}

namespace {

// A stored vertical place outside the lanes is damage: the part goes to lane 0.
int32_t laneOrZero(int64_t vertical)
{
    return vertical >= 0 && vertical <= MPartEvent::kMaxVertical ? int32_t(vertical) : 0;
}

} // namespace

bool MPartEvent::store(FAttributes& attributes) const
{
    MEvent::store(attributes);
    if (vertical_ != 0)
        attributes.setInt("Vertical", vertical_);
    return true;
}

bool MPartEvent::restore(const FAttributes& attributes)
{
    if (!MEvent::restore(attributes))
        return false;
    int64_t vertical = 0;
    attributes.getInt64("Vertical", vertical);
    vertical_ = laneOrZero(vertical);
    return true;
}

namespace {

CmObject* createPartInfoController(CmObject* object, CmObject* context)
{
    if (!object || !object->isTypeOf("MEvent", true))
        return nullptr;
    auto* controller = new MEventInfoController(static_cast<MEvent*>(object));
    controller->setViewName(ConstString("PartInfoView"));
    return controller;
}

CmObject* createPartSelectionController(CmObject* object, CmObject* context)
{
    auto* controller = new MEventInfoController();
    controller->setViewName(ConstString("PartInfoView"));
    return controller;
}

const OneTimeProcedure gRegisterControllers(true, &MPartEvent::registerControllers, "MPartController", 50);

} // namespace

bool MPartEvent::registerControllers()
{
    // The registry keeps one entry each, also when this runs again after it was ended.
    FComponentRegistry& registry = FComponentRegistry::instance();
    registry.registerViewComponent("MPartEvent", "EventController", &createPartInfoController);
    registry.registerViewComponent("MPartEvent", "MultiEventController", &createPartSelectionController);
    return true;
}

bool MPartEvent::writeBinary(CmStreamContext& archive) const
{
    // The attribute lives only for the write; the event is logically unchanged.
    auto* self = const_cast<MPartEvent*>(this);
    if (vertical_ != 0)
        self->setIntAttribute(kIdVertical, vertical_);
    const bool written = MEvent::writeBinary(archive);
    self->removeAttribute(kIdVertical);
    return written && archive.getResult() == 0;
}

bool MPartEvent::readBinary(CmStreamContext& archive)
{
    const bool read = MEvent::readBinary(archive);
    int64_t vertical = 0;
    getIntAttribute(kIdVertical, vertical);
    removeAttribute(kIdVertical);
    vertical_ = laneOrZero(vertical);
    return read;
}

} // namespace vorn
