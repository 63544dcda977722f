// Fuzz harness of the attribute form of array nodes, in which a project document hands a node its
// events: the bytes are an attribute tree in its binary form inside an object archive, so that it
// can hold event records. Two new array nodes restore themselves from the tree, as two nodes of
// one document can name the same stored event; each must then hold its events in start order,
// linked in that order and with itself as their node. The first is walked with an accessor,
// copied, stored into a detached tree from which another node restores every event, and written
// as a binary record that is read back.
#include "classuse.h"
#include "collect/fattributes.h"
#include "collect/fbinaryattributes.h"
#include "engine/maccessor.h"
#include "engine/mevent.h"
#include "engine/meventarray.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

#include <cstdlib>
#include <vector>

using namespace vorn;

namespace {

// Aborts unless the node's array and its links hold the same events in start order, each with
// the node as its own.
void checkHeld(const MArrayNode& node)
{
    const MEventArray& array = node.getArray();
    const CmIDLink* link = array.links().getHead();
    for (int32_t i = 0; i < array.count(); ++i) {
        const MEvent* event = array.eventAt(i);
        if (event != link || event->getParentNode() != &node ||
            (i > 0 && array.eventAt(i - 1)->getStart() > event->getStart()))
            std::abort();
        link = link->getNext();
    }
    if (link)
        std::abort();
}

// Every event visited in order and found again, and the cursor set at and around each start.
void walk(MArrayNode& node)
{
    MAccessor* accessor = node.newAccessor(MAccessor::kUnlocked);
    std::vector<double> positions = {-1.0, 0.0, 1.0e12};
    for (MEvent* event = accessor->next(); event; event = accessor->next()) {
        if (accessor->indexOf(event) < 0 || !accessor->contains(event))
            std::abort();
        positions.insert(positions.end(), {event->getStart(), event->getStart() + 0.5});
    }
    for (const double position : positions) {
        accessor->seek(position);
        accessor->nearest(position);
        accessor->previous();
    }
    accessor->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    CmObjectArchive objects(*stream, false);
    FAttributesBinaryArchive reader(*stream, FAttributesBinaryArchive::kInsideObjectArchive, &objects);
    auto tree = IPtr<FAttributes>::adopt(new FAttributes);
    if (!reader.readAttributes(*tree))
        return 0;
    auto node = IPtr<MArrayNode>::adopt(new MArrayNode);
    auto second = IPtr<MArrayNode>::adopt(new MArrayNode);
    node->restore(*tree);
    second->restore(*tree);
    checkHeld(*node);
    checkHeld(*second);
    walk(*node);
    const auto copy = IPtr<CmObject>::adopt(node->clone());
    checkHeld(static_cast<const MArrayNode&>(*copy));
    // As a document keeps it: what the node stores comes back whole.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes);
    if (node->store(*stored) && stored->detachObjects()) {
        auto again = IPtr<MArrayNode>::adopt(new MArrayNode);
        again->restore(*stored);
        checkHeld(*again);
        if (again->countEvents() != node->countEvents())
            std::abort();
    }
    fuzz::readFromWritten(*node);
    return 0;
}
