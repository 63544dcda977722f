// User-default sections and the global pool.
#include "graphed/fdefaultpool.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Keeps user settings in named, versioned sections, reads and writes them as XML attribute
// documents, and holds two process-wide callback lists. The pool finds a section by its exact
// name; the section hands reads and writes on to an attribute set that is made on the first write.
// loadFile replaces the sections, and applyLoaded then runs the after-load callbacks before it
// turns on the flag behind isSavingEnabled. saveFile neither tests that flag nor runs the
// before-save callbacks: both are left to its caller. After close, getSection and loadFile refuse.
struct CallbackLists
{
    std::vector<FDefaultPool::Callback> afterLoad;
    std::vector<FDefaultPool::Callback> beforeSave;
};

// A function-local static is built on the first call, so a callback registered by another source
// file's static initialiser finds the lists already constructed.
CallbackLists& callbackLists()
{
    static CallbackLists lists;
    return lists;
}

// Null callbacks are dropped here, the one way into either list, so applyLoaded can call each
// entry without testing it.
void appendCallback(std::vector<FDefaultPool::Callback>& list, FDefaultPool::Callback callback)
{
    if (!callback)
        return;
    try {
        list.push_back(callback);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

MetaClass FDefaults::metaClass("FDefaults", nullptr, nullptr, &CmObject::metaClass);

FDefaults::FDefaults(const char* name, int32_t version) : name_(name), version_(version) {}

// The copy gets its own clone of the values, so later writes to one section do not show in the
// other. Without values in the source, values_ keeps its null default.
FDefaults::FDefaults(const FDefaults& other) : CmObject(other), name_(other.name_), version_(other.version_)
{
    if (other.values_)
        values_ = static_cast<FAttributes*>(other.values_->clone());
}

FDefaults::~FDefaults()
{
    if (values_)
        values_->release();
}

bool FDefaults::isEqual(const CmObject* other) const { return compare(other) == 0; }

// A null or foreign object gives -1, which makes isEqual false for it. Otherwise the order of the
// names is reduced to -1, 0 or 1.
int32_t FDefaults::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FDefaults", true))
        return -1;
    const int32_t order = name_.compare(static_cast<const FDefaults*>(other)->name_, true);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

FAttributes* FDefaults::ensureValues()
{
    if (!values_)
        values_ = new (std::nothrow) FAttributes;
    return values_;
}

// The old set is released before the new one is stored, so the caller must bring a reference of
// its own, as loadFile does with addRef.
void FDefaults::takeValues(FAttributes* values)
{
    if (values_)
        values_->release();
    values_ = values;
}

void FDefaults::setString(const char* key, const char16_t* text)
{
    if (!text) {
        removeKey(key);
        return;
    }
    if (FAttributes* values = ensureValues())
        values->setString16(key, text, true);
}

void FDefaults::setString8(const char* key, const char* text)
{
    if (!text) {
        removeKey(key);
        return;
    }
    if (FAttributes* values = ensureValues())
        values->setString8(key, text, true);
}

const char* FDefaults::getString8(const char* key) const
{
    return values_ ? values_->getString8(key) : nullptr;
}

void FDefaults::setInt(const char* key, int64_t value)
{
    if (FAttributes* values = ensureValues())
        values->setInt(key, value);
}

int32_t FDefaults::getInt(const char* key) const
{
    // Preset because getIntChecked leaves the variable alone when the key is missing; its answer
    // can then be ignored.
    int32_t value = 0;
    getIntChecked(key, value);
    return value;
}

bool FDefaults::getIntChecked(const char* key, int32_t& value) const
{
    return values_ && values_->getInt32(key, value);
}

bool FDefaults::getIntChecked(const char* key, int64_t& value) const
{
    return values_ && values_->getInt64(key, value);
}

const char16_t* FDefaults::getString(const char* key) const
{
    return values_ ? values_->getString16(key) : nullptr;
}

bool FDefaults::removeKey(const char* key) { return values_ && values_->removeAttribute(key); }

bool FDefaults::hasKey(const char* key) const { return values_ && values_->hasAttribute(key); }

// A section whose keys have all been removed counts as empty too, so saveFile leaves it out along
// with its version.
bool FDefaults::isEmpty() const { return !values_ || values_->countAttributes() == 0; }

FDefaultPool& FDefaultPool::instance()
{
    // separate_ stays false on this object, so addRef and release do not count and a surplus
    // release cannot delete the static.
    static FDefaultPool pool;
    return pool;
}

const FUID& FDefaultPool::separatePoolClassId()
{
    static const FUID id = FUID::fromInts(0x29B1D8E3, 0x917342F5, 0xB2D5ED9B, 0x77AB84DF);
    return id;
}

FUnknown* FDefaultPool::createSeparatePool()
{
    FDefaultPool* pool = new (std::nothrow) FDefaultPool;
    // Switches on real reference counting; without it the caller's release would do nothing and
    // the pool would never be freed.
    if (pool)
        pool->separate_ = true;
    return pool;
}

// The nameless class record through which a separate pool is made by its identifier.
MetaClass FDefaultPool::separatePoolClass(nullptr, &FDefaultPool::createSeparatePool,
                                          FDefaultPool::separatePoolClassId().data(), nullptr);

FDefaultPool::~FDefaultPool() { close(); }

// Names match by exact case here, though the sort order ignores case. With "View" stored as
// version 1, asking for version 2 drops it, even when create is false, and then gives a new empty
// section or null. A section pointer kept from earlier is valid only while the pool still holds
// that section.
FDefaults* FDefaultPool::getSection(const char* name, int32_t version, bool create)
{
    if (closed_ || !name || !*name)
        return nullptr;
    for (size_t i = 0; i < sections_.size(); ++i) {
        FDefaults* section = sections_[i];
        if (std::strcmp(section->getName().text8(), name) != 0)
            continue;
        if (section->getVersion() == version)
            return section;
        sections_.erase(sections_.begin() + std::ptrdiff_t(i));
        section->release();
        // The erase has shifted the later entries, so the scan ends here instead of going on with
        // the old index.
        break;
    }
    if (!create)
        return nullptr;
    FDefaults* section = new (std::nothrow) FDefaults(name, version);
    if (!section)
        return nullptr;
    size_t at = 0;
    // Steps past names that compare equal as well: "view" added after "View" lands behind it.
    while (at < sections_.size() && sections_[at]->compare(section) <= 0)
        ++at;
    try {
        sections_.insert(sections_.begin() + std::ptrdiff_t(at), section);
    } catch (const std::bad_alloc&) {
        // The list did not take the section, so its only reference is dropped here.
        section->release();
        return nullptr;
    }
    return section;
}

void FDefaultPool::removeSection(const char* name, int32_t version)
{
    if (!name || !*name)
        return;
    for (size_t i = 0; i < sections_.size(); ++i) {
        FDefaults* section = sections_[i];
        if (section->getVersion() == version && std::strcmp(section->getName().text8(), name) == 0) {
            sections_.erase(sections_.begin() + std::ptrdiff_t(i));
            section->release();
            return;
        }
    }
}

bool FDefaultPool::getInt(const char* section, const char* key, int32_t& value)
{
    // Passing create as false keeps a mere query from leaving an empty section behind.
    FDefaults* found = getSection(section, 0, false);
    return found && found->getIntChecked(key, value);
}

void FDefaultPool::setInt(const char* section, const char* key, int64_t value)
{
    if (FDefaults* found = getSection(section, 0, true))
        found->setInt(key, value);
}

bool FDefaultPool::loadFile(const ConstString& fileName, const char* rootName)
{
    if (closed_)
        return false;
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!root || !FAttributes::loadFromXmlFile(fileName, rootName, *root))
        return false;
    // Sections are gathered apart from sections_, so a document that cannot be read leaves the
    // pool as it was.
    std::vector<FDefaults*> loaded;
    while (FAttributes* entry = root->getNextSubAttributes("Entries")) {
        // Takes over the entry's reference, so that each continue below releases it too.
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        String group;
        if (!entry->getString("Group", group) || group.isEmpty())
            continue;
        // Stays 0 when the entry has no "Version", matching saveFile, which writes the version
        // only when it is not 0.
        int32_t version = 0;
        entry->getInt32("Version", version);
        FDefaults* section = new (std::nothrow) FDefaults(group.text8(), version);
        if (!section)
            continue;
        if (FAttributes* values = entry->getAttributes("Values")) {
            // The set belongs to the entry, which is let go at the end of this pass; takeValues
            // needs a reference that outlasts it.
            values->addRef();
            section->takeValues(values);
        }
        try {
            loaded.push_back(section);
        } catch (const std::bad_alloc&) {
            section->release();
        }
    }
    // The old sections are released before the swap. Afterwards loaded holds only their stale
    // pointers, and its destructor does not touch what they point to.
    for (FDefaults* section : sections_)
        section->release();
    sections_.swap(loaded);
    return true;
}

bool FDefaultPool::saveFile(const ConstString& fileName, const char* rootName)
{
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!root)
        return false;
    for (FDefaults* section : sections_) {
        if (section->isEmpty())
            continue;
        FAttributes* entry = new (std::nothrow) FAttributes;
        if (!entry)
            return false;
        entry->setString("Group", section->getName(), true);
        if (section->getVersion() != 0)
            entry->setInt("Version", section->getVersion());
        // getValues cannot be null here, because isEmpty has already skipped sections without a
        // set. The document gets a clone, so it does not share the live values.
        entry->setObject("Values", section->getValues()->clone(), true);
        if (!root->addSubAttributes("Entries", entry))
            return false;
    }
    return FAttributes::saveToXmlFile(fileName, rootName, *root, false);
}

bool FDefaultPool::applyLoaded()
{
    // A callback must not register another after-load callback from here: the list could
    // reallocate under the loop.
    for (Callback callback : callbackLists().afterLoad)
        callback();
    // Set after the loop, so isSavingEnabled does not turn true on a first load until every
    // callback has run.
    savingEnabled_ = true;
    return true;
}

void FDefaultPool::close()
{
    for (FDefaults* section : sections_)
        section->release();
    sections_.clear();
    closed_ = true;
}

void FDefaultPool::addAfterLoadCallback(Callback callback) { appendCallback(callbackLists().afterLoad, callback); }

void FDefaultPool::addBeforeSaveCallback(Callback callback) { appendCallback(callbackLists().beforeSave, callback); }

const std::vector<FDefaultPool::Callback>& FDefaultPool::getBeforeSaveCallbacks()
{
    return callbackLists().beforeSave;
}

} // namespace vorn
