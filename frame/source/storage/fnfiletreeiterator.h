// FNFileTreeIterator: the entries of folder trees, level by level (breadth first).
#pragma once

#include "base/fobject.h"
#include "storage/folderidentity.h"

#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class FNPath;
class FPath;

// Returns the entries of each folder by name (listEntriesByName), beginning with the roots; every
// folder returned that is neither hidden nor a shortcut is visited after all folders queued
// before it. A folder entered already (reached again through a link, or as another root) is
// listed but not entered again. Folders that are gone when their turn comes are skipped; a
// folder whose native path does not fit kNativeBufferSize characters ends the walk. Not
// synchronised: one thread at a time.
class FNFileTreeIterator : public CmObject
{
public:
    VORN_DECLARE_TYPE(FNFileTreeIterator, CmObject)

    // The roots are copied. Folders whose native path (UTF-8) is one of the excluded ones are
    // returned but not entered.
    explicit FNFileTreeIterator(const std::vector<FNPath*>& roots, const std::vector<std::string>& excluded = {});
    FNFileTreeIterator(const FNFileTreeIterator&) = delete;
    FNFileTreeIterator& operator=(const FNFileTreeIterator&) = delete;

    // The next entry, valid until the next call (the listing holds it); null at the end.
    FPath* next();
    // Back to the roots.
    void reset();

protected:
    ~FNFileTreeIterator() override = default;

private:
    bool isExcluded(const FNPath& folder) const;

    std::vector<IPtr<FNPath>> roots_;
    std::vector<std::u16string> excluded_;
    std::deque<IPtr<FNPath>> queue_;
    // The folders listed since the last reset.
    std::set<FolderIdentity> entered_;
    std::vector<IPtr<FPath>> listing_; // the entries of the folder being listed
    size_t nextEntry_ = 0;
    bool ended_ = false;
};

} // namespace vorn
