// UFileFinder, the finder over folder trees, with its filters UFileNameFilter and
// UFileTypeFilter and its list definition UFileFinderDef.
#pragma once

#include "collect/cmlinkedlist.h"
#include "collect/wildcard.h"
#include "gui/dialogs/ufinder.h"
#include "gui/dialogs/ufinderview.h"

namespace vorn {

class FFileType;
class FNFileTreeIterator;
class FNPath;
class UControl;
class ULabel;
class UStringValue;
class UValue;

// Finds files and folders by name: the typed text anywhere in the name, with the wildcards of
// CmRegularExpression, optionally case-sensitive; shortcuts never match. The search folder is
// kept under "Finder Base Path" in the "Default Paths" section; without one every volume is
// searched. GUI thread, except matches (the search thread of a threaded finder).
class UFileNameFilter : public UObjectFilter
{
public:
    VORN_DECLARE_TYPE(UFileNameFilter, UObjectFilter)

    static constexpr int32_t kFolderButtonTag = 1001;

    explicit UFileNameFilter(const ConstString& name);
    // A copy of the expression; the values and the base folder are shared.
    UFileNameFilter(const UFileNameFilter& other);
    UFileNameFilter& operator=(const UFileNameFilter&) = delete;
    CmObject* clone() const override { return new UFileNameFilter(*this); }

    bool matches(CmObject* object) override;
    String getTitle() const override;
    // The name edit, the case check box, the "Search Folder" button and the folder line; the
    // stored search folder is read here ("All" when none is stored or it is gone).
    UView* createView() override;
    // Enables the controls; switched off (a search starts), the pattern is built: "*", the text
    // and "*" (a single "*" for an empty text), case-sensitive when the check box is on.
    void enableEditing(UView* filterView, bool enable) override;
    // The folder button runs the folder selector.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UStringValue* getNameValue() const { return nameValue_.get(); }
    UValue* getCaseValue() const { return caseValue_.get(); }
    const CmRegularExpression& getExpression() const { return *expression_; }
    // The folder searched; null for every volume.
    FNPath* getBaseFolder() const { return baseFolder_.get(); }
    // Replaces the search folder (null: every volume), stores it and shows it.
    void setBaseFolder(FNPath* folder);
    ULabel* getFolderLabel() const { return folderLabel_; }

protected:
    ~UFileNameFilter() override;

private:
    void showFolder();

    IPtr<UStringValue> nameValue_;
    IPtr<UValue> caseValue_;
    IPtr<UValue> folderValue_;
    UControl* nameEdit_ = nullptr;
    UControl* caseBox_ = nullptr;
    UControl* folderButton_ = nullptr;
    ULabel* folderLabel_ = nullptr;
    IPtr<CmRegularExpression> expression_;
    IPtr<FNPath> baseFolder_;
};

// Passes paths whose file type equals one of its types, tried in order. The types are the
// caller's and must outlive the filter.
class UFileTypeFilter : public UObjectFilter
{
public:
    VORN_DECLARE_TYPE(UFileTypeFilter, UObjectFilter)

    explicit UFileTypeFilter(const CmContainer& types);
    explicit UFileTypeFilter(FFileType* type);
    UFileTypeFilter(const UFileTypeFilter& other);
    UFileTypeFilter& operator=(const UFileTypeFilter&) = delete;
    CmObject* clone() const override { return new UFileTypeFilter(*this); }

    bool matches(CmObject* object) override;
    String getTitle() const override;
    UView* createView() override { return nullptr; }

protected:
    ~UFileTypeFilter() override = default;

private:
    CmLinkedList types_;
};

// The columns "Name", "Path" and "Size" of the file finder's list.
class UFileFinderDef : public UFinderDef
{
public:
    VORN_DECLARE_TYPE(UFileFinderDef, UFinderDef)

    using UFinderDef::UFinderDef;
    CmObject* clone() const override { return new UFileFinderDef(*this); }

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // The text of a result's column: its name, its folder part or its formatted size; false for
    // other columns and for results that are no paths.
    static bool getColumnText(CmObject* result, int32_t column, String& text);

protected:
    ~UFileFinderDef() override = default;
};

// Finds files through a tree walk: from the name filter's folder, else from the roots of every
// volume for the name filter and of the fixed drives for other filters. Owns copies of the
// paths it found.
class UFileFinder : public UFinder
{
public:
    VORN_DECLARE_TYPE(UFileFinder, UFinder)

    // Takes over the caller's reference to the filter.
    explicit UFileFinder(UObjectFilter* filter);
    // With a name filter for the text.
    explicit UFileFinder(const ConstString& name);
    // The copy starts without a walk.
    UFileFinder(const UFileFinder& other);
    UFileFinder& operator=(const UFileFinder&) = delete;
    CmObject* clone() const override { return new UFileFinder(*this); }

    void beginSearch(UObjectFilter* filter) override;
    void endSearch() override;
    // The walk's next entry; a folder is shown in the location line first.
    CmObject* nextCandidate() override;
    // A copy of the path, since the walk reuses its entries.
    bool addResult(CmObject* object) override;
    void clearResults() override;
    UMatrixDef* createListDef() override;
    UColumnList* createColumns() override;
    bool getItemText(CmObject* result, String& text) override;

protected:
    ~UFileFinder() override;

private:
    IPtr<FNFileTreeIterator> tree_;
    // The copies held for the results.
    CmLinkedList copies_;
};

} // namespace vorn
