// MFolderTrack: folder state, copies, stored forms and the walks over the child tracks.
#include "engine/mfoldertrack.h"

#include "audio/edit/meventfilter.h"
#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmcontainer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/maccessor.h"
#include "engine/mcontentwalk.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldereditmethods.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtracklist.h"
#include "engine/mtraversaltask.h"
#include "gui/preferences/gpreferencemanager.h"
#include "storage/fcomponentregistry.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempotrackevent.h"

#include <vector>

namespace vorn {

namespace {

FUnknown* createFolderTrack() { return new MFolderTrack; }

// A new folder track named "Folder" for the root the registry is given (none without one).
CmObject* createFolderComponent(CmObject* context, FComponentDescription*)
{
    // The type test guards the cast; a context of another type counts as no root, and the folder
    // is still made.
    MRoot* root = context && context->isTypeOf("MRoot", true) ? static_cast<MRoot*>(context) : nullptr;
    return new MFolderTrack(root, ConstString(UTranslator::translateText(u"Folder")));
}

bool registerAtStartUp() { return MFolderTrack::registerTrackClass(); }

const OneTimeProcedure gRegisterTrackClass(true, &registerAtStartUp, "MFolderTrack", 50);

// The folder kind's track constructor, and the folder-data preference where there is a
// preference manager.
bool registerConstructorAtStartUp()
{
    registerTrackEventConstructor(new MFolderTrackConstructor);
    if (GPreferenceManager* manager = GPreferenceManager::global())
        MFolderDataTrack::addDataModePreference(*manager);
    return true;
}

const OneTimeProcedure gRegisterConstructor(true, &registerConstructorAtStartUp, "MFolderTrackConstructor", 50);

} // namespace

MetaClass MFolderTrack::metaClass("MFolderTrack", &createFolderTrack, nullptr, &MTrackEvent::metaClass);

bool MFolderTrack::registerTrackClass()
{
    return FComponentRegistry::instance().registerClassOnce("Track Class", "Folder", 0x7FFFFFFF,
                                                            &createFolderComponent, nullptr);
}

namespace {
// Accepts the one object it holds, as event or as an event's content node.
class MObjFilter : public MEventFilter
{
public:
    explicit MObjFilter(const CmObject* object) : object_(object) {}
    bool accept(MEvent* event) const override
    {
        // The test of object_ keeps an event without a content node from matching a null search
        // object.
        return event == object_ || (object_ && event->getListNode() == object_);
    }

private:
    const CmObject* object_;
};

CmContainer* containerArgument(const FMessage& message, const char* name)
{
    CmObject* object = message.getObject(name);
    return object && object->isTypeOf("CmContainer") ? static_cast<CmContainer*>(object) : nullptr;
}
} // namespace

// Leaves the track list and the track implementation unset, which is why the methods below test
// getListNode() for null before using it.
MFolderTrack::MFolderTrack()
{
    setTrackFlag(kExpanded, true);
}

MFolderTrack::MFolderTrack(MRoot* root, const ConstString& name)
{
    // Adopting takes over the reference from new and drops it on return, so from then on the
    // folder's own references keep the implementation and the list alive.
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack(root));
    IPtr<MTrackList> list = IPtr<MTrackList>::adopt(new MTrackList(name));
    setListNode(list);
    setTrack(track);
    setTrackFlag(kExpanded, true);
}

// The data track is left out on purpose of the initialisers and stays null, since it belongs to
// one folder.
MFolderTrack::MFolderTrack(const MFolderTrack& other) : MTrackEvent(other), soloFlags_(other.soloFlags_) {}

// Rewrites the whole flag word with one bit changed, so the other track flags survive. No change
// message is sent from here, which lets restore and readBinary use it quietly.
void MFolderTrack::setTrackFlag(uint32_t flag, bool on)
{
    setTrackFlags(on ? (getTrackFlags() | flag) : (getTrackFlags() & ~flag));
}

MEvent* MFolderTrack::copy(int32_t mode) const
{
    if (mode != kCopyDeep && mode != kCopyWithoutContent)
        return nullptr;
    // The copy constructor brings the copied attributes and flags; node and implementation are
    // made anew.
    auto* result = static_cast<MFolderTrack*>(clone());
    MTrack* track = getTrack();
    IPtr<MTrack> ownTrack = IPtr<MTrack>::adopt(new MTrack(track ? track->getRoot() : nullptr));
    IPtr<MTrackList> list =
        IPtr<MTrackList>::adopt(new MTrackList(mode == kCopyDeep ? ConstString(getName()) : ConstString("")));
    // The clone still shares the source's node and implementation. Both have to be replaced before
    // the copy is used, or edits to its track list would reach the original folder.
    result->setListNode(list);
    result->setTrack(ownTrack);
    if (mode == kCopyWithoutContent)
    {
        // The clone may have brought a collapsed state along. A deep copy keeps that state; the
        // empty folder opens.
        result->setTrackFlag(kExpanded, true);
        return result;
    }
    MListNode* from = getListNode();
    if (!from)
        return result;
    IPtr<MAccessor> source = IPtr<MAccessor>::adopt(from->newAccessor(MAccessor::kUnlocked));
    IPtr<MAccessor> target = IPtr<MAccessor>::adopt(list->newAccessor(MAccessor::kUnlocked));
    for (int32_t i = 0, n = source->count(); i < n; ++i)
    {
        // Nested folders recurse through their own copy(). A child whose copy comes back null is
        // left out, so the new folder can hold fewer tracks than the source.
        if (MEvent* child = source->at(i))
            if (MEvent* childCopy = child->copy(kCopyDeep))
                target->add(childCopy);
    }
    return result;
}

void MFolderTrack::setSelected(bool on)
{
    if (dataTrack_)
        dataTrack_->setSelected(on);
    MTrackEvent::setSelected(on);
}

bool MFolderTrack::canRangeEdit() const
{
    if (!MTrackEvent::canRangeEdit())
        return false;
    MListNode* node = getListNode();
    // Without a node there are no children to object, so the folder's own answer stands.
    if (!node)
        return true;
    IPtr<MAccessor> children = IPtr<MAccessor>::adopt(node->newAccessor(MAccessor::kRead));
    for (int32_t i = 0, n = children->count(); i < n; ++i)
    {
        // A nested folder asks its own children in turn, and the first refusal at any depth ends
        // the search.
        MEvent* child = children->at(i);
        if (child && !child->canRangeEdit())
            return false;
    }
    return true;
}

MEditMethods& MFolderTrack::getEditMethods() const { return MFolderEditMethods::forFolderTracks(); }

void MFolderTrack::onChanged(CmObject* changedObject, int32_t message)
{
    // A new tempo or signature moves only the data track's blocks: the folder has no timing of
    // its own.
    MRoot* root = getRoot();
    if (changedObject && root &&
        (changedObject == static_cast<CmObject*>(root->getTempoTrackEvent()) ||
         changedObject == static_cast<CmObject*>(root->getSignatureTrackEvent()))) {
        // The early return keeps tempo and signature changes from the base class, even when there
        // is no data track to pass them to.
        if (dataTrack_)
            dataTrack_->onChanged(changedObject, message);
        return;
    }
    if (dataTrack_ && changedObject && changedObject == getListNode())
        dataTrack_->onChanged(changedObject, message);
    MTrackEvent::onChanged(changedObject, message);
}

int64_t MFolderTrack::findObjects(FMessage& message)
{
    CmContainer* toFind = containerArgument(message, "To Find");
    CmContainer* result = containerArgument(message, "Result");
    // A message lacking either container is still answered with 1, as handled, with nothing
    // searched.
    if (!toFind || !result)
        return 1;
    bool expand = message.getInt("Expand On Find") > 0;
    forEachContentEvent(this, MAccessor::kUnlocked, [&](MEvent* child) {
        // The count before the call shows whether the child added something itself. If it rises
        // from 3 to 5, the folder holds a find and opens when expanding is asked for.
        int32_t before = result->count();
        if (child->notify(&message) == 1)
        {
            if (expand && !isExpanded() && result->count() > before)
                setExpanded(true, false);
            return;
        }
        // Reached when the child did not search itself. The folder then goes through the child's
        // events on its behalf.
        forEachContentEvent(child, MAccessor::kUnlocked, [&](MEvent* e) {
            for (int32_t f = 0, objects = toFind->count(); f < objects; ++f)
            {
                // One filter per sought object means that an event matching two of them is added
                // to the result twice.
                MObjFilter filter(toFind->at(f));
                if (!e->findFirstEvent(filter, true))
                    continue;
                result->add(e);
                if (expand)
                    setExpanded(true, false);
            }
        });
    });
    return 1;
}

int64_t MFolderTrack::notify(FMessage* message)
{
    // Handled before the other messages, because it needs the result container and the expand
    // option.
    if (message && message->isId("Find Objects"))
        return findObjects(*message);
    bool selectNone = message && message->isId("Select None");
    if (!message || (!selectNone && !message->isId("UpdateState")))
        return MTrackEvent::notify(message);
    forEachContentEvent(this, MAccessor::kUnlocked, [&](MEvent* child) {
        // The child's answer matters for "Select None" alone: anything but 1 means the child left
        // its events to the folder. For "UpdateState" the answer is ignored.
        if (child->notify(message) != 1 && selectNone)
            forEachContentEvent(child, MAccessor::kUnlocked, [](MEvent* e) { e->setSelected(false); });
    });
    return 1;
}

void MFolderTrack::setExpanded(bool expanded, bool quiet)
{
    // An unchanged state sends no messages and leaves the selection alone, even for a folder that
    // is already collapsed.
    if (isExpanded() == expanded)
        return;
    setTrackFlag(kExpanded, expanded);
    // A quiet collapse also skips the deselection below, so tracks inside may stay selected.
    if (quiet)
        return;
    MListNode* node = getListNode();
    if (!node)
        return;
    // The flags are set before the change is announced, so that receivers can tell what kind of
    // change it is.
    node->addDirtyFlags(kExpandChangeFlags);
    node->changed(kMsgChanged);
    if (expanded)
        return;
    // No hidden track stays selected.
    std::vector<MTrackEvent*> inside;
    // The tracks are gathered first and deselected afterwards, so the traversal is over before
    // selection changes send it any side effects.
    MTrackEventCollector collector(inside);
    traverse(node, nullptr, collector);
    for (MTrackEvent* track : inside)
        if (track->isSelected())
            track->setSelected(false);
}

void MFolderTrack::setEditGroup(bool on)
{
    if (isEditGroup() == on)
        return;
    setTrackFlag(kEditGroup, on);
    if (MListNode* node = getListNode())
    {
        node->addDirtyFlags(kEditGroupChangeFlags);
        node->changed(kMsgChanged);
    }
    // Besides the node's immediate message, the track itself announces the change through a
    // deferred update.
    deferUpdate(kMsgChanged);
}

bool MFolderTrack::store(FAttributes& attributes) const
{
    if (!MTrackEvent::store(attributes))
        return false;
    attributes.setInt("Expanded", isExpanded() ? 1 : 0);
    // Masking drops the transient bit: flags 0x3 are stored as 0x1.
    attributes.setInt("Solo", int64_t(soloFlags_ & ~kSoloedBit));
    if (isEditGroup())
        attributes.setInt("EditGroup", 1);
    return true;
}

bool MFolderTrack::restore(const FAttributes& attributes)
{
    if (!MTrackEvent::restore(attributes))
        return false;
    // The preset 0 is what makes a missing "Expanded" read as collapsed.
    int64_t value = 0;
    attributes.getInt64("Expanded", value);
    setTrackFlag(kExpanded, value > 0);
    int32_t solo = 0;
    // A missing "Solo" leaves the current solo flags as they are.
    if (attributes.getInt32("Solo", solo))
        soloFlags_ = uint32_t(solo);
    // The reset is needed because the variable is reused: without it, an expanded folder with no
    // stored "EditGroup" would turn into an edit group.
    value = 0;
    attributes.getInt64("EditGroup", value);
    setTrackFlag(kEditGroup, value > 0);
    return true;
}

bool MFolderTrack::writeBinary(CmStreamContext& archive) const
{
    // The attributes live only for the write; the folder is logically unchanged.
    auto* self = const_cast<MFolderTrack*>(this);
    // The base class writes the attribute list, so the folder state travels as attributes added
    // just before the write. setIntAttribute needs a non-const object, hence the cast.
    self->setIntAttribute(kIdExpanded, isExpanded() ? 1 : 0);
    self->setIntAttribute(kIdSolo, int64_t(soloFlags_ & ~kSoloedBit));
    if (isEditGroup())
        self->setIntAttribute(kIdEditGroup, 1);
    // The result is held back so that the attributes are removed after a failed write as well.
    const bool written = MTrackEvent::writeBinary(archive);
    self->removeAttribute(kIdExpanded);
    self->removeAttribute(kIdSolo);
    self->removeAttribute(kIdEditGroup);
    return written;
}

bool MFolderTrack::readBinary(CmStreamContext& archive)
{
    if (!MTrackEvent::readBinary(archive))
        return false;
    int64_t value = 0;
    if (getIntAttribute(kIdExpanded, value)) {
        // Once taken over, the attribute is removed, so the flag word remains the one place that
        // holds the state.
        setTrackFlag(kExpanded, value > 0);
        removeAttribute(kIdExpanded);
    } else {
        // This default differs from restore(), where a missing value means collapsed.
        setTrackFlag(kExpanded, true);
    }
    if (getIntAttribute(kIdSolo, value)) {
        soloFlags_ = uint32_t(value);
        removeAttribute(kIdSolo);
    }
    // A missing entry leaves the flag as the base class read it; writeBinary adds one for edit
    // groups only.
    if (getIntAttribute(kIdEditGroup, value)) {
        setTrackFlag(kEditGroup, value > 0);
        removeAttribute(kIdEditGroup);
    }
    // The archive can have failed while the attributes were read, so its own result decides.
    return archive.getResult() == 0;
}

// Climbs from owner to owner by recursion. For an event on a plain track in folder B inside folder
// A, the plain track adds 0, B adds 1 and A adds 1, giving 2.
int32_t getFolderDepth(const MEvent* event)
{
    MDataNode* node = event ? event->getParentNode() : nullptr;
    if (!node)
        return 0;
    int32_t depth = 0;
    // Only the first owner of a node is followed, so a node shared by several tracks gets the
    // depth of that one. An owner that is not a track ends the climb.
    MEvent* owner = node->countOwners() > 0 ? node->getOwner(0) : nullptr;
    if (owner && owner->isTrack())
    {
        if (static_cast<MTrackEvent*>(owner)->isFolder())
            depth += 1;
        depth += getFolderDepth(owner);
    }
    return depth;
}

bool MFolderTrackConstructor::canCreate(FUnknown* source, MRoot*)
{
    // The source is converted to a CmObject before its type is asked; a null source is refused.
    // The root plays no part in the decision.
    CmObject* object = source ? toCmObject(source) : nullptr;
    return object && object->isTypeOf("MFolderDataEvent", true);
}

MTrackEvent* MFolderTrackConstructor::create(FUnknown* source, MRoot* root)
{
    if (!canCreate(source, root))
        return nullptr;
    // The source only decides whether a folder is made. None of its content is taken over here, so
    // the new folder starts with an empty track list.
    return new MFolderTrack(root, ConstString(UTranslator::translateText(u"Folder")));
}

} // namespace vorn
