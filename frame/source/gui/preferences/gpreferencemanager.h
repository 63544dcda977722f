// GPreferenceManager, the process's tree of preference folders and the preferences in them.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/preferences/gpreference.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class FAttributes;
class FMessage;
class UValue;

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
        // The "Store" mark of the dialog's configurations.
        bool marked = false;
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
    // failure (false) it is released. While commands are enabled, a check box or option menu
    // becomes a "Preferences" command named "<folder key> - <title key>" unless noCommand is set.
    bool addPreference(GPreference* preference, const char16_t* const* folderPath, const char* name, bool noCommand);
    // The entry the path leads to, titles compared case-sensitively; with create, missing
    // folders are appended to their parent. Null when missing. The tree owns the entry.
    Entry* findFolder(const char16_t* const* path, bool create);
    // The preference of the entry the path leads to, or null. Not retained.
    GPreference* findObject(const char16_t* const* path);
    // Appends the preferences of the direct children of the entry the path leads to (folders
    // add nothing); true when the list is not empty afterwards. Not retained.
    bool collectObjects(const char16_t* const* path, std::vector<GPreference*>& out);
    // loadFromDefaults and storeToDefaults on every preference, depth first. Run by the user
    // defaults pool after it loaded and before it saves; nothing while no manager exists.
    static void loadAll();
    static void storeAll();
    // applyEdit on every preference whose editing flag is set.
    void applyEdits();
    // Calls the function on every preference of the tree, depth first.
    void forEachPreference(const std::function<void(GPreference&)>& function) const;
    // The page of the page preference the path leads to: its editor over the rectangle, owned
    // by the caller, with the preference's editing flag set. Null (nothing changed) when the path
    // leads to no preference, to a page item, or the preference makes no editor. The caller
    // ends the edit with the preference's endEdit.
    UView* createPage(const char16_t* const* path, const URect& rect);

    Entry& getRoot() const { return *tree_; }

    // Runs the preferences dialog for the manager on the page at the focus index (-1: the page
    // stored in the user defaults). The dialog lives in the layer above, which installs it.
    using EditorOpener = void (*)(GPreferenceManager& manager, int32_t focusIndex);
    static void setEditorOpener(EditorOpener opener);
    // Opens the preferences dialog modally on the first page whose own title is the page title
    // (pages: the folders and page preferences, depth first); on the page stored in the user
    // defaults when the title is null, empty or no page's. Nothing while no dialog is installed.
    void openEditor(const char16_t* pageTitle);

    void setPresetsEnabled(bool enabled) { presetsEnabled_ = enabled; }
    void setStoreMarkedOnly(bool markedOnly) { storeMarkedOnly_ = markedOnly; }
    // Switching on makes the manager a handler of the command manager and makes check boxes and
    // option menus added afterwards commands of the category "Preferences"; off removes it.
    void setCommandsEnabled(bool enabled);
    bool areCommandsEnabled() const { return commandsEnabled_; }

    // The "Preferences" commands: "CanInterpret" answers 1; "Interpret" steps the preference
    // named by the action (1 when one has that name, stepped or not; 0 when none has) and shows
    // the notice of the step for 2200 ms ("Activated: %s", "Deactivated: %s", or the title and
    // the new value's text; "Changed: %s" when no preference has the name). Every other message
    // answers 0.
    int64_t notify(FMessage* message) override;
    // A configuration: each taken preference with a configuration key as a sub-set named by
    // it. Taken are all preferences, or with store-marked-only the marked containers (a folder
    // gives its direct children, a page preference itself). True.
    bool store(FAttributes& attributes) const override;
    // Every preference whose sub-set is present reads it and is marked as edited, so that
    // applyEdits applies it. True.
    bool restore(const FAttributes& attributes) override;
    bool arePresetsEnabled() const { return presetsEnabled_; }
    bool isStoreMarkedOnly() const { return storeMarkedOnly_; }

protected:
    ~GPreferenceManager() override;

private:
    std::shared_ptr<Entry> tree_;
    bool presetsEnabled_ = false;
    bool storeMarkedOnly_ = false;
    bool commandsEnabled_ = false;
};

// The "pref:" references of skin descriptions: "pref:" and the English keys of the folder titles
// and of the preference title, each behind a ':'.
class GPreferenceValueAccessor
{
public:
    // The live value of the single-value preference the reference names; null when no manager
    // exists, the text does not begin with "pref:" or names no such preference. Not retained.
    static UValue* getValue(const char* reference);
};

} // namespace vorn
