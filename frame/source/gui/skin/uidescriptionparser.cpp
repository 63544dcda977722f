// UIDescriptionParser: places each element of a skin description by the section it stands in.
#include "gui/skin/uidescriptionparser.h"

#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// The section a section tag opens at the top level; 0 for other kinds.
uint32_t sectionOfKind(int32_t code)
{
    // The templates kind falls to the default on purpose of the flow: placeAtTopLevel handles that
    // tag itself, and the template section is entered at a single template element.
    switch (code) {
    case kTagHeader:
        return UIDescriptionParser::kHeaderSection;
    case kTagResources:
        return UIDescriptionParser::kResourcesSection;
    case kTagScheme:
        return UIDescriptionParser::kSchemeSection;
    case kTagScripts:
        return UIDescriptionParser::kScriptsSection;
    case kTagDefinitions:
        return UIDescriptionParser::kDefinitionsSection;
    default:
        return 0;
    }
}

bool isBitmapKind(int32_t code)
{
    // placeInResources puts these kinds either straight into the section or under the element they
    // stand in, so a collection can hold its own bitmaps.
    return code == kTagBitmap || code == kTagFilmstrip || code == kTagDBitmap || code == kTagThemeBitmap
           || code == kTagSection;
}

bool conditionHolds(const FTagNode& variant)
{
    // The condition text is the variant's name. Without a global wizard the answer is false, so
    // readVariant skips the variant's content.
    UIWizard* wizard = UIWizard::getGlobal();
    return wizard && wizard->evaluateCondition(variant.getName().text8(), nullptr);
}

// Frees the attribute list when the scope ends.
struct ListHolder
{
    CmArray* list;
    ~ListHolder()
    {
        if (list)
            list->release();
    }
};

} // namespace

UIDescriptionParser::UIDescriptionParser(FStream* stream, FFileSystem* fileSystem) : FXmlParser(stream, true)
{
    setUp();
    // Null stands for the path here, which leaves the description's path empty.
    if (description_)
        description_->setFileSystem(fileSystem, nullptr);
}

// The bytes are copied, so the caller may free the buffer once the constructor returns. The base
// starts without a stream because bytes_, a member, does not exist until the base has been built.
// A null buffer, a length of zero or less, or a failed copy gives an empty stream.
UIDescriptionParser::UIDescriptionParser(const void* buffer, int32_t length) : FXmlParser(nullptr, true)
{
    setUp();
    if (buffer && length > 0) {
        try {
            bytes_.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + length);
        } catch (const std::bad_alloc&) {
            bytes_.clear();
        }
    }
    // The stream points into bytes_, so that vector must not be resized or cleared while the
    // stream is set.
    FMemoryStream* stream = new (std::nothrow) FMemoryStream(bytes_.data(), int32_t(bytes_.size()));
    if (stream) {
        setStream(stream);
        stream->release();
    }
}

UIDescriptionParser::~UIDescriptionParser()
{
    // The memory stream reads the parser's own bytes: let go of it while they exist.
    setStream(nullptr);
    // Null here when takeDescription has already handed the description to a caller.
    if (description_)
        description_->release();
}

void UIDescriptionParser::setUp()
{
    // A failed allocation leaves null, which parseDescription answers with false.
    description_ = new (std::nothrow) UIDescription;
    if (isSkinOptionSet(kSkinComments))
        setOption(kDeliverComments, true);
}

bool UIDescriptionParser::parseDescription()
{
    if (!description_ || !getStream())
        return false;
    FXmlScope scope;
    return parse(&scope);
}

// Passes the parser's reference to the caller, so a second call answers null. The two element
// pointers are cleared with it because they point into the tree that has just been given away.
UIDescription* UIDescriptionParser::takeDescription(bool resolve)
{
    UIDescription* description = description_;
    description_ = nullptr;
    parent_ = nullptr;
    pendingComment_ = nullptr;
    if (description && resolve)
        description->resolveTemplates();
    return description;
}

// Answers false so that a caller can report the error, stop the parser and leave in one statement.
bool UIDescriptionParser::fail()
{
    setError(kUnexpectedTagName);
    stop();
    return false;
}

// Makes an element, reads its attributes, lets place file it and then reads its content through
// readContent, which parses recursively. True means that parsing goes on, also for an element that
// was dropped with its content; false ends the parse.
bool UIDescriptionParser::startElement(const char* name, const FXmlAttributeList& attributes, bool empty,
                                       FXmlScope* scope)
{
    if (!description_)
        return fail();
    const int32_t code = kindOfTagName(name);
    FTagNode* element = code >= 0 ? FTagNode::createByKind(code) : nullptr;
    // The line the start tag ended on, counted from 1.
    const int32_t line = getLine() + 1;
    if (!element) {
        description_->noteUnknownElement(name, line);
        // An empty tag has no content and no separate end, so there is nothing to skip.
        if (!empty)
            skipElement();
        return true;
    }
    element->setSource(0, line);
    ListHolder holder{makeAttributeList(attributes)};
    if (!holder.list) {
        delete element;
        return fail();
    }
    element->readAttributes(*holder.list);
    // An element that its attributes leave incomplete is dropped with its content, but unlike an
    // unknown tag it is not recorded.
    if (!element->isComplete()) {
        delete element;
        if (!empty)
            skipElement();
        return true;
    }

    // Outside templates a variant is decided now and leaves no element behind. Inside a template
    // it goes on to place like other elements. In the header and the scripts section it ends the
    // parse.
    if (code == kTagVariant && section_ != kTemplateSection) {
        if (section_ == kHeaderSection || section_ == kScriptsSection) {
            delete element;
            return fail();
        }
        return readVariant(element, empty, scope);
    }

    // Working copies: place changes them to what holds inside the element, while section_ and
    // parent_ keep describing the surroundings until readContent swaps them.
    uint32_t section = section_;
    FTagNode* parent = parent_;
    // From here on element must not be used: place has either put it into the tree or deleted it,
    // the latter even for some results of kPlaced, such as a section tag.
    switch (place(element, *holder.list, section, parent)) {
    case kNotAllowed:
        return fail();
    case kDropped:
        if (!empty)
            skipElement();
        return true;
    case kPlaced:
        break;
    }
    if (empty)
        return true;
    // A section left out by the mask still gets its element under the root, but its content is
    // skipped. The top level is exempt because the skin and templates tags stay on it and their
    // children must be read.
    if (section != kTopLevel && (section & sectionMask_) == 0) {
        skipElement();
        return true;
    }
    return readContent(section, parent, scope);
}

// Takes ownership of the element whatever the result. On kPlaced, section and parent tell where
// the content belongs; kDropped skips the content and goes on, kNotAllowed fails the parse.
UIDescriptionParser::Placement UIDescriptionParser::place(FTagNode* element, const CmArray& attributes,
                                                          uint32_t& section, FTagNode*& parent)
{
    const int32_t code = element->getKind();
    switch (section) {
    case kTopLevel:
        return placeAtTopLevel(element, attributes, section, parent);
    case kHeaderSection:
        if (code == kTagInfo || code == kTagInclude || code == kTagBitmap || code == kTagTranslations) {
            // The current parent is not consulted, so an info written inside an include ends up
            // beside it in the header section, not below it. The scheme, scripts and definitions
            // cases work the same way.
            if (!appendToSection(kTagHeader, element))
                return kDropped;
            parent = element;
            return kPlaced;
        }
        break;
    case kResourcesSection:
        return placeInResources(element, parent);
    case kSchemeSection:
        if (code == kTagCursor || code == kTagColor || code == kTagSize || code == kTagFont) {
            if (!appendToSection(kTagScheme, element))
                return kDropped;
            parent = element;
            return kPlaced;
        }
        break;
    case kTemplateSection:
        // Layout, structure and view elements: "frame" and every kind after it.
        if (parent && code >= kTagFrame) {
            // Here the nesting of the file is kept: the element goes below the one it stands in
            // and becomes the parent of its own content.
            parent->appendChild(element);
            parent = element;
            return kPlaced;
        }
        break;
    case kScriptsSection:
        if (code == kTagScript) {
            if (!appendToSection(kTagScripts, element))
                return kDropped;
            parent = element;
            return kPlaced;
        }
        break;
    case kDefinitionsSection:
        if (code == kTagDefine) {
            if (!appendToSection(kTagDefinitions, element))
                return kDropped;
            parent = element;
            return kPlaced;
        }
        break;
    default:
        break;
    }
    // Reached by kinds that the current section does not take.
    delete element;
    return kNotAllowed;
}

// Deletes the element when the section cannot be had, so a caller that gets false must not touch
// it again.
bool UIDescriptionParser::appendToSection(int32_t code, FTagNode* element)
{
    FTagNode* section = description_->getRootSection(code);
    if (!section) {
        delete element;
        return false;
    }
    section->appendChild(element);
    return true;
}

UIDescriptionParser::Placement UIDescriptionParser::placeAtTopLevel(FTagNode* element, const CmArray& attributes,
                                                                    uint32_t& section, FTagNode*& parent)
{
    const int32_t code = element->getKind();
    FSkinNode* root = description_->getRoot();
    if (code == kTagSkin) {
        // The root already exists, so the parsed element gives way to it and the attributes are
        // read once more into the root. The section stays at the top level, which brings the
        // sections inside the tag back to this method.
        delete element;
        if (!root)
            return kNotAllowed;
        root->readAttributes(attributes);
        parent = root;
        return kPlaced;
    }
    if (const uint32_t opened = sectionOfKind(code)) {
        // The element served to tell the kind. The section under the root takes its place, so two
        // resources tags fill the same section, and the attributes of the tag are not carried
        // over.
        delete element;
        FTagNode* sectionElement = description_->getRootSection(code);
        if (!sectionElement)
            return kDropped;
        section = opened;
        parent = sectionElement;
        return kPlaced;
    }
    if (code == kTagTemplates) {
        delete element;
        FTagNode* templates = description_->getRootSection(kTagTemplates);
        if (!templates)
            return kDropped;
        // The section is left at the top level, so the template children come back here and meet
        // the test for a single template below. That test also accepts a template written without
        // the surrounding tag.
        parent = templates;
        return kPlaced;
    }
    if (code == kTagCustomSettings) {
        // Custom settings may stand outside the resources tag but are stored in that section, so
        // the mask for resources decides about them as well.
        if ((sectionMask_ & kResourcesSection) == 0) {
            delete element;
            return kDropped;
        }
        FTagNode* resources = description_->getRootSection(kTagResources);
        if (!resources) {
            delete element;
            return kDropped;
        }
        resources->addChild(element);
        section = kResourcesSection;
        parent = element;
        return kPlaced;
    }
    if (code == kTagTemplate) {
        // The mask is tested before anything is added, so a parse without templates drops the
        // element and its content instead of keeping an empty template.
        if ((sectionMask_ & kTemplateSection) == 0) {
            delete element;
            return kDropped;
        }
        FTagNode* templates = description_->getRootSection(kTagTemplates);
        if (!templates) {
            delete element;
            return kDropped;
        }
        templates->addChild(element);
        section = kTemplateSection;
        parent = element;
        return kPlaced;
    }
    delete element;
    return kNotAllowed;
}

UIDescriptionParser::Placement UIDescriptionParser::placeInResources(FTagNode* element, FTagNode*& parent)
{
    const int32_t code = element->getKind();
    FTagNode* resources = description_->getRootSection(kTagResources);
    if (!resources) {
        delete element;
        return kDropped;
    }
    // False inside another resource: a bitmap within a bitmapcollection goes below the collection,
    // while one directly in the section goes to the section itself.
    const bool inSection = !parent || parent == resources;
    if (isBitmapKind(code)) {
        if (inSection)
            resources->addChild(element);
        else
            parent->appendChild(element);
    } else if (code == kTagBitmapCollection || code == kTagPropertyCollection || code == kTagCursor
               || code == kTagAnimation || code == kTagBitmapFont || code == kTagShape || code == kTagPreset
               || code == kTagCustomSettings) {
        // These kinds go to the section even when written inside another resource.
        resources->addChild(element);
    } else if (code == kTagArea || code == kTagProperty) {
        (parent ? parent : resources)->appendChild(element);
    } else if (code == kTagCustomItem) {
        // A custom item outside custom settings is dropped with its content, and the parse goes
        // on.
        if (!parent || parent->getKind() != kTagCustomSettings) {
            delete element;
            return kDropped;
        }
        parent->appendChild(element);
    } else {
        delete element;
        return kNotAllowed;
    }
    parent = element;
    return kPlaced;
}

// The variant is deleted before its content is read. When the condition holds, the children are
// placed with the section and parent that surround the variant, as if its tag were not there.
bool UIDescriptionParser::readVariant(FTagNode* variant, bool empty, FXmlScope* scope)
{
    const bool holds = conditionHolds(*variant);
    delete variant;
    if (empty)
        return true;
    if (!holds) {
        skipElement();
        return true;
    }
    return readContent(section_, parent_, scope);
}

bool UIDescriptionParser::readContent(uint32_t section, FTagNode* parent, FXmlScope* scope)
{
    // The saved values live on the call stack, one pair for each open element, and are put back
    // even when the nested parse fails.
    const uint32_t savedSection = section_;
    FTagNode* savedParent = parent_;
    section_ = section;
    parent_ = parent;
    const bool ok = parse(scope);
    section_ = savedSection;
    parent_ = savedParent;
    // Text that follows must not be joined to a comment begun inside the element.
    pendingComment_ = nullptr;
    return ok;
}

bool UIDescriptionParser::endElement(const char* name, FXmlScope*)
{
    if (!description_)
        return true;
    // Has to come first, while parent_ is still the script that the gathered text belongs to.
    appendScriptText();
    // Once per section, at its own end: the translations named in the header, the scheme's
    // colours, sizes and fonts.
    if (section_ == kHeaderSection && std::strcmp(name, "header") == 0) {
        // Has no effect for a description parsed from a buffer, since that constructor sets no
        // file system.
        description_->loadTranslations();
    } else if (appliesScheme_ && section_ == kSchemeSection && std::strcmp(name, "scheme") == 0
               && description_->hasSchemeItems()) {
        // Every skin read makes the scheme it goes to current: a module's own, else the default one.
        if (UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme()))
            scheme->applyDescription(description_->getRootSection(kTagScheme));
    }
    return true;
}

void UIDescriptionParser::characters(const char* text, int32_t length, FXmlScope*)
{
    if (!parent_ || parent_->getKind() != kTagScript)
        return;
    // A length of zero marks the end of a run, so the text gathered so far is handed over.
    if (length == 0) {
        appendScriptText();
        return;
    }
    try {
        // Pieces are joined before decoding: "a &am" followed by "p; b" makes one run of nine
        // characters, which decodes to "a & b". When memory runs out the run gathered so far is
        // lost, but the parse goes on.
        textRun_.insert(textRun_.end(), text, text + length);
    } catch (const std::bad_alloc&) {
        textRun_.clear();
    }
}

void UIDescriptionParser::appendScriptText()
{
    if (textRun_.empty())
        return;
    if (parent_ && parent_->getKind() == kTagScript) {
        // The reader hands text over as written; its references stand for the characters the
        // description's writer escaped. The whole run is decoded so that no reference is cut.
        try {
            // The decoder and the conversions below take the run as a C string, so it needs a
            // closing zero.
            textRun_.push_back(0);
        } catch (const std::bad_alloc&) {
            textRun_.clear();
            return;
        }
        bool nonAscii = false;
        decodeEntities(textRun_.data(), nonAscii, usesMacEntities(), getCodePage());
        String chunk;
        if (getCodePage() == kCodePageUtf8)
            chunk.assignUtf8(textRun_.data());
        else
            chunk.assign8(textRun_.data(), int32_t(std::strlen(textRun_.data())), false);
        // The kind test above is what permits this cast.
        static_cast<FScriptNode*>(parent_)->appendText(chunk);
    }
    textRun_.clear();
}

// A comment may arrive in several pieces. The first makes a comment element whose name is the
// text, later ones are appended to that name, and the piece marked last closes it.
void UIDescriptionParser::comment(const char* text, FXmlScope*, bool last)
{
    if (!description_ || !text)
        return;
    if (pendingComment_) {
        String name(pendingComment_->getName());
        name.append8(text);
        pendingComment_->setName(name);
    } else {
        // Without a current parent the comment goes to the section being read, for resources and
        // scheme, and otherwise to the root.
        FTagNode* target = parent_;
        if (!target && section_ == kResourcesSection)
            target = description_->getRootSection(kTagResources);
        else if (!target && section_ == kSchemeSection)
            target = description_->getRootSection(kTagScheme);
        else if (!target)
            target = description_->getRoot();
        FTagNode* element = FTagNode::createByKind(kTagComment);
        if (!element || !target) {
            delete element;
            return;
        }
        element->setName(ConstString(text));
        target->appendChild(element);
        // Not an owning pointer: the tree has the element, and this merely marks where the next
        // piece goes.
        pendingComment_ = element;
    }
    if (last)
        pendingComment_ = nullptr;
}

} // namespace vorn
