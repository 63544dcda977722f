// FDefaults, one named section of the user defaults, and FDefaultPool, the process-wide pool of
// sections with its auto-savers, the defaults file and the callbacks run when loaded defaults are
// applied and before they are saved; IDefaults and IDefaultsImportExport, the pool's interfaces.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FAttributes;
class IString;

// The pool as modules see it: every operation works on the section of that name with version 0,
// made when missing. Texts answered stay valid until the key changes.
class IDefaults : public FUnknown
{
public:
    // The pool answers three identifiers with this interface.
    static const FUID& iid();
    static const FUID& secondIid();
    static const FUID& thirdIid();

    virtual void setInt(const char* section, const char* key, int32_t value) = 0;
    // False when the section or key is missing.
    virtual bool getInt(const char* section, const char* key, int32_t& value) = 0;
    virtual void setFloat(const char* section, const char* key, double value) = 0;
    virtual bool getFloat(const char* section, const char* key, double& value) = 0;
    virtual void setString8(const char* section, const char* key, const char* text) = 0;
    virtual const char* getString8(const char* section, const char* key) = 0;
    // A CmObject is stored owned by the section (a reference of its own); other objects are
    // not stored.
    virtual void setObject(const char* section, const char* key, FUnknown* object) = 0;
    // No reference added; null when missing.
    virtual FUnknown* getObject(const char* section, const char* key) = 0;
    virtual void setString16(const char* section, const char* key, const char16_t* text) = 0;
    virtual const char16_t* getString16(const char* section, const char* key) = 0;
    virtual void setString(const char* section, const char* key, IString* text) = 0;
    virtual const char16_t* getString(const char* section, const char* key) = 0;
};

// Offered by separately made pools: the whole pool as an attribute document at any path.
class IDefaultsImportExport : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool loadFromXml(const char16_t* path, const char* rootName) = 0;
    virtual bool saveToXml(const char16_t* path, const char* rootName) = 0;
};

// Values under 8-bit keys; a missing key reads as null.
class FDefaults : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FDefaults, CmObject)

    FDefaults(const char* name = nullptr, int32_t version = 0);
    FDefaults(const FDefaults& other);

    // "Group", "Version" (when not 0) and "Values"; false when the section holds nothing.
    bool store(FAttributes& attributes) const override;
    // Reads the three back; false without a group name.
    bool restore(const FAttributes& attributes) override;

    const String& getName() const { return name_; }
    int32_t getVersion() const { return version_; }

    // Names compared without regard to letter case; the version is ignored.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    CmObject* clone() const override { return new FDefaults(*this); }

    // A copy of the text replaces an earlier value of the key; a null text removes it.
    void setString(const char* key, const char16_t* text);
    // The stored text (valid until the key is changed), or null.
    const char16_t* getString(const char* key) const;
    void setString16(const char* key, const char16_t* text) { setString(key, text); }
    const char16_t* getString16(const char* key) const { return getString(key); }
    // 8-bit texts in the system code page; a null text removes the key. The text answered is
    // valid until the key is changed; null when missing.
    void setString8(const char* key, const char* text);
    const char* getString8(const char* key) const;
    // An 8-bit text that holds a name the system gives in UTF-8, as FAttributes::getStringUtf8
    // reads it back after the defaults file; false when missing.
    bool getStringUtf8(const char* key, std::string& out) const;
    // Integers replace an earlier value of the key; a stored text is read for its number.
    void setInt(const char* key, int64_t value);
    // 0 when missing.
    int32_t getInt(const char* key) const;
    // False, value untouched, when missing.
    bool getIntChecked(const char* key, int32_t& value) const;
    bool getIntChecked(const char* key, int64_t& value) const;
    // Doubles; a stored integer or text is converted. 0.0 when missing.
    void setFloat(const char* key, double value);
    double getFloat(const char* key) const;
    bool getFloatChecked(const char* key, double& value) const;
    // The init forms store only when the key is absent.
    void initInt(const char* key, int64_t value);
    void initFloat(const char* key, double value);
    void initString(const char* key, const char16_t* text);
    void initString8(const char* key, const char* text);
    void initString16(const char* key, const char16_t* text) { initString(key, text); }
    // The section takes over the caller's reference; null removes the key.
    void setObject(const char* key, CmObject* object);
    // The object when it is of the class (any class for null), no reference added; else null.
    CmObject* getObject(const char* key, const char* className = nullptr) const;
    bool removeKey(const char* key);
    bool hasKey(const char* key) const;
    bool isEmpty() const;
    // The values, null before the first write; owned by the section.
    FAttributes* getValues() const { return values_; }
    // Replaces the values by the caller's set (its reference taken over; null empties).
    void takeValues(FAttributes* values);

protected:
    ~FDefaults() override;

private:
    // Made on the first write; null when it cannot be made.
    FAttributes* ensureValues();

    String name_;
    int32_t version_ = 0;
    FAttributes* values_ = nullptr; // made on the first write
};

// User-interface thread only; no locks.
class FDefaultPool : public CmObject, public IDefaults, public IDefaultsImportExport
{
public:
    VORN_DECLARE_TYPE(FDefaultPool, CmObject)

    using Callback = void (*)();

    // The global pool, a static object alive until exit; its reference count does not change.
    static FDefaultPool& instance();
    // The class identifier through which the class registry makes a separate pool, counted
    // normally (one reference for the caller): {29B1D8E3-9173-42F5-B2D5-ED9B77AB84DF}.
    static const FUID& separatePoolClassId();

    // The defaults file: "Defaults" of the XML type, root "Defaults".
    static constexpr const char* kFileName = "Defaults";
    static constexpr const char* kRootName = "Defaults";

    uint32_t addRef() override { return separate_ ? CmObject::addRef() : 1; }
    uint32_t release() override { return separate_ ? CmObject::release() : 1; }
    // The defaults interface; a separate pool also the import/export interface.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    // "Entries" (one set per section with values) and, with auto-savers, "AutoSavers" (each
    // one's stored set under its class name).
    bool store(FAttributes& attributes) const override;
    // Replaces every section by the stored ones (in stored order) and keeps the auto-saver data
    // for applyLoaded; true.
    bool restore(const FAttributes& attributes) override;

    // The section of that name and version; a section of the name with another version is
    // dropped first. Missing: made when create is set, else null. Null for an empty name and
    // while the pool is closed. The pool owns its sections.
    FDefaults* getSection(const char* name, int32_t version, bool create);
    // Removes the first section of that name and version.
    void removeSection(const char* name, int32_t version);
    // The defaults interface, on the section of that name with version 0, made when missing;
    // nothing is stored while the pool is closed.
    void setInt(const char* section, const char* key, int32_t value) override;
    bool getInt(const char* section, const char* key, int32_t& value) override;
    void setFloat(const char* section, const char* key, double value) override;
    bool getFloat(const char* section, const char* key, double& value) override;
    void setString8(const char* section, const char* key, const char* text) override;
    const char* getString8(const char* section, const char* key) override;
    void setObject(const char* section, const char* key, FUnknown* object) override;
    FUnknown* getObject(const char* section, const char* key) override;
    void setString16(const char* section, const char* key, const char16_t* text) override;
    const char16_t* getString16(const char* section, const char* key) override;
    void setString(const char* section, const char* key, IString* text) override;
    const char16_t* getString(const char* section, const char* key) override;
    // Objects in a section of any version; the section takes over the caller's reference.
    void setObject(const char* section, const char* key, CmObject* object, int32_t version);
    CmObject* getObject(const char* section, const char* key, const char* className, int32_t version);

    // The import/export interface: the whole pool as an attribute document at a native path
    // (UTF-16). A failed save leaves an existing file as it was; a failed load leaves the pool.
    bool loadFromXml(const char16_t* path, const char* rootName) override;
    bool saveToXml(const char16_t* path, const char* rootName) override;

    // Stored under its class name at every save and given its stored set back by applyLoaded.
    // Not retained: it stays alive until the pool is saved and closed.
    void addAutoSaver(CmObject* object);
    // Reads the defaults file (the user settings folder, then the program folder); false, the
    // pool as it was, when there is none. A file of the user's that cannot be read, and its copy
    // read in its place, are set aside (setAsideUnreadableDocument) and the program folder's is
    // read in their place.
    bool load();
    // Refused (false, nothing written) until applyLoaded has run; else the before-save
    // callbacks when asked and the file written: whether the write succeeded (a failed one
    // keeps the previous file).
    bool save(bool runCallbacks);

    // The attribute document of the pool: the list "Entries" holds one set per section with
    // values ("Group", "Version" when not 0, "Values"). Loading replaces every section by the
    // file's (looked up in the user settings folder, then the program folder; the XML type's
    // extension added); false, the sections untouched, when it cannot be read. Saving writes
    // into the user settings folder, keeping the previous file until the new one is complete.
    bool loadFile(const ConstString& fileName, const char* rootName);
    bool saveFile(const ConstString& fileName, const char* rootName);
    // Gives each auto-saver its stored set, runs the after-load callbacks in registration order
    // and enables saving; true.
    bool applyLoaded();
    bool isSavingEnabled() const { return savingEnabled_; }
    // Drops every section and auto-saver; no section is handed out afterwards.
    void close();
    bool isClosed() const { return closed_; }

    // Process-wide lists of plain functions, kept in registration order.
    static void addAfterLoadCallback(Callback callback);
    static void addBeforeSaveCallback(Callback callback);
    static const std::vector<Callback>& getBeforeSaveCallbacks();

private:
    FDefaultPool() = default;
    ~FDefaultPool() override;

    static FUnknown* createSeparatePool();
    static FUnknown* createGlobalInterface();
    static MetaClass separatePoolClass;
    static MetaClass globalPoolClass1;
    static MetaClass globalPoolClass2;
    static MetaClass globalPoolClass3;

    void removeAllSections();

    std::vector<FDefaults*> sections_; // in name order, ignoring case, unless read from a file
    std::vector<CmObject*> autoSavers_;
    FAttributes* loadedAutoSavers_ = nullptr;
    bool savingEnabled_ = false;
    bool closed_ = false;
    bool separate_ = false;
};

} // namespace vorn
