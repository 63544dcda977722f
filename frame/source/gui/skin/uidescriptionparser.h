// UIDescriptionParser, which reads a skin description from XML into the element tree of a new
// UIDescription, checking that each element stands in a section where it is allowed.
#pragma once

#include "collect/fxmlparser.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmArray;
class FFileSystem;
class FStream;
class FTagNode;
class UIDescription;

// One parser per description, used once on the GUI thread. An element standing where it is not
// allowed fails the parse with error kUnexpectedTagName (5); unknown tags, kinds without an
// element and incomplete elements are dropped with their content. Each element keeps the line
// it was read from, and the description notes the dropped tags that make no element.
class UIDescriptionParser : public FXmlParser
{
public:
    // The sections whose content is kept (the section mask).
    enum Section : uint32_t
    {
        kTopLevel = 0,
        kHeaderSection = 1,
        kResourcesSection = 2,
        kSchemeSection = 4,
        kTemplateSection = 8,
        kScriptsSection = 16,
        kDefinitionsSection = 32,
        kAllSections = 255,
    };

    // Reads from the stream (holding a reference) into a new description that records the file
    // system (with an empty path).
    UIDescriptionParser(FStream* stream, FFileSystem* fileSystem);
    // Reads from a copy of the bytes.
    UIDescriptionParser(const void* buffer, int32_t length);
    ~UIDescriptionParser() override;

    // Parses the whole input; false on an XML error or an element that is not allowed (see
    // getError, errorText and lineText).
    bool parseDescription();
    // The description, which the parser forgets: the caller owns the reference. With resolve
    // set the templates are resolved first. Null when taken already.
    UIDescription* takeDescription(bool resolve);
    // The description being built, still the parser's.
    UIDescription* getDescription() const { return description_; }

    // Sections outside the mask are read and dropped. Set before parsing.
    void setSectionMask(uint32_t mask) { sectionMask_ = mask; }
    uint32_t getSectionMask() const { return sectionMask_; }
    // Whether the end of the scheme section gives its colours, sizes and fonts to the current
    // scheme, else the default scheme (on at creation). Off for a read that only looks at a description, such as the
    // header of a pack. Set before parsing.
    void setAppliesScheme(bool applies) { appliesScheme_ = applies; }

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override;
    bool endElement(const char* name, FXmlScope* scope) override;
    void characters(const char* text, int32_t length, FXmlScope* scope) override;
    void comment(const char* text, FXmlScope* scope, bool last) override;

private:
    enum Placement
    {
        kPlaced,      // the element is in the tree (or stands for its section) and its content is read
        kDropped,     // the element was deleted and its content is dropped
        kNotAllowed,  // the element was deleted and the parse fails
    };

    void setUp();
    // Places the element by the current section; section and parent are those its content is
    // read with. The element is taken over in every case.
    Placement place(FTagNode* element, const CmArray& attributes, uint32_t& section, FTagNode*& parent);
    Placement placeAtTopLevel(FTagNode* element, const CmArray& attributes, uint32_t& section, FTagNode*& parent);
    Placement placeInResources(FTagNode* element, FTagNode*& parent);
    // Appends to the root's section of that kind; deletes the element and answers false when
    // the section cannot be made.
    bool appendToSection(int32_t code, FTagNode* element);
    // Reads the content of a "variant" (deleted here) when its condition holds, else drops it.
    bool readVariant(FTagNode* variant, bool empty, FXmlScope* scope);
    // Reads the element's content with the section and parent given, then restores them.
    bool readContent(uint32_t section, FTagNode* parent, FXmlScope* scope);
    void appendScriptText();
    bool fail();

    UIDescription* description_ = nullptr;
    uint32_t sectionMask_ = kAllSections;
    bool appliesScheme_ = true;
    uint32_t section_ = kTopLevel;
    FTagNode* parent_ = nullptr;
    FTagNode* pendingComment_ = nullptr;
    std::vector<char> textRun_;
    std::vector<uint8_t> bytes_;
};

} // namespace vorn
