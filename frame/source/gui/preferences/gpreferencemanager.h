// GPreferenceManager, the process's tree of preference folders and the preferences in them.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/preferences/gpreference.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// Folders are titled by translated texts and keep the order in which they were made; so do
// the preferences in a folder. The first manager constructed is the process's manager (global)
// until it is destroyed; the application makes it. GUI thread only.
class GPreferenceManager : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GPreferenceManager, CmObject)

    // One place of the tree: a folder (no preference) or a preference.
    struct Entry
    {
        FString title;
        IPtr<GPreference> preference;
        // Page items are not containers: the dialog's tree lists only the containers.
        bool container = true;
        std::vector<std::unique_ptr<Entry>> children;

        // The entry's own title, or its preference's.
        const FString& displayTitle() const;
    };

    GPreferenceManager();
    // Shares the tree and copies the flags; the copy is never the process's manager.
    GPreferenceManager(const GPreferenceManager& other);
    CmObject* clone() const override { return new GPreferenceManager(*this); }

    // The process's manager, or null when there is none.
    static GPreferenceManager* global();

    // Adds the preference under the folder path, a null-terminated list of translated folder
    // titles (null or empty: the root), making missing folders; a name, when given, becomes its
    // sort name. Takes over the caller's reference: the tree owns the preference, and on
    // failure (false) it is released. noCommand is for the preference commands, which this
    // manager does not make.
    bool addPreference(GPreference* preference, const char16_t* const* folderPath, const char* name, bool noCommand);
    // The entry the path leads to, titles compared case-sensitively; with create, missing
    // folders are appended to their parent. Null when missing. The tree owns the entry.
    Entry* findFolder(const char16_t* const* path, bool create);
    // The preference of the entry the path leads to, or null. Not retained.
    GPreference* findObject(const char16_t* const* path);
    // The page of the page preference the path leads to: its editor over the rectangle, owned
    // by the caller, with the preference's editing flag set. Null (nothing changed) when the path
    // leads to no preference, to a page item, or the preference makes no editor. The caller
    // ends the edit with the preference's endEdit.
    UView* createPage(const char16_t* const* path, const URect& rect);

    Entry& getRoot() const { return *tree_; }

    void setPresetsEnabled(bool enabled) { presetsEnabled_ = enabled; }
    void setStoreMarkedOnly(bool markedOnly) { storeMarkedOnly_ = markedOnly; }
    bool arePresetsEnabled() const { return presetsEnabled_; }
    bool isStoreMarkedOnly() const { return storeMarkedOnly_; }

protected:
    ~GPreferenceManager() override;

private:
    std::shared_ptr<Entry> tree_;
    bool presetsEnabled_ = false;
    bool storeMarkedOnly_ = false;
};

} // namespace vorn
