// The breadth-first walk over folder trees.
#include "storage/fnfiletreeiterator.h"

#include "storage/ffilesystem.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <string>

namespace vorn {

namespace {

// The path with "/" for every separator (native paths may come with either) and without the
// separators at its end, "/" staying as it is.
std::u16string trimmed(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

} // namespace

FNFileTreeIterator::FNFileTreeIterator(const std::vector<FNPath*>& roots, const std::vector<std::string>& excluded)
{
    for (const std::string& path : excluded) {
        String text;
        text.assignUtf8(path.c_str());
        excluded_.push_back(trimmed(text.text16()));
    }
    for (FNPath* root : roots)
        if (root)
            roots_.push_back(IPtr<FNPath>::adopt(new FNPath(*root)));
    reset();
}

bool FNFileTreeIterator::isExcluded(const FNPath& folder) const
{
    if (excluded_.empty())
        return false;
    char16_t native[FNPath::kNativeBufferSize];
    folder.getNativePath(native);
    const std::u16string path = trimmed(native);
    for (const std::u16string& excluded : excluded_)
        if (path == excluded)
            return true;
    return false;
}

void FNFileTreeIterator::reset()
{
    queue_.assign(roots_.begin(), roots_.end());
    entered_.clear();
    listing_.clear();
    nextEntry_ = 0;
    ended_ = false;
}

FPath* FNFileTreeIterator::next()
{
    FNFileSystem& files = FNFileSystem::instance();
    while (!ended_) {
        if (nextEntry_ == listing_.size()) {
            if (queue_.empty())
                break;
            IPtr<FNPath> folder = queue_.front();
            queue_.pop_front();
            char16_t native[FNPath::kNativeBufferSize];
            folder->getNativePath(native);
            if (native[0] == 0) {
                ended_ = true;
                break;
            }
            if (!files.exists(folder.get()))
                continue;
            // A folder entered before, reached again through a link, would list its tree again,
            // and a link back to a folder above would repeat it without end.
            FolderIdentity identity;
            if (FolderIdentity::of(*folder, identity) && !entered_.insert(identity).second)
                continue;
            // By name: the order the system lists a folder in differs between file systems.
            listing_ = listEntriesByName(files, folder.get(), 0);
            nextEntry_ = 0;
            continue;
        }
        FPath* entry = listing_[nextEntry_++].get();
        if (entry->isFolder() && !entry->isShortcut() && !files.isHidden(entry)) {
            IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(kFolder));
            folder->assign(*entry);
            if (!isExcluded(*folder))
                queue_.push_back(folder);
        }
        return entry;
    }
    listing_.clear();
    nextEntry_ = 0;
    queue_.clear();
    return nullptr;
}

} // namespace vorn
