// MContextListAccessor, the accessor that walks the events of several contexts merged in
// absolute time, and MContextInfo, its record of one context.
#pragma once

#include "engine/maccessor.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MContext;

// One context with an accessor of its list node and the absolute start of that accessor's
// current event. Copies share the context and the accessor.
class MContextInfo : public CmObject
{
public:
    VORN_DECLARE_TYPE(MContextInfo, CmObject)

    // Takes a reference to the context and opens an accessor of its list node with the mode
    // (none when the context has no list node).
    MContextInfo(MContext* context, int32_t mode);
    MContextInfo(const MContextInfo& other);
    MContextInfo& operator=(const MContextInfo&) = delete;

    CmObject* clone() const override { return new MContextInfo(*this); }

    MContext* getContext() const { return context_; }
    MAccessor* getAccessor() const { return accessor_; }
    double getPosition() const { return position_; }
    bool isValid() const { return valid_; }
    using CmObject::update;
    // Takes the absolute start of the accessor's current event; invalid without one.
    void update();

protected:
    ~MContextInfo() override;

private:
    MContext* context_;
    MAccessor* accessor_ = nullptr;
    double position_ = 0.0;
    bool valid_ = false;
};

// Hands out the events of its contexts ordered by absolute start: forward the earliest current
// event of all contexts, backward the latest; on equal starts the context listed first comes
// first. Nothing is positioned before first, last, seek or positionAt. The accessors of the
// contexts hold the locks their mode asks for while this accessor lives.
class MContextListAccessor : public MAccessor
{
public:
    VORN_DECLARE_TYPE(MContextListAccessor, MAccessor)

    MContextListAccessor();
    // One record per context, in order (references taken).
    MContextListAccessor(const std::vector<MContext*>& contexts, int32_t mode);

    // Shares the accessors of the records.
    CmObject* clone() const override;

    MEvent* next() override { return step(true); }
    MEvent* previous() override { return step(false); }
    MEvent* current() const override;
    // Does nothing: an event alone does not say which context it is to be found in.
    void setTo(MEvent*) override {}
    // Positions every context at the absolute time and makes current the latest event not
    // after it (the earliest when every event lies after it).
    void seek(double seconds) override;
    int32_t count() const override;
    void setFilter(const MEventFilter* filter) override;
    bool isDone() const override;
    void first() override;
    void last() override;

    // Makes the event of that context current and positions the other contexts at its absolute
    // start; nothing when either is null.
    void positionAt(MEvent* event, MContext* context);
    // The context of the current event; null when there is none.
    MContext* getCurrentContext() const;
    int32_t countContexts() const { return int32_t(infos_.size()); }

protected:
    ~MContextListAccessor() override;

private:
    MContextInfo* currentInfo() const;
    // Answers the current event, then moves on and selects the earliest (forward) or the latest.
    MEvent* step(bool forward);
    // The valid record with the earliest (latest) position, the first on ties; with one record
    // that one.
    void select(bool earliest);

    std::vector<MContextInfo*> infos_;
    int32_t index_ = -1;
};

} // namespace vorn
