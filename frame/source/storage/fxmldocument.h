// The XML document tree: Xml::Document with its root Xml::Element, and the node kinds
// Xml::Attribute, Xml::ElementData (text) and Xml::Comment, read through FXmlParser2 and written
// back as UTF-8.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace vorn {

class IBStream;

namespace Xml {

class Element;
class TreeBuilder;

// The base of everything an element holds. Reference counted; not synchronised.
class Node : public FObject
{
public:
    VORN_DECLARE_TYPE(Node, FObject)

    const String& getName() const { return name_; }
    void setName(const ConstString& name) { name_.assign(name); }
    // Writes the node as UTF-8; false as soon as the stream takes fewer bytes than given.
    virtual bool write(IBStream* stream) const = 0;

    // Nodes live in blocks of the C heap, so that the nodes the make functions build can keep
    // their texts in the same block (String::placeIn). Without memory new answers null.
    static void* operator new(size_t bytes) noexcept { return std::malloc(bytes); }
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return std::malloc(bytes); }
    static void operator delete(void* block) noexcept { std::free(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

protected:
    // Bytes for placed texts after the node's own.
    struct TextRoom
    {
        size_t bytes;
    };
    static void* operator new(size_t bytes, TextRoom room) noexcept
    {
        return bytes + room.bytes < bytes ? nullptr : std::malloc(bytes + room.bytes);
    }
    static void operator delete(void* block, TextRoom) noexcept { std::free(block); }

    Node() = default;
    explicit Node(const ConstString& name) : name_(name) {}
    Node(const Node& other) : FObject(), name_(other.name_) {}
    ~Node() override = default;

    // Empty and 16-bit until set.
    String name_;
};

// A name and a value; both escaped on writing.
class Attribute : public Node
{
public:
    VORN_DECLARE_TYPE(Attribute, Node)

    Attribute(const ConstString& name, const ConstString& value) : Node(name), value_(value) {}
    Attribute(const Attribute& other) : Node(other), value_(other.value_) {}
    // A new attribute (one reference for the caller) that keeps both texts in its own block, as
    // a loaded document's attributes do; null without memory.
    static Attribute* make(const ConstString& name, const ConstString& value);

    const String& getValue() const { return value_; }
    void setValue(const ConstString& value) { value_.assign(value); }
    // name="value"; TAB, LF and CR as character references, so that they read back as they are.
    bool write(IBStream* stream) const override;

protected:
    ~Attribute() override = default;

private:
    Attribute() = default;

    String value_;
};

// A run of text as the parser gave it: UTF-8 bytes with the entities decoded, kept terminated.
// A loaded document holds one node for each run of text between markup, however many pieces
// the parser reported it in.
class ElementData : public Node
{
public:
    VORN_DECLARE_TYPE(ElementData, Node)

    // No bytes.
    ElementData() = default;
    // A copy of the other's bytes in a buffer of its own; without memory for it, no bytes.
    ElementData(const ElementData& other);
    // A new node (one reference for the caller) with the n bytes (n < 0: up to the terminator)
    // in its own block; a zero byte inside ends the text there. Null without memory.
    static ElementData* make(const char* bytes, int32_t n);

    // The terminated UTF-8 bytes; never null.
    const char* getBytes() const { return bytes_; }
    // True when every byte is a blank, tab, CR or LF (also for no bytes).
    bool isWhiteSpace() const;
    // The bytes with the markup characters escaped, CR as "&#13;".
    bool write(IBStream* stream) const override;

protected:
    ~ElementData() override = default;

private:
    // The terminated bytes: after the node in its block when make built it, in copy_ for a copy,
    // else the empty text.
    const char* bytes_ = "";
    Buffer copy_;
};

// The comment text is the node's name; written as it is between "<!--" and "-->".
class Comment : public Node
{
public:
    VORN_DECLARE_TYPE(Comment, Node)

    explicit Comment(const ConstString& text) : Node(text) {}
    Comment(const Comment& other) : Node(other) {}
    // A new comment (one reference for the caller) with the text in its own block; null without
    // memory.
    static Comment* make(const ConstString& text);

    bool write(IBStream* stream) const override;

protected:
    ~Comment() override = default;

private:
    Comment() = default;
};

// An element with attributes and children in document order (both retained). The parent is
// not retained. Not synchronised: one thread at a time per tree.
class Element : public Node
{
public:
    VORN_DECLARE_TYPE(Element, Node)

    Element(const ConstString& name, Element* parent);
    // A deep copy: attributes, child elements (with the copy as parent), comments and text.
    Element(const Element& other);
    // A new element (one reference for the caller) with the name in its own block; null without
    // memory.
    static Element* make(const ConstString& name, Element* parent);

    Element* getParent() const { return parent_; }

    int32_t countChildren() const { return int32_t(children_.size()); }
    // The child at the index (not retained), or null.
    Node* childAt(int32_t index) const;
    // Room for count more children (attributes), so that adding them allocates no more; false
    // without memory.
    bool reserveChildren(int32_t count);
    bool reserveAttributes(int32_t count);
    // Appends and retains; false for null.
    bool addChild(Node* node);
    // Before the child at the index (0: in front); an index outside the children is refused.
    bool insertChildAt(int32_t index, Node* node);
    // False when the existing child is not found.
    bool insertChildBefore(const Node* existing, Node* node);
    // Releases the child; false when it is not one.
    bool removeChild(Node* node);

    int32_t countAttributes() const { return int32_t(attributes_.size()); }
    Attribute* attributeAt(int32_t index) const;
    bool addAttribute(Attribute* attribute);
    bool removeAttribute(Attribute* attribute);
    // The first attribute of that name (case-sensitive), not retained; null when none.
    Attribute* findAttribute(const ConstString& name) const;

    // The texts of the children that are not all white space, joined, stripped and converted
    // from UTF-8; true when the result is not empty.
    bool getText(String& text) const;
    // Replaces the white-space text between children by a line end and depth + 1 tabs before
    // each child element or comment, recursively; changes the tree.
    void format(int32_t depth);

    bool write(IBStream* stream) const override;

protected:
    ~Element() override = default;

private:
    // The loader moves the children it gathered in, without touching their counts.
    friend class TreeBuilder;

    explicit Element(Element* parent) : parent_(parent) {}

    Element* parent_;
    std::vector<IPtr<Node>> children_;
    std::vector<IPtr<Attribute>> attributes_;
};

// A whole document: one root element (retained) or none.
class Document : public FObject
{
public:
    VORN_DECLARE_TYPE(Document, FObject)

    // Elements may nest this deep in a loaded document; deeper ones fail the load.
    static constexpr int32_t kMaxDepth = 2048;

    explicit Document(Element* root = nullptr) : root_(root) {}

    Element* getRoot() const { return root_.get(); }
    void setRoot(Element* root) { root_ = root; }

    // Parses the stream from its position. On failure (broken XML, no root, nesting deeper than
    // kMaxDepth) the document is left empty and false answered.
    bool load(IBStream* stream);
    // Reads the whole file at the UTF-8 native path and parses it as load does; false, the
    // document empty, when the file cannot be read or does not parse.
    bool loadFile(const char* nativePath);
    // The UTF-8 mark, the declaration line and the root; with pretty the tree is re-indented
    // first. False without a root or when a write comes up short (the stream then holds part).
    bool save(IBStream* stream, bool pretty);

protected:
    ~Document() override = default;

private:
    IPtr<Element> root_;
};

// The node as the kind when isTypeOf says it is one, else null.
Element* asElement(Node* node);
Comment* asComment(Node* node);
ElementData* asElementData(Node* node);

} // namespace Xml
} // namespace vorn
