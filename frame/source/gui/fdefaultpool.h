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
    bool removeKey(const char* key);
    bool hasKey(const char* key) const;
    bool isEmpty() const;

protected:
    ~FDefaults() override;

private:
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

    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // The section of that name and version; a section of the name with another version is
    // dropped first. Missing: made when create is set, else null. Null for an empty name and
    // while the pool is closed. The pool owns its sections.
    FDefaults* getSection(const char* name, int32_t version, bool create);
    // Removes the first section of that name and version.
    void removeSection(const char* name, int32_t version);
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

    std::vector<FDefaults*> sections_; // in name order, ignoring case
    bool savingEnabled_ = false;
    bool closed_ = false;
};

} // namespace vorn
