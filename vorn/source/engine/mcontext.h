// MContext: maps the local positions of a container's events to absolute seconds.
#pragma once

#include "base/fobject.h"

namespace vorn {

class MEvent;

// A context stands for one container event inside the context of the container that holds it;
// the outermost context (no container) is the project's own time line. Positions of the events
// in the container's content node are local; absolute = origin + local, where origin is the
// container's absolute start less its offset. Contexts are short-lived and made on the stack of
// the walk that needs them; they hold no references.
class MContext
{
public:
    MContext() = default;
    // The outermost context of a container's content (the root's, usually).
    explicit MContext(MEvent* container);
    // The context of the container's content, inside parent.
    MContext(const MContext& parent, MEvent* container);
    virtual ~MContext() = default;

    // A copy with the same mapping that keeps no pointer to the parent, for holders that
    // outlive the walk that made the context.
    MContext detached() const
    {
        MContext copy(*this);
        copy.parent_ = nullptr;
        return copy;
    }

    MEvent* getContainer() const { return container_; }
    const MContext* getParent() const { return parent_; }
    double getOrigin() const { return origin_; }

    double toAbsolute(double local) const { return origin_ + local; }
    double toLocal(double absolute) const { return absolute - origin_; }

    // Positions of an event of the container's content node; -1 for a null event.
    double getAbsoluteStart(const MEvent* event) const;
    double getAbsoluteEnd(const MEvent* event) const;
    double getAbsoluteLength(const MEvent* event) const;
    double getAbsoluteOffset(const MEvent* event) const;

    void setAbsoluteStart(MEvent* event, double seconds) const;
    // Never below 0.
    void setAbsoluteLength(MEvent* event, double seconds) const;
    void setAbsoluteEnd(MEvent* event, double seconds) const;
    // Start later by amount, length shorter and offset larger by the same.
    void trimStart(MEvent* event, double amount) const;
    // Length shorter by amount, never below 0.
    void trimEnd(MEvent* event, double amount) const;

private:
    const MContext* parent_ = nullptr;
    MEvent* container_ = nullptr;
    double origin_ = 0.0;
};

} // namespace vorn
