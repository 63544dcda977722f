// The plug matrix: UMatrixValue, a value whose table (UPlugMatrixDef over a UMatrixView) shows
// cells an outside data source (IPlugMatrixSource) gives by row and column name, and the
// columns (UPlugColDef) the skin's "column" tags describe.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/matrix/umatrixdef.h"
#include "gui/values/unumericvalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UBitmap;
class UMatrixValue;

// The data of the table, by row and column name (8-bit). Every operation answers 0 on success.
// Its identifier is {60796A4B-556A-4B8E-8BCF-AFB5DB6FAEEF}.
class IPlugMatrixSource : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult getText(int32_t row, const char* column, String& text) = 0;
    virtual tresult setText(int32_t row, const char* column, const char16_t* text) = 0;
    virtual tresult getFlag(int32_t row, const char* column, uint8_t& flag) = 0;
    virtual tresult setFlag(int32_t row, const char* column, uint8_t flag) = 0;

protected:
    ~IPlugMatrixSource() override = default;
};

// The owner's hold on the table: {27394E7F-5D12-4630-9A0A-04BBC58F9AAF}. Without a view the row
// count is kept, and the operations that need the view do nothing or answer as stated.
class IPlugMatrix : public FUnknown
{
public:
    static const FUID& iid();

    // Keeps the source with a reference, releasing the old one; null detaches.
    virtual tresult setSource(IPlugMatrixSource* source) = 0;
    // The same count again redraws every row.
    virtual tresult setRowCount(int32_t count) = 0;
    // -1 redraws every row.
    virtual tresult redrawRow(int32_t row) = 0;
    // -1 selects (deselects) every row.
    virtual tresult selectRow(int32_t row) = 0;
    virtual tresult deselectRow(int32_t row) = 0;
    virtual int32_t getRowCount() = 0;
    // False without a view.
    virtual bool isRowSelected(int32_t row) = 0;
    // -1 without a view or a selection.
    virtual int32_t getSelectedRow() = 0;
    // A name no column has counts as column 0.
    virtual tresult showCell(const char* column, int32_t row) = 0;

protected:
    ~IPlugMatrix() override = default;
};

// One column: its name, kind (low 16 bits) and options, the text alignment and an icon.
class UPlugColDef : public CmObject
{
public:
    VORN_DECLARE_TYPE(UPlugColDef, CmObject)

    // Kinds, in the low 16 bits.
    static constexpr int32_t kText = 1;
    static constexpr int32_t kRowNumber = 2;
    static constexpr int32_t kCheckBox = 4;
    static constexpr int32_t kMarker = 8;
    static constexpr int32_t kIcon = 16;
    static constexpr int32_t kKindMask = 0xFFFF;
    // Options, in the high 16 bits.
    static constexpr int32_t kEditable = 0x10000;
    static constexpr int32_t kDoubleClickOnly = 0x20000;

    // The bitmap is held with a reference of the column's own.
    UPlugColDef(const ConstString& name, int32_t kindAndOptions, int32_t parameter, UBitmap* bitmap);
    UPlugColDef(const UPlugColDef& other);
    CmObject* clone() const override { return new UPlugColDef(*this); }

    const String& getName() const { return name_; }
    int32_t getType() const { return kindAndOptions_ & kKindMask; }
    // The kind and the options, as given.
    int32_t getKindAndOptions() const { return kindAndOptions_; }
    bool hasOption(int32_t option) const { return (kindAndOptions_ & option) != 0; }
    int32_t getParameter() const { return parameter_; }
    UBitmap* getBitmap() const { return bitmap_; }

protected:
    ~UPlugColDef() override;

private:
    String name_;
    int32_t kindAndOptions_;
    int32_t parameter_;
    UBitmap* bitmap_;
};

// The table's definition, owned by its value. GUI thread only.
class UPlugMatrixDef : public UMatrixDef
{
public:
    VORN_DECLARE_TYPE(UPlugMatrixDef, UMatrixDef)

    explicit UPlugMatrixDef(UMatrixValue* owner) : owner_(owner) {}
    UPlugMatrixDef(const UPlugMatrixDef&) = delete;

    void addColumn(const ConstString& name, int32_t kindAndOptions, int32_t parameter, UBitmap* bitmap);
    // The first column of exactly that name; -1 when none.
    int32_t findColumn(const char* name) const;
    int32_t countColumns() const { return int32_t(columns_.size()); }
    UPlugColDef* getColumn(int32_t index) const;

    void setSource(IPlugMatrixSource* source);
    IPlugMatrixSource* getSource() const { return source_; }
    // Called by the value as it goes; the definition then draws as enabled and reports no edits.
    void clearOwner() { owner_ = nullptr; }
    // The kept count, handed to the view when there is one.
    void setRowCount(int32_t count);
    int32_t getRowCount() const;

    // Stores the view and hands it the kept row count.
    void setMatrixView(UMatrixView* view) override;
    // The owner takes the row, as a user edit.
    bool rowSelected(int32_t row) override;
    bool drawCell(UDrawPort& port, const URect& rect, int32_t column, int32_t row) override;
    // A click on an editable cell of an enabled value: a flag cell toggles its flag through the
    // source, a text cell with a text opens an in-place editor over the cell.
    bool editCell(const URect& rect, int32_t column, int32_t row, bool continued) override;
    // The end of an in-place edit stores the text of the focus cell through the source.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~UPlugMatrixDef() override;

private:
    IPlugMatrixSource* source_ = nullptr;
    UMatrixValue* owner_;
    std::vector<IPtr<UPlugColDef>> columns_;
    int32_t rowCount_ = 0;
};

// The integer is the table's selected row; the maximum is the row count - 1. Created by code or
// by its class identifier {C1B3E7B4-72C5-4C60-8ED7-01E1DA039AB6} (answering its IValue2).
class UMatrixValue : public UIntValue, public IPlugMatrix
{
public:
    VORN_DECLARE_TYPE(UMatrixValue, UIntValue)

    UMatrixValue();
    // The columns and the kept row count, without source, view or selection.
    UMatrixValue(const UMatrixValue& other);
    CmObject* clone() const override { return new UMatrixValue(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UIntValue::addRef(); }
    uint32_t release() override { return UIntValue::release(); }

    // Selects the row in the view (nothing without one).
    void setInt(int32_t value) override;
    // The first selected row; 0 without a view.
    int32_t getInt() override;
    int32_t getMin() override { return 0; }
    void setMin(int32_t) override {}
    int32_t getMax() override { return getRowCount() - 1; }
    // The row count becomes maximum + 1.
    void setMax(int32_t value) override;
    // A change of the enabled state redraws the table too.
    void enable(bool state) override;

    tresult setSource(IPlugMatrixSource* source) override;
    tresult setRowCount(int32_t count) override;
    tresult redrawRow(int32_t row) override;
    tresult selectRow(int32_t row) override;
    tresult deselectRow(int32_t row) override;
    int32_t getRowCount() override;
    bool isRowSelected(int32_t row) override;
    int32_t getSelectedRow() override;
    tresult showCell(const char* column, int32_t row) override;

    UPlugMatrixDef* getDefinition() const { return definition_; }

    static const FUID& classId();

protected:
    ~UMatrixValue() override;

private:
    UMatrixView* view() const;

    UPlugMatrixDef* definition_;
};

} // namespace vorn
