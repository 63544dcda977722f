// PMediaDescriptor, the descriptor of one medium with its change flags and named attributes, and
// IMediumDependent with the media pool's process-wide list of dependents told of media changes.
#pragma once

#include "base/fobject.h"
#include "collect/fattributelist.h"
#include "engine/mdatanode.h"

#include <cstdint>
#include <vector>

namespace vorn {

// A list node: the medium's child events (regions, markers) are its events, and the events that
// play the medium hold it as their content node.
class PMediaDescriptor : public MListNode
{
public:
    VORN_DECLARE_TYPE(PMediaDescriptor, MListNode)

    PMediaDescriptor() = default;
    // The list node's copy, the change flags and copies of the attributes.
    PMediaDescriptor(const PMediaDescriptor& other) = default;
    CmObject* clone() const override { return new PMediaDescriptor(*this); }

    // The descriptor's change flags, as the last change reported them.
    uint32_t getChangeFlags() const { return changeFlags; }
    void setChangeFlags(uint32_t flags) { changeFlags = flags; }
    // The named attributes, analysis data among them under its data kind.
    FAttributeList& attributes() { return attributeList; }
    const FAttributeList& attributes() const { return attributeList; }

protected:
    ~PMediaDescriptor() override = default;

private:
    uint32_t changeFlags = 0;
    FAttributeList attributeList;
};

class IMediumDependent : public FUnknown
{
public:
    static const FUID& iid();

    // After a descriptor's data changed.
    virtual void mediumChanged(PMediaDescriptor* descriptor) = 0;
    // Every dependent must agree before an audio command is applied.
    virtual bool canApplyCommand(PMediaDescriptor* descriptor, FUnknown* command) = 0;
    virtual void clipReplaced(FUnknown* clip, FUnknown* object) = 0;
};

// The media pool's list of dependents, called in list order. GUI thread; not owned.
class MediumDependents
{
public:
    static MediumDependents& instance();

    void add(IMediumDependent* dependent);
    // By identity.
    void remove(IMediumDependent* dependent);
    void mediumChanged(PMediaDescriptor* descriptor);
    int32_t count() const { return int32_t(dependents.size()); }

private:
    std::vector<IMediumDependent*> dependents;
};

} // namespace vorn
