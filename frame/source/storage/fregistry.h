// Registry access: FRegistry, the value operations on the registry store, FRegistryEntry, a
// value the program wants set, and FRegistryBackup, which keeps a value's previous content.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FPath;

// The registry is a tree of keys holding named values, one store file per root: the current
// user's in the user settings folder, the local machine's and the classes root's in the program
// folder. A path addresses a value as a file path does: its folder part is the key ("\"
// separated, case-insensitive) and its name the value name; a folder path addresses the key
// itself and its default value. Every operation opens the store, does its work and saves it
// by writing a temporary file beside it and renaming it over, under a lock that serialises
// threads and processes; a failed save leaves the previous store as it was. A store that is a
// link is saved where the link leads, and keeps its mode; one made read-only makes every
// operation that would change it fail and stays as it was. A store file that cannot be read
// makes every operation on its root fail without changing it, and so does a root whose folder
// is not known yet (before initApplicationFolders). A damaged store (one that reads but is not a
// whole store) holds nothing for the operations, and the first write that changes something
// sets it aside ("registry (unreadable).user" beside it, as setAsideUnreadableFile names it;
// told through the set-aside notice in the writing thread once the store is free) and makes a
// new store; a damaged read-only one stays as it was. Callable from any thread except a
// real-time one (file I/O).
class FRegistry
{
public:
    enum Root : int32_t
    {
        kLocalMachine = 0,
        kCurrentUser = 1,
        kClassesRoot = 2,
    };

    enum ValueType : int32_t
    {
        kAnyType = -1,
        kText = 1,      // 16-bit text with its terminating zero
        kBinary = 3,
        kInt32 = 4,
    };

    FRegistry() = delete;

    // Reads the value into the buffer; answers its byte count when it fits into size bytes and
    // its type equals type (kAnyType accepts any), else 0.
    static int32_t getValue(int32_t root, const FPath& path, void* buffer, int32_t size, int32_t type);
    // Writes the value, creating the key and the keys above it; answers size, or 0 on failure.
    static int32_t setValue(int32_t root, const FPath& path, const void* data, int32_t size, int32_t type);
    // The size of the largest value data in the key; 0 when it cannot be opened.
    static int32_t getMaxValueSize(int32_t root, const FPath& path);

    // Replaces out with the text value, as one reading of the store finds it; false when there is
    // none or it is not text.
    static bool getString(int32_t root, const FPath& path, String& out);
    // Null counts as the empty text.
    static bool setString(int32_t root, const FPath& path, const char16_t* text);
    // A 4-byte integer value.
    static bool getInt32(int32_t root, const FPath& path, int32_t& out);
    static bool setInt32(int32_t root, const FPath& path, int32_t value);
    // An integer kept as text, read from the first number in it.
    static bool getIntText(int32_t root, const FPath& path, int32_t& out);
    static bool setIntText(int32_t root, const FPath& path, int32_t value);
    static bool getInt64Text(int32_t root, const FPath& path, int64_t& out);
    // Written with "%f".
    static bool setDoubleText(int32_t root, const FPath& path, double value);
    // Binary values; answer the byte count (0 on failure).
    static int32_t getBinary(int32_t root, const FPath& path, void* buffer, int32_t size);
    static int32_t setBinary(int32_t root, const FPath& path, const void* data, int32_t size);

    // Deletes the value (for a key path the key's default value); false when it did not exist.
    static bool deleteValue(int32_t root, const FPath& path);
    // A file path deletes its value; any other path deletes the key with all keys below it.
    static bool deleteKey(int32_t root, const FPath& path);
    // The number of values (values true) or subkeys of the key; 0 when it cannot be opened.
    static int32_t countChildren(int32_t root, const FPath& path, bool values);
    // out becomes the parent path with the name of the subkey (a folder) or value (a file) at
    // the index added; false when there is none. Subkeys come in name order, values in the
    // order they were made.
    static bool getChild(FPath& out, int32_t root, const FPath& parent, int32_t index, bool values);
    // True when the key has no subkey and at most one value, or cannot be opened.
    static bool isEmptyKey(int32_t root, const FPath& path);

    // The store file of a root as native text (empty for an unknown root).
    static bool getStoreFile(int32_t root, String& nativePath);
};

class FRegistryBackup;

// One value that the program wants set to a text. Not synchronised.
class FRegistryEntry : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FRegistryEntry, CmObject)

    FRegistryEntry() = default;
    // Holds a reference to the path.
    FRegistryEntry(int32_t root, FPath* path, const ConstString& value);

    // With a backup the value is written through it, else set directly.
    virtual bool apply(FRegistryBackup* backup);
    // Without a backup nothing can be put back: false.
    virtual bool revert(FRegistryBackup* backup);
    // The value reads as text and equals the wanted text exactly.
    virtual bool isApplied();

    int32_t getRoot() const { return root_; }
    FPath* getPath() const { return path_; }
    const String& getValue() const { return value_; }

protected:
    ~FRegistryEntry() override;

private:
    int32_t root_ = FRegistry::kLocalMachine;
    FPath* path_ = nullptr;
    String value_;
};

// Keeps the previous content of a value beside it, under the backup name: inside the key for a
// key path, as "<backup name>.<value name>" for a value path. "~~~" stored as backup means the
// value did not exist. Not synchronised.
class FRegistryBackup : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FRegistryBackup, CmObject)

    // The text kept for a value that did not exist.
    static constexpr const char16_t* kMissingValue = u"~~~";

    // Null or empty: the application's name followed by ".bak".
    explicit FRegistryBackup(const char16_t* name = nullptr);

    // Keeps the current text (or "~~~") at the backup location, overwriting an earlier backup,
    // then writes the value. A value that already holds it changes nothing: true.
    bool write(int32_t root, const FPath& path, const ConstString& value);
    using CmObject::restore;
    // Puts the backup back (deleting the value for "~~~") and deletes the backup; false when
    // there is no backup or the store cannot be written.
    bool restore(int32_t root, const FPath& path);

    const String& getName() const { return name_; }
    // A new path (the caller's reference) of the backup value for the location; null for null.
    FPath* getBackupPath(const FPath* path) const;

protected:
    ~FRegistryBackup() override = default;

private:
    void backupPath(const FPath& path, FPath& out) const;

    String name_;
};

} // namespace vorn
