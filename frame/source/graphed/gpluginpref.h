// The plug-in information view: GPluginsDef, the rows of one component category in a sortable
// table; GPluginsView, the table with its export; GPluginsPreference, the view as a preferences
// page; IPlugInfoInformer, what the view's host adds.
#pragma once

#include "base/fstring.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/preferences/gpreference.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FComponentDescription;
class UColor;
class UColumnList;
class UMatrixView;

// Implemented by the host of a view (the audio engine's plug-in manager): instances, extra
// columns and attributes. Not owned by the views. GUI thread only.
class IPlugInfoInformer
{
public:
    virtual int32_t countInstances(FComponentDescription* component) = 0;
    // Appends the instances' names.
    virtual void collectInstances(FComponentDescription* component, std::vector<String>& names) = 0;
    virtual void refresh() = 0;
    // Appends the extra columns (from column 11 on).
    virtual void addColumns(UColumnList& columns) = 0;
    virtual void drawCell(UDrawPort& port, const URect& cell, FComponentDescription* component, int32_t extraColumn) = 0;
    // True with the cell's colour; false for none.
    virtual bool getCellColor(FComponentDescription* component, int32_t column, UColor& colour) = 0;
    // A view shown beside the "Update" button; null for none. Not retained by the caller.
    virtual UView* getHeaderView() = 0;
    // Appends attribute lines (" name=\"value\"" and CR LF) for the exported list.
    virtual void writeAttributes(std::string& out, FComponentDescription* component) = 0;
    virtual int32_t compare(FComponentDescription* a, FComponentDescription* b, int32_t extraColumn, bool descending) = 0;
    virtual void onNameClicked(FComponentDescription* component, UMatrixView* table) = 0;

protected:
    ~IPlugInfoInformer() = default;
};

// One row per component of the category, in registry order until sorted. GUI thread only.
class GPluginsDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(GPluginsDef, UMatrixDef)

    enum Column : int32_t
    {
        kActive = 0,
        kInstances = 1,
        kName = 2,
        kVendor = 3,
        kFile = 4,
        kPath = 5,
        kCategory = 6,
        kVersion = 7,
        kSdk = 8,
        kWebsite = 9,
        kContact = 10,
        kFirstInformerColumn = 11,
    };

    GPluginsDef(const ConstString& category, IPlugInfoInformer* informer);
    GPluginsDef(const GPluginsDef&) = delete;
    GPluginsDef& operator=(const GPluginsDef&) = delete;

    // The category's components again, in registry order; the table's row count follows.
    void rebuildRows();
    int32_t countRows() const { return int32_t(rows_.size()); }
    // Null out of range; no reference added.
    FComponentDescription* getComponent(int32_t row) const;
    int32_t getInstanceCount(int32_t row) const;
    // The text a column shows for the component: the web address and contact with their full
    // prefixes, other columns as the table lists them; empty for the rest.
    static String getCellText(FComponentDescription* component, int32_t column);
    // The text the cell shows: the web address without a leading "http://", the contact
    // without a leading "mailto:" (exact prefixes), the module's folder as the user reads it
    // (FNFileSystem::getDisplayText), else the cell text.
    static String getShownText(FComponentDescription* component, int32_t column);
    // Sorts the rows by the column as the view's sort order says (see the implementation).
    void sortRows(int32_t column, bool descending);
    // The "<PlugList ...>" list of the category's components in registry order, lines ended
    // by CR LF, attribute values escaped.
    std::string writeComponents() const;
    const FString& getCategory() const { return category_; }

    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // Active toggles the availability unless the component has instances; web and mail
    // addresses open; the name goes to the informer. Never consumes the click.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // The hand cursor over a web or mail address.
    bool hoverCell(int32_t column, int32_t row) override;
    void setMatrixView(UMatrixView* view) override;

protected:
    ~GPluginsDef() override;

private:
    struct Row
    {
        FComponentDescription* component;
        int32_t instances;
        // The row's place in the registry, which orders the rows that sort as equal.
        int32_t place;
    };

    FString category_;
    IPlugInfoInformer* informer_;
    std::vector<Row> rows_;
};

// The table of one category with its columns; "Export" in its context menu writes the list to a
// file "%s-Info.xml" named after the view. GUI thread only.
class GPluginsView : public UView
{
public:
    VORN_DECLARE_TYPE(GPluginsView, UView)

    static constexpr int32_t kExportTag = 54321;
    static constexpr int32_t kUpdateTag = 999;

    // With details the columns 5 to 10 and the informer's columns are added; with an informer an
    // "Update" button and the informer's header view stand above the table.
    GPluginsView(const URect& frame, const ConstString& category, bool details, IPlugInfoInformer* informer);

    GPluginsDef* getDefinition() const { return definition_; }
    UMatrixView* getTable() const { return table_; }
    UColumnList* getColumns() const { return columns_; }
    // The exported file's text: the header with the view's name and today's date, the list.
    std::string exportText() const;
    // Asks for the target ("Choose Location", proposed "%s-Info.xml") and writes the text; a
    // cancelled choice writes nothing. A file that cannot be written keeps its old content and
    // is told in a warning alert with the system's reason.
    void exportInformation();

    // "ContextMenu" adds "Export"; "MenuSelect" with its tag exports (1).
    int64_t notify(FMessage* message) override;
    // The column list's sort change sorts; the registry's change and "Update" rebuild the rows.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~GPluginsView() override;

private:
    void sortByColumns();

    GPluginsDef* definition_ = nullptr;
    UMatrixView* table_ = nullptr;
    UColumnList* columns_ = nullptr;
    IPlugInfoInformer* informer_;
};

// The view as a page of the preferences dialog, for one category.
class GPluginsPreference : public GPreference
{
public:
    VORN_DECLARE_TYPE(GPluginsPreference, GPreference)

    GPluginsPreference(const char16_t* title, const ConstString& category);
    GPluginsPreference(const GPluginsPreference& other) = default;
    CmObject* clone() const override { return new GPluginsPreference(*this); }

    // A view with details and no informer, at least 300 pixels wide, remembered until endEdit.
    // One reference for the caller.
    UView* createEditor(const URect& rect) override;
    void endEdit() override { view_ = nullptr; }
    bool isPageItem() const override { return false; }
    UView* getEditor() const { return view_; }

protected:
    ~GPluginsPreference() override = default;

private:
    FString category_;
    UView* view_ = nullptr;
};

// Shows the category's view in a modal dialog of 600 x 400 titled as given. GUI thread only.
void showPluginInformation(const ConstString& category, const char16_t* title);

} // namespace vorn
