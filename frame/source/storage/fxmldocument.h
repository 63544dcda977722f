// The XML document tree: Xml::Document with its root Xml::Element, and the node kinds
// Xml::Attribute, Xml::ElementData (text) and Xml::Comment, read through FXmlParser2 and written
// back as UTF-8.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

class IBStream;

namespace Xml {

class Element;

// The base of everything an element holds. Reference counted; not synchronised.
class Node : public FObject
{
public:
    VORN_DECLARE_TYPE(Node, FObject)

    const String& getName() const { return name_; }
    void setName(const ConstString& name) { name_.assign(name); }
    // Writes the node as UTF-8; false as soon as the stream takes fewer bytes than given.
    virtual bool write(IBStream* stream) const = 0;

protected:
    Node() = default;
    explicit Node(const ConstString& name) : name_(name) {}
    explicit Node(String&& name) : name_(std::move(name)) {}
    Node(const Node& other) : FObject(), name_(other.name_) {}
    ~Node() override = default;

    String name_{u""};
};

// A name and a value; both escaped on writing.
class Attribute : public Node
{
public:
    VORN_DECLARE_TYPE(Attribute, Node)

    Attribute(const ConstString& name, const ConstString& value) : Node(name), value_(value) {}
    Attribute(String&& name, String&& value) : Node(std::move(name)), value_(std::move(value)) {}
    Attribute(const Attribute& other) : Node(other), value_(other.value_) {}

    const String& getValue() const { return value_; }
    void setValue(const ConstString& value) { value_.assign(value); }
    // name="value"; TAB, LF and CR as character references, so that they read back as they are.
    bool write(IBStream* stream) const override;

protected:
    ~Attribute() override = default;

private:
    String value_{u""};
};

// A run of text as the parser gave it: UTF-8 bytes with the entities decoded, kept terminated.
// A loaded document holds one node for each run of text between markup, however many pieces
// the parser reported it in.
class ElementData : public Node
{
public:
    VORN_DECLARE_TYPE(ElementData, Node)

    ElementData();
    ElementData(const ElementData& other);
    // A new node (one reference for the caller) with the n bytes (n < 0: up to the terminator);
    // a zero byte inside ends the text there. Null without memory for the node or its bytes.
    static ElementData* make(const char* bytes, int32_t n);

    // The terminated UTF-8 bytes; never null.
    const char* getBytes() const;
    // True when every byte is a blank, tab, CR or LF (also for no bytes).
    bool isWhiteSpace() const;
    // The bytes with the markup characters escaped, CR as "&#13;".
    bool write(IBStream* stream) const override;

protected:
    ~ElementData() override = default;

private:
    // Without memory for the bytes the buffer stays empty, with no terminator: make refuses it.
    ElementData(const char* bytes, int32_t n);

    Buffer data_;
};

// The comment text is the node's name; written as it is between "<!--" and "-->".
class Comment : public Node
{
public:
    VORN_DECLARE_TYPE(Comment, Node)

    explicit Comment(const ConstString& text) : Node(text) {}
    explicit Comment(String&& text) : Node(std::move(text)) {}
    Comment(const Comment& other) : Node(other) {}

    bool write(IBStream* stream) const override;

protected:
    ~Comment() override = default;
};

// An element with attributes and children in document order (both retained). The parent is
// not retained. Not synchronised: one thread at a time per tree.
class Element : public Node
{
public:
    VORN_DECLARE_TYPE(Element, Node)

    Element(const ConstString& name, Element* parent);
    Element(String&& name, Element* parent) : Node(std::move(name)), parent_(parent) {}
    // A deep copy: attributes, child elements (with the copy as parent), comments and text.
    Element(const Element& other);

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
