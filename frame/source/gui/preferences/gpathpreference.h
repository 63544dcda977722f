// GPathPreference, the preference that edits a file-system path.
#pragma once

#include "gui/preferences/gpreference.h"

namespace vorn {

class FNPath;
class UPathSelectorView;

// The live path belongs to the owning code, which reads it; the preference keeps a reference
// and a copy of it as the default. GUI thread only.
class GPathPreference : public GPreference
{
public:
    VORN_DECLARE_CMCLASS(GPathPreference, GPreference)

    GPathPreference();
    // References the path (which may be null) and copies it as the default.
    GPathPreference(const char16_t* title, FNPath* path);
    // Shares the live path and the default copy (each with a reference of its own) and the
    // editor view (not owned).
    GPathPreference(const GPathPreference& other);
    CmObject* clone() const override { return new GPathPreference(*this); }

    bool isPageItem() const override { return true; }
    // A path selector of two scheme lines titled with the preference title, showing the live
    // path; owned by the caller, remembered (not owned) as the editor until endEdit.
    UView* createEditor(const URect& rect) override;
    // The live path takes the editor's path.
    void applyEdit() override;
    // The live path, and the editor's, take the default at once.
    void resetToDefault() override;
    // Forgets the editor view.
    void endEdit() override;
    // Stores section and key; a copy of the live path is stored when the key holds no path.
    void bind(const char* section, const char* key) override;
    // With section and key: a copy of the live path is stored under the key.
    void storeToDefaults() override;
    // With section and key: the live path takes the path stored under the key, if any.
    void loadFromDefaults() override;
    // A configuration: the editor's path when editing, else the live path, in its own form.
    bool store(FAttributes& attributes) const override;
    // Into the editor's path (refreshed) when editing, else into the live path.
    bool restore(const FAttributes& attributes) override;

    FNPath* getPath() const { return path_; }
    FNPath* getDefaultPath() const { return defaultPath_; }
    UPathSelectorView* getEditor() const { return editor_; }

protected:
    ~GPathPreference() override;

private:
    FNPath* path_ = nullptr;
    FNPath* defaultPath_ = nullptr;
    UPathSelectorView* editor_ = nullptr;
};

} // namespace vorn
