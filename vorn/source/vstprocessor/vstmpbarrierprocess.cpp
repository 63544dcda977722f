// VstMpBarrierProcess: the level barrier over the arrival gate, and its clones for the slots.
#include "vstprocessor/vstmpbarrierprocess.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

FUnknown* createBarrier()
{
    return new VstMpBarrierProcess();
}

} // namespace

MetaClass VstMpBarrierProcess::metaClass("VstMpBarrierProcess", &createBarrier, nullptr, &VstProcessUnit::metaClass);

// The gate starts with no early sleepers; setEarlySleepers and setThreshold adjust it afterwards.
VstMpBarrierProcess::VstMpBarrierProcess(const char* name, int32_t participants)
    : gate_(std::make_unique<ArrivalGate>(participants, 0)), participants_(participants)
{
    VstProcessUnit::setName(name);
}

VstMpBarrierProcess::VstMpBarrierProcess(const VstMpBarrierProcess& other)
    : VstProcessUnit(other), gate_(std::make_unique<ArrivalGate>(other.participants_, other.getEarlySleepers())),
      participants_(other.participants_)
{
    // The gate's constructor takes participants and early sleepers but no threshold, so the
    // threshold is carried over separately.
    gate_->setThreshold(other.getThreshold());
}

CmObject* VstMpBarrierProcess::clone() const
{
    return new VstMpBarrierProcess(*this);
}

// Unlike clone, this does not go through the copy constructor: the new barrier takes over only the
// gate's settings, and no other field of the unit.
VstMpBarrierProcess* VstMpBarrierProcess::copyNamed(const char* name) const
{
    auto* copy = new VstMpBarrierProcess(name, participants_);
    copy->setEarlySleepers(getEarlySleepers());
    copy->setThreshold(getThreshold());
    return copy;
}

VstMpBarrierProcess::~VstMpBarrierProcess()
{
    releaseClones();
}

bool VstMpBarrierProcess::process()
{
    if (participants_ != 1)
        gate_->pass(getThreadIndex(), 0);
    return true;
}

bool VstMpBarrierProcess::arrive(int32_t place, int32_t completed, int32_t milliseconds)
{
    // With one participant the gate is not touched, so the place is not checked and nothing is
    // added to the progress.
    return participants_ == 1 || gate_->pass(place, completed, milliseconds);
}

bool VstMpBarrierProcess::tryArrive(int32_t place, int32_t completed, int32_t microseconds)
{
    return participants_ == 1 || gate_->tryPass(place, completed, microseconds);
}

bool VstMpBarrierProcess::leave(int32_t place, int32_t completed)
{
    return participants_ == 1 || gate_->leave(place, completed);
}

void VstMpBarrierProcess::open()
{
    // Opens the clones' gates directly, one level deep: the clones that makeClones builds have
    // none of their own.
    gate_->open();
    for (VstMpBarrierProcess* clone : clones_)
        clone->gate_->open();
}

void VstMpBarrierProcess::setParticipants(int32_t participants)
{
    // The settings are read from the old gate before it is destroyed. Existing clones keep their
    // former participant count until makeClones builds them again.
    auto replacement = std::make_unique<ArrivalGate>(participants, gate_->getBlockCount());
    replacement->setThreshold(gate_->getThreshold());
    gate_ = std::move(replacement);
    participants_ = participants;
}

void VstMpBarrierProcess::makeClones(int32_t count)
{
    // A second call replaces the earlier clones instead of adding to them; a count of 0 just drops
    // them.
    releaseClones();
    VstProcessNode* root = findRoot();
    for (int32_t i = 0; i < count; ++i) {
        String cloneName;
        cloneName.printf8("%s clone %d", getName().text8(), i);
        VstMpBarrierProcess* clone = copyNamed(cloneName.text8());
        // A barrier that is itself the root does not adopt its clones; they are then held by the
        // list alone.
        if (root != this)
            root->addChild(clone);
        // The list keeps the reference that came with new, and releaseClones gives it back.
        clones_.push_back(clone);
    }
}

VstMpBarrierProcess* VstMpBarrierProcess::getClone(int32_t index) const
{
    if (index < 0 || index >= countClones())
        return nullptr;
    return clones_[static_cast<size_t>(index)];
}

void VstMpBarrierProcess::releaseClones()
{
    for (VstMpBarrierProcess* clone : clones_)
        clone->release();
    clones_.clear();
}

} // namespace vorn
