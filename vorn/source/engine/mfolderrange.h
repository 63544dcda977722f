// MFolderRange, a stretch of time on a folder's row with the events it covers, and the range
// computation that merges the events of a folder's tracks into such stretches.
#pragma once

#include "base/fobject.h"

#include <utility>
#include <vector>

namespace vorn {

class MContext;
class MEvent;

class MFolderRange : public CmObject
{
public:
    VORN_DECLARE_TYPE(MFolderRange, CmObject)

    // One covered event (with a reference) and the container whose content holds it.
    struct Candidate
    {
        IPtr<MEvent> event;
        MEvent* container = nullptr;
    };

    MFolderRange(double start, double end, MEvent* event, const MContext& ctx);
    // A span with the candidates collected for it.
    MFolderRange(double start, double end, std::vector<Candidate> candidates)
        : start_(start), end_(end), candidates_(std::move(candidates))
    {
    }
    // Start and end are the event's absolute start and end through the context.
    MFolderRange(MEvent* event, const MContext& ctx);
    MFolderRange(const MFolderRange& other) = default;
    CmObject* clone() const override { return new MFolderRange(*this); }

    double getStart() const { return start_; }
    double getEnd() const { return end_; }
    double getLength() const { return end_ - start_; }
    const std::vector<Candidate>& getCandidates() const { return candidates_; }

    // Start only decreases and end only increases.
    void extend(double start, double end, MEvent* event, const MContext& ctx);
    void extendByEvent(MEvent* event, const MContext& ctx);
    // Takes the other's span and candidates in.
    void merge(const MFolderRange& other);

protected:
    ~MFolderRange() override = default;

private:
    double start_;
    double end_;
    std::vector<Candidate> candidates_;
};

// Walks the events of the context's content, and of every track inside it at any depth, and
// merges their spans into ranges: an event joins the ranges it overlaps substantially (one
// inside the other, or an overlap of at least the distance between the starts or between the
// ends); touching spans stay apart, point events are passed over. False, with recording set,
// at the first event being recorded. When given, musical is set once an event with content in
// a musical domain (ticks or bars) was met, bars once one with content in bars was.
bool computeFolderRanges(const MContext& ctx, std::vector<IPtr<MFolderRange>>& ranges, bool& recording,
                         bool* musical = nullptr, bool* bars = nullptr);

} // namespace vorn
