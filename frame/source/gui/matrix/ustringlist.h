// UStringList, a one-column list of text rows whose selected row is mirrored in an integer
// value, and UStringListDef, which draws its rows.
#pragma once

#include "collect/cmlinkedlist.h"
#include "gui/graphics/ufont.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/matrix/umatrixview.h"
#include "gui/values/unumericvalue.h"

#include <cstdint>
#include <memory>

namespace vorn {

class CmContainer;

// Draws the rows of a string list: a row "~-~" as a line across the cell, others as text in the
// list's font (bold for the marked row); opens a text edit over a row to rename it. Shares the
// list's rows and font, which outlive it. GUI thread only.
class UStringListDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UStringListDef, UMatrixDef)

    // The list flags choose translation and renaming.
    UStringListDef(const CmLinkedList& rows, const UFont& font, int32_t listFlags);
    // A copy outside any paint.
    UStringListDef(const UStringListDef& other);
    CmObject* clone() const override { return new UStringListDef(*this); }

    // During a paint the rows are walked once along with the client's rows, not looked up from
    // the head of the list for every row.
    void beginDraw(const URect& updateRect) override;
    void endRow() override;
    void endDraw() override;
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // With a rename flag: a text edit over the cell with the row's text, installed as the view's
    // edit control with the focus (a single click, or under the double-click flag only the
    // second press of a double click unless forced). False when nothing opens.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool forced) override;
    // A committed rename: the text goes into the selected row, whose selection is then
    // reported again.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The row that draws bold; -1 for none.
    void setMarkedRow(int32_t row) { markedRow_ = row; }
    int32_t getMarkedRow() const { return markedRow_; }
    // The text a row shows (translated for a list of translation keys).
    const char16_t* displayText(const char16_t* text) const;

protected:
    ~UStringListDef() override = default;

private:
    const CmLinkedList& rows_;
    const UFont& font_;
    int32_t listFlags_;
    int32_t markedRow_ = -1;
    // The paint's cursor on the row drawRow_; null outside a paint.
    std::unique_ptr<CmIterator> drawRows_;
    int32_t drawRow_ = -1;
};

// Rows are counted from 0. After every change of the rows the selection value's range becomes
// -1 .. count - 1 (lowering a selection past the end as a plain change) and the view's row count
// follows. GUI thread only.
class UStringList : public UMatrixView
{
public:
    VORN_DECLARE_TYPE(UStringList, UMatrixView)

    // List flags.
    enum ListFlags : int32_t
    {
        kRenameOnDoubleClick = 0x1,
        kRenameOnClick = 0x2,
        kTranslateRows = 0x4,
        kCopyToClipboard = 0x8,
    };
    // Either style bit makes column 0 grow to the widest text added or changed, plus 6.
    static constexpr uint64_t kGrowColumn = 0x8001;
    // The tag of the context menu's "Copy To Clipboard".
    static constexpr int32_t kCopyTag = 1234;

    // The frame's height is cut to whole rows of the scheme's metric 7; with a header title the
    // one column (100 pixels) carries it and the header is shown.
    UStringList(const URect& frame, uint64_t style, int32_t listFlags, const char16_t* headerTitle);
    UStringList(const UStringList&) = delete;
    UStringList& operator=(const UStringList&) = delete;

    int32_t countRows() const { return rows_.count(); }
    void addRowString(const char16_t* text);
    // Before the index; at the end when the index is the count; nothing beyond.
    void insertRow(int32_t index, const char16_t* text);
    // In the order of the texts (their translations with kTranslateRows).
    void addRowSorted(const char16_t* text);
    // Ignored for an index without row.
    void setRowText(int32_t index, const char16_t* text);
    // A selected row that goes sets the selection to -1, reported as an edit.
    void removeRow(int32_t index);
    void removeAllRows();
    // Replaces the rows by copies of the container's strings (other items are skipped).
    void setRows(const CmContainer& strings);
    // An empty text for an index without row.
    const char16_t* getRowText(int32_t index) const;
    int32_t getSelection() { return selection_->getInt(); }
    // No reference added; lives as long as the list.
    UIntValue* getSelectionValue() const { return selection_; }
    // The object (not owned) learns of every selection the user makes.
    void attachSelectionTarget(CmObject* object, int32_t tag) { selection_->attach(object, tag, false); }
    void setFont(const UFont& font) { font_ = font; }
    // Grows the list to the right so that the widest text plus extra fits, at most to the
    // maximum width; never shrinks it.
    void widenToFit(int32_t extra, int32_t maximum);
    const UFont& getFont() const { return font_; }
    void setMarkedRow(int32_t row);
    int32_t getMarkedRow() const { return stringDef_->getMarkedRow(); }
    int32_t getListFlags() const { return listFlags_; }
    // The text of a committed rename into the selected row, reported as a selection again.
    void renameSelectedRow(const char16_t* text);

    // Under kCopyToClipboard the context menu offers "Copy To Clipboard", which puts the texts
    // of all rows, each ended by a line feed, on the clipboard as one text.
    int64_t notify(FMessage* message) override;

    // The view's selection, then the selection value set to the row as an edit.
    void selectRow(int32_t row) override;
    // The view's deselection, then the selection value -1 as an edit unless it is -1.
    void deselectRow(int32_t row) override;
    void deselectAll() override;

protected:
    ~UStringList() override;

private:
    // The range of the selection value and the view's row count after a change of the rows.
    void rowsChanged();
    // Grows column 0 to the text's width plus 6 under kGrowColumn.
    void fitColumnTo(const char16_t* text);
    void clearSelectionReported();
    void copyRowsToClipboard();
    bool insertText(int32_t index, const char16_t* text);

    int32_t listFlags_;
    // Held by reference, so that controls bound to it may keep it.
    UIntValue* selection_;
    UFont font_;
    CmLinkedList rows_;
    // Owned by the view; lives as long as it.
    UStringListDef* stringDef_;
};

} // namespace vorn
