// MDisplayOffsetCommand and MBarOffsetCommand: the swaps of the project's offsets between the
// command, the setup and the transport device.
#include "project/poffsetcommands.h"

#include "base/classfactory.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "transport/transportdevice.h"

namespace vorn {

namespace {
FUnknown* createDisplayOffset() { return static_cast<FObject*>(new MDisplayOffsetCommand); }
FUnknown* createBarOffset() { return static_cast<FObject*>(new MBarOffsetCommand); }

// The transport device while the document's project is the active one; else null.
TransportDevice* activeTransport(const PArrangement& document)
{
    MRoot* root = document.getRoot();
    if (!root || MProject::getActiveRoot() != root)
        return nullptr;
    return TransportDevice::instance();
}
} // namespace

MetaClass MDisplayOffsetCommand::metaClass("MDisplayOffsetCommand", &createDisplayOffset, nullptr,
                                           &MCommand::metaClass);
MetaClass MBarOffsetCommand::metaClass("MBarOffsetCommand", &createBarOffset, nullptr, &MCommand::metaClass);

bool MDisplayOffsetCommand::doAction()
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup)
        return false;
    TTime formerStart;
    TTime formerOffset;
    if (TransportDevice* transport = activeTransport(*document_)) {
        formerStart = transport->getProjectStart();
        // The offset as the transport applies it: its start less its timecode start.
        const TTime difference = transport->getTimecodeStart();
        transport->setProjectStart(start_);
        transport->setDisplayOffset(displayOffset_);
        formerOffset = formerStart;
        formerOffset.subtract(difference);
    } else {
        formerStart = setup->getStart();
        formerOffset = setup->getDisplayOffset();
    }
    setup->getStart().assignConverted(start_);
    setup->getDisplayOffset().assignConverted(displayOffset_);
    displayOffset_.assignConverted(formerOffset);
    start_.assignConverted(formerStart);
    return true;
}

bool MBarOffsetCommand::doAction()
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup)
        return false;
    int32_t former;
    if (TransportDevice* transport = activeTransport(*document_)) {
        former = transport->getBarOffset();
        transport->setBarOffset(barOffset_);
    } else {
        former = setup->getBarOffset();
    }
    setup->setBarOffset(barOffset_);
    barOffset_ = former;
    return true;
}

} // namespace vorn
