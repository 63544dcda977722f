// UColumn and UColumnList: column layout queries and changes, archive and attribute forms, and
// the stored column setup.
#include "gui/matrix/ucolumnlist.h"

#include "base/bitset.h"
#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/udelegatingscheme.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

FUnknown* createColumn() { return new UColumn(); }
FUnknown* createColumnList() { return new UColumnList(0); }

constexpr int16_t kColumnVersion = 2;
constexpr int16_t kListVersion = 1;
constexpr int32_t kRestoredWidth = 100;
constexpr int32_t kRestoredMinWidth = 50;
constexpr int32_t kTitlePadding = 11;
constexpr const char* kSetupKey = "ColumnListSetup";

// The translation of the name; the name when the translation is empty.
String translated(const String& name)
{
    const char16_t* text = name.isEmpty() ? nullptr : UTranslator::translateText(name.text16());
    if (!text || !*text)
        return name;
    return String(text);
}

// A width as read from attributes, an archive or the stored setup, which may hold any number.
int32_t storedWidth(int32_t width) { return std::clamp(width, 0, UColumn::kMaxStoredWidth); }

} // namespace

MetaClass UColumn::metaClass("UColumn", &createColumn, nullptr, &CmObject::metaClass, kColumnVersion);
MetaClass UColumnList::metaClass("UColumnList", &createColumnList, nullptr, &CmObject::metaClass, kListVersion);

// ---------------------------------------------------------------------------------------------
// UColumn

UColumn::UColumn() : attributes_(new FAttributes()) {}

UColumn::UColumn(int32_t width, const ConstString& name, int32_t minWidth, bool translate, const ConstString& tooltip)
    : attributes_(new FAttributes()), width_(width), minWidth_(minWidth == -1 ? width : minWidth), name_(name),
      tooltip_(tooltip)
{
    if (translate && !name_.isEmpty()) {
        flags_ = kMovable | kVisible;
        title_ = translated(name_);
    } else {
        flags_ = kMovable | kVisible | kUntranslated;
        title_ = name_;
    }
}

UColumn::UColumn(const UColumn& other)
    : CmObject(other), attributes_(static_cast<FAttributes*>(other.attributes_->clone())), width_(other.width_),
      minWidth_(other.minWidth_), name_(other.name_), title_(other.title_), tooltip_(other.tooltip_),
      number_(other.number_), flags_(other.flags_), highlight_(other.highlight_)
{
}

UColumn::~UColumn() { attributes_->release(); }

UColumn* UColumn::cast(CmObject* object)
{
    return object && object->isTypeOf("UColumn", true) ? static_cast<UColumn*>(object) : nullptr;
}

void UColumn::setTitle(const ConstString& name)
{
    name_ = name;
    updateTitle();
}

void UColumn::updateTitle() { title_ = isUntranslated() ? name_ : translated(name_); }

bool UColumn::readBinary(CmStreamContext& archive)
{
    FStreamer& in = archive.getStreamer();
    int32_t width = 0;
    int32_t minWidth = 0;
    int32_t number = 0;
    String name;
    if (!in.readInt32(width) || !in.readInt32(minWidth) || !readArchivedString(in, name) || !in.readInt32(number))
        return false;
    uint32_t flags = flags_;
    if (archive.getVersion() == 0) {
        bool movable = false;
        if (!in.readBool(movable))
            return false;
        flags = movable ? (flags | kMovable) : (flags & ~uint32_t(kMovable));
    } else {
        int32_t all = 0;
        if (!in.readInt32(all))
            return false;
        flags = uint32_t(all);
    }
    if (archive.getVersion() >= 2 && !attributes_->readBinary(archive))
        return false;
    width_ = storedWidth(width);
    minWidth_ = storedWidth(minWidth);
    name_ = name;
    number_ = number;
    flags_ = flags;
    updateTitle();
    return archive.getResult() == 0;
}

bool UColumn::writeBinary(CmStreamContext& archive) const
{
    FStreamer& out = archive.getStreamer();
    out.writeInt32(width_);
    out.writeInt32(minWidth_);
    writeArchivedString(out, name_);
    out.writeInt32(number_);
    out.writeInt32(int32_t(flags_));
    attributes_->writeBinary(archive);
    return archive.getResult() == 0;
}

bool UColumn::store(FAttributes& attributes) const
{
    attributes.setInt("Width", width_);
    attributes.setInt("MinWidth", minWidth_);
    attributes.setInt("Number", number_);
    attributes.setInt("Flags", flags_);
    attributes.setString("Name", name_, true);
    attributes.setString("Tip", tooltip_, true);
    if (attributes_->countAttributes() > 0) {
        FAttributes* copy = static_cast<FAttributes*>(attributes_->clone());
        attributes.setObject("attributes", copy, true);
    }
    return true;
}

bool UColumn::restore(const FAttributes& attributes)
{
    width_ = attributes.getInt32("Width", width_) ? storedWidth(width_) : kRestoredWidth;
    minWidth_ = attributes.getInt32("MinWidth", minWidth_) ? storedWidth(minWidth_) : kRestoredMinWidth;
    attributes.getInt32("Number", number_);
    attributes.getUInt32("Flags", flags_);
    String text;
    if (attributes.getString("Name", text))
        name_ = text;
    updateTitle();
    text = String();
    if (attributes.getString("Tip", text))
        tooltip_ = text;
    attributes_->removeAll();
    if (FAttributes* stored = attributes.getAttributes("attributes")) {
        FAttributes* copy = static_cast<FAttributes*>(stored->clone());
        attributes_->release();
        attributes_ = copy;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// UColumnList

UColumnList::UColumnList(uint16_t listFlags) : flags_(listFlags) { columns_.setOwnership(CmContainer::kTakesOver); }

UColumnList::UColumnList(const UColumnList& other) : CmObject(other), flags_(other.flags_), sortingColumn_(other.sortingColumn_)
{
    columns_.setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < other.columns_.count(); ++i)
        columns_.append(other.columns_.at(i)->clone());
}

void UColumnList::assign(const UColumnList& other)
{
    if (&other == this)
        return;
    columns_.removeAll();
    for (int32_t i = 0; i < other.columns_.count(); ++i)
        columns_.append(other.columns_.at(i)->clone());
    flags_ = other.flags_;
    sortingColumn_ = other.sortingColumn_;
}

uint32_t UColumnList::columnFlagsFor(uint32_t addFlags) const
{
    uint32_t flags = 0;
    if (hasFlag(kMovable) && !(addFlags & kAddNotMovable))
        flags |= UColumn::kMovable;
    if (hasFlag(kSortable) && !(addFlags & kAddNotSortable))
        flags |= UColumn::kSortable;
    if (hasFlag(kHideable) && !(addFlags & kAddNotHideable))
        flags |= UColumn::kHideable;
    return flags;
}

bool UColumnList::isTranslatedFor(uint32_t addFlags) const { return !(addFlags & kAddUntranslated) && hasFlag(kTranslated); }

UColumn* UColumnList::addColumn(int32_t width, const ConstString& title, int32_t minWidth, uint32_t addFlags,
                                const ConstString& tooltip)
{
    const bool translate = isTranslatedFor(addFlags);
    if (width < 0 && title.length() > 0) {
        const String shown = translate ? translated(String(title)) : String(title);
        const UFont& font = UDelegatingScheme::getDefaultScheme()->getFont(UScheme::kColumnFont);
        width = getStringWidthWithFont(font, shown.text16()) + kTitlePadding;
    }
    if (width <= 0)
        return nullptr;
    auto* column = new UColumn(width, title, minWidth, translate, tooltip);
    column->setNumber(columns_.count());
    uint32_t flags = column->getFlags() & ~uint32_t(UColumn::kMovable);
    flags |= columnFlagsFor(addFlags);
    if (addFlags & kAddFixedWidth)
        flags |= UColumn::kFixedWidth;
    column->setFlags(flags);
    if (!columns_.append(column)) {
        column->release();
        return nullptr;
    }
    return column;
}

UColumn* UColumnList::insertColumn(int32_t position, int32_t width, const ConstString& title, int32_t minWidth,
                                   uint32_t addFlags, const ConstString& tooltip)
{
    if (width <= 0 || position < 0 || position > columns_.count())
        return nullptr;
    int32_t highest = -1;
    for (int32_t i = 0; i < columns_.count(); ++i)
        highest = std::max(highest, static_cast<UColumn*>(columns_.at(i))->getNumber());
    auto* column = new UColumn(width, title, minWidth, isTranslatedFor(addFlags), tooltip);
    column->setNumber(highest + 1);
    column->setFlags((column->getFlags() & ~uint32_t(UColumn::kMovable)) | columnFlagsFor(addFlags));
    if (!columns_.insertAt(position, column)) {
        column->release();
        return nullptr;
    }
    return column;
}

bool UColumnList::removeVisibleColumn(int32_t visibleIndex)
{
    if (visibleIndex < 0 || visibleIndex >= columns_.count())
        return false;
    UColumn* column = getVisibleColumn(visibleIndex);
    if (!column)
        return false;
    const int32_t removed = column->getNumber();
    const bool wasSorting = removed == sortingColumn_;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* other = static_cast<UColumn*>(columns_.at(i));
        if (other->getNumber() > removed)
            other->setNumber(other->getNumber() - 1);
    }
    if (removed < sortingColumn_) {
        --sortingColumn_;
        setFlag(kSortChanged, true);
        changed(kMsgChanged);
    }
    columns_.remove(column);
    // Compared with the sorting column as it was: a sorting column that only moved down by one
    // onto the removed number still sorts.
    if (wasSorting) {
        updateSortingColumn(true);
        // The column that takes over may carry the removed number after the renumbering: the
        // list is sorted by another column all the same.
        if (sortingColumn_ == removed) {
            setFlag(kSortChanged, true);
            changed(kMsgChanged);
        }
    }
    return true;
}

bool UColumnList::removeColumn(UColumn* column)
{
    if (!column || columns_.indexOfObject(column) < 0)
        return false;
    return columns_.remove(column);
}

int32_t UColumnList::countVisible() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < columns_.count(); ++i)
        count += static_cast<UColumn*>(columns_.at(i))->isVisible() ? 1 : 0;
    return count;
}

UColumn* UColumnList::getColumn(int32_t position) const { return static_cast<UColumn*>(columns_.at(position)); }

UColumn* UColumnList::getVisibleColumn(int32_t visibleIndex) const
{
    if (visibleIndex < 0)
        return nullptr;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->isVisible() && visibleIndex-- == 0)
            return column;
    }
    return nullptr;
}

UColumn* UColumnList::findColumn(int32_t number) const
{
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->getNumber() == number)
            return column;
    }
    return nullptr;
}

UColumn* UColumnList::findColumnByName(const ConstString& name) const
{
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->getName().compare(name) == 0)
            return column;
    }
    return nullptr;
}

int32_t UColumnList::positionOf(const UColumn* column) const { return columns_.indexOfObject(column); }

bool UColumnList::getColumnSpan(int32_t position, int32_t& left, int32_t& right) const
{
    if (position < 0 || position >= columns_.count())
        return false;
    int32_t x = 0;
    for (int32_t i = 0; i < position; ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->isVisible())
            x += column->getWidth();
    }
    left = x;
    right = x + getColumn(position)->getWidth();
    return true;
}

bool UColumnList::getColumnSpanByNumber(int32_t number, int32_t& left, int32_t& right) const
{
    UColumn* column = findColumn(number);
    return column && getColumnSpan(positionOf(column), left, right);
}

int32_t UColumnList::visibleIndexAtX(int32_t x) const
{
    int32_t right = 0;
    int32_t index = 0;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (!column->isVisible())
            continue;
        right += column->getWidth();
        if (right > x)
            return index;
        ++index;
    }
    return -1;
}

int32_t UColumnList::columnNumberAtX(int32_t x) const
{
    UColumn* column = getVisibleColumn(visibleIndexAtX(x));
    return column ? column->getNumber() : -1;
}

int32_t UColumnList::visibleIndexOf(int32_t number) const
{
    int32_t index = 0;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (!column->isVisible())
            continue;
        if (column->getNumber() == number)
            return index;
        ++index;
    }
    return -1;
}

int32_t UColumnList::columnNumberOfVisible(int32_t visibleIndex) const
{
    UColumn* column = getVisibleColumn(visibleIndex);
    return column ? column->getNumber() : -1;
}

int32_t UColumnList::totalVisibleWidth() const
{
    int32_t total = 0;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->isVisible())
            total += column->getWidth();
    }
    return total;
}

void UColumnList::getVisibleColumns(BitSet& out) const
{
    out.setSize(uint32_t(columns_.count()));
    out.clearAll();
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->isVisible() && column->getNumber() >= 0)
            out.setBit(uint32_t(column->getNumber()));
    }
}

bool UColumnList::setColumnWidth(int32_t number, int32_t width)
{
    UColumn* column = findColumn(number);
    if (!column)
        return false;
    width = std::max(width, column->getMinWidth());
    if (width != column->getWidth()) {
        column->setWidth(width);
        deferUpdate(kMsgChanged);
    }
    return true;
}

bool UColumnList::setMinWidth(int32_t number, int32_t minWidth)
{
    UColumn* column = findColumn(number);
    if (!column)
        return false;
    column->setMinWidth(minWidth);
    if (column->getWidth() < minWidth) {
        column->setWidth(minWidth);
        changed(kMsgChanged);
    }
    return true;
}

bool UColumnList::moveColumn(int32_t from, int32_t to)
{
    const int32_t count = columns_.count();
    if (from == to || count < 2 || from < 0 || from >= count || to < 0 || to >= count)
        return false;
    UColumn* moved = getColumn(from);
    if (!moved->isMovable())
        return false;
    for (int32_t i = std::min(from, to); i <= std::max(from, to); ++i) {
        if (!getColumn(i)->isMovable())
            return false;
    }
    // Taken out without being released: the list's reference moves with it.
    columns_.setOwnership(CmContainer::kHoldsPlain);
    columns_.remove(moved);
    columns_.insertAt(to, moved);
    columns_.setOwnership(CmContainer::kTakesOver);
    changed(kMsgChanged);
    return true;
}

bool UColumnList::setColumnVisible(int32_t number, bool visible)
{
    UColumn* column = findColumn(number);
    if (!column)
        return false;
    if (!column->isHideable())
        visible = true;
    if (visible == column->isVisible())
        return false;
    column->setFlag(UColumn::kVisible, visible);
    if (!visible && number == sortingColumn_)
        updateSortingColumn(false);
    setFlag(kVisibilityChanged, true);
    changed(kMsgChanged);
    return true;
}

bool UColumnList::setVisibleColumns(const BitSet& numbers)
{
    bool any = false;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        const bool visible = !column->isHideable() ||
                             (column->getNumber() >= 0 && numbers.getBit(uint32_t(column->getNumber())));
        if (visible != column->isVisible()) {
            column->setFlag(UColumn::kVisible, visible);
            any = true;
        }
    }
    if (any) {
        UColumn* sorting = findColumn(sortingColumn_);
        if (sorting && !sorting->isVisible())
            updateSortingColumn(false);
        setFlag(kVisibilityChanged, true);
        changed(kMsgChanged);
    }
    return true;
}

void UColumnList::updateSortingColumn(bool notify)
{
    int32_t found = -1;
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (column->isVisible() && column->isSortable()) {
            found = column->getNumber();
            break;
        }
    }
    if (found == sortingColumn_)
        return;
    sortingColumn_ = found;
    setFlag(kSortChanged, true);
    if (notify)
        changed(kMsgChanged);
}

void UColumnList::setSetupName(const ConstString& name)
{
    setupName_ = name;
    loadSetup();
}

void UColumnList::saveSetup() const
{
    if (setupName_.isEmpty())
        return;
    auto* setup = new FAttributes();
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        auto* entry = new FAttributes();
        entry->setInt("width", column->getWidth());
        entry->setInt("number", column->getNumber());
        entry->setInt("visible", column->isVisible() ? 1 : 0);
        setup->addSubAttributes("columns", entry);
    }
    FDefaultPool::instance().setObject(setupName_.text8(), kSetupKey, setup, 0);
}

void UColumnList::loadSetup()
{
    if (setupName_.isEmpty())
        return;
    CmObject* stored = FDefaultPool::instance().getObject(setupName_.text8(), kSetupKey, "FAttributes", 0);
    if (!stored || !stored->isA("FAttributes"))
        return;
    auto* setup = static_cast<FAttributes*>(stored);
    std::vector<UColumn*> order;
    setup->resetList("columns");
    while (FAttributes* entry = setup->getNextSubAttributes("columns")) {
        int32_t number = 0;
        UColumn* column = entry->getInt32("number", number) ? findColumn(number) : nullptr;
        if (column && std::find(order.begin(), order.end(), column) == order.end()) {
            int32_t width = 0;
            if (entry->getInt32("width", width))
                column->setWidth(storedWidth(width));
            bool visible = false;
            if (entry->getBool("visible", visible))
                column->setFlag(UColumn::kVisible, visible);
            order.push_back(column);
        }
        entry->release();
    }
    for (int32_t i = 0; i < columns_.count(); ++i) {
        auto* column = static_cast<UColumn*>(columns_.at(i));
        if (std::find(order.begin(), order.end(), column) == order.end())
            order.push_back(column);
    }
    // The same columns in the new order: the references stay with the list.
    columns_.setOwnership(CmContainer::kHoldsPlain);
    columns_.removeAll();
    for (UColumn* column : order)
        columns_.append(column);
    columns_.setOwnership(CmContainer::kTakesOver);
}

bool UColumnList::readBinary(CmStreamContext& archive)
{
    columns_.removeAll();
    if (!columns_.readBinary(archive)) {
        columns_.setOwnership(CmContainer::kTakesOver);
        return false;
    }
    // Only columns belong here; the list owns what it read whatever mode was stored.
    for (int32_t i = columns_.count() - 1; i >= 0; --i) {
        if (!UColumn::cast(columns_.at(i)))
            columns_.removeAt(i);
    }
    columns_.setOwnership(CmContainer::kTakesOver);
    FStreamer& in = archive.getStreamer();
    if (archive.getVersion() >= 1) {
        uint16_t flags = 0;
        int16_t sorting = 0;
        if (!in.readInt16u(flags) || !in.readInt16(sorting))
            return false;
        flags_ = flags;
        sortingColumn_ = sorting;
    } else {
        int32_t flags = 0;
        if (!in.readInt32(flags))
            return false;
        flags_ = uint16_t(flags & 0xFFFF);
        sortingColumn_ = 0;
    }
    setFlag(kTranslated, true);
    return archive.getResult() == 0;
}

bool UColumnList::writeBinary(CmStreamContext& archive) const
{
    if (!columns_.writeBinary(archive))
        return false;
    FStreamer& out = archive.getStreamer();
    out.writeInt16u(flags_);
    out.writeInt16(int16_t(sortingColumn_));
    return archive.getResult() == 0;
}

bool UColumnList::store(FAttributes& attributes) const
{
    for (int32_t i = 0; i < columns_.count(); ++i)
        attributes.addObject("Columns", columns_.at(i), false);
    attributes.setInt("Flags", flags_);
    attributes.setInt("SortingCol", sortingColumn_);
    return true;
}

bool UColumnList::restore(const FAttributes& attributes)
{
    // Reading moves the list's position, which is bookkeeping of the set, not its content.
    FAttributes& source = const_cast<FAttributes&>(attributes);
    // The columns are read before the old ones go: a set this list stored refers to them.
    std::vector<CmObject*> read;
    source.resetList("Columns");
    const int32_t count = source.getListCount("Columns");
    for (int32_t i = 0; i < count; ++i)
        if (CmObject* item = source.getNextObject("Columns", "UColumn"))
            read.push_back(item);
    source.resetList("Columns");
    columns_.removeAll();
    for (CmObject* item : read)
        if (!columns_.append(item))
            item->release();
    attributes.getUInt16("Flags", flags_);
    attributes.getInt32("SortingCol", sortingColumn_);
    return true;
}

void UColumnList::updateDone(int32_t message)
{
    setFlag(kSortChanged | kDirectionChanged | kVisibilityChanged, false);
    CmObject::updateDone(message);
}

} // namespace vorn
