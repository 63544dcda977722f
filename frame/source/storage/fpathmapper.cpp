// The path mapper: learning a folder mapping, mapping paths, candidates in search folders and
// the breadth-first collection of search folders.
#include "storage/fpathmapper.h"

#include "base/classfactory.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fprogresshook.h"

#include <deque>

namespace vorn {

namespace {

// Finds files and folders that have moved. A mapper either learns a pair of prefixes from one
// item's old and new place, or starts from a single search folder without a mapping.
// addSearchFolders then widens the list of search folders by walking a folder tree. findMissing
// ties the parts together: it tries the mapped path first, then one candidate for each search
// folder in list order, and answers the first that exists on disk. The list order therefore
// decides between several files of the same name.
FUnknown* createPathMapper() { return new FNPathMapper; }

// The full text of the path's folder: the path itself for a folder, else its containing folder
// (without the separator the folder part ends with).
String folderTextOf(const FNPath& path)
{
    String text;
    if (path.isFolder()) {
        path.getFullPath(text);
        return text;
    }
    FNPath folder(path.getFolder(), kFolder);
    folder.getFullPath(text);
    return text;
}

// The last name of a folder part ("C:\A\X\" gives "X"); empty when there is none.
String lastFolderName(const String& folderPart)
{
    // For "C:\A\X\" the length is 7: end steps back over the closing separator to 6, start stops
    // at 5, and the one character between them is "X". A text of separators alone leaves end at 0
    // and the name empty.
    int32_t end = folderPart.length();
    while (end > 0 && folderPart.getChar16(end - 1) == kPathSeparator)
        --end;
    int32_t start = end;
    while (start > 0 && folderPart.getChar16(start - 1) != kPathSeparator)
        --start;
    String name;
    if (end > start)
        folderPart.extract(name, start, end - start);
    return name;
}

bool isDotName(const ConstString& name, int32_t start, int32_t n)
{
    // The length is tested before the characters, so an empty step reads nothing and "..." counts
    // as an ordinary name.
    return (n == 1 && name.getChar16(start) == u'.') ||
           (n == 2 && name.getChar16(start) == u'.' && name.getChar16(start + 1) == u'.');
}

// True when a step of the text between separators is "..".
bool hasUpStep(const String& text)
{
    // The round with i == n closes the last step, which no separator follows. In "a\..\b" the step
    // starting at 2 ends at i = 4, has length 2 and is found; "a..b" is one step of four
    // characters and passes. A forward slash ends a step too, so "a/../b" is also caught.
    int32_t start = 0;
    const int32_t n = text.length();
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || text.getChar16(i) == kPathSeparator || text.getChar16(i) == u'/') {
            if (i - start == 2 && isDotName(text, start, 2))
                return true;
            start = i + 1;
        }
    }
    return false;
}

bool existsOnDisk(FNPath& path)
{
    FNFileSystem& files = FNFileSystem::instance();
    return path.isFolder() ? files.folderExists(&path) : files.exists(&path);
}

} // namespace

MetaClass FNPathMapper::metaClass("FNPathMapper", &createPathMapper, nullptr, &CmObject::metaClass);

FNPathMapper::FNPathMapper(const FNPath& searchFolder)
{
    // The prefix is set for getNewPrefix only: mappingValid_ stays false, so mapPath answers null
    // for this mapper.
    newPrefix_ = folderTextOf(searchFolder);
    searchFolders_.push_back(IPtr<FNPath>::adopt(new FNPath(newPrefix_, kFolder)));
}

FNPathMapper::FNPathMapper(const FNPath& oldPath, const FNPath& foundPath)
{
    // The found folder becomes a search folder even when learn finds no usable mapping, so
    // findMissing can still go by name.
    const String newText = folderTextOf(foundPath);
    learn(folderTextOf(oldPath), newText);
    searchFolders_.push_back(IPtr<FNPath>::adopt(new FNPath(newText, kFolder)));
}

FNPathMapper::FNPathMapper(const FNPathMapper& other)
    : CmObject(other), mappingValid_(other.mappingValid_), oldPrefix_(other.oldPrefix_), newPrefix_(other.newPrefix_)
{
    // Each folder is copied, not shared, so a path changed through one mapper's getSearchFolder
    // leaves the other mapper alone.
    for (const IPtr<FNPath>& folder : other.searchFolders_)
        searchFolders_.push_back(IPtr<FNPath>::adopt(new FNPath(*folder)));
}

// Compares both texts from the end, ignoring case, until they differ; what lies before the common
// tail is the part that moved. "C:\Old\Songs" and "D:\New\Songs" share "\Songs" and differ at
// index 5 in both, so the prefixes are the first 7 characters, "C:\Old\" and "D:\New\".
void FNPathMapper::learn(const String& oldText, const String& newText)
{
    int32_t i = oldText.length() - 1;
    int32_t n = newText.length() - 1;
    for (; i >= 0 && n >= 0; --i, --n) {
        if (ConstString::toUpperChar16(oldText.getChar16(i)) != ConstString::toUpperChar16(newText.getChar16(n)))
            break;
    }
    // No mapping is learned when one text is used up before a difference shows, which covers equal
    // folders, or when just the last character of the old text agrees. The prefixes then stay
    // empty.
    if (i < 0 || n < 0 || oldText.length() == i + 2)
        return;
    // Each prefix ends one character after the one that differs (or at the end of its text).
    oldText.extract(oldPrefix_, 0, i + 2 < oldText.length() ? i + 2 : oldText.length());
    newText.extract(newPrefix_, 0, n + 2 < newText.length() ? n + 2 : newText.length());
    mappingValid_ = true;
}

FNPath* FNPathMapper::getSearchFolder(int32_t index) const
{
    return index >= 0 && index < countSearchFolders() ? searchFolders_[static_cast<size_t>(index)].get() : nullptr;
}

FNPath* FNPathMapper::mapPath(const FNPath& path) const
{
    if (!mappingValid_ || path.getFolder().isEmpty())
        return nullptr;
    String text;
    path.getFullPath(text);
    String head;
    // Only the head is compared in upper case; the rest is later taken from the original text, so
    // it keeps its case. With the prefixes "C:\Old\" and "D:\New\", "c:\old\Songs\a.wav" becomes
    // "D:\New\Songs\a.wav".
    text.extract(head, 0, oldPrefix_.length());
    String upperHead(head), upperPrefix(oldPrefix_);
    upperHead.toUpper();
    upperPrefix.toUpper();
    if (text.length() < oldPrefix_.length() || upperHead.compare(upperPrefix) != 0)
        return nullptr;
    String rest;
    text.extract(rest, oldPrefix_.length());
    // A ".." in the rest could climb out of the new prefix's folder, so such a path is not mapped
    // at all.
    if (hasUpStep(rest))
        return nullptr;
    String mapped(newPrefix_);
    mapped.append(rest);
    return new FNPath(mapped, path.isFolder() ? kFolder : kFile);
}

FNPath* FNPathMapper::candidateInFolder(const FNPath& path, int32_t index, bool loose) const
{
    FNPath* folder = getSearchFolder(index);
    const String& name = path.getName();
    if (!folder || !isPlainName(name))
        return nullptr;
    // Covers a missing folder that is itself the first search folder: joining would look for a
    // folder of that name inside itself. The answer is a copy, since the caller releases what it
    // gets.
    if (index == 0 && folder->getName().compare(name, true) == 0)
        return new FNPath(*folder);
    if (index > 0 && !loose) {
        // Keeps a common file name from matching in an unrelated folder: an item from
        // "C:\A\Drums\" is looked for only in search folders named "Drums". Index 0 is exempt, as
        // are folders without a name.
        const String wanted = lastFolderName(path.getFolder());
        const String& have = folder->getName();
        if (!wanted.isEmpty() && !have.isEmpty() && wanted.compare(have) != 0)
            return nullptr;
    }
    return new FNPath(name, *folder, path.isFolder() ? kFolder : kFile);
}

FNPath* FNPathMapper::findMissing(const FNPath& path, bool loose) const
{
    // Each path made here carries one reference: the one that exists goes to the caller, the
    // others are released before the next is tried.
    if (FNPath* mapped = mapPath(path)) {
        if (existsOnDisk(*mapped))
            return mapped;
        mapped->release();
    }
    for (int32_t index = 0; index < countSearchFolders(); ++index) {
        FNPath* candidate = candidateInFolder(path, index, loose);
        if (!candidate)
            continue;
        if (existsOnDisk(*candidate))
            return candidate;
        candidate->release();
    }
    return nullptr;
}

bool FNPathMapper::addUnique(const FNPath& folder)
{
    for (const IPtr<FNPath>& own : searchFolders_) {
        if (own->isEqual(&folder))
            return false;
    }
    auto copy = IPtr<FNPath>::adopt(new FNPath(folder));
    // The kind is set on the copy after the comparison, so entries in the list are folders
    // whatever kind the argument had.
    copy->setKind(kFolder);
    searchFolders_.push_back(copy);
    return true;
}

bool FNPathMapper::addSearchFolders(const FNPath* folder, FProgressHook* progress)
{
    IPtr<FNPath> start;
    if (folder) {
        start = IPtr<FNPath>::adopt(new FNPath(*folder));
        if (!FNFileSystem::instance().folderExists(start))
            return false;
        addUnique(*start);
    } else {
        if (searchFolders_.empty())
            return true;
        // The first search folder is in the list already, so it is walked without being added or
        // checked for existence.
        start = IPtr<FNPath>::adopt(new FNPath(*searchFolders_.front()));
    }

    // The progress gets the address of this local flag, so it must be taken back before the
    // function returns, on the cancelled way out too.
    bool cancel = false;
    if (progress) {
        progress->begin();
        progress->setCancelFlag(&cancel);
    }
    std::deque<std::pair<int32_t, IPtr<FNPath>>> queue;
    queue.emplace_back(0, start);
    while (!queue.empty() && !cancel) {
        // The pair is copied out of the queue; a reference to the front would dangle after
        // pop_front.
        auto [depth, listed] = queue.front();
        queue.pop_front();
        // By name: the first search folder that holds a missing file is the one taken, which the
        // order the folder lists its folders in must not decide.
        for (const ListedEntry& listedEntry : listEntriesAndLinksByName(FNFileSystem::instance(), listed, 0)) {
            if (progress) {
                progress->advance(1);
                // Leaves only the inner loop; the outer condition tests the same flag and ends the
                // walk.
                if (cancel)
                    break;
            }
            // Folders reached through links are left out: they may lead outside the tree.
            const FPath& entry = *listedEntry.path;
            if (!entry.isFolder() || entry.isShortcut() || listedEntry.link)
                continue;
            const FNPath& found = static_cast<const FNPath&>(entry);
            // The start has depth 0 and folders up to depth 3 are listed, so those found at the
            // fourth level are added but not opened.
            if (depth < 3)
                queue.emplace_back(depth + 1, IPtr<FNPath>::adopt(new FNPath(found)));
            // The result is ignored on purpose of the walk: a folder listed earlier is still
            // queued above, so new folders below it are found.
            addUnique(found);
        }
    }
    if (progress) {
        progress->setCancelFlag(nullptr);
        progress->end();
    }
    return !cancel;
}

} // namespace vorn
