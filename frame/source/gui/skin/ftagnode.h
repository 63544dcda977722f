// FTagNode, the base of every skin description element, with the kind codes and the tag table,
// the tree operations, the attribute-list helpers and the process-wide skin option word.
#pragma once

#include "base/fstring.h"
#include "base/tarray.h"

#include <cstdint>
#include <functional>

namespace vorn {

class CmArray;
class FStreamer;
class FTagNode;
class FXmlAttributeList;
class FXmlWriter;
class UIDescription;

// The kind code of an element: the index of its tag in the tag table.
enum TagKind : int32_t
{
    kTagUnknown = 0,
    kTagComment = 1,
    kTagSkin = 2,
    kTagHeader = 3,
    kTagInfo = 4,
    kTagInclude = 5,
    kTagResources = 6,
    kTagRes = 7,
    kTagBitmap = 8,
    kTagFilmstrip = 9,
    kTagDBitmap = 10,
    kTagThemeBitmap = 11,
    kTagBitmapCollection = 12,
    kTagPropertyCollection = 13,
    kTagSection = 14,
    kTagCursor = 15,
    kTagAnimation = 16,
    kTagFontRes = 17,
    kTagBitmapFont = 18,
    kTagShape = 19,
    kTagArea = 20,
    kTagPreset = 21,
    kTagScheme = 22,
    kTagColor = 23,
    kTagSize = 24,
    kTagBrush = 25,
    kTagPen = 26,
    kTagTranslations = 27,
    kTagScripts = 28,
    kTagScript = 29,
    kTagDefinitions = 30,
    kTagDefine = 31,
    kTagCustomSettings = 32,
    kTagCustomItem = 33,
    kTagTemplates = 34,
    kTagFrame = 35,
    kTagRow = 36,
    kTagCol = 37,
    kTagFont = 38,
    kTagVariant = 39,
    kTagController = 40,
    kTagSeparated = 41,
    kTagProperty = 42,
    kTagFor = 43,
    kTagSet = 44,
    kTagMutable = 45,
    kTagView = 46,
    kTagTemplate = 47,
    kTagControl = 48,
    kTagAlign = 49,
    kTagAlternative = 50,
    kTagButton = 51,
    kTagHelpButton = 52,
    kTagSwitch = 53,
    kTagCheckBox = 54,
    kTagRadioButton = 55,
    kTagRadioGroup = 56,
    kTagScrollBar = 57,
    kTagSlider = 58,
    kTagRangeSlider = 59,
    kTagKnob = 60,
    kTagText = 61,
    kTagEdit = 62,
    kTagValueBox = 63,
    kTagRationalBox = 64,
    kTagUpDownBox = 65,
    kTagOptMenu = 66,
    kTagOptToggle = 67,
    kTagBitmapText = 68,
    kTagImage = 69,
    kTagLabel = 70,
    kTagTextView = 71,
    kTagExpandable = 72,
    kTagRowCol = 73,
    kTagRack = 74,
    kTagBitmapScale = 75,
    kTagBitmapDisplay = 76,
    kTagDecor = 77,
    kTagMultiPane = 78,
    kTagListBox = 79,
    kTagProgressBar = 80,
    kTagBitmapRadioButton = 81,
    kTagGraphics = 82,
    kTagA = 83,
    kTagCustomView = 84,
    kTagScrollDisplay = 85,
    kTagTextEditor = 86,
    kTagPathSelector = 87,
    kTagScrollView = 88,
    kTagMatrix = 89,
    kTagColumns = 90,
    kTagColumn = 91,
    kTagExtensible = 92,
    kTagSizeHandle = 93,
    kTagHoverPad = 94,
    kTagDependentContentView = 95,
    kTagPopupOverlayGadget = 96,
    kTagKeyCommandMemo = 97,
    kTagTexture = 98,
    kTagRender = 99,
    kTagDragPad = 100,
    kTagBitmapTextSwitch = 101,

    kTagKindCount = 102,
};

// Makes an empty element of one kind; the caller owns it.
using TagCreator = FTagNode* (*)();

// One entry of the tag table: the tag name and the creation function (null for the kinds that
// make no element).
struct TagTableEntry
{
    const char* tag;
    TagCreator create;
};

// The tag table, indexed by kind code (kTagKindCount entries); defined in ftagtable.cpp.
extern const TagTableEntry kTagTable[kTagKindCount];

// The tag name of a kind code; "unknown" for a code outside the table.
const char* tagNameOfKind(int32_t code);
// The kind code of the first table entry whose tag equals the name exactly; -1 when none.
int32_t kindOfTagName(const char* tag);

// The process-wide skin option word. Read and written on the GUI thread.
enum SkinOption : uint32_t
{
    kSkinResetScheme = 1,     // the default scheme is reset before a description is loaded
    kSkinComments = 2,        // the parser keeps comments as "comment" elements
    kSkinIncludes = 4,        // included descriptions are loaded and merged
    kSkinSortedLookup = 8,    // addChild keeps name order; lookupChild searches by name
    kSkinTranslateTexts = 16, // titles and tool tips read from a description are translated
};

// Starts as 29 (every option but comments).
constexpr uint32_t kDefaultSkinOptions = kSkinResetScheme | kSkinIncludes | kSkinSortedLookup | kSkinTranslateTexts;
uint32_t getSkinOptions();
void setSkinOptions(uint32_t options);
bool isSkinOptionSet(uint32_t option);
// Sets or clears the option bits, answering the previous word (to restore it with setSkinOptions).
uint32_t changeSkinOption(uint32_t option, bool on);

// Attribute lists: an owning CmArray (growth step 10) of FXmlAttribute objects, names compared
// exactly, the first attribute of a name winning. Lists made here are released by the caller.

// The value of the first attribute of that name as 8-bit text; null when missing. The text
// lives as long as the attribute.
const char* getAttribute(const CmArray& list, const char* name);
// The value of the last attribute of that name, the one that setAttributes leaves standing when
// it copies a list holding the name more than once; null when missing.
const char* getLastAttribute(const CmArray& list, const char* name);
// Replaces the value of the first attribute of that name, else appends one; false for a null
// name or when the list cannot grow. A null text is stored as an empty one.
bool setAttribute(CmArray& list, const char* name, const char* text);
// Sets every attribute of from, in its order, as setAttribute called for each would: a name the
// list holds takes the new value in place of its first attribute, another name is appended. One
// pass over both lists, however many attributes they hold. False when the list cannot grow or
// memory runs out; the attributes set before that stay.
bool setAttributes(CmArray& list, const CmArray& from);
// The value of the attribute at the index; null out of range.
const char* getAttributeAt(const CmArray& list, int32_t index);
// A new owning list holding every attribute of the list, in order. The attributes themselves are
// shared: an attribute never changes once made (setAttribute puts a new one in its place).
CmArray* copyAttributeList(const CmArray& list);
// A new, empty owning list.
CmArray* makeAttributeList();
// A new owning list filled from the attributes of a tag the XML parser reported.
CmArray* makeAttributeList(const FXmlAttributeList& attributes);
// The list's compiled-skin record: count, then name and value strings. False on a stream
// failure; the reader appends to the list.
bool writeCompiledAttributes(FStreamer& writer, const CmArray* list);
bool readCompiledAttributes(FStreamer& reader, CmArray& list);

// The strings of compiled-skin records: a byte count, then the bytes (8-bit texts with their
// terminator, 16-bit texts as UTF-8 with a terminator and the end mark EF BB BF).
bool writeCompiledString(FStreamer& writer, const ConstString& text);
// False when the count cannot be read, is above 50000 (the bytes are then skipped) or the bytes
// cannot be read; text is emptied first.
bool readCompiledString(FStreamer& reader, String& text);

// The base of every description element. An element owns its children; removing a child
// without deleting it hands it to the caller. Not reference counted. GUI thread only.
class FTagNode
{
public:
    FTagNode();
    FTagNode(const FTagNode&) = delete;
    FTagNode& operator=(const FTagNode&) = delete;
    // Deletes every child, then the element's own fields.
    virtual ~FTagNode();

    // Fills the fields from the element's attributes [name and data].
    virtual void readAttributes(const CmArray& attributes);
    // Sets the fields as attributes, the inverse of readAttributes [name and data].
    virtual void writeAttributes(CmArray& attributes) const;
    // The text writeAttributes sets for one of the attributes that name a bitmap or a bitmap
    // collection of the resources ("bitmap", "bitmaps", "handle" or "background"; no other name
    // may be asked), read without making the list: the skin check asks it of every element.
    // Null when writeAttributes sets none [null]. A kind whose writeAttributes sets one of these
    // attributes answers it here as well. The text lives until the element changes.
    virtual const char* getReferenceAttribute(const char* name) const;
    // Runs once after the whole description was read [resolves every child in order].
    virtual void resolve();
    // True when the attributes the kind needs are present; incomplete elements are dropped.
    virtual bool isComplete() const;
    // The element's character data [ignored].
    virtual void setText(const ConstString& text);
    // The character data written between the element's tags; null when it keeps none.
    virtual const String* getText() const;
    // The description that owns the tree (asks the parent); null when the tree has no owner.
    virtual UIDescription* getDescription() const;
    // The element's compiled-skin record [name and data]; false on a stream failure.
    virtual bool readCompiled(FStreamer& reader);
    virtual bool writeCompiled(FStreamer& writer) const;
    // A new, empty element of the same kind, owned by the caller.
    virtual FTagNode* newInstance() const;
    virtual int32_t getKind() const;
    // True for the own code, the codes of the kinds it derives from, and 0.
    virtual bool isKind(int32_t code) const;

    // The empty element of a kind (owned by the caller); null for a kind without element or a
    // code outside the table.
    static FTagNode* createByKind(int32_t code);
    // The element of the tag (exact comparison) with its attributes read; null for an unknown
    // tag or a kind without element.
    static FTagNode* createByTag(const char* tag, const CmArray& attributes);

    const FString& getName() const { return name_; }
    void setName(const ConstString& name) { name_.assign(name); }
    const FString& getData() const { return data_; }
    void setData(const ConstString& data) { data_.assign(data); }
    const char* getTagName() const { return tagNameOfKind(getKind()); }

    // Where the element was read: the line its start tag ended on (from 1; 0 when the element
    // was not read from a text) and the file, an index into the owning description's source
    // files (UIDescription::getSourceFile). Kept so that a refused skin names the place.
    int32_t getSourceLine() const { return sourceLine_; }
    int32_t getSourceFile() const { return sourceFile_; }
    void setSource(int32_t file, int32_t line)
    {
        sourceFile_ = file;
        sourceLine_ = line;
    }
    // Adds offset to the file index of the element and of its whole subtree (a merge appends
    // the other description's files behind its own).
    void shiftSourceFile(int32_t offset);

    FTagNode* getParent() const { return parent_; }
    int32_t countChildren() const { return children_.total(); }
    // Null out of range.
    FTagNode* getChild(int32_t index) const;
    int32_t indexOfChild(const FTagNode* child) const;

    // Takes ownership and appends; in name order when the sorted-lookup option is on.
    void addChild(FTagNode* child);
    // Takes ownership and appends regardless of the option.
    void appendChild(FTagNode* child);
    // Makes room for that many children in all, so that appending them allocates once; counts
    // above kMaxReservedChildren get that many (a damaged record may claim any count).
    void reserveChildren(int32_t count);
    static constexpr int32_t kMaxReservedChildren = 65536;
    // Takes ownership and inserts; a negative index or one past the end appends.
    void insertChild(FTagNode* child, int32_t index);
    // Removes without deleting: the caller owns the child afterwards. False when not a child.
    bool removeChild(FTagNode* child);
    // Removes (without deleting) every child of exactly that kind; the number removed. The
    // caller must keep hold of them, for instance through collectChildrenOfKind before.
    int32_t removeChildrenOfKind(int32_t code);
    // Deletes every child.
    void deleteChildren();

    // The first child of that name answering isKind (code); recursive searches each child's
    // subtree right after the child. Null when none.
    FTagNode* findChild(const char* name, int32_t code, bool recursive) const;
    // A binary search by name with the sorted-lookup option on, else findChild without recursion.
    FTagNode* lookupChild(const char* name, int32_t code) const;
    // The first view element (kind 46) of that name below this one, depth first, not looking into
    // a "variant" whose condition the global wizard finds false.
    FTagNode* findViewByName(const char* name) const;
    // The nearest ancestor of exactly that kind; null when none.
    FTagNode* findAncestorOfKind(int32_t code) const;
    // True when this element lies on the parent chain of element.
    bool isAncestorOf(const FTagNode* element) const;
    // The topmost ancestor, or the element itself.
    FTagNode* getRoot() const;
    // Hands each view child to the visitor and searches the other children recursively; the
    // visitor's answers combined with OR.
    bool visitViews(const std::function<bool(FTagNode*)>& visitor) const;
    // Appends every child answering isKind (code); true when the list is not empty afterwards.
    bool collectChildrenOfKind(TArray<FTagNode*>& list, int32_t code) const;

    // Writes the element and its subtree as XML, the text with its markup characters as
    // entities; false when a line could not be written.
    bool writeXml(FXmlWriter& writer) const;

protected:
    // Sets only the parent pointer; the parent's child list is left as it is.
    void setParent(FTagNode* parent) { parent_ = parent; }

    FTagNode* parent_ = nullptr;
    TArray<FTagNode*> children_;
    FString name_;
    FString data_;
    int32_t sourceLine_ = 0;
    int32_t sourceFile_ = 0;
};

} // namespace vorn
