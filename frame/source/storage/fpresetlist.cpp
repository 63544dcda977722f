// Presets and preset lists: entries, sub-lists, attribute and binary forms.
#include "storage/fpresetlist.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <new>

namespace vorn {

namespace {

// Keeps named setting objects as presets, in lists that can hold further lists. A list owns its
// presets and sub-lists through two arrays set to take over their entries, so a reference passes
// into the list on adding and is released on removal. Each class has two stored forms: an
// attribute form (store and restore), which includes the sub-lists, and a binary form (writeBinary
// and readBinary), which holds just the name and the modifiable presets. Fixed presets are written
// in neither form.
FUnknown* createPreset() { return static_cast<CmObject*>(new FPreset); }
FUnknown* createPresetList() { return static_cast<CmObject*>(new FPresetList); }
FUnknown* createPresetListOwnFile() { return static_cast<CmObject*>(new FPresetListOwnFile); }

// Objects stored under the older class names load as the current classes.
MetaClass gOldPresetClass("PPreset", &createPreset, nullptr, nullptr);
// The null parent sets these entries apart from the current classes, which name theirs; the create
// function alone makes old data load as the new type.
MetaClass gOldPresetListClass("PPresetList", &createPresetList, nullptr, nullptr);

// Names are kept as 16-bit texts, which getPresetName hands out.
void assignWide(FString& target, const ConstString& text)
{
    target.assign(text);
    if (!target.isWide())
        target.toWideString(0);
}

} // namespace

MetaClass FPreset::metaClass("FPreset", &createPreset, nullptr, &CmObject::metaClass);
MetaClass FPresetList::metaClass("FPresetList", &createPresetList, nullptr, &CmObject::metaClass);
MetaClass FPresetListOwnFile::metaClass("FPresetListOwnFile", &createPresetListOwnFile, nullptr,
                                        &FPresetList::metaClass);

// ---- FPreset ----

FPreset::FPreset(CmObject* object, const ConstString& name) : object_(object), flags_(kModifiable)
{
    // The object's reference is taken over as it comes: no addRef here, one release in the
    // destructor. A caller that wants to keep the object needs a reference of its own.
    assignWide(name_, name);
}

// The copy shares the setting object instead of cloning it, so it needs a reference of its own for
// its destructor to release.
FPreset::FPreset(const FPreset& other) : CmObject(), name_(other.name_), object_(other.object_), flags_(other.flags_)
{
    if (object_)
        object_->addRef();
}

FPreset::~FPreset()
{
    if (object_)
        object_->release();
}

// Unlike rename, this works on a fixed preset as well and leaves the renamed flag as it is.
void FPreset::setName(const ConstString& name) { assignWide(name_, name); }

int32_t FPreset::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FPreset", true))
        return CmObject::compare(other);
    const int32_t result = name_.compare(static_cast<const FPreset*>(other)->name_);
    // Reduces the text comparison to -1, 0 or 1, whatever size the difference has.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The user's way to change a name: refused for a fixed preset or a null name, while an empty name
// is accepted. Success marks the preset as renamed.
bool FPreset::rename(const char16_t* name)
{
    if (!isModifiable() || !name)
        return false;
    assignWide(name_, ConstString(name));
    setRenamed(true);
    return true;
}

bool FPreset::writeBinary(CmStreamContext& archive) const
{
    // Name, object, flags: readBinary depends on this order. The chain stops at the first part
    // that fails, so later parts are not written after a gap.
    return writeArchivedString(archive.getStreamer(), name_) && archive.writeObject(object_, true)
           && archive.getStreamer().writeInt32u(flags_);
}

bool FPreset::readBinary(CmStreamContext& archive)
{
    String name;
    if (!readArchivedString(archive.getStreamer(), name))
        return false;
    assignWide(name_, name);
    // The reference that comes with the object becomes this preset's. The previous object is
    // released even when nothing could be read, so a failed read does not leave the old setting
    // under the new name.
    CmObject* object = archive.readHeldObject("CmObject");
    if (object_)
        object_->release();
    object_ = object;
    // An object the archive refused or could not read fails the entry: a preset without its
    // setting is no preset.
    return archive.getStreamer().readInt32u(flags_) && archive.getResult() == 0;
}

bool FPreset::store(FAttributes& attributes) const
{
    attributes.setString("Name", name_, true);
    if (object_) {
        // The reference added here is meant for the attribute set; if the set refuses the object,
        // it is taken back.
        object_->addRef();
        if (!attributes.setObject("Object", object_, true))
            object_->release();
    }
    // Only the exceptions are written: a modifiable, renamed preset stores neither flag, and a
    // fixed one stores "No Modify" as 1. Both names are negated, so restore turns them round
    // again.
    if (!isModifiable())
        attributes.setInt("No Modify", 1);
    if (!isRenamed())
        attributes.setInt("Unrenamed", 1);
    return true;
}

bool FPreset::restore(const FAttributes& attributes)
{
    String name;
    if (attributes.getString("Name", name)) {
        name_.append(name);
        if (!name_.isWide())
            name_.toWideString(0);
    }
    // The answered object is kept without another addRef, as its reference comes with it. When the
    // set has no object, the present one stays.
    if (CmObject* object = attributes.getObject("Object", "CmObject")) {
        if (object_)
            object_->release();
        object_ = object;
    }
    setModifiable(attributes.getIntValue("No Modify") == 0);
    setRenamed(attributes.getIntValue("Unrenamed") == 0);
    return true;
}

// ---- FPresetList ----

FPresetList::FPresetList()
{
    // Both arrays release their entries on removal. addPreset, addSubList and merge rely on this
    // when they hand over a reference without keeping one.
    presets_.setOwnership(CmContainer::kTakesOver);
    subLists_.setOwnership(CmContainer::kTakesOver);
}

FPresetList::FPresetList(const ConstString& name) : FPresetList() { assignWide(name_, name); }

FPresetList::FPresetList(const FPresetList& other)
    : CmObject(), name_(other.name_), presets_(other.presets_), subLists_(other.subLists_)
{
}

FPresetList::~FPresetList()
{
    subLists_.removeAll();
    presets_.removeAll();
}

void FPresetList::setName(const ConstString& name) { assignWide(name_, name); }

// The methods that take an index from a caller test the answer for null; the loops that run up to
// count() use it directly.
FPreset* FPresetList::getPresetEntry(int32_t index) const { return static_cast<FPreset*>(presets_.at(index)); }

int32_t FPresetList::countPresets() { return presets_.count(); }

const char16_t* FPresetList::getPresetName(int32_t index)
{
    const FPreset* preset = getPresetEntry(index);
    return preset ? preset->getName().text16() : nullptr;
}

CmObject* FPresetList::getPresetObject(int32_t index)
{
    const FPreset* preset = getPresetEntry(index);
    return preset ? preset->getObject() : nullptr;
}

bool FPresetList::renamePreset(int32_t index, const char16_t* name)
{
    FPreset* preset = getPresetEntry(index);
    return preset && preset->rename(name);
}

bool FPresetList::canModifyPreset(int32_t index)
{
    const FPreset* preset = getPresetEntry(index);
    return preset && preset->isModifiable();
}

bool FPresetList::isRenamed(int32_t index)
{
    const FPreset* preset = getPresetEntry(index);
    return preset && preset->isRenamed();
}

// Answers the preset whose flag was cleared, still owned by the list, or null when there is none
// at the index.
FPreset* FPresetList::clearRenamed(int32_t index)
{
    FPreset* preset = getPresetEntry(index);
    if (preset)
        preset->setRenamed(false);
    return preset;
}

// Takes over the object's reference whatever the outcome: a preset that cannot be made releases it
// here, and one that cannot be added releases it in its destructor. The caller must not release it
// after a -1.
int32_t FPresetList::addPreset(CmObject* object, const char16_t* name, bool modifiable, int32_t index)
{
    auto* preset = new (std::nothrow) FPreset(object, ConstString(name ? name : u""));
    if (!preset) {
        if (object)
            object->release();
        return -1;
    }
    preset->setModifiable(modifiable);
    const int32_t count = presets_.count();
    // An index outside the present entries appends. With 3 presets, both -1 and 3 append and
    // answer 3, while 1 inserts before the second preset and answers 1.
    if (index < 0 || index >= count) {
        if (!presets_.add(preset)) {
            preset->release();
            return -1;
        }
        return presets_.count() - 1;
    }
    if (!presets_.insertAt(index, preset)) {
        preset->release();
        return -1;
    }
    return index;
}

bool FPresetList::removePreset(int32_t index)
{
    const FPreset* preset = getPresetEntry(index);
    // Fixed presets are refused here; removeFixedPresets is the way to drop them.
    return preset && preset->isModifiable() && presets_.removeAt(index);
}

bool FPresetList::removeFixedPresets()
{
    bool removed = false;
    // Runs backwards, so removing an entry does not shift those still to be visited. Going
    // forwards, the second of two neighbouring fixed presets would be skipped.
    for (int32_t i = presets_.count() - 1; i >= 0; --i) {
        if (!getPresetEntry(i)->isModifiable() && presets_.removeAt(i))
            removed = true;
    }
    return removed;
}

bool FPresetList::collectPresetObjects(CmContainer& container)
{
    for (int32_t i = 0; i < presets_.count(); ++i) {
        // Presets without an object are passed over, so positions in the container need not match
        // preset indexes. Sub-lists are not searched.
        if (CmObject* object = getPresetEntry(i)->getObject())
            container.add(object);
    }
    return true;
}

int32_t FPresetList::countSubLists() { return subLists_.count(); }

FPresetList* FPresetList::getSubList(int32_t index) { return static_cast<FPresetList*>(subLists_.at(index)); }

FPresetList* FPresetList::findSubList(const char16_t* name)
{
    if (!name)
        return nullptr;
    const ConstString key(name);
    for (int32_t i = 0; i < subLists_.count(); ++i) {
        auto* list = static_cast<FPresetList*>(subLists_.at(i));
        // Name and length must both agree. Only direct sub-lists are looked at, and the first
        // match wins.
        if (list->getName().compare(key) == 0 && list->getName().length() == key.length())
            return list;
    }
    return nullptr;
}

// Does not look for an existing list of that name, so names can repeat; call findSubList first
// where that matters. The new list belongs to this one, and the caller gets no reference of its
// own.
FPresetList* FPresetList::addSubList(const char16_t* name)
{
    auto* list = new (std::nothrow) FPresetList(ConstString(name ? name : u""));
    if (!list)
        return nullptr;
    if (!subLists_.add(list)) {
        list->release();
        return nullptr;
    }
    return list;
}

void FPresetList::clear()
{
    // The list's own name is kept; restore empties it separately.
    presets_.removeAll();
    subLists_.removeAll();
}

void FPresetList::merge(FPresetList& other)
{
    // Merging a list into itself would append to the array being walked, and the loop would never
    // reach its end.
    if (&other == this)
        return;
    // The entries change hands: the other array stops owning them before this one takes them.
    other.presets_.setOwnership(CmContainer::kHoldsPlain);
    for (int32_t i = 0; i < other.presets_.count(); ++i) {
        CmObject* preset = other.presets_.at(i);
        if (!presets_.add(preset))
            preset->release();
    }
    // The array still holds plain pointers here, so this empties it without releasing the moved
    // presets. Ownership is switched back only afterwards; the other order would release presets
    // that this list now owns.
    other.presets_.removeAll();
    other.presets_.setOwnership(CmContainer::kTakesOver);

    for (int32_t i = 0; i < other.subLists_.count(); ++i) {
        auto* sub = static_cast<FPresetList*>(other.subLists_.at(i));
        // A sub-list of a known name is merged level by level, any other moves over whole. If both
        // lists have "Bass" and only the other has "Keys", the presets of "Bass" are joined and
        // "Keys" itself changes hands.
        if (FPresetList* mine = findSubList(sub->getName().text16())) {
            mine->merge(*sub);
        } else {
            // Unlike the presets, the other array still owns its sub-lists, so a moved one needs a
            // second reference to survive the removeAll below.
            sub->addRef();
            if (!subLists_.add(sub))
                sub->release();
        }
    }
    other.subLists_.removeAll();
}

bool FPresetList::store(FAttributes& attributes) const
{
    attributes.setString("ID", name_, true);
    bool wrote = false;
    for (int32_t i = 0; i < presets_.count(); ++i) {
        const FPreset* preset = getPresetEntry(i);
        // Fixed presets and presets without an object are left out, so restoring does not bring
        // them back.
        if (preset->isModifiable() && preset->getObject() && attributes.addStoredObject("Presets", *preset, false))
            wrote = true;
    }
    for (int32_t i = 0; i < subLists_.count(); ++i) {
        auto* set = new (std::nothrow) FAttributes;
        if (!set)
            continue;
        // A sub-list with nothing to store answers false and its set is dropped, so empty
        // sub-lists are not kept. A stored set passes to the attributes and is not released here.
        if (subLists_.at(i)->store(*set))
            attributes.addSubAttributes("SubLists", set);
        else
            set->release();
    }
    // Counts the sub-lists present, not those written: a list whose one sub-list is empty still
    // answers true.
    return wrote || subLists_.count() > 0;
}

bool FPresetList::restore(const FAttributes& attributes)
{
    // The old content goes before anything is read, so a set without an "ID" leaves the list empty
    // and nameless.
    clear();
    name_.assign16(u"");
    String id;
    if (!attributes.getString("ID", id))
        return false;
    assignWide(name_, id);
    // The lists' read positions are the set's reading state, not its content.
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Presets");
    while (FAttributes* set = source.getNextSubAttributes("Presets")) {
        auto* preset = new (std::nothrow) FPreset;
        if (preset) {
            preset->restore(*set);
            if (!presets_.add(preset))
                preset->release();
        }
        // Each set from getNextSubAttributes comes with a reference, which is released once the
        // preset has read it.
        set->release();
    }
    source.resetList("SubLists");
    while (FAttributes* set = source.getNextSubAttributes("SubLists")) {
        auto* list = new (std::nothrow) FPresetList;
        const bool read = list && list->restore(*set);
        set->release();
        // The first sub-list that cannot be read ends the loop. Those read before it stay, and the
        // result is still true. The read position is reset, so that a later reader does not start
        // in the middle.
        if (!read) {
            if (list)
                list->release();
            source.resetList("SubLists");
            break;
        }
        if (!subLists_.add(list))
            list->release();
    }
    return true;
}

bool FPresetList::writeBinary(CmStreamContext& archive) const
{
    if (!writeArchivedString(archive.getStreamer(), name_))
        return false;
    // A temporary array gathers the modifiable presets, because the container writes all its
    // entries. Sub-lists are not part of this form.
    auto gathered = IPtr<CmArray>::adopt(new (std::nothrow) CmArray(0, 10));
    if (!gathered)
        return false;
    for (int32_t i = 0; i < presets_.count(); ++i) {
        if (getPresetEntry(i)->isModifiable())
            gathered->add(presets_.at(i));
    }
    // Written as owning, as the readers expect; the entries stay this list's.
    gathered->setOwnership(CmContainer::kTakesOver);
    const bool written = gathered->CmContainer::writeBinary(archive);
    // Must come before removeAll and before the array is destroyed: an owning array would release
    // presets that still belong to presets_.
    gathered->setOwnership(CmContainer::kHoldsPlain);
    gathered->removeAll();
    return written;
}

bool FPresetList::readBinary(CmStreamContext& archive)
{
    // Sub-lists are cleared as well, though the binary form brings none back. If the name cannot
    // be read, the list is empty but keeps its old name.
    clear();
    String name;
    if (!readArchivedString(archive.getStreamer(), name))
        return false;
    assignWide(name_, name);
    auto read = IPtr<CmArray>::adopt(new (std::nothrow) CmArray(0, 10));
    if (!read)
        return false;
    read->CmContainer::readBinary(archive);
    // Made plain so that the references that came with the entries can pass to presets_; the
    // removeAll below then empties the array without releasing them.
    read->setOwnership(CmContainer::kHoldsPlain);
    for (int32_t i = 0; i < read->count(); ++i) {
        CmObject* item = read->at(i);
        // An entry of another type, or one the array refuses, has no owner left and is released
        // here.
        if (!item->isTypeOf("FPreset", true) || !presets_.add(item))
            item->release();
    }
    read->removeAll();
    // The archive's result decides, so after an error the presets read up to then stay in the list
    // although the answer is false.
    return archive.getResult() == 0;
}

} // namespace vorn
