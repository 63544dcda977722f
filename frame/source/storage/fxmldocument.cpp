// The XML document tree: building it from FXmlParser2's events and writing it back.
#include "storage/fxmldocument.h"

#include "base/ibstream.h"
#include "base/textconvert.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlparser2.h"
#include "storage/fxmlwriter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace vorn {
namespace Xml {

namespace {

// Reads XML into a tree of reference-counted nodes and writes such a tree back as UTF-8.
// Document::load gives a TreeBuilder to the parser; the builder collects nodes in a pending list,
// moves them into their element at its end tag, and gives up the root only when that has ended
// without a failure. Writing goes from the root down through the write method of each node and
// stops at the first failed write, with the earlier output already in the stream.
bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Nothing to write is a success even without a stream. A size that does not fit in int32_t is
// refused, and a short write counts as a failure.
bool writeBytes(IBStream* stream, const void* bytes, size_t n)
{
    if (n == 0)
        return true;
    if (!stream || n > size_t(INT32_MAX))
        return false;
    int32_t written = 0;
    return stream->write(bytes, int32_t(n), &written) == kResultOk && written == int32_t(n);
}

bool writeText8(IBStream* stream, const char* text) { return writeBytes(stream, text, std::strlen(text)); }

// Converts in two passes: the first asks for the size, the second fills a string of that size. The
// units are counted up to the first terminator, and a size of 0 or less gives an empty string.
std::string utf8Of(const ConstString& text)
{
    const String copy(text);
    const char16_t* units = copy.text16();
    const int32_t n = int32_t(std::char_traits<char16_t>::length(units));
    if (n == 0)
        return {};
    const int32_t size = wideToMultiByte(kCodePageUtf8, units, n, nullptr, 0);
    std::string bytes(size_t(size > 0 ? size : 0), '\0');
    if (size > 0)
        wideToMultiByte(kCodePageUtf8, units, n, bytes.data(), size);
    return bytes;
}

bool writeString(IBStream* stream, const ConstString& text)
{
    const std::string bytes = utf8Of(text);
    return writeBytes(stream, bytes.data(), bytes.size());
}

// The UTF-8 bytes with the markup characters as entities; in attribute values also TAB, LF and
// CR as character references, and in text CR, because a reader turns those raw characters into
// spaces and line feeds: the references bring them back exactly.
bool writeEscaped(IBStream* stream, const char* bytes, size_t n, bool attribute)
{
    std::string escaped;
    // run is where the bytes not yet copied begin. For a&b, the entity at index 1 is appended
    // after "a" and run becomes 2, so the tail "b" is copied after the loop.
    size_t run = 0;
    // Going byte by byte is correct for UTF-8: the bytes of a multi-byte character are 0x80 or
    // above and match no case.
    for (size_t i = 0; i < n; ++i) {
        const char* entity = nullptr;
        switch (bytes[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\r': entity = "&#13;"; break;
        case '\t': entity = attribute ? "&#9;" : nullptr; break;
        case '\n': entity = attribute ? "&#10;" : nullptr; break;
        default: break;
        }
        if (!entity)
            continue;
        escaped.append(bytes + run, i - run);
        escaped.append(entity);
        run = i + 1;
    }
    // An entity sets run to at least 1, so 0 means that nothing was escaped and the input can be
    // written without a copy.
    if (run == 0)
        return writeBytes(stream, bytes, n);
    escaped.append(bytes + run, n - run);
    return writeBytes(stream, escaped.data(), escaped.size());
}

bool writeEscaped16(IBStream* stream, const ConstString& text)
{
    const std::string bytes = utf8Of(text);
    return writeEscaped(stream, bytes.data(), bytes.size(), true);
}

// A name, value or comment from the parser as the node keeps it, into out. Those are ASCII
// mostly, which stays 8-bit (the same text in less memory): a view of the parser's bytes. Other
// text is converted from UTF-8 into converted, which out then views; false when the conversion
// cannot be had, as the text would otherwise stay empty or keep its UTF-8 bytes as 8-bit
// characters.
bool textOf(const char* text, String& converted, ConstString& out)
{
    const char* p = text ? text : "";
    while (*p && uint8_t(*p) < 0x80)
        ++p;
    if (!*p) {
        out = ConstString(text ? text : "");
        return true;
    }
    if (converted.assign8(text).isEmpty() || !converted.toWideString(kCodePageUtf8))
        return false;
    out = converted;
    return true;
}

// Where the placed texts of a node begin: right after its own bytes, which keep the block's
// alignment.
char* roomAfter(void* node, size_t nodeBytes) { return static_cast<char*>(node) + nodeBytes; }

// Placed 16-bit texts begin at an even offset.
size_t evenBytes(size_t bytes) { return bytes + (bytes & 1); }

// Makes room for count more entries and turns a failed allocation into false; a negative count
// asks for no more room.
template <class Entries>
bool reserveIn(Entries& entries, int32_t count)
{
    try {
        entries.reserve(entries.size() + size_t(std::max(count, 0)));
    } catch (...) {
        return false;
    }
    return true;
}

ElementData* newIndent(int32_t tabs)
{
    std::string text = "\n";
    text.append(size_t(std::max(tabs, 0)), '\t');
    return ElementData::make(text.c_str(), int32_t(text.size()));
}

} // namespace

// Builds the tree from the parser's events; the parser retains it while it parses. Every node
// it makes goes from its one reference to the list of pending children and from there into
// its element, moved each time.
class TreeBuilder final : public FObject, public INewXmlHandler
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<INewXmlHandler>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override
    {
        if (done_ || failed_)
            return;
        // The limit also bounds the recursion of format, write and the copy constructor over a
        // parsed tree, which go one call deeper for each level.
        if (++depth_ > Document::kMaxDepth) {
            fail(parser);
            return;
        }
        // The text gathered so far stands before this element, so its node has to be added first.
        if (!finishText()) {
            fail(parser);
            return;
        }
        String converted;
        ConstString elementName;
        if (!textOf(name, converted, elementName)) {
            fail(parser);
            return;
        }
        IPtr<Element> element = IPtr<Element>::adopt(Element::make(elementName, current_));
        // element may give its reference away below, so the plain pointer is kept for current_.
        Element* made = element.get();
        int32_t pairs = 0;
        // Names and values come in turn with a null at the end: a, 1, b, 2, null counts as 2
        // pairs.
        while (attributes && attributes[2 * pairs] && attributes[2 * pairs + 1])
            ++pairs;
        if (!element || !element->reserveAttributes(pairs)) {
            fail(parser);
            return;
        }
        for (int32_t i = 0; i < pairs; ++i) {
            String convertedName;
            String convertedValue;
            ConstString attributeName;
            ConstString value;
            if (!textOf(attributes[2 * i], convertedName, attributeName)
                || !textOf(attributes[2 * i + 1], convertedValue, value)) {
                fail(parser);
                return;
            }
            IPtr<Attribute> attribute = IPtr<Attribute>::adopt(Attribute::make(attributeName, value));
            if (!attribute || !element->addAttribute(attribute)) {
                fail(parser);
                return;
            }
        }
        if (!root_)
            root_ = element;
        if (current_ && !addPending(IPtr<Node>::adopt(element.detach()))) {
            fail(parser);
            return;
        }
        try {
            // Taken after the element itself was added, so it is the index of the element's first
            // child. The root's children begin at 0; a child element with no text before it sits
            // at index 0, and its own children begin at 1.
            starts_.push_back(pending_.size());
        } catch (...) {
            fail(parser);
            return;
        }
        current_ = made;
    }

    // Take a root r that holds an empty element a and then the text x. The end of a finds first at
    // 1 and nothing to move; the end of r finds first at 0, adds the text node and moves two
    // children.
    void endElement(IXmlStreamParser* parser, const char*) override
    {
        if (done_ || failed_ || !current_)
            return;
        // The children gathered since the start tag go into the element at once, in one block.
        const size_t first = starts_.back();
        // finishText has to come first, because it may add one more child to be counted.
        if (!finishText() || !current_->reserveChildren(int32_t(pending_.size() - first))) {
            fail(parser);
            return;
        }
        std::vector<IPtr<Node>>& children = current_->children_;
        // The room reserved above means that these push_back calls do not allocate, so the move
        // cannot fail halfway.
        for (size_t i = first; i < pending_.size(); ++i)
            children.push_back(std::move(pending_[i]));
        // Drops the moved-out entries, which leaves the list as long as it was at the start tag.
        pending_.resize(first);
        starts_.pop_back();
        --depth_;
        if (current_ == root_.get())
            done_ = true;
        else
            current_ = current_->getParent();
    }

    void characterData(IXmlStreamParser* parser, const char* text, int32_t length) override
    {
        if (done_ || failed_ || !current_)
            return;
        // Expat reports one text in pieces (at line ends and references): they make one node,
        // of at most INT32_MAX bytes.
        const size_t given = size_t(length > 0 ? length : 0);
        // Compared by subtraction so that no sum can overflow. This check keeps text_ within
        // INT32_MAX, so the difference does not wrap and the cast in finishText is exact.
        if (given > size_t(INT32_MAX) - text_.size()) {
            fail(parser);
            return;
        }
        try {
            text_.append(text, given);
        } catch (...) {
            fail(parser);
            return;
        }
        inText_ = true;
    }

    void comment(IXmlStreamParser* parser, const char* text) override
    {
        if (done_ || failed_ || !current_)
            return;
        if (!finishText()) {
            fail(parser);
            return;
        }
        String converted;
        ConstString commentText;
        if (!textOf(text, converted, commentText)) {
            fail(parser);
            return;
        }
        IPtr<Node> node = IPtr<Node>::adopt(Comment::make(commentText));
        if (!node || !addPending(std::move(node)))
            fail(parser);
    }

    // The finished root with one reference for the caller, or null.
    Element* takeRoot() { return failed_ || !done_ ? nullptr : root_.detach(); }

protected:
    ~TreeBuilder() override = default;

private:
    // The text gathered since the last markup becomes one node of its exact size.
    bool finishText()
    {
        if (!inText_)
            return true;
        inText_ = false;
        IPtr<Node> data = IPtr<Node>::adopt(ElementData::make(text_.data(), int32_t(text_.size())));
        text_.clear();
        return data && addPending(std::move(data));
    }

    // A child of the open element, kept until the element ends.
    bool addPending(IPtr<Node>&& node)
    {
        try {
            pending_.push_back(std::move(node));
        } catch (...) {
            return false;
        }
        return true;
    }

    // failed_ stays set, so events that still arrive after stop() are ignored and takeRoot gives
    // null.
    void fail(IXmlStreamParser* parser)
    {
        failed_ = true;
        if (parser)
            parser->stop();
    }

    IPtr<Element> root_;
    // Not owned: an open element is kept alive by root_ or by pending_.
    Element* current_ = nullptr;
    // The children of every open element, outermost first; starts_ holds where each element's
    // own children begin.
    std::vector<IPtr<Node>> pending_;
    std::vector<size_t> starts_;
    std::string text_;
    bool inText_ = false;
    int32_t depth_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

Element* asElement(Node* node) { return node && node->isTypeOf("Element", true) ? static_cast<Element*>(node) : nullptr; }

Comment* asComment(Node* node) { return node && node->isTypeOf("Comment", true) ? static_cast<Comment*>(node) : nullptr; }

ElementData* asElementData(Node* node)
{
    return node && node->isTypeOf("ElementData", true) ? static_cast<ElementData*>(node) : nullptr;
}

// One block holds the object, then the name, then the value. The name's size is rounded up to even
// because the value may be 16-bit text: a name of 5 bytes puts the value at offset 6.
Attribute* Attribute::make(const ConstString& name, const ConstString& value)
{
    const size_t nameBytes = evenBytes(String::placedBytes(name));
    auto* attribute = new (TextRoom{nameBytes + String::placedBytes(value)}) Attribute;
    if (!attribute)
        return nullptr;
    char* room = roomAfter(attribute, sizeof(Attribute));
    attribute->name_.placeIn(room, name);
    attribute->value_.placeIn(room + nameBytes, value);
    return attribute;
}

bool Attribute::write(IBStream* stream) const
{
    return writeEscaped16(stream, name_) && writeText8(stream, "=\"") && writeEscaped16(stream, value_)
           && writeText8(stream, "\"");
}

// The source's bytes may lie in its own block and go away with it, so the new node keeps them in
// copy_ and points bytes_ there.
ElementData::ElementData(const ElementData& other)
    : Node(other), copy_(other.bytes_, uint32_t(std::strlen(other.bytes_) + 1))
{
    if (copy_.getData())
        bytes_ = reinterpret_cast<const char*>(copy_.getData());
}

// A negative n takes the whole terminated string, null gives an empty node, and a zero byte within
// n ends the text early: the four bytes a, b, 0, c give a length of 2 in a room of 3.
ElementData* ElementData::make(const char* bytes, int32_t n)
{
    const size_t given = !bytes ? 0 : n < 0 ? std::strlen(bytes) : strnlen(bytes, size_t(n));
    auto* data = new (TextRoom{given + 1}) ElementData;
    if (!data)
        return nullptr;
    char* room = roomAfter(data, sizeof(ElementData));
    if (given > 0)
        std::memcpy(room, bytes, given);
    room[given] = 0;
    data->bytes_ = room;
    return data;
}

// An empty text counts as white space too.
bool ElementData::isWhiteSpace() const
{
    for (const char* p = getBytes(); *p; ++p) {
        if (!isBlankByte(*p))
            return false;
    }
    return true;
}

// Tabs and line feeds are written raw here, so the indents that format inserts come out as real
// line breaks.
bool ElementData::write(IBStream* stream) const
{
    const char* bytes = getBytes();
    return writeEscaped(stream, bytes, std::strlen(bytes), false);
}

Comment* Comment::make(const ConstString& text)
{
    auto* comment = new (TextRoom{String::placedBytes(text)}) Comment;
    if (comment)
        comment->name_.placeIn(roomAfter(comment, sizeof(Comment)), text);
    return comment;
}

bool Comment::write(IBStream* stream) const
{
    std::string text = xmlCommentText(utf8Of(name_).c_str());
    // "--->" would end no comment.
    if (!text.empty() && text.back() == '-')
        text += ' ';
    return writeText8(stream, "<!--") && writeBytes(stream, text.data(), text.size()) && writeText8(stream, "-->");
}

Element::Element(const ConstString& name, Element* parent) : Node(name), parent_(parent) {}

Element* Element::make(const ConstString& name, Element* parent)
{
    auto* element = new (TextRoom{String::placedBytes(name)}) Element(parent);
    if (element)
        element->name_.placeIn(roomAfter(element, sizeof(Element)), name);
    return element;
}

// Copies the whole subtree. The new element has no parent; a copied child element starts without
// one as well and is linked to this element before it is added.
Element::Element(const Element& other) : Node(other), parent_(nullptr)
{
    for (const IPtr<Attribute>& attribute : other.attributes_)
        addAttribute(IPtr<Attribute>::adopt(new (std::nothrow) Attribute(*attribute)));
    for (const IPtr<Node>& child : other.children_) {
        Node* node = child.get();
        IPtr<Node> copy;
        if (Element* element = asElement(node)) {
            IPtr<Element> made = IPtr<Element>::adopt(new (std::nothrow) Element(*element));
            if (made)
                made->parent_ = this;
            copy = made.get();
        } else if (Comment* comment = asComment(node)) {
            copy = IPtr<Node>::adopt(new (std::nothrow) Comment(*comment));
        } else if (ElementData* data = asElementData(node)) {
            copy = IPtr<Node>::adopt(new (std::nothrow) ElementData(*data));
        }
        addChild(copy);
    }
}

bool Element::reserveChildren(int32_t count) { return reserveIn(children_, count); }

bool Element::reserveAttributes(int32_t count) { return reserveIn(attributes_, count); }

Node* Element::childAt(int32_t index) const
{
    return index >= 0 && index < countChildren() ? children_[size_t(index)].get() : nullptr;
}

// Takes a reference of its own and leaves the caller's alone. The parent link of an added element
// is not touched; it is set where the element is made or copied.
bool Element::addChild(Node* node)
{
    if (!node)
        return false;
    try {
        children_.emplace_back(node);
    } catch (...) {
        return false;
    }
    return true;
}

// An index equal to the count is refused, so this cannot append; addChild does that.
bool Element::insertChildAt(int32_t index, Node* node)
{
    if (!node || index < 0 || index >= countChildren())
        return false;
    try {
        children_.insert(children_.begin() + index, IPtr<Node>(node));
    } catch (...) {
        return false;
    }
    return true;
}

bool Element::insertChildBefore(const Node* existing, Node* node)
{
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == existing)
            return insertChildAt(int32_t(i), node);
    }
    return false;
}

// Compares by identity and gives up the list's reference, which destroys the node when nobody else
// holds one.
bool Element::removeChild(Node* node)
{
    const auto found = std::find_if(children_.begin(), children_.end(),
                                    [node](const IPtr<Node>& child) { return child.get() == node; });
    if (!node || found == children_.end())
        return false;
    children_.erase(found);
    return true;
}

Attribute* Element::attributeAt(int32_t index) const
{
    return index >= 0 && index < countAttributes() ? attributes_[size_t(index)].get() : nullptr;
}

bool Element::addAttribute(Attribute* attribute)
{
    if (!attribute)
        return false;
    try {
        attributes_.emplace_back(attribute);
    } catch (...) {
        return false;
    }
    return true;
}

bool Element::removeAttribute(Attribute* attribute)
{
    const auto found = std::find_if(attributes_.begin(), attributes_.end(),
                                    [attribute](const IPtr<Attribute>& held) { return held.get() == attribute; });
    if (!attribute || found == attributes_.end())
        return false;
    attributes_.erase(found);
    return true;
}

// Duplicates can exist, because addAttribute does not look for them; the first one wins.
Attribute* Element::findAttribute(const ConstString& name) const
{
    const String wanted(name);
    for (const IPtr<Attribute>& attribute : attributes_) {
        if (attribute->getName().compare(wanted) == 0)
            return attribute.get();
    }
    return nullptr;
}

// Joins only the direct text children that are not blank and trims the ends of the result. The
// texts "a " and " c" around a child element give "a  c", with both inner blanks kept.
bool Element::getText(String& text) const
{
    std::string joined;
    for (const IPtr<Node>& child : children_) {
        const ElementData* data = asElementData(child.get());
        if (data && !data->isWhiteSpace())
            joined += data->getBytes();
    }
    size_t begin = 0;
    size_t end = joined.size();
    while (begin < end && isBlankByte(joined[begin]))
        ++begin;
    while (end > begin && isBlankByte(joined[end - 1]))
        --end;
    text.assignUtf8(joined.substr(begin, end - begin).c_str());
    return !text.isEmpty();
}

// Replaces blank text between the children with fresh indents. Take r at depth 0 holding a line
// feed, an element a and another line feed: both blanks are removed, a gets a line feed and one
// tab before it, and a lone line feed is added before the end tag of r.
void Element::format(int32_t depth)
{
    bool blankRemoved = false;
    for (size_t i = 0; i < children_.size();) {
        Node* child = children_[i].get();
        Element* element = asElement(child);
        if (element || asComment(child)) {
            IPtr<ElementData> indent = IPtr<ElementData>::adopt(newIndent(depth + 1));
            // A successful insertion moves the child to i + 1; if it fails, only the indent is
            // missing and the walk goes on.
            if (indent && insertChildAt(int32_t(i), indent))
                ++i;
            if (element)
                element->format(depth + 1);
            ++i;
        } else if (ElementData* data = asElementData(child); data && data->isWhiteSpace()) {
            // i stays as it is, since the next child has moved into this place.
            children_.erase(children_.begin() + std::ptrdiff_t(i));
            blankRemoved = true;
        } else {
            // Real text clears the mark, so no indent is added at the end unless a later blank is
            // removed.
            blankRemoved = false;
            ++i;
        }
    }
    if (blankRemoved)
        addChild(IPtr<ElementData>::adopt(newIndent(depth)));
}

bool Element::write(IBStream* stream) const
{
    if (!writeText8(stream, "<") || !writeString(stream, name_))
        return false;
    for (const IPtr<Attribute>& attribute : attributes_) {
        if (!writeText8(stream, " ") || !attribute->write(stream))
            return false;
    }
    if (children_.empty())
        return writeText8(stream, "/>");
    if (!writeText8(stream, ">"))
        return false;
    for (const IPtr<Node>& child : children_) {
        if (!child->write(stream))
            return false;
    }
    return writeText8(stream, "</") && writeString(stream, name_) && writeText8(stream, ">");
}

bool Document::loadFile(const char* nativePath)
{
    // Dropped first, so that after a failed load the document is empty and does not keep the old
    // tree.
    root_.reset();
    std::ifstream in(nativePath ? nativePath : "", std::ios::binary);
    if (!nativePath || !in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > size_t(INT32_MAX))
        return false;
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(text.data(), int32_t(text.size())));
    return load(stream->getIBStream());
}

bool Document::load(IBStream* stream)
{
    root_.reset();
    if (!stream)
        return false;
    IPtr<TreeBuilder> builder = IPtr<TreeBuilder>::adopt(new (std::nothrow) TreeBuilder);
    if (!builder)
        return false;
    IPtr<FXmlParser2> parser = IPtr<FXmlParser2>::adopt(new (std::nothrow) FXmlParser2(builder, nullptr));
    if (!parser)
        return false;
    const bool parsed = parser->parseStream(stream);
    parser->setHandler(nullptr);
    Element* root = builder->takeRoot();
    // The root can be complete although parsing failed, for example when stray text follows its
    // end tag. takeRoot has passed its reference on, so it must be released here.
    if (!parsed || !root) {
        if (root)
            root->release();
        return false;
    }
    root_ = IPtr<Element>::adopt(root);
    return true;
}

bool Document::save(IBStream* stream, bool pretty)
{
    if (!root_ || !stream)
        return false;
    static const uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    if (!writeBytes(stream, kByteOrderMark, sizeof(kByteOrderMark))
        || !writeText8(stream, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"))
        return false;
    // Works on the tree in place, so a pretty save leaves the indent nodes in the document.
    if (pretty)
        root_->format(0);
    return root_->write(stream);
}

} // namespace Xml
} // namespace vorn
