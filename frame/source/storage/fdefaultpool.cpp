// User-default sections and the global pool.
#include "storage/fdefaultpool.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "collect/fattributes.h"
#include "collect/fxmlattributearchive.h"
#include "storage/fattributedocument.h"
#include "storage/ffilestream.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

struct CallbackLists
{
    std::vector<FDefaultPool::Callback> afterLoad;
    std::vector<FDefaultPool::Callback> beforeSave;
};

CallbackLists& callbackLists()
{
    static CallbackLists lists;
    return lists;
}

void appendCallback(std::vector<FDefaultPool::Callback>& list, FDefaultPool::Callback callback)
{
    if (!callback)
        return;
    try {
        list.push_back(callback);
    } catch (const std::bad_alloc&) {
    }
}

FUnknown* createFDefaults() { return new FDefaults; }

} // namespace

// The defaults interface answers the identifiers of the class records that hand out the global
// pool, and the file interface that of the record that makes a separate one: a component asks by
// the identifier it was given the pool under.
const FUID& IDefaults::iid()
{
    static const FUID id = FUID::fromInts(0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC);
    return id;
}

const FUID& IDefaults::secondIid()
{
    static const FUID id = FUID::fromInts(0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13);
    return id;
}

const FUID& IDefaults::thirdIid()
{
    static const FUID id = FUID::fromInts(0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4);
    return id;
}

const FUID& IDefaultsImportExport::iid() { return FDefaultPool::separatePoolClassId(); }

MetaClass FDefaults::metaClass("FDefaults", &createFDefaults, nullptr, &CmObject::metaClass);

FDefaults::FDefaults(const char* name, int32_t version) : name_(name), version_(version) {}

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

bool FDefaults::getStringUtf8(const char* key, std::string& out) const
{
    return values_ && values_->getStringUtf8(key, out);
}

void FDefaults::setInt(const char* key, int64_t value)
{
    if (FAttributes* values = ensureValues())
        values->setInt(key, value);
}

int32_t FDefaults::getInt(const char* key) const
{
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

void FDefaults::setFloat(const char* key, double value)
{
    if (FAttributes* values = ensureValues())
        values->setFloat(key, value);
}

double FDefaults::getFloat(const char* key) const
{
    double value = 0.0;
    getFloatChecked(key, value);
    return value;
}

bool FDefaults::getFloatChecked(const char* key, double& value) const
{
    return values_ && values_->getDouble(key, value);
}

void FDefaults::initInt(const char* key, int64_t value)
{
    if (!hasKey(key))
        setInt(key, value);
}

void FDefaults::initFloat(const char* key, double value)
{
    if (!hasKey(key))
        setFloat(key, value);
}

void FDefaults::initString(const char* key, const char16_t* text)
{
    if (!hasKey(key))
        setString(key, text);
}

void FDefaults::initString8(const char* key, const char* text)
{
    if (!hasKey(key))
        setString8(key, text);
}

void FDefaults::setObject(const char* key, CmObject* object)
{
    if (!object) {
        removeKey(key);
        return;
    }
    if (FAttributes* values = ensureValues())
        values->setObject(key, object, true);
    else
        object->release();
}

CmObject* FDefaults::getObject(const char* key, const char* className) const
{
    if (!values_)
        return nullptr;
    CmObject* object = values_->getObject(key, className);
    if (object)
        object->release();
    return object;
}

bool FDefaults::store(FAttributes& attributes) const
{
    if (isEmpty())
        return false;
    attributes.setString("Group", name_, true);
    if (version_ != 0)
        attributes.setInt("Version", version_);
    CmObject* copy = values_->clone();
    return copy && attributes.setObject("Values", copy, true);
}

bool FDefaults::restore(const FAttributes& attributes)
{
    String group;
    if (!attributes.getString("Group", group) || group.isEmpty())
        return false;
    name_ = group.text8();
    version_ = 0;
    attributes.getInt32("Version", version_);
    FAttributes* values = attributes.getAttributes("Values");
    if (values)
        values->addRef();
    takeValues(values);
    return true;
}

const char16_t* FDefaults::getString(const char* key) const
{
    return values_ ? values_->getString16(key) : nullptr;
}

bool FDefaults::removeKey(const char* key) { return values_ && values_->removeAttribute(key); }

bool FDefaults::hasKey(const char* key) const { return values_ && values_->hasAttribute(key); }

bool FDefaults::isEmpty() const { return !values_ || values_->countAttributes() == 0; }

FDefaultPool& FDefaultPool::instance()
{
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
    if (pool)
        pool->separate_ = true;
    return static_cast<CmObject*>(pool);
}

FUnknown* FDefaultPool::createGlobalInterface()
{
    if (isShuttingDown())
        return nullptr;
    return static_cast<IDefaults*>(&instance());
}

// The nameless class record through which a separate pool is made by its identifier.
MetaClass FDefaultPool::separatePoolClass(nullptr, &FDefaultPool::createSeparatePool,
                                          FDefaultPool::separatePoolClassId().data(), nullptr);

// Three nameless records that hand out the global pool's defaults interface.
MetaClass FDefaultPool::globalPoolClass1(nullptr, &FDefaultPool::createGlobalInterface, IDefaults::iid().data(),
                                         nullptr);
MetaClass FDefaultPool::globalPoolClass2(nullptr, &FDefaultPool::createGlobalInterface,
                                         IDefaults::secondIid().data(), nullptr);
MetaClass FDefaultPool::globalPoolClass3(nullptr, &FDefaultPool::createGlobalInterface,
                                         IDefaults::thirdIid().data(), nullptr);

FDefaultPool::~FDefaultPool()
{
    close();
    if (loadedAutoSavers_)
        loadedAutoSavers_->release();
}

tresult FDefaultPool::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (IDefaults::iid().equals(iid) || IDefaults::secondIid().equals(iid) || IDefaults::thirdIid().equals(iid)) {
        addRef();
        *obj = static_cast<IDefaults*>(this);
        return kResultOk;
    }
    if (separate_ && answerInterface<IDefaultsImportExport>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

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
        break;
    }
    if (!create)
        return nullptr;
    FDefaults* section = new (std::nothrow) FDefaults(name, version);
    if (!section)
        return nullptr;
    size_t at = 0;
    while (at < sections_.size() && sections_[at]->compare(section) <= 0)
        ++at;
    try {
        sections_.insert(sections_.begin() + std::ptrdiff_t(at), section);
    } catch (const std::bad_alloc&) {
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

void FDefaultPool::setInt(const char* section, const char* key, int32_t value)
{
    if (FDefaults* found = getSection(section, 0, true))
        found->setInt(key, value);
}

bool FDefaultPool::getInt(const char* section, const char* key, int32_t& value)
{
    FDefaults* found = getSection(section, 0, true);
    return found && found->getIntChecked(key, value);
}

void FDefaultPool::setFloat(const char* section, const char* key, double value)
{
    if (FDefaults* found = getSection(section, 0, true))
        found->setFloat(key, value);
}

bool FDefaultPool::getFloat(const char* section, const char* key, double& value)
{
    FDefaults* found = getSection(section, 0, true);
    return found && found->getFloatChecked(key, value);
}

void FDefaultPool::setString8(const char* section, const char* key, const char* text)
{
    if (FDefaults* found = getSection(section, 0, true))
        found->setString8(key, text);
}

const char* FDefaultPool::getString8(const char* section, const char* key)
{
    FDefaults* found = getSection(section, 0, true);
    return found ? found->getString8(key) : nullptr;
}

void FDefaultPool::setObject(const char* section, const char* key, FUnknown* object)
{
    CmObject* stored = toCmObject(object);
    if (object && !stored)
        return;
    if (stored)
        stored->addRef();
    setObject(section, key, stored, 0);
}

FUnknown* FDefaultPool::getObject(const char* section, const char* key)
{
    return getObject(section, key, "CmObject", 0);
}

void FDefaultPool::setString16(const char* section, const char* key, const char16_t* text)
{
    if (FDefaults* found = getSection(section, 0, true))
        found->setString16(key, text);
}

const char16_t* FDefaultPool::getString16(const char* section, const char* key)
{
    FDefaults* found = getSection(section, 0, true);
    return found ? found->getString16(key) : nullptr;
}

void FDefaultPool::setString(const char* section, const char* key, IString* text)
{
    setString16(section, key, text ? text->getText16() : nullptr);
}

const char16_t* FDefaultPool::getString(const char* section, const char* key) { return getString16(section, key); }

void FDefaultPool::setObject(const char* section, const char* key, CmObject* object, int32_t version)
{
    FDefaults* found = getSection(section, version, true);
    if (found)
        found->setObject(key, object);
    else if (object)
        object->release();
}

CmObject* FDefaultPool::getObject(const char* section, const char* key, const char* className, int32_t version)
{
    FDefaults* found = getSection(section, version, true);
    return found ? found->getObject(key, className) : nullptr;
}

void FDefaultPool::removeAllSections()
{
    for (FDefaults* section : sections_)
        section->release();
    sections_.clear();
}

bool FDefaultPool::store(FAttributes& attributes) const
{
    for (FDefaults* section : sections_) {
        if (section->isEmpty())
            continue;
        FAttributes* entry = new (std::nothrow) FAttributes;
        if (!entry)
            return false;
        if (!section->store(*entry) || !attributes.addSubAttributes("Entries", entry)) {
            entry->release();
            return false;
        }
    }
    if (autoSavers_.empty())
        return true;
    FAttributes* savers = new (std::nothrow) FAttributes;
    if (!savers)
        return false;
    for (CmObject* saver : autoSavers_) {
        FAttributes* member = new (std::nothrow) FAttributes;
        if (!member)
            continue;
        if (saver->store(*member))
            savers->setObject(saver->className(), member, true);
        else
            member->release();
    }
    return attributes.setObject("AutoSavers", savers, true);
}

bool FDefaultPool::restore(const FAttributes& attributes)
{
    std::vector<FDefaults*> loaded;
    FAttributes& source = const_cast<FAttributes&>(attributes);
    source.resetList("Entries");
    while (FAttributes* entry = source.getNextSubAttributes("Entries")) {
        IPtr<FAttributes> held = IPtr<FAttributes>::adopt(entry);
        FDefaults* section = new (std::nothrow) FDefaults;
        if (!section)
            continue;
        if (!section->restore(*entry)) {
            section->release();
            continue;
        }
        try {
            loaded.push_back(section);
        } catch (const std::bad_alloc&) {
            section->release();
        }
    }
    removeAllSections();
    sections_.swap(loaded);
    FAttributes* savers = attributes.getAttributes("AutoSavers");
    if (savers)
        savers->addRef();
    if (loadedAutoSavers_)
        loadedAutoSavers_->release();
    loadedAutoSavers_ = savers;
    return true;
}

bool FDefaultPool::loadFile(const ConstString& fileName, const char* rootName)
{
    if (closed_)
        return false;
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!root || !FAttributes::loadFromXmlFile(fileName, rootName, *root))
        return false;
    return restore(*root);
}

bool FDefaultPool::saveFile(const ConstString& fileName, const char* rootName)
{
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!root || !store(*root))
        return false;
    return FAttributes::saveToXmlFile(fileName, rootName, *root, false);
}

bool FDefaultPool::loadFromXml(const char16_t* path, const char* rootName)
{
    if (!path || !*path || closed_)
        return false;
    auto file = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(ConstString(path), kFile));
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!file || !root)
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.exists(file) ? files.openStream(file, kStreamRead, nullptr) : nullptr;
    if (!stream)
        return false;
    bool ok = false;
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
        ok = archive.readAttributes(rootName, *root);
    }
    files.closeStream(stream);
    return ok && restore(*root);
}

bool FDefaultPool::saveToXml(const char16_t* path, const char* rootName)
{
    if (!path || !*path)
        return false;
    auto file = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(ConstString(path), kFile));
    IPtr<FAttributes> root = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!file || !root || !store(*root))
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    // The stream writes a temporary file that replaces the target only when all went well.
    FStream* stream = files.createStream(file, kStreamWrite, nullptr);
    if (!stream)
        return false;
    bool ok = false;
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        ok = archive.writeAttributes(rootName, *root);
    }
    if (!ok && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    return files.closeStream(stream) && ok;
}

void FDefaultPool::addAutoSaver(CmObject* object)
{
    if (!object)
        return;
    try {
        autoSavers_.push_back(object);
    } catch (const std::bad_alloc&) {
    }
}

bool FDefaultPool::load()
{
    // An unreadable file of the user's, and its copy read next, are kept aside rather than
    // written over by the next save; the defaults then come from the program folder, as for a
    // user who has none. A closed pool reads nothing, so no file of its is set aside.
    return !closed_ && loadSettingsDocument(ConstString(kFileName), [this] {
        return loadFile(ConstString(kFileName), kRootName);
    });
}

bool FDefaultPool::save(bool runCallbacks)
{
    if (!savingEnabled_)
        return false;
    if (runCallbacks) {
        for (Callback callback : callbackLists().beforeSave)
            callback();
    }
    return saveFile(ConstString(kFileName), kRootName);
}

bool FDefaultPool::applyLoaded()
{
    if (loadedAutoSavers_) {
        for (CmObject* saver : autoSavers_) {
            if (FAttributes* member = loadedAutoSavers_->getAttributes(saver->className()))
                saver->restore(*member);
        }
        loadedAutoSavers_->release();
        loadedAutoSavers_ = nullptr;
    }
    for (Callback callback : callbackLists().afterLoad)
        callback();
    savingEnabled_ = true;
    return true;
}

void FDefaultPool::close()
{
    removeAllSections();
    autoSavers_.clear();
    closed_ = true;
}

void FDefaultPool::addAfterLoadCallback(Callback callback) { appendCallback(callbackLists().afterLoad, callback); }

void FDefaultPool::addBeforeSaveCallback(Callback callback) { appendCallback(callbackLists().beforeSave, callback); }

const std::vector<FDefaultPool::Callback>& FDefaultPool::getBeforeSaveCallbacks()
{
    return callbackLists().beforeSave;
}

} // namespace vorn
