// UColumn and UColumnList: the columns of a list view (order, widths, visibility, titles, the
// sorting column), their archive and attribute forms and the user's stored column setup; and
// IColumnWidth, which tells a header the preferred width of a column.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

#include <cstdint>

namespace vorn {

class BitSet;
class FAttributes;

// Asked by a column header for the width that fits a column's content (a double click on the
// column's right edge). Not reference counted through the list: the owner keeps it alive.
class IColumnWidth
{
public:
    virtual int32_t getPreferredWidth(int32_t columnNumber) = 0;

protected:
    virtual ~IColumnWidth() = default;
};

// One column. GUI thread.
class UColumn : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColumn, CmObject)

    enum Flags : uint32_t
    {
        kMovable = 0x1,
        kVisible = 0x2,
        kSortable = 0x4,
        kHideable = 0x8,
        kUntranslated = 0x10,
        kFixedWidth = 0x20,
        kBitmapTitle = 0x40,
    };

    // The widest a width or minimum width read from attributes, an archive or the stored setup
    // may be (the column chooser's largest width); negative ones read as 0.
    static constexpr int32_t kMaxStoredWidth = 10000;

    // Width 0, minimum 0, empty texts, movable, visible and untranslated.
    UColumn();
    // A minimum width of -1 means the width. With translate (and a name) the title is the
    // name's translation (the name when that is empty) and the flags start movable and visible;
    // otherwise the title is the name and the flags also mark it untranslated.
    UColumn(int32_t width, const ConstString& name, int32_t minWidth, bool translate, const ConstString& tooltip);
    // Copies every field, the attributes as a copy of their own.
    UColumn(const UColumn& other);
    UColumn& operator=(const UColumn&) = delete;
    CmObject* clone() const override { return new UColumn(*this); }

    // The object itself when it is a "UColumn"; else null.
    static UColumn* cast(CmObject* object);

    // int32 width, int32 minimum, archived name, int32 number, int32 flags, the attributes;
    // version 0 held a boolean (movable) in place of the flags and no attributes.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Width", "MinWidth", "Number", "Flags", "Name", "Tip" and "attributes" when not empty.
    bool store(FAttributes& attributes) const override;
    // Missing "Width" gives 100, missing "MinWidth" 50; always true.
    bool restore(const FAttributes& attributes) override;

    // Sets the name; the title is the name when the column is untranslated, else its
    // translation (the name when the translation is empty).
    void setTitle(const ConstString& name);

    int32_t getWidth() const { return width_; }
    void setWidth(int32_t width) { width_ = width; }
    int32_t getMinWidth() const { return minWidth_; }
    void setMinWidth(int32_t width) { minWidth_ = width; }
    const String& getName() const { return name_; }
    const String& getTitle() const { return title_; }
    const String& getTooltip() const { return tooltip_; }
    void setTooltip(const ConstString& text) { tooltip_ = text; }
    int32_t getNumber() const { return number_; }
    void setNumber(int32_t number) { number_ = number; }
    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    bool hasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool isVisible() const { return hasFlag(kVisible); }
    bool isMovable() const { return hasFlag(kMovable); }
    bool isSortable() const { return hasFlag(kSortable); }
    bool isHideable() const { return hasFlag(kHideable); }
    bool isUntranslated() const { return hasFlag(kUntranslated); }
    bool isFixedWidth() const { return hasFlag(kFixedWidth); }
    uint8_t getHighlight() const { return highlight_; }
    void setHighlight(uint8_t state) { highlight_ = state; }
    // The owner's free attributes of the column; owned by the column.
    FAttributes& getAttributes() const { return *attributes_; }

protected:
    ~UColumn() override;

private:
    void updateTitle();

    FAttributes* attributes_;
    int32_t width_ = 0;
    int32_t minWidth_ = 0;
    String name_;
    String title_;
    String tooltip_;
    int32_t number_ = 0;
    uint32_t flags_ = kMovable | kVisible | kUntranslated;
    uint8_t highlight_ = 0;
};

// The columns of a list in display order. Positions count all columns, visible indexes only the
// visible ones, numbers are the columns' stored identities. Change messages are 1; the flags
// kSortChanged, kDirectionChanged and kVisibilityChanged say what changed and are cleared once
// the dependents were told. GUI thread.
class UColumnList : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UColumnList, CmObject)

    enum ListFlags : uint16_t
    {
        kMovable = 0x1,
        kResizable = 0x2,
        kTranslated = 0x4,
        kSortable = 0x8,
        kHideable = 0x10,
        kDescending = 0x20,
        kSortChanged = 0x40,
        kDirectionChanged = 0x80,
        kVisibilityChanged = 0x100,
        kHideMenu = 0x200,
    };

    // Flags of addColumn and insertColumn: each opts a column out of what the list would give it,
    // except kAddFixedWidth.
    enum AddFlags : uint32_t
    {
        kAddNotMovable = 0x1,
        kAddFixedWidth = 0x2,
        kAddUntranslated = 0x4,
        kAddNotSortable = 0x8,
        kAddNotHideable = 0x10,
    };

    explicit UColumnList(uint16_t listFlags = 0);
    // The flags, the sorting column and clones of the columns; no width provider, no setup name.
    UColumnList(const UColumnList& other);
    UColumnList& operator=(const UColumnList&) = delete;
    CmObject* clone() const override { return new UColumnList(*this); }
    // Takes the other's columns (as clones), flags and sorting column; the width provider and
    // the setup name stay.
    void assign(const UColumnList& other);

    // Appends a column numbered by the count before adding. A negative width with a title is the
    // title's width in the header font plus 11. Null (nothing added) for a width of 0 or less.
    UColumn* addColumn(int32_t width, const ConstString& title, int32_t minWidth = -1, uint32_t addFlags = 0,
                       const ConstString& tooltip = ConstString());
    // Inserts at the position with number = highest number + 1; kAddFixedWidth is not applied.
    // Null for a width of 0 or less or a position outside 0..count.
    UColumn* insertColumn(int32_t position, int32_t width, const ConstString& title, int32_t minWidth = -1,
                          uint32_t addFlags = 0, const ConstString& tooltip = ConstString());
    UColumn* addColumnAt(int32_t width, const ConstString& title, int32_t minWidth = -1, uint32_t addFlags = 0,
                         const ConstString& tooltip = ConstString())
    {
        return insertColumn(0, width, title, minWidth, addFlags, tooltip);
    }
    // Removes the n-th visible column, renumbering the columns above it and following the
    // sorting column; false when there is no such column.
    bool removeVisibleColumn(int32_t visibleIndex);
    // Removes and releases the column without renumbering; false when it is not in the list.
    bool removeColumn(UColumn* column);

    int32_t getColumnCount() const { return columns_.count(); }
    int32_t countVisible() const;
    // The column at a position (all columns), or null.
    UColumn* getColumn(int32_t position) const;
    UColumn* getVisibleColumn(int32_t visibleIndex) const;
    UColumn* findColumn(int32_t number) const;
    UColumn* findColumnByName(const ConstString& name) const;
    // -1 when absent.
    int32_t positionOf(const UColumn* column) const;
    // left = the visible widths before the position, right = left + the column's width (also for
    // a hidden column); false beyond the end.
    bool getColumnSpan(int32_t position, int32_t& left, int32_t& right) const;
    bool getColumnSpanByNumber(int32_t number, int32_t& left, int32_t& right) const;
    // The first visible column whose right edge lies beyond x; -1 when none.
    int32_t visibleIndexAtX(int32_t x) const;
    int32_t columnNumberAtX(int32_t x) const;
    // -1 for a hidden or absent column.
    int32_t visibleIndexOf(int32_t number) const;
    int32_t columnNumberOfVisible(int32_t visibleIndex) const;
    int32_t totalVisibleWidth() const;
    // Sized to the column count, with the bits of the visible columns' numbers set.
    void getVisibleColumns(BitSet& out) const;

    // Raised to the minimum; a real change sends the deferred message 1. False for no column.
    bool setColumnWidth(int32_t number, int32_t width);
    // A narrower column is widened to the minimum and the message 1 sent at once.
    bool setMinWidth(int32_t number, int32_t minWidth);
    // Moves the column at from to the position to (message 1 at once); false when nothing may
    // move: the same position, no column there, fewer than two columns or an immovable column
    // between the two positions.
    bool moveColumn(int32_t from, int32_t to);
    // A column that is not hideable is always visible. True (message 1 at once) only for a change.
    bool setColumnVisible(int32_t number, bool visible);
    // Every column visible that is not hideable or whose number is in the set; one message 1 when
    // anything changed. True.
    bool setVisibleColumns(const BitSet& numbers);
    // The first visible sortable column becomes the sorting column (-1 when none); a change sets
    // kSortChanged and, with notify, sends the message 1 at once.
    void updateSortingColumn(bool notify);

    int32_t getSortingColumn() const { return sortingColumn_; }
    // Without notification.
    void setSortingColumn(int32_t number) { sortingColumn_ = number; }
    bool isDescending() const { return hasFlag(kDescending); }
    void setDescending(bool on) { setFlag(kDescending, on); }
    bool visibilityChanged() const { return hasFlag(kVisibilityChanged); }
    void setVisibilityChanged(bool on) { setFlag(kVisibilityChanged, on); }
    bool isTranslated() const { return hasFlag(kTranslated); }
    bool addsHideable() const { return hasFlag(kHideable); }
    bool hasHideMenu() const { return hasFlag(kHideMenu); }
    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    bool hasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
    void setFlag(uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); }

    // Not retained; the provider outlives the list's use of it.
    void setWidthProvider(IColumnWidth* provider) { widthProvider_ = provider; }
    IColumnWidth* getWidthProvider() const { return widthProvider_; }

    // Stores the name and loads the stored setup of that name.
    void setSetupName(const ConstString& name);
    const String& getSetupName() const { return setupName_; }
    // Writes the widths, numbers and visibility of all columns to the user defaults under the
    // setup name as "ColumnListSetup"; nothing without a name.
    void saveSetup() const;
    // Reorders, resizes and shows or hides the columns as stored; columns the setup does not
    // name follow in their order. Sends no message; nothing without a name or a stored setup.
    void loadSetup();

    // The columns in their container's archive form, then uint16 flags and int16 sorting column
    // (version 0: int32 flags, no sorting column). Reading sets kTranslated.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // The list "Columns" of column objects, "Flags" and "SortingCol".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // Clears the change flags once the dependents were told.
    void updateDone(int32_t message) override;

    const CmLinkedList& getColumns() const { return columns_; }

protected:
    ~UColumnList() override = default;

private:
    uint32_t columnFlagsFor(uint32_t addFlags) const;
    bool isTranslatedFor(uint32_t addFlags) const;

    CmLinkedList columns_;
    uint16_t flags_;
    int32_t sortingColumn_ = 0;
    IColumnWidth* widthProvider_ = nullptr;
    String setupName_;
};

} // namespace vorn
