// FDefaults, one named section of the user defaults, and FDefaultPool, the process-wide pool of
// sections with the callbacks run when loaded defaults are applied and before they are saved.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;

// Values under 8-bit keys; a missing key reads as null.
class FDefaults : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FDefaults, CmObject)

    FDefaults(const char* name, int32_t version);
    FDefaults(const FDefaults& other);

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
    // Integers replace an earlier value of the key; a stored text is read for its number.
    void setInt(const char* key, int64_t value);
    // 0 when missing.
    int32_t getInt(const char* key) const;
    // False, value untouched, when missing.
    bool getIntChecked(const char* key, int32_t& value) const;
    bool getIntChecked(const char* key, int64_t& value) const;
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
class FDefaultPool : public CmObject
{
public:
    VORN_DECLARE_TYPE(FDefaultPool, CmObject)

    using Callback = void (*)();

    // The global pool, a static object alive until exit; its reference count does not change.
    static FDefaultPool& instance();
    // The class identifier through which the class registry makes a separate pool, counted
    // normally (one reference for the caller): {29B1D8E3-9173-42F5-B2D5-ED9B77AB84DF}.
    static const FUID& separatePoolClassId();

    uint32_t addRef() override { return separate_ ? CmObject::addRef() : 1; }
    uint32_t release() override { return separate_ ? CmObject::release() : 1; }

    // The section of that name and version; a section of the name with another version is
    // dropped first. Missing: made when create is set, else null. Null for an empty name and
    // while the pool is closed. The pool owns its sections.
    FDefaults* getSection(const char* name, int32_t version, bool create);
    // Removes the first section of that name and version.
    void removeSection(const char* name, int32_t version);
    // The integer of the key in the section of that name, version 0; false, value untouched,
    // when section or key is missing.
    bool getInt(const char* section, const char* key, int32_t& value);
    // Stores the integer in the section of that name, version 0, made when needed; nothing
    // while the pool is closed.
    void setInt(const char* section, const char* key, int64_t value);

    // The attribute document of the pool: the list "Entries" holds one set per section with
    // values ("Group", "Version" when not 0, "Values"). Loading replaces every section by the
    // file's (looked up in the user settings folder, then the program folder; the XML type's
    // extension added); false, the sections untouched, when it cannot be read. Saving writes
    // into the user settings folder, keeping the previous file until the new one is complete.
    bool loadFile(const ConstString& fileName, const char* rootName);
    bool saveFile(const ConstString& fileName, const char* rootName);
    // Runs the after-load callbacks in registration order and enables saving; true.
    bool applyLoaded();
    bool isSavingEnabled() const { return savingEnabled_; }
    // Drops every section; no section is handed out afterwards.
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
    static MetaClass separatePoolClass;

    std::vector<FDefaults*> sections_; // in name order, ignoring case
    bool savingEnabled_ = false;
    bool closed_ = false;
    bool separate_ = false;
};

} // namespace vorn
