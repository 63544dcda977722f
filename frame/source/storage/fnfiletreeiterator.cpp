// The breadth-first walk over folder trees.
#include "storage/fnfiletreeiterator.h"

#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

namespace vorn {

FNFileTreeIterator::FNFileTreeIterator(const std::vector<FNPath*>& roots)
{
    for (FNPath* root : roots)
        if (root)
            roots_.push_back(IPtr<FNPath>::adopt(new FNPath(*root)));
    reset();
}

void FNFileTreeIterator::reset()
{
    queue_.assign(roots_.begin(), roots_.end());
    listing_.reset();
    ended_ = false;
}

FPath* FNFileTreeIterator::next()
{
    FNFileSystem& files = FNFileSystem::instance();
    while (!ended_) {
        if (!listing_) {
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
            listing_ = IPtr<FFileIterator>::adopt(files.newIterator(folder.get(), 0));
            continue;
        }
        FPath* entry = listing_->next();
        if (!entry) {
            listing_.reset();
            continue;
        }
        if (entry->isFolder() && !entry->isShortcut() && !files.isHidden(entry)) {
            IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(kFolder));
            folder->assign(*entry);
            queue_.push_back(folder);
        }
        return entry;
    }
    listing_.reset();
    queue_.clear();
    return nullptr;
}

} // namespace vorn
