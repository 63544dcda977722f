// FTagNode: element creation by kind and tag, the tree operations, the XML output, the
// attribute-list helpers, the compiled-skin strings and the skin option word.
#include "gui/skin/ftagnode.h"

#include "base/buffer.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/xmlentities.h"
#include "collect/cmarray.h"
#include "collect/fxmlparser.h"
#include "gui/skin/uiwizard.h"
#include "storage/fxmlwriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

namespace {

std::atomic<uint32_t> skinOptions{kDefaultSkinOptions};

// The longest compiled string a reader accepts.
constexpr int32_t kMaxCompiledString = 50000;

const FXmlAttribute* attributeAt(const CmArray& list, int32_t index)
{
    return static_cast<const FXmlAttribute*>(list.at(index));
}

int32_t findAttributeIndex(const CmArray& list, const char* name)
{
    if (!name)
        return -1;
    // The first letters are compared before the whole names: most names of a list differ there.
    for (int32_t i = 0; i < list.count(); ++i) {
        const FXmlAttribute* attribute = attributeAt(list, i);
        const char* text = attribute ? attribute->getName().text8() : nullptr;
        if (text && text[0] == name[0] && std::strcmp(text, name) == 0)
            return i;
    }
    return -1;
}

// Adds the attribute, doubling a full list first when it grows by steps: attribute lists grow
// by 10 slots, which would copy a list of many attributes over again for every tenth one added.
// A list of fixed size stays as it is.
bool addAttribute(CmArray& list, FXmlAttribute* attribute)
{
    if (list.getGrowth() > 0 && list.count() == list.total()) {
        const int64_t doubled = std::max<int64_t>(10, int64_t(list.total()) * 2);
        list.setCapacity(int32_t(std::min<int64_t>(doubled, std::numeric_limits<int32_t>::max())));
    }
    return list.add(attribute);
}

} // namespace

// ---- skin options ----

uint32_t getSkinOptions()
{
    return skinOptions.load(std::memory_order_relaxed);
}

void setSkinOptions(uint32_t options)
{
    skinOptions.store(options, std::memory_order_relaxed);
}

bool isSkinOptionSet(uint32_t option)
{
    return (getSkinOptions() & option) != 0;
}

uint32_t changeSkinOption(uint32_t option, bool on)
{
    const uint32_t previous = getSkinOptions();
    setSkinOptions(on ? (previous | option) : (previous & ~option));
    return previous;
}

// ---- tag names ----

const char* tagNameOfKind(int32_t code)
{
    return code >= 0 && code < kTagKindCount ? kTagTable[code].tag : kTagTable[kTagUnknown].tag;
}

int32_t kindOfTagName(const char* tag)
{
    if (!tag)
        return -1;
    // The kind codes in the order of their tags, made once: a binary search in place of a scan
    // of the table for every element read. The tags of the table are distinct.
    static const std::array<int32_t, kTagKindCount> byTag = [] {
        std::array<int32_t, kTagKindCount> codes{};
        for (int32_t code = 0; code < kTagKindCount; ++code)
            codes[size_t(code)] = code;
        std::sort(codes.begin(), codes.end(),
                  [](int32_t a, int32_t b) { return std::strcmp(kTagTable[a].tag, kTagTable[b].tag) < 0; });
        return codes;
    }();
    const auto found = std::lower_bound(byTag.begin(), byTag.end(), tag, [](int32_t code, const char* wanted) {
        return std::strcmp(kTagTable[code].tag, wanted) < 0;
    });
    return found != byTag.end() && std::strcmp(kTagTable[*found].tag, tag) == 0 ? *found : -1;
}

// ---- attribute lists ----

const char* getAttribute(const CmArray& list, const char* name)
{
    const int32_t index = findAttributeIndex(list, name);
    return index >= 0 ? attributeAt(list, index)->getValue().text8() : nullptr;
}

const char* getLastAttribute(const CmArray& list, const char* name)
{
    for (int32_t i = list.count() - 1; name && i >= 0; --i) {
        const FXmlAttribute* attribute = attributeAt(list, i);
        if (attribute && std::strcmp(attribute->getName().text8(), name) == 0)
            return attribute->getValue().text8();
    }
    return nullptr;
}

bool setAttribute(CmArray& list, const char* name, const char* text)
{
    if (!name)
        return false;
    FXmlAttribute* attribute = new (std::nothrow) FXmlAttribute(name, text ? text : "");
    if (!attribute)
        return false;
    const int32_t index = findAttributeIndex(list, name);
    const bool stored = index >= 0 ? list.replaceAt(index, attribute) : addAttribute(list, attribute);
    if (!stored)
        attribute->release();
    return stored;
}

bool setAttributes(CmArray& list, const CmArray& from)
{
    // Positions in the list by name, the first of a name winning: an open-addressing table that
    // reads the names from the list itself, sized so that it stays at most half full with every
    // name of both lists.
    size_t size = 16;
    while (size < 2 * (size_t(list.count()) + size_t(from.count())))
        size *= 2;
    std::vector<int32_t> positions;
    try {
        positions.assign(size, -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t mask = size - 1;
    // The slot holding the name's position, else the free slot where it goes.
    const auto slotOf = [&](std::string_view name) {
        size_t slot = std::hash<std::string_view>{}(name) & mask;
        while (positions[slot] >= 0 && attributeAt(list, positions[slot])->getName().text8() != name)
            slot = (slot + 1) & mask;
        return slot;
    };
    for (int32_t i = 0; i < list.count(); ++i) {
        const size_t slot = slotOf(attributeAt(list, i)->getName().text8());
        if (positions[slot] < 0)
            positions[slot] = i;
    }
    for (int32_t i = 0; i < from.count(); ++i) {
        const FXmlAttribute* source = attributeAt(from, i);
        FXmlAttribute* attribute =
            new (std::nothrow) FXmlAttribute(source->getName().text8(), source->getValue().text8());
        if (!attribute)
            return false;
        const size_t slot = slotOf(attribute->getName().text8());
        const bool stored =
            positions[slot] >= 0 ? list.replaceAt(positions[slot], attribute) : addAttribute(list, attribute);
        if (!stored) {
            attribute->release();
            return false;
        }
        if (positions[slot] < 0)
            positions[slot] = list.count() - 1;
    }
    return true;
}

const char* getAttributeAt(const CmArray& list, int32_t index)
{
    const FXmlAttribute* attribute = attributeAt(list, index);
    return attribute ? attribute->getValue().text8() : nullptr;
}

CmArray* makeAttributeList()
{
    CmArray* list = new (std::nothrow) CmArray(0, 10);
    if (list)
        list->setOwnership(CmContainer::kTakesOver);
    return list;
}

CmArray* copyAttributeList(const CmArray& list)
{
    CmArray* copy = makeAttributeList();
    // An attribute is never changed while another holder has it, so the copy holds the same ones.
    for (int32_t i = 0; copy && i < list.count(); ++i) {
        auto* attribute = const_cast<FXmlAttribute*>(attributeAt(list, i));
        if (!attribute)
            continue;
        attribute->addRef();
        if (!addAttribute(*copy, attribute))
            attribute->release();
    }
    return copy;
}

CmArray* makeAttributeList(const FXmlAttributeList& attributes)
{
    CmArray* list = makeAttributeList();
    for (int32_t i = 0; list && i < attributes.count(); ++i) {
        auto* attribute = const_cast<FXmlAttribute*>(attributes.at(i));
        if (!attribute)
            continue;
        // The parser leaves an attribute that the list holds as it is, so one of 8-bit texts is
        // shared; the lists hold 8-bit texts, so a widened value is narrowed into a copy.
        FXmlAttribute* entry = nullptr;
        if (!attribute->getName().isWide() && !attribute->getValue().isWide()) {
            attribute->addRef();
            entry = attribute;
        } else {
            entry = new (std::nothrow) FXmlAttribute(attribute->getName().text8(), attribute->getValue().text8());
        }
        if (entry && !addAttribute(*list, entry))
            entry->release();
    }
    return list;
}

bool writeCompiledAttributes(FStreamer& writer, const CmArray* list)
{
    const int32_t count = list ? list->count() : 0;
    if (!writer.writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const FXmlAttribute* attribute = attributeAt(*list, i);
        const ConstString empty;
        if (!writeCompiledString(writer, attribute ? static_cast<const ConstString&>(attribute->getName()) : empty)
            || !writeCompiledString(writer, attribute ? static_cast<const ConstString&>(attribute->getValue()) : empty))
            return false;
    }
    return true;
}

bool readCompiledAttributes(FStreamer& reader, CmArray& list)
{
    int32_t count = 0;
    if (!reader.readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        String name;
        String value;
        if (!readCompiledString(reader, name) || !readCompiledString(reader, value))
            return false;
        FXmlAttribute* attribute = new (std::nothrow) FXmlAttribute(std::move(name), std::move(value));
        if (!attribute)
            return false;
        if (!addAttribute(list, attribute)) {
            attribute->release();
            return false;
        }
    }
    return true;
}

// ---- compiled strings ----

bool writeCompiledString(FStreamer& writer, const ConstString& text)
{
    if (text.isEmpty())
        return writer.writeInt32(0);
    if (!text.isWide()) {
        const int32_t n = text.length();
        return writer.writeInt32(n + 1) && writer.writeRaw(text.text8(), n) == n && writer.writeInt8(0);
    }
    const int32_t needed = wideToMultiByte(kCodePageUtf8, text.text16(), text.length(), nullptr, 0);
    std::vector<char> bytes;
    try {
        bytes.resize(size_t(needed > 0 ? needed : 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t written =
        needed > 0 ? wideToMultiByte(kCodePageUtf8, text.text16(), text.length(), bytes.data(), needed) : 0;
    static const uint8_t kEndMark[3] = {0xEF, 0xBB, 0xBF};
    return writer.writeInt32(written + 1 + 3) && writer.writeRaw(bytes.data(), written) == written
           && writer.writeInt8(0) && writer.writeRaw(kEndMark, 3) == 3;
}

bool readCompiledString(FStreamer& reader, String& text)
{
    text.assign8("");
    int32_t n = 0;
    if (!reader.readInt32(n))
        return false;
    if (n < 1)
        return true;
    if (n > kMaxCompiledString) {
        reader.seek(n, FStreamer::kSeekCurrent);
        return false;
    }
    // Most strings are names and short values: they are read on the stack.
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* bytes = small;
    if (size_t(n) >= sizeof small) {
        try {
            large.resize(size_t(n) + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        bytes = large.data();
    }
    if (reader.readRaw(bytes, n) != n)
        return false;
    bytes[n] = 0;
    const auto isMark = [&](int32_t at) { return bytes[at] == 0xEF && bytes[at + 1] == 0xBB && bytes[at + 2] == 0xBF; };
    if (n >= 4 && isMark(n - 3)) {
        bytes[size_t(n - 4)] = 0;
        text.assignUtf8(reinterpret_cast<const char*>(bytes));
    } else if (n >= 4 && isMark(0)) {
        bytes[size_t(n - 1)] = 0;
        text.assignUtf8(reinterpret_cast<const char*>(bytes + 3));
    } else {
        const int32_t length = bytes[size_t(n - 1)] == 0 ? n - 1 : n;
        text.assign8(reinterpret_cast<const char*>(bytes), length, false);
    }
    return true;
}

// ---- FTagNode ----

FTagNode::FTagNode() : children_(0, 10) {}

FTagNode::~FTagNode()
{
    deleteChildren();
}

void FTagNode::readAttributes(const CmArray& attributes)
{
    name_.assign8(getAttribute(attributes, "name"));
    data_.assign8(getAttribute(attributes, "data"));
}

void FTagNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "name", name_.text8());
    setAttribute(attributes, "data", data_.text8());
}

const char* FTagNode::getReferenceAttribute(const char*) const
{
    return nullptr;
}

void FTagNode::resolve()
{
    for (int32_t i = 0; i < countChildren(); ++i)
        children_[i]->resolve();
}

bool FTagNode::isComplete() const
{
    return true;
}

void FTagNode::setText(const ConstString&) {}

const String* FTagNode::getText() const
{
    return nullptr;
}

UIDescription* FTagNode::getDescription() const
{
    return parent_ ? parent_->getDescription() : nullptr;
}

bool FTagNode::readCompiled(FStreamer& reader)
{
    return readCompiledString(reader, name_) && readCompiledString(reader, data_);
}

bool FTagNode::writeCompiled(FStreamer& writer) const
{
    return writeCompiledString(writer, name_) && writeCompiledString(writer, data_);
}

FTagNode* FTagNode::newInstance() const
{
    return new (std::nothrow) FTagNode;
}

int32_t FTagNode::getKind() const
{
    return kTagUnknown;
}

bool FTagNode::isKind(int32_t code) const
{
    return code == kTagUnknown;
}

FTagNode* FTagNode::createByKind(int32_t code)
{
    if (code < 0 || code >= kTagKindCount || !kTagTable[code].create)
        return nullptr;
    return kTagTable[code].create();
}

FTagNode* FTagNode::createByTag(const char* tag, const CmArray& attributes)
{
    FTagNode* element = createByKind(kindOfTagName(tag));
    if (element)
        element->readAttributes(attributes);
    return element;
}

FTagNode* FTagNode::getChild(int32_t index) const
{
    return index >= 0 && index < children_.total() ? children_[index] : nullptr;
}

int32_t FTagNode::indexOfChild(const FTagNode* child) const
{
    for (int32_t i = 0; i < children_.total(); ++i) {
        if (children_[i] == child)
            return i;
    }
    return -1;
}

void FTagNode::addChild(FTagNode* child)
{
    if (!child)
        return;
    if (!isSkinOptionSet(kSkinSortedLookup)) {
        appendChild(child);
        return;
    }
    const int32_t count = children_.total();
    const ConstString& name = child->name_;
    if (count == 0 || children_[count - 1]->name_.compare(name) <= 0) {
        appendChild(child);
        return;
    }
    if (children_[0]->name_.compare(name) > 0) {
        insertChild(child, 0);
        return;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    int32_t mid = hi / 2;
    while (lo <= hi) {
        const int32_t order = children_[mid]->name_.compare(name);
        if (order == 0)
            break;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = (lo + hi) / 2;
    }
    // Behind every child that does not sort after the new name, so equal names keep their order.
    while (mid < count && children_[mid]->name_.compare(name) <= 0)
        ++mid;
    insertChild(child, mid);
}

void FTagNode::appendChild(FTagNode* child)
{
    insertChild(child, -1);
}

void FTagNode::reserveChildren(int32_t count)
{
    const int32_t wanted = count < kMaxReservedChildren ? count : kMaxReservedChildren;
    if (wanted > children_.size())
        children_.setCapacity(wanted);
}

void FTagNode::insertChild(FTagNode* child, int32_t index)
{
    if (!child)
        return;
    if (index < 0 || index > children_.total())
        index = children_.total();
    child->parent_ = this;
    children_.insertAt(index, child);
}

bool FTagNode::removeChild(FTagNode* child)
{
    const int32_t index = indexOfChild(child);
    if (index < 0)
        return false;
    children_.removeAt(index);
    return true;
}

int32_t FTagNode::removeChildrenOfKind(int32_t code)
{
    int32_t removed = 0;
    for (int32_t i = children_.total() - 1; i >= 0; --i) {
        if (children_[i]->getKind() == code) {
            children_.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

void FTagNode::deleteChildren()
{
    // Detach the list first: a child's destructor must not see its siblings half deleted.
    while (children_.total() > 0) {
        FTagNode* child = children_[children_.total() - 1];
        children_.removeAt(children_.total() - 1);
        delete child;
    }
}

void FTagNode::shiftSourceFile(int32_t offset)
{
    sourceFile_ += offset;
    for (int32_t i = 0; i < children_.total(); ++i)
        children_[i]->shiftSourceFile(offset);
}

FTagNode* FTagNode::findChild(const char* name, int32_t code, bool recursive) const
{
    const ConstString wanted(name);
    for (int32_t i = 0; i < children_.total(); ++i) {
        FTagNode* child = children_[i];
        if (child->name_.compare(wanted) == 0 && child->isKind(code))
            return child;
        if (recursive) {
            if (FTagNode* found = child->findChild(name, code, true))
                return found;
        }
    }
    return nullptr;
}

FTagNode* FTagNode::lookupChild(const char* name, int32_t code) const
{
    if (!isSkinOptionSet(kSkinSortedLookup))
        return findChild(name, code, false);
    const ConstString wanted(name);
    const int32_t count = children_.total();
    if (count <= 2) {
        for (int32_t i = 0; i < count; ++i) {
            if (children_[i]->name_.compare(wanted) == 0 && children_[i]->isKind(code))
                return children_[i];
        }
        return nullptr;
    }
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t order = children_[mid]->name_.compare(wanted);
        if (order < 0) {
            lo = mid + 1;
        } else if (order > 0) {
            hi = mid - 1;
        } else {
            if (children_[mid]->isKind(code))
                return children_[mid];
            for (int32_t i = mid - 1; i >= 0 && children_[i]->name_.compare(wanted) == 0; --i) {
                if (children_[i]->isKind(code))
                    return children_[i];
            }
            for (int32_t i = mid + 1; i < count && children_[i]->name_.compare(wanted) == 0; ++i) {
                if (children_[i]->isKind(code))
                    return children_[i];
            }
            return nullptr;
        }
    }
    return nullptr;
}

FTagNode* FTagNode::findViewByName(const char* name) const
{
    const ConstString wanted(name);
    for (int32_t i = 0; i < children_.total(); ++i) {
        FTagNode* child = children_[i];
        if (child->isKind(kTagView) && child->name_.compare(wanted) == 0)
            return child;
        if (child->countChildren() == 0)
            continue;
        if (child->getKind() == kTagVariant) {
            UIWizard* wizard = UIWizard::getGlobal();
            if (!wizard || !wizard->evaluateCondition(child->name_.text8(), nullptr))
                continue;
        }
        if (FTagNode* found = child->findViewByName(name))
            return found;
    }
    return nullptr;
}

FTagNode* FTagNode::findAncestorOfKind(int32_t code) const
{
    for (FTagNode* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
        if (ancestor->getKind() == code)
            return ancestor;
    }
    return nullptr;
}

bool FTagNode::isAncestorOf(const FTagNode* element) const
{
    for (const FTagNode* ancestor = element ? element->parent_ : nullptr; ancestor; ancestor = ancestor->parent_) {
        if (ancestor == this)
            return true;
    }
    return false;
}

FTagNode* FTagNode::getRoot() const
{
    const FTagNode* root = this;
    while (root->parent_)
        root = root->parent_;
    return const_cast<FTagNode*>(root);
}

bool FTagNode::visitViews(const std::function<bool(FTagNode*)>& visitor) const
{
    bool result = false;
    for (int32_t i = 0; i < children_.total(); ++i) {
        FTagNode* child = children_[i];
        if (child->isKind(kTagView))
            result = visitor(child) || result;
        else
            result = child->visitViews(visitor) || result;
    }
    return result;
}

bool FTagNode::collectChildrenOfKind(TArray<FTagNode*>& list, int32_t code) const
{
    for (int32_t i = 0; i < children_.total(); ++i) {
        if (children_[i]->isKind(code))
            list.add(children_[i]);
    }
    return list.total() > 0;
}

bool FTagNode::writeXml(FXmlWriter& writer) const
{
    if (getKind() == kTagComment) {
        std::string line;
        try {
            line = std::string("<!--") + name_.text8() + "-->";
        } catch (const std::bad_alloc&) {
            return false;
        }
        return writer.writeLine(line.c_str(), writer.getDepth());
    }
    CmArray* attributes = makeAttributeList();
    if (!attributes)
        return false;
    writeAttributes(*attributes);
    std::vector<const FXmlAttribute*> pointers;
    try {
        for (int32_t i = 0; i < attributes->count(); ++i)
            pointers.push_back(attributeAt(*attributes, i));
    } catch (const std::bad_alloc&) {
        attributes->release();
        return false;
    }
    const String* text = getText();
    const bool hasText = text && !text->isEmpty();
    const bool empty = children_.total() == 0 && !hasText;
    const char* tag = getTagName();
    bool ok = writer.writeStartTag(tag, pointers.data(), int32_t(pointers.size()), empty);
    attributes->release();
    if (empty)
        return ok;
    if (hasText) {
        // A 16-bit text came from a UTF-8 document: it goes back as UTF-8.
        std::vector<char> bytes;
        if (text->isWide()) {
            const int32_t needed = wideToMultiByte(kCodePageUtf8, text->text16(), -1, nullptr, 0);
            try {
                bytes.resize(size_t(needed > 0 ? needed : 1), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (needed > 0)
                wideToMultiByte(kCodePageUtf8, text->text16(), -1, bytes.data(), needed);
        }
        const char* chars = text->isWide() ? bytes.data() : text->text8();
        // Each line goes out without the writer's indentation, so that text read back writes
        // the same: line ends become the writer's, the white space in front of the end tag is
        // dropped, and an empty line keeps its place as a single blank. The markup characters
        // are escaped, every other byte stays as it is.
        Buffer escaped;
        std::string lines;
        try {
            for (const char* p = chars; *p; ++p) {
                if (!(p[0] == '\r' && p[1] == '\n'))
                    lines.push_back(*p);
            }
            const size_t end = lines.find_last_not_of(" \t\r\n");
            lines.resize(end == std::string::npos ? 0 : end + 1);
            size_t start = 0;
            while (start < lines.size()) {
                size_t stop = lines.find('\n', start);
                if (stop == std::string::npos)
                    stop = lines.size();
                const std::string line = stop > start ? lines.substr(start, stop - start) : std::string(" ");
                escaped.setFillSize(0);
                if (!appendXmlCharacters8(escaped, line.c_str(), XmlEscaping::kMarkup) || !escaped.put(0))
                    return false;
                ok = writer.writeLine(reinterpret_cast<const char*>(escaped.getData()), 0) && ok;
                start = stop + 1;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (int32_t i = 0; i < children_.total(); ++i)
        ok = children_[i]->writeXml(writer) && ok;
    return writer.endElement(tag) == kResultOk && ok;
}

} // namespace vorn
