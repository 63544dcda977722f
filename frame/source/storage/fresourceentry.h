// FResourceEntry, the entry of a resource archive: one directory record (flags, offset, sizes,
// name) in the archive's entry tree.
#pragma once

#include "base/fstring.h"
#include "storage/ffilearchive.h"

#include <cstdint>

namespace vorn {

// The record fields of one entry. The record flags are separate from the node flags of
// FFileArchiveNode. One thread at a time.
class FResourceEntry : public FFileArchiveNode
{
public:
    VORN_DECLARE_CMCLASS(FResourceEntry, FFileArchiveNode)

    // Record flags.
    static constexpr int32_t kFolderRecord = 0x1;
    static constexpr int32_t kFileRecord = 0x2;
    static constexpr int32_t kCompressed = 0x4;
    static constexpr int32_t kWritten = 0x8; // set on every record an archive writes

    // A file entry (flags kFileRecord) with empty name and zero offset and sizes.
    FResourceEntry() = default;
    explicit FResourceEntry(int32_t flags) : flags_(flags) {}

    // A copy with copies of the children (count 1, the caller's).
    CmObject* clone() const override { return new FResourceEntry(*this); }

    bool isFolder() const override { return (flags_ & kFolderRecord) != 0; }
    void getNameText(String& name) const override { name.assign(name_); }
    void getName(String& name) const override { name.assign(name_); }
    // Replaces the name.
    void setName(const ConstString& name) override { name_.assign(name); }
    int64_t getOffset() const override { return offset_; }
    int64_t getStoredSize() const override { return storedSize_; }
    int64_t getSize() const override { return size_; }

    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }
    void setOffset(int64_t offset) { offset_ = offset; }
    void setStoredSize(int64_t size) { storedSize_ = size; }
    void setSize(int64_t size) { size_ = size; }
    const String& name() const { return name_; }

protected:
    FResourceEntry(const FResourceEntry& other);
    ~FResourceEntry() override = default;

private:
    int32_t flags_ = kFileRecord;
    int64_t offset_ = 0;
    int64_t storedSize_ = 0;
    int64_t size_ = 0;
    String name_{u""};
};

} // namespace vorn
