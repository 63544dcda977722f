// FNPathMapper, which finds moved files and folders by a learned folder mapping and by name in
// a list of search folders.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FProgressHook;

// Not synchronised: one thread at a time. Every path it answers is new, with one reference
// for the caller. Candidates are built only from a plain name (no separator, not "." or "..")
// inside a search folder, and a mapped path only from a rest without ".." steps, so that
// neither leaves the folder it is meant to be in.
class FNPathMapper : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FNPathMapper, CmObject)

    // No mapping, no search folders.
    FNPathMapper() = default;
    // The folder (the path itself when it is a folder, else its containing folder) becomes the
    // first search folder and its full text the new prefix; no mapping.
    explicit FNPathMapper(const FNPath& searchFolder);
    // Learns the mapping from where an item was and where it was found; the found item's
    // folder becomes the first search folder.
    FNPathMapper(const FNPath& oldPath, const FNPath& foundPath);
    FNPathMapper(const FNPathMapper& other);
    FNPathMapper& operator=(const FNPathMapper&) = delete;

    CmObject* clone() const override { return new FNPathMapper(*this); }

    // The path moved by the mapping, of the same kind; null without a mapping, for a path
    // without a folder part, or when its text does not start with the old prefix (compared
    // ignoring case).
    FNPath* mapPath(const FNPath& path) const;
    // The search folder at the index joined with the item's name, of the same kind; null past
    // the end or for an unusable name. At index 0 a search folder of the item's own name is
    // answered itself. Beyond index 0 and without loose, the candidate's folder must have the
    // name the item's folder had (case-sensitive), unless either has none.
    FNPath* candidateInFolder(const FNPath& path, int32_t index, bool loose) const;
    // The first of the mapped path and the candidates of every search folder that exists on
    // disk; null when none does.
    FNPath* findMissing(const FNPath& path, bool loose) const;
    // Adds the folder (unless it is listed already) and the folders below it down to four
    // levels, breadth first; null starts from the first search folder. False when the given
    // folder does not exist or the progress's cancel flag was set (what was added stays).
    // The progress, when given, is the caller's.
    bool addSearchFolders(const FNPath* folder, FProgressHook* progress);

    bool hasMapping() const { return mappingValid_; }
    const String& getOldPrefix() const { return oldPrefix_; }
    const String& getNewPrefix() const { return newPrefix_; }
    int32_t countSearchFolders() const { return static_cast<int32_t>(searchFolders_.size()); }
    // The folder at the index, or null; owned by the mapper.
    FNPath* getSearchFolder(int32_t index) const;

protected:
    ~FNPathMapper() override = default;

private:
    void learn(const String& oldText, const String& newText);
    // Adds a copy unless an equal path is listed; true when added.
    bool addUnique(const FNPath& folder);

    bool mappingValid_ = false;
    String oldPrefix_{u""};
    String newPrefix_{u""};
    std::vector<IPtr<FNPath>> searchFolders_;
};

} // namespace vorn
