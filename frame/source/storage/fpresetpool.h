// FPresetPool, the one home of the preset lists with their files, and FFilePresetList, a
// preset list backed by a folder of preset files.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "storage/folderidentity.h"
#include "storage/fpresetlist.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FFileType;
class FNPath;
class FPresetPool;

// Entries hold the FNPath of their preset file as their object and the file's base name as
// their name. The folder is listed on first use; adding, renaming and removing presets writes,
// renames and deletes the files at once. Counted by its users (retainList / releaseList).
// User-interface thread.
class FFilePresetList : public FPresetList
{
public:
    VORN_DECLARE_CMCLASS(FFilePresetList, FPresetList)

    // No folder; nothing to list.
    FFilePresetList();
    // Takes over the caller's reference to the folder. The list id is the folder's name; the
    // stem of the preset files' root element is the given text, or the id with blanks made "_".
    FFilePresetList(FNPath* folder, const char* stem);
    FFilePresetList(const FFilePresetList& other);

    CmObject* clone() const override { return new FFilePresetList(*this); }

    int32_t countPresets() override;
    const char16_t* getPresetName(int32_t index) override;
    // Read from the preset's file: a new object with one reference for the caller, or null.
    CmObject* getPresetObject(int32_t index) override;
    // Renames the file too; false when it cannot be renamed or the name is not a plain name (a
    // separator, "." or ".." would move the file out of the list's folder).
    bool renamePreset(int32_t index, const char16_t* name) override;
    bool canModifyPreset(int32_t index) override;
    bool isRenamed(int32_t index) override;
    FPreset* clearRenamed(int32_t index) override;
    // Writes a new preset file and answers the entry's index in the sorted list, or -1 (no plain
    // name, as for renamePreset; the file exists; or it cannot be written). The caller keeps its
    // reference to the object.
    int32_t addPreset(CmObject* object, const char16_t* name, bool modifiable, int32_t index) override;
    // Deletes the file, then the entry.
    bool removePreset(int32_t index) override;
    // Writes the object over the modifiable preset's file: the old file stays until the new one
    // replaces it whole. False when it cannot be written (the old file kept). The caller keeps
    // its reference to the object.
    bool overwritePreset(int32_t index, CmObject* object);
    bool removeFixedPresets() override;
    // Nothing: the objects live in files. False.
    bool collectPresetObjects(CmContainer& container) override;
    void retainList() override { addRef(); }
    // Leaves the pool's folder lists when this is the last reference, then releases it.
    void releaseList() override;
    int32_t countSubLists() override;
    FPresetList* getSubList(int32_t index) override;
    FPresetList* findSubList(const char16_t* name) override;
    // A list on the sub-folder of the name (not made on disk here) with a stem of its own; null
    // for a name that is not plain, as for renamePreset.
    FPresetList* addSubList(const char16_t* name) override;
    int32_t getStorageKind() const override { return kPresetListFolder; }

    FNPath* getFolder() const { return folder_; }
    const String& getStem() const { return stem_; }
    // The root element of the list's preset files: the stem and "Preset".
    String rootElement() const;

protected:
    ~FFilePresetList() override;

private:
    void scan();
    void sortEntries();

    friend class FPresetPool;

    FNPath* folder_ = nullptr;
    bool scanned_ = true;
    String stem_;
    // The folders of the lists this one was found below, so that a link back to one of them
    // (a loop) becomes no sub-list.
    std::vector<FolderIdentity> above_;
    FPresetPool* pool_ = nullptr; // the pool that lists it among its folder lists, if any
};

// The preset lists of the program: in-memory lists (saved together in "RAMPresets.xml"),
// own-file lists (one ".pxml" file each) and the folder lists in use. One pool, reached through
// instance(). User-interface thread, no lock.
class FPresetPool : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FPresetPool, CmObject)

    using Callback = void (*)();

    FPresetPool() = default;
    FPresetPool(const FPresetPool& other);

    // The pool, made on first use and destroyed at exit; null once shutting down.
    static FPresetPool* instance();

    // Kinds 0 and 1: the in-memory list (not retained; never null). Kind 2: the folder list of
    // the id inside folder's "Presets" (the user's presets folder without a folder), with one
    // reference for the caller, who calls releaseList when done; null without memory.
    FPresetList* getPresetList(const char16_t* id, int32_t kind, const FNPath* folder);
    // The list of the id (case-sensitive, whatever its kind) or a new empty one; not retained.
    FPresetList* getMemoryList(const char16_t* id, bool ownFile);
    bool hasPresetList(const char16_t* id, int32_t kind) const;

    // Reads "RAMPresets.xml" and the ".pxml" files of the folder; true when any of them opened.
    // Nothing is taken from a file that is not a whole document; a damaged file is set aside
    // (setAsideUnreadableFile, unless it was set aside before) so that the next save does not
    // write over it. A ".pxml" file whose list name is not a plain name (isPlainName) is not
    // taken.
    bool load(const FNPath& folder);
    // Writes the in-memory lists into the folder. A file whose write fails keeps its previous
    // version, and the others are still written. True when every file was written; an own-file
    // list whose name is not a plain name is not written (false).
    bool save(const FNPath& folder);
    // The save into the user's presets folder (saveUserPresets): a folder not made yet is first
    // made as a whole copy of the program's presets (copyPresetsFolder), since a later start
    // takes any user folder for the user's own and would miss what this save does not write (the
    // folder lists' presets). Where that copy fails the folder is made with the incomplete mark
    // (kIncompleteMark) before the save writes into it, so that the next start brings what is
    // missing (completeUserFolder); false, with nothing written, where the mark cannot be.
    bool saveIntoUserFolder(FNPath* program, FNPath* user);
    // The file that stands in a user presets folder while program presets a copy failed to bring
    // are missing from it.
    static constexpr const char* kIncompleteMark = ".incomplete";
    // For a user folder with the incomplete mark, copies into it each of the program's presets it
    // lacks, keeping the user's own, and takes the mark away once nothing failed; false when
    // something could not be copied (the mark stays for the next start). True without the mark.
    static bool completeUserFolder(const FNPath& program, const FNPath& user);

    // Called in order of registration after the presets were loaded at start.
    static void addLoadedCallback(Callback callback);
    // The start-up load (user's folder, else the program's, else the legacy store) and the save
    // into the user's presets folder; run by the user-defaults pool.
    static void loadUserPresets();
    static void saveUserPresets();
    // Whether the last saveUserPresets left a file unwritten (its previous version kept); false
    // before the first and without a pool. Read by the callers of the defaults' save, which run
    // it through their before-save callbacks and would otherwise not learn of the failure.
    static bool didUserSaveFail();
    // Copies the source folder with all its sub-folders to the target folder, which does not
    // exist yet, as a whole: the copy is made beside the target and takes its name only once
    // every folder and file is in it. False, with nothing left at the target nor beside it, when
    // a part cannot be copied or the name was taken meanwhile.
    static bool copyPresetsFolder(const FNPath& source, const FNPath& target);
    // "Presets" in the user settings folder and in the program folder.
    static IPtr<FNPath> userPresetsFolder();
    static IPtr<FNPath> programPresetsFolder();

    // The legacy store: a container of lists, merged into the in-memory lists; a preset whose
    // object cannot store itself in the attribute form is left out.
    bool readBinary(CmStreamContext& archive) override;
    // Reads the legacy store in the file (readBinary), which is then deleted; one that does not
    // read whole is set aside instead (setAsideUnreadableFile), so that nothing of it is lost.
    // True when the store was read whole; false also when the file does not open (it stays).
    bool importLegacyStore(const FNPath& file);
    // The in-memory lists of kind 0 under "Lists".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new FPresetPool(*this); }

    int32_t countLists() const { return int32_t(lists_.size()); }
    FPresetList* listAt(int32_t index) const;

    // The file types of preset files: "xml" (RAMPresets and folder lists) and "pxml".
    static const FFileType& xmlPresetType();
    static const FFileType& ownFilePresetType();

protected:
    ~FPresetPool() override;

private:
    friend class FFilePresetList;

    void forgetFolderList(FFilePresetList* list);

    std::vector<IPtr<FPresetList>> lists_;
    std::vector<FFilePresetList*> folderLists_; // not counted
    bool userSaveFailed_ = false;
};

} // namespace vorn
