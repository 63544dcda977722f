// User-default sections and the global pool.
#include "gui/fdefaultpool.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// Named sections of user defaults sit in one sorted list that the pool owns, and each section
// keeps its strings in an attribute set made on the first write. getSection finds or makes a
// section and discards one whose version differs. applyLoaded runs the after-load callbacks and
// then turns saving on, while close empties the list for good. The callback lists live outside the
// pool object, so closing it leaves them alone.
struct CallbackLists
{
    std::vector<FDefaultPool::Callback> afterLoad;
    std::vector<FDefaultPool::Callback> beforeSave;
};

CallbackLists& callbackLists()
{
    // Built on the first call, so callbacks can be registered even while other static objects are
    // still being initialised.
    static CallbackLists lists;
    return lists;
}

void appendCallback(std::vector<FDefaultPool::Callback>& list, FDefaultPool::Callback callback)
{
    // Null is kept out here, which lets applyLoaded call each entry without a check.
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

FDefaults::FDefaults(const FDefaults& other) : CmObject(other), name_(other.name_), version_(other.version_)
{
    // The copy gets its own attribute set, so later writes to one section do not show in the
    // other.
    if (other.values_)
        values_ = static_cast<FAttributes*>(other.values_->clone());
}

FDefaults::~FDefaults()
{
    if (values_)
        values_->release();
}

bool FDefaults::isEqual(const CmObject* other) const { return compare(other) == 0; }

int32_t FDefaults::compare(const CmObject* other) const
{
    // Null or an object of another type gives -1, so isEqual answers false for it.
    if (!other || !other->isTypeOf("FDefaults", true))
        return -1;
    const int32_t order = name_.compare(static_cast<const FDefaults*>(other)->name_, true);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void FDefaults::setString(const char* key, const char16_t* text)
{
    if (!text) {
        removeKey(key);
        return;
    }
    if (!values_)
        values_ = new (std::nothrow) FAttributes;
    // When the set could not be made, the text is not stored and the section stays empty.
    if (values_)
        values_->setString16(key, text, true);
}

const char16_t* FDefaults::getString(const char* key) const
{
    return values_ ? values_->getString16(key) : nullptr;
}

bool FDefaults::removeKey(const char* key) { return values_ && values_->removeAttribute(key); }

bool FDefaults::hasKey(const char* key) const { return values_ && values_->hasAttribute(key); }

// A set whose last key was removed counts as empty too.
bool FDefaults::isEmpty() const { return !values_ || values_->countAttributes() == 0; }

FDefaultPool& FDefaultPool::instance()
{
    static FDefaultPool pool;
    return pool;
}

FDefaultPool::~FDefaultPool() { close(); }

FDefaults* FDefaultPool::getSection(const char* name, int32_t version, bool create)
{
    if (closed_ || !name || !*name)
        return nullptr;
    for (size_t i = 0; i < sections_.size(); ++i) {
        FDefaults* section = sections_[i];
        // The match is exact although the sort order ignores case, so "Editor" and "editor" are
        // two sections, side by side.
        if (std::strcmp(section->getName().text8(), name) != 0)
            continue;
        if (section->getVersion() == version)
            return section;
        // Asking for version 3 while version 2 is stored drops version 2 with its values, even
        // when create is false. Leaving the loop straight away matters, as the erase has shifted
        // the indexes.
        sections_.erase(sections_.begin() + std::ptrdiff_t(i));
        section->release();
        break;
    }
    if (!create)
        return nullptr;
    FDefaults* section = new (std::nothrow) FDefaults(name, version);
    if (!section)
        return nullptr;
    size_t at = 0;
    // Goes past equal names, so a new section lands after those that differ only in case: "b" goes
    // between "A" and "C", at index 1.
    while (at < sections_.size() && sections_[at]->compare(section) <= 0)
        ++at;
    try {
        sections_.insert(sections_.begin() + std::ptrdiff_t(at), section);
    } catch (const std::bad_alloc&) {
        // The list did not take the section, so the creation reference is given back here.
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

bool FDefaultPool::applyLoaded()
{
    // A callback must not register another after-load callback, since a growing vector would
    // invalidate this loop.
    for (Callback callback : callbackLists().afterLoad)
        callback();
    // Set only after the callbacks have run, so they still see saving disabled on the first load.
    savingEnabled_ = true;
    return true;
}

// Can run twice, as the destructor calls it again: the second time the list is already empty.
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
