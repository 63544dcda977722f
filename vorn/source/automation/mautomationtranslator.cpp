// MAutomationTranslator and AutomationPointBuffer: the window translation of an automation
// track's points into curve points, and the accessor source that reads the points.
#include "automation/mautomationtranslator.h"

#include "automation/mparamevent.h"
#include "engine/maccessor.h"
#include "engine/mcontext.h"

#include <cmath>

namespace vorn {

namespace {

// How far inside a window's edges the inserted points lie, seconds.
constexpr double kEdge = 0.0001;

double lineAt(double t1, double y1, double t2, double y2, double t)
{
    return y1 + (y2 - y1) / (t2 - t1) * (t - t1);
}

// An inserted curve end at the buffer's end becomes a step: the curve goes on after it.
void continueAfterInsertedEnd(AutomationPointBuffer& buffer)
{
    AutomationPoint* last = buffer.last();
    if (last && last->type == AutomationPoint::kCurveEnd && (last->flags & AutomationPoint::kInserted))
        last->type = AutomationPoint::kStep;
}

} // namespace

// ---- AutomationPointBuffer ----

void AutomationPointBuffer::init(int32_t n)
{
    points_.clear();
    capacity_ = n > 0 ? (n + 24) / 25 * 25 : 0;
    points_.reserve(size_t(capacity_));
    flags_ = 0;
}

bool AutomationPointBuffer::repeatsLastStep(double value) const
{
    return !points_.empty() && points_.back().type == AutomationPoint::kStep && points_.back().value == value;
}

bool AutomationPointBuffer::add(double time, double value, int16_t type, bool inserted)
{
    if (type == AutomationPoint::kStep && repeatsLastStep(value))
        return true;
    if (count() >= capacity_)
        return false;
    AutomationPoint point;
    point.time = time;
    point.value = value;
    point.type = type;
    point.flags = inserted ? AutomationPoint::kInserted : 0;
    points_.push_back(point);
    if (inserted)
        flags_ |= kAddedInserted;
    if (type == AutomationPoint::kCurveEnd)
        flags_ |= kAddedCurveEnd;
    return true;
}

void AutomationPointBuffer::addUnlessRepeated(double time, double value, int16_t type, bool inserted)
{
    if (!repeatsLastStep(value))
        add(time, value, type, inserted);
}

std::vector<AutomationPoint> AutomationPointBuffer::detach()
{
    std::vector<AutomationPoint> out = std::move(points_);
    points_.clear();
    capacity_ = 0;
    flags_ = 0;
    return out;
}

// ---- AccessorSource ----

MAutomationTranslator::AccessorSource::~AccessorSource()
{
    if (accessor_)
        accessor_->release();
}

bool MAutomationTranslator::AccessorSource::read(const MContext& context, const MEvent* event, double& time,
                                                 double& value, bool& curveEnd)
{
    // A point of that very class is known by its class record, without comparing names.
    if (!event || (event->getMetaClass() != &MParamEvent::metaClass && !event->isTypeOf("MParamEvent")))
        return false;
    auto* point = const_cast<MParamEvent*>(static_cast<const MParamEvent*>(event));
    time = context.getAbsoluteStart(point);
    value = std::isfinite(point->getValue()) ? double(point->getValue()) : 1.0;
    curveEnd = point->isCurveEnd();
    return true;
}

void MAutomationTranslator::AccessorSource::seek(double time)
{
    if (accessor_)
        accessor_->seek(context_.absoluteToLocal(time));
}

void MAutomationTranslator::AccessorSource::seekLast()
{
    if (accessor_)
        accessor_->last();
}

bool MAutomationTranslator::AccessorSource::isDone() { return !accessor_ || accessor_->isDone(); }

void MAutomationTranslator::AccessorSource::next()
{
    if (accessor_)
        accessor_->next();
}

bool MAutomationTranslator::AccessorSource::isFirst()
{
    MEvent* current = accessor_ ? accessor_->current() : nullptr;
    return current && current->isTypeOf("MParamEvent") && !current->getPrevious();
}

bool MAutomationTranslator::AccessorSource::getCurrent(double& time, double& value, bool& curveEnd)
{
    return accessor_ && read(context_, accessor_->current(), time, value, curveEnd);
}

bool MAutomationTranslator::AccessorSource::getNext(double& time, double& value, bool& curveEnd)
{
    MEvent* current = accessor_ ? accessor_->current() : nullptr;
    return current && read(context_, static_cast<MEvent*>(current->getNext()), time, value, curveEnd);
}

bool MAutomationTranslator::AccessorSource::getPrevious(double& time, double& value, bool& curveEnd)
{
    MEvent* current = accessor_ ? accessor_->current() : nullptr;
    return current && read(context_, static_cast<MEvent*>(current->getPrevious()), time, value, curveEnd);
}

int32_t MAutomationTranslator::AccessorSource::count() { return accessor_ ? accessor_->count() : 0; }

// ---- the translation ----

void MAutomationTranslator::translate(int16_t mode, double from, double to, bool stepped, DataSource& source,
                                      AutomationPointBuffer& buffer)
{
    const bool bounded = to > from;
    const int16_t ownType = stepped ? AutomationPoint::kStep : AutomationPoint::kLinear;
    source.seek(from);
    for (; !source.isDone(); source.next()) {
        double t = 0.0;
        double y = 0.0;
        bool curveEnd = false;
        if (!source.getCurrent(t, y, curveEnd))
            continue;
        const int16_t type = curveEnd ? int16_t(AutomationPoint::kCurveEnd) : ownType;
        if (t < from) {
            // The item in force at the window's start: a line crossing the start is cut there, and
            // a step holds its value from there, as the track reads it (without that point the
            // curve would hold the next point's value before it, or have no point at all).
            continueAfterInsertedEnd(buffer);
            if (type != AutomationPoint::kCurveEnd && mode != 2) {
                double t2 = 0.0;
                double y2 = 0.0;
                bool end2 = false;
                if (!source.getNext(t2, y2, end2))
                    buffer.add(from + kEdge, y, type, true);
                else if (t2 > from + kEdge)
                    buffer.add(from + kEdge, type == AutomationPoint::kLinear ? lineAt(t, y, t2, y2, from + kEdge) : y,
                               type, true);
            }
            continue;
        }
        if (bounded && t > to) {
            // The first item after the window ends the translation.
            if (mode == 2)
                return;
            double t0 = 0.0;
            double y0 = 0.0;
            bool end0 = false;
            if (source.getPrevious(t0, y0, end0)) {
                if (!end0 && !stepped && to - kEdge > t0)
                    buffer.add(to - kEdge, lineAt(t0, y0, t, y, to - kEdge), AutomationPoint::kLinear, true);
                return;
            }
            continueAfterInsertedEnd(buffer);
            if (from > 0.0)
                buffer.addUnlessRepeated(from + kEdge, y, AutomationPoint::kStep, false);
            buffer.addUnlessRepeated(to - kEdge, y, AutomationPoint::kStep, true);
            return;
        }
        if (t > from && source.isFirst() && buffer.count() > 0) {
            // Something before this track's first point ended earlier: hold its value up to here.
            continueAfterInsertedEnd(buffer);
            buffer.addUnlessRepeated(from + kEdge, y, AutomationPoint::kStep, true);
        }
        buffer.add(t, y, type, false);
    }
    if (!bounded || mode == 2)
        return;
    source.seekLast();
    double t = 0.0;
    double y = 0.0;
    bool curveEnd = false;
    if (source.getCurrent(t, y, curveEnd) && !curveEnd)
        buffer.add(to - kEdge, y, ownType, true);
}

bool MAutomationTranslator::translateRun(const MContext& context, const MEvent* first, int32_t count, bool stepped,
                                         const AutomationPoint* before, std::vector<AutomationPoint>& points)
{
    points.clear();
    points.reserve(size_t(count));
    const int16_t ownType = stepped ? AutomationPoint::kStep : AutomationPoint::kLinear;
    const MEvent* event = first;
    for (int32_t i = 0; i < count; ++i, event = static_cast<const MEvent*>(event->getNext())) {
        AutomationPoint point;
        bool curveEnd = false;
        if (!AccessorSource::read(context, event, point.time, point.value, curveEnd))
            return false;
        point.type = curveEnd ? int16_t(AutomationPoint::kCurveEnd) : ownType;
        // A step repeating the one before it is left out, as in the whole translation.
        const AutomationPoint* last = points.empty() ? before : &points.back();
        if (point.type == AutomationPoint::kStep && last && last->type == AutomationPoint::kStep &&
            last->value == point.value)
            continue;
        points.push_back(point);
    }
    return true;
}

} // namespace vorn
