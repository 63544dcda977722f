// Preset pointers, their registry and multi-presets.
#include "storage/fpresetpointer.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "storage/fpresetlist.h"

#include <algorithm>
#include <memory>
#include <new>

namespace vorn {

namespace {

FUnknown* createPointer() { return static_cast<CmObject*>(new FPresetPointer); }
FUnknown* createMultiPreset() { return static_cast<CmObject*>(new FMultiPreset); }

} // namespace

MetaClass FPresetPointer::metaClass("FPresetPointer", &createPointer, nullptr, &CmObject::metaClass);
MetaClass FPresetPointerList::metaClass("FPresetPointerList", nullptr, nullptr, &CmLinkedList::metaClass);
MetaClass FMultiPreset::metaClass("FMultiPreset", &createMultiPreset, nullptr, &CmObject::metaClass);

// ---- FPresetPointer ----

FPresetPointer::FPresetPointer(CmObject* preset, CmObject* owner) : owner_(owner) { setPreset(preset); }

FPresetPointer::FPresetPointer(const FPresetPointer& other) : CmObject(), owner_(other.owner_)
{
    setPreset(other.preset_);
}

FPresetPointer::~FPresetPointer()
{
    FPresetPointerList::instance().removePointer(this);
    if (preset_)
        preset_->release();
}

void FPresetPointer::setPreset(CmObject* preset)
{
    if (preset == preset_)
        return;
    FPresetPointerList& registry = FPresetPointerList::instance();
    if (!preset_) {
        preset_ = preset;
        preset_->addRef();
        registry.addPointer(this);
        return;
    }
    if (preset) {
        registry.detach(this);
        preset_->release();
        preset_ = preset;
        preset_->addRef();
        registry.attach(this);
        return;
    }
    registry.removePointer(this);
    preset_->release();
    preset_ = nullptr;
}

void FPresetPointer::set(CmObject* preset, CmObject* owner)
{
    owner_ = owner;
    setPreset(preset);
}

bool FPresetPointer::store(FAttributes& attributes) const
{
    if (preset_) {
        preset_->addRef();
        if (!attributes.setObject("Preset", preset_, true))
            preset_->release();
    }
    return true;
}

bool FPresetPointer::restore(const FAttributes& attributes)
{
    if (CmObject* preset = attributes.getObject("Preset", "CmObject")) {
        setPreset(preset);
        preset->release();
    }
    return true;
}

bool FPresetPointer::writePreset(CmStreamContext& archive) const
{
    archive.writeObject(preset_, true);
    return archive.getResult() == 0;
}

bool FPresetPointer::readPreset(CmStreamContext& archive, const char* className)
{
    if (CmObject* preset = archive.readHeldObject(className, true)) {
        setPreset(preset);
        preset->release();
    }
    return archive.getResult() == 0;
}

void FPresetPointer::replaceEverywhere(FPresetPointer& pointer, CmObject* preset, CmObject* except)
{
    CmObject* current = pointer.preset_;
    if (current && current->isTypeOf("FMultiPreset", true))
        static_cast<FMultiPreset*>(current)->takeOver(preset, except);
    else
        FPresetPointerList::instance().replacePreset(current, preset, except);
}

// ---- FPresetPointerList ----

FPresetPointerList& FPresetPointerList::instance()
{
    // Never destroyed: pointers in static objects may still leave it at exit.
    static FPresetPointerList* registry = new FPresetPointerList;
    return *registry;
}

std::vector<FPresetPointer*> FPresetPointerList::snapshot() const
{
    std::vector<FPresetPointer*> pointers;
    std::unique_ptr<CmIterator> iterator(newIterator());
    while (iterator && !iterator->done())
        pointers.push_back(static_cast<FPresetPointer*>(iterator->next()));
    return pointers;
}

int32_t FPresetPointerList::countPointersAt(const CmObject* preset) const
{
    int32_t count = 0;
    for (const FPresetPointer* pointer : snapshot()) {
        if (pointer->preset_ == preset)
            ++count;
    }
    return count;
}

bool FPresetPointerList::othersPointAt(const FPresetPointer* pointer) const
{
    for (const FPresetPointer* other : snapshot()) {
        if (other != pointer && other->preset_ == pointer->preset_)
            return true;
    }
    return false;
}

void FPresetPointerList::attach(FPresetPointer* pointer)
{
    if (pointer->preset_ && !othersPointAt(pointer))
        FObject::addDependent(pointer->preset_, this);
}

void FPresetPointerList::detach(FPresetPointer* pointer)
{
    if (pointer->preset_ && !othersPointAt(pointer))
        FObject::removeDependent(pointer->preset_, this);
}

void FPresetPointerList::addPointer(FPresetPointer* pointer)
{
    attach(pointer);
    append(pointer);
}

void FPresetPointerList::removePointer(FPresetPointer* pointer)
{
    const int32_t index = indexOfObject(pointer);
    if (index < 0)
        return;
    removeAt(index);
    detach(pointer);
}

void FPresetPointerList::onChanged(CmObject* changedObject, int32_t message)
{
    // An owner may change the registry while it is told: each pointer is checked before use.
    for (FPresetPointer* pointer : snapshot()) {
        if (isRegistered(pointer) && pointer->preset_ == changedObject && pointer->owner_)
            pointer->owner_->onChanged(changedObject, message);
    }
}

void FPresetPointerList::replacePreset(CmObject* oldPreset, CmObject* newPreset, CmObject* except)
{
    if (!oldPreset || oldPreset == newPreset)
        return;
    // Both stay alive while the pointers change hands.
    IPtr<CmObject> holdOld(oldPreset);
    IPtr<CmObject> holdNew(newPreset);
    FObject::removeDependent(oldPreset, this);
    const bool newWatched = newPreset && countPointersAt(newPreset) > 0;
    std::vector<CmObject*> owners;
    for (FPresetPointer* pointer : snapshot()) {
        if (pointer->preset_ != oldPreset)
            continue;
        if (newPreset) {
            pointer->preset_ = newPreset;
            newPreset->addRef();
        } else {
            pointer->preset_ = nullptr;
            removeAt(indexOfObject(pointer));
        }
        oldPreset->release();
        if (pointer->owner_ && pointer->owner_ != except
            && std::find(owners.begin(), owners.end(), pointer->owner_) == owners.end())
            owners.push_back(pointer->owner_);
    }
    if (!newPreset)
        return;
    for (CmObject* owner : owners)
        owner->onChanged(newPreset, kMsgChanged);
    if (!newWatched && countPointersAt(newPreset) > 0)
        FObject::addDependent(newPreset, this);
}

// ---- FMultiPreset ----

FMultiPreset::FMultiPreset(const FMultiPreset& other) : CmObject(), isCopy_(true)
{
    for (size_t i = 0; i < other.items_.size(); ++i) {
        if (CmObject* member = other.memberAt(i))
            appendMember(member->clone());
    }
}

FMultiPreset::~FMultiPreset()
{
    changed_.clear();
    items_.clear();
}

CmObject* FMultiPreset::memberAt(size_t index) const
{
    if (index >= items_.size())
        return nullptr;
    CmObject* item = items_[index].get();
    return isCopy_ ? item : static_cast<FPresetPointer*>(item)->getPreset();
}

void FMultiPreset::appendMember(CmObject* member)
{
    if (!member)
        return;
    try {
        items_.push_back(IPtr<CmObject>::adopt(member));
    } catch (const std::bad_alloc&) {
        member->release();
    }
}

void FMultiPreset::addPresetRef(CmObject* preset)
{
    if (!preset)
        return;
    appendMember(new FPresetPointer(preset, this));
    preset->release();
}

CmObject* FMultiPreset::getItem(int32_t index) const { return index < 0 ? nullptr : memberAt(size_t(index)); }

void FMultiPreset::replaceItem(int32_t index, CmObject* preset)
{
    if (index < 0 || size_t(index) >= items_.size()) {
        if (preset)
            preset->release();
        return;
    }
    if (isCopy_) {
        if (!preset)
            return;
        items_[size_t(index)] = IPtr<CmObject>::adopt(preset);
    } else {
        FPresetPointer::replaceEverywhere(*static_cast<FPresetPointer*>(items_[size_t(index)].get()), preset, nullptr);
        if (preset)
            preset->release();
    }
    changed(kMsgChanged);
}

bool FMultiPreset::collectChanged(CmContainer& container) const
{
    if (changed_.empty())
        return false;
    for (const IPtr<CmObject>& member : changed_)
        container.add(member.get());
    return true;
}

void FMultiPreset::takeOver(CmObject* preset, CmObject* except)
{
    if (isCopy_ || !preset || !preset->isTypeOf("FMultiPreset", true))
        return;
    auto* other = static_cast<FMultiPreset*>(preset);
    if (other->items_.size() != items_.size() || other == this)
        return;
    IPtr<FMultiPreset> holdThis(this);
    for (size_t i = 0; i < items_.size(); ++i)
        FPresetPointer::replaceEverywhere(*static_cast<FPresetPointer*>(items_[i].get()), other->memberAt(i), this);
    FPresetPointerList& registry = FPresetPointerList::instance();
    std::vector<CmObject*> owners;
    std::unique_ptr<CmIterator> iterator(registry.newIterator());
    while (iterator && !iterator->done()) {
        auto* pointer = static_cast<FPresetPointer*>(iterator->next());
        if (pointer->getPreset() == this && pointer->getOwner() && pointer->getOwner() != except)
            owners.push_back(pointer->getOwner());
    }
    iterator.reset();
    for (CmObject* owner : owners)
        owner->onChanged(this, kMsgChanged);
}

bool FMultiPreset::isEqual(const CmObject* other) const
{
    if (!other || !other->isA(className()))
        return false;
    const auto* multi = static_cast<const FMultiPreset*>(other);
    if (multi->items_.size() != items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        const CmObject* mine = memberAt(i);
        const CmObject* theirs = multi->memberAt(i);
        if (mine != theirs && (!mine || !mine->isEqual(theirs)))
            return false;
    }
    return true;
}

void FMultiPreset::onChanged(CmObject* changedObject, int32_t message)
{
    if (!changedObject)
        return;
    const bool known = std::any_of(changed_.begin(), changed_.end(),
                                   [&](const IPtr<CmObject>& member) { return member.get() == changedObject; });
    if (!known) {
        try {
            changed_.emplace_back(changedObject);
        } catch (const std::bad_alloc&) {
        }
    }
    deferUpdate(kMsgChanged);
}

bool FMultiPreset::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.writeBool(isCopy_) || !streamer.writeInt32(int32_t(items_.size())))
        return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!archive.writeObject(memberAt(i), true))
            return false;
    }
    return true;
}

bool FMultiPreset::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readBool(isCopy_) || !streamer.readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* member = archive.readHeldObject("CmObject", true);
        if (archive.getResult() == CmStreamContext::kStreamFailed) {
            if (member)
                member->release();
            return false;
        }
        if (!member)
            continue;
        if (isCopy_)
            appendMember(member);
        else
            addPresetRef(member);
    }
    return archive.getResult() == 0;
}

bool FMultiPreset::store(FAttributes& attributes) const
{
    attributes.setInt("IsCopy", isCopy_ ? 1 : 0);
    for (size_t i = 0; i < items_.size(); ++i) {
        if (CmObject* member = memberAt(i))
            attributes.addObject("Objects", member, false);
    }
    return true;
}

bool FMultiPreset::restore(const FAttributes& attributes)
{
    if (!attributes.hasAttribute("IsCopy"))
        return false;
    isCopy_ = attributes.getIntValue("IsCopy") != 0;
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Objects");
    // Walked by its count: a member that cannot be made (a stored copy of a class this program
    // does not know) answers null as the end does, and the members after it are still wanted.
    const int32_t count = source.getListCount("Objects");
    for (int32_t i = 0; i < count; ++i) {
        CmObject* member = source.getNextObject("Objects", "CmObject");
        if (!member)
            continue;
        if (isCopy_)
            appendMember(member);
        else
            addPresetRef(member);
    }
    return true;
}

} // namespace vorn
