// The reader of the XML attribute format: the handler the XML reader calls for every tag, with
// the scopes through which nested content reaches its sets and lists.
#include "collect/fxmlattributearchive.h"

#include "base/fstring.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fattrlist.h"
#include "collect/fmemorystream.h"
#include "collect/fstoredobject.h"
#include "collect/fxmlparser.h"

#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// Turns the tags of an attribute document or a root-objects document into sets, lists and streams.
// The parser hands tags to startElement, which picks a read method by name; a container is created
// first, filled by a nested parse through readContent and then stored in the set or list of the
// enclosing scope. Objects may be referred to before they are defined, so references wait in
// table_ until run resolves them after the parse. A value that cannot be stored sets unheld_,
// stops the parse and fails the read.
enum ScopeKind : int32_t
{
    kObjectScope = 0,
    kMemberScope = 1,
    kBinScope = 2,
    // readItem tests the kinds from here to kObjectListScope as one range, so these four must stay
    // adjacent between the same two ends.
    kIntListScope = 3,
    kFloatListScope = 4,
    kStringListScope = 5,
    kObjectListScope = 6,
    kSubListScope = 7,
    kSubListItemScope = 8,
    kDocumentScope = 9,
};

constexpr uint32_t kAppend = FAttributeValue::kCreateAppend;

bool textIs(const String* text, const char* literal) { return text && text->compare(ConstString(literal)) == 0; }

// Answers 0 for an absent text and for one that is no number, so callers cannot tell these from a
// written 0.
int64_t scanSigned(const String* text)
{
    int64_t value = 0;
    if (text && !text->scanInt64(value))
        value = 0;
    return value;
}

uint64_t scanUnsigned(const String* text)
{
    uint64_t value = 0;
    if (text && !text->scanUInt64(value))
        value = 0;
    return value;
}

double scanDouble(const String* text)
{
    double value = 0;
    if (text && !text->isEmpty()) {
        // Narrowing may shorten the text, so its length is taken after; a text that could not
        // be narrowed reads as the empty text.
        const char* narrow = text->text8();
        parseDouble(narrow, text->isWide() ? 0 : text->length(), value);
    }
    return value;
}

// An 8-bit text decoded into a new 16-bit String; false when nothing results.
bool decode8(const String& text, uint32_t codePage, String& out)
{
    const char* bytes = text.text8();
    // The -1 makes the count cover the closing zero, so 1 unit means an empty text; that answers
    // false, and callers deal with it themselves.
    const int32_t units = multiByteToWide(codePage, bytes, -1, nullptr, 0);
    if (units <= 1)
        return false;
    char16_t* wide = static_cast<char16_t*>(std::malloc(size_t(units) * sizeof(char16_t)));
    if (!wide)
        return false;
    if (multiByteToWide(codePage, bytes, -1, wide, units) <= 1) {
        std::free(wide);
        return false;
    }
    out.take(wide, true);
    return true;
}

// Character references in C1 range stand for the system code page's bytes 0x80 to 0x9F that
// earlier writers gave as byte references ("&#x80;" for the euro sign); C1 controls are no text.
void mapControlsToSystem(String& text)
{
    // Writes into the String's own units, one for one, so the length stays; callers pass a text
    // that decode8 has just made.
    char16_t* units = const_cast<char16_t*>(text.text16());
    for (int32_t i = 0; units[i]; ++i) {
        if (units[i] >= 0x80 && units[i] < 0xA0)
            units[i] = widenSystemChar(char(units[i]));
    }
}

class AttributesHandler : public FXmlParser
{
public:
    AttributesHandler(FStream& stream, FAttributes* target, const char* rootName)
        : FXmlParser(&stream, true), target_(target), rootName_(rootName)
    {
        setOptions(kSkipWhiteSpace);
    }

    // Takes the addresses of the archive's two set pointers, so a set is made only when the first
    // root of its kind is read. Without this call both addresses stay null and roots are dropped.
    void useRoots(FAttributes** references, FAttributes** inlineRoots, const char* filter, bool macEntities)
    {
        references_ = references;
        inlineRoots_ = inlineRoots;
        filter_ = filter;
        if (macEntities)
            setOptions(getOptions() | kMacEntities);
    }

    // Parses first and resolves references afterwards, because a definition may follow the tags
    // that refer to it. The parse's answer alone is not enough for success: the root element must
    // have been met and no value lost.
    bool run(String& errorText)
    {
        FXmlScope document;
        document.kind = kDocumentScope;
        const bool parsed = parse(&document);
        if (!parsed) {
            String line;
            lineText(line);
            errorText.assign16(this->errorText());
            errorText.append8(" ");
            errorText.append(line);
        } else if (!rootFound_) {
            errorText.assign8("Root element not found");
        }
        // Not tried once unheld_ is set, as table_ may then lack entries.
        if (parsed && rootFound_ && !unheld_ && !table_.resolvePending())
            unheld_ = true;
        if (parsed && unheld_)
            errorText.assign8("Out of memory: a value read could not be held");
        return parsed && rootFound_ && !unheld_;
    }

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override;
    void characters(const char* text, int32_t length, FXmlScope* scope) override;

private:

    FAttributes* currentSet(const FXmlScope* scope) const
    {
        if (!scope)
            return nullptr;
        // The document scope carries no target of its own; target_ is null for a root-objects
        // document, so values outside a root have no set there.
        if (scope->kind == kDocumentScope)
            return target_;
        auto* object = static_cast<CmObject*>(scope->target);
        return object && object->isTypeOf("FAttributes", true) ? static_cast<FAttributes*>(object) : nullptr;
    }
    // Parses the content of the element just started into a new scope.
    void readContent(bool empty, int32_t kind, CmObject* target)
    {
        if (empty)
            return;
        FXmlScope inner;
        inner.kind = kind;
        inner.target = target;
        // -1 means that characters holds no pending high digit.
        inner.work = -1;
        parse(&inner);
    }

    // The attribute's text as the set takes it: non-ASCII 8-bit text of a UTF-8 document is
    // decoded into store, which the answer then points to; null when the attribute is absent.
    const String* textOf(const FXmlAttributeList& attributes, const char* key, String& store) const
    {
        // Wide, plain ASCII or non-UTF-8 text is answered as it stands, without touching store;
        // otherwise store must outlive the pointer.
        const String* raw = attributes.findValue(key);
        if (!raw || raw->isWide() || getCodePage() != kCodePageUtf8 || raw->isAsciiOnly())
            return raw;
        if (!decode8(*raw, kCodePageUtf8, store))
            return raw;
        mapControlsToSystem(store);
        return &store;
    }

    // Passes the answer of storing a value read on; a value that could not be stored (no
    // memory) ends the parse, and the read fails instead of going on without it.
    bool held(bool stored)
    {
        if (!stored) {
            unheld_ = true;
            stop();
        }
        return stored;
    }

    bool readValue(const char* element, const FXmlAttributeList& attributes, FAttributes* set);
    bool readString(const FXmlAttributeList& attributes, FAttributes* set);
    bool readMember(const FXmlAttributeList& attributes, bool empty, FAttributes* set);
    bool readBin(const FXmlAttributeList& attributes, bool empty, FAttributes* set);
    bool readList(const FXmlAttributeList& attributes, bool empty, FAttributes* set);
    bool readItem(const FXmlAttributeList& attributes, bool empty, FXmlScope* scope);
    bool readObject(const FXmlAttributeList& attributes, bool empty, FXmlScope* scope);
    bool readRoot(const FXmlAttributeList& attributes, bool empty);

    FAttributes* target_;
    const char* rootName_;
    FAttributes** references_ = nullptr;
    FAttributes** inlineRoots_ = nullptr;
    const char* filter_ = nullptr;
    // ID of the root that filter_ picked; while it is 0, definitions of any ID are read.
    uint64_t wantedId_ = 0;
    FXmlIdTable table_;
    // References made in this read; readObject compares it with 1 to see whether the filtered root
    // is the only one.
    int32_t pendingCount_ = 0;
    bool rootFound_ = false;
    bool unheld_ = false;
};

// True accepts the tag, false refuses it as unknown or out of place. Where an accepted tag does
// not go through readContent, its children arrive with the same scope, which is how the tags below
// the root element reach target_.
bool AttributesHandler::startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope)
{
    FAttributes* set = currentSet(scope);
    // By the first letter, so that a tag is compared with the names it could be, not all of them.
    switch (name[0]) {
    case 'i':
        if (std::strcmp(name, "int") == 0)
            return readValue(name, attributes, set);
        if (std::strcmp(name, "item") == 0)
            return readItem(attributes, empty, scope);
        break;
    case 'f':
        if (std::strcmp(name, "float") == 0)
            return readValue(name, attributes, set);
        break;
    case 's':
        if (std::strcmp(name, "string") == 0)
            return readString(attributes, set);
        break;
    case 'm':
        if (std::strcmp(name, "member") == 0)
            return readMember(attributes, empty, set);
        break;
    case 'b':
        if (std::strcmp(name, "bin") == 0)
            return readBin(attributes, empty, set);
        break;
    case 'l':
        if (std::strcmp(name, "list") == 0)
            return readList(attributes, empty, set);
        break;
    case 'o':
        if (std::strcmp(name, "obj") == 0)
            return readObject(attributes, empty, scope);
        break;
    case 'r':
        if (std::strcmp(name, "rootObjects") == 0)
            return true;
        if (std::strcmp(name, "root") == 0)
            return readRoot(attributes, empty);
        break;
    default:
        break;
    }
    // Each case that matched nothing breaks to here, so a root name may begin with any letter; one
    // equal to a tag above is taken as that tag.
    if (scope && scope->kind == kDocumentScope && rootName_ && std::strcmp(name, rootName_) == 0) {
        rootFound_ = true;
        return true;
    }
    return false;
}

bool AttributesHandler::readValue(const char* element, const FXmlAttributeList& attributes, FAttributes* set)
{
    if (!set)
        return false;
    String store;
    const String* name = textOf(attributes, "name", store);
    if (!name)
        return true;
    const String* value = attributes.findValue("value");
    if (element[0] == 'i')
        held(set->setInt(*name, scanSigned(value), kAppend));
    else
        held(set->setFloat(*name, scanDouble(value), kAppend));
    return true;
}

bool AttributesHandler::readString(const FXmlAttributeList& attributes, FAttributes* set)
{
    if (!set)
        return false;
    const String* wideText = attributes.findValue("wide");
    const bool wide = textIs(wideText, "true") || textIs(wideText, "1");
    String nameStore;
    const String* name = textOf(attributes, "name", nameStore);
    const String* value = attributes.findValue("value");
    if (!name || !value)
        return true;
    if (value->isWide()) {
        held(set->setString16(*name, value->text16(), true, kAppend));
        return true;
    }
    // Must come before decode8, which answers false for an empty text and would lose the
    // attribute.
    if (value->isEmpty()) {
        held(set->setString16(*name, u"", true, kAppend));
        return true;
    }
    // The text abc without the wide mark stays an 8-bit string; with wide="1" it goes on to the
    // decoding and is stored as 16-bit units.
    if (!wide && value->isAsciiOnly()) {
        held(set->setString8(*name, value->text8(), true, kAppend));
        return true;
    }
    // Character references give the document's code page; raw bytes of a value not marked
    // wide are the system code page's unless the document is UTF-8.
    String decoded;
    const uint32_t codePage = wide ? kCodePageUtf8 : getCodePage();
    if (!decode8(*value, codePage, decoded))
        return true;
    if (!wide)
        mapControlsToSystem(decoded);
    held(set->setString16(*name, decoded.text16(), true, kAppend));
    return true;
}

bool AttributesHandler::readMember(const FXmlAttributeList& attributes, bool empty, FAttributes* set)
{
    String store;
    const String* nameValue = textOf(attributes, "name", store);
    if (!nameValue)
        return true;
    if (!set)
        return false;
    // The name is copied because the nested parse reads further tags before it is used.
    const String name(*nameValue);
    auto* member = new FAttributes;
    readContent(empty, kMemberScope, member);
    // A stored object belongs to the set; one that was refused is still owned here and must be
    // released. The other read methods follow the same rule.
    if (!held(set->setObject(name, member, true, 0)))
        member->release();
    return true;
}

bool AttributesHandler::readBin(const FXmlAttributeList& attributes, bool empty, FAttributes* set)
{
    String store;
    const String* nameValue = textOf(attributes, "name", store);
    if (!nameValue || !set)
        return false;
    const String name(*nameValue);
    auto* stream = new FMemoryStream;
    readContent(empty, kBinScope, stream);
    stream->rewind();
    // characters does not check its writes; a failed one shows in isOk here and fails the read.
    if (!held(stream->isOk() && set->setObject(name, stream, true, kAppend)))
        stream->release();
    return true;
}

bool AttributesHandler::readList(const FXmlAttributeList& attributes, bool empty, FAttributes* set)
{
    String store;
    const String* nameValue = textOf(attributes, "name", store);
    const String* type = attributes.findValue("type");
    if (!nameValue || !type || !set)
        return false;
    const String name(*nameValue);
    CmObject* list = nullptr;
    int32_t kind = 0;
    if (textIs(type, "obj")) {
        list = new FObjectList(true);
        kind = kObjectListScope;
    } else if (textIs(type, "list")) {
        list = new FSubList;
        kind = kSubListScope;
    } else if (textIs(type, "int")) {
        list = new FIntList;
        kind = kIntListScope;
    } else if (textIs(type, "float")) {
        list = new FFloatList;
        kind = kFloatListScope;
    } else if (textIs(type, "string")) {
        list = new FStringList(true);
        kind = kStringListScope;
    } else {
        // An unknown type creates no list; its items then arrive with the enclosing scope, where
        // readItem's default accepts them without effect.
        return true;
    }
    readContent(empty, kind, list);
    if (!held(set->setObject(name, list, true, kAppend)))
        list->release();
    return true;
}

bool AttributesHandler::readItem(const FXmlAttributeList& attributes, bool empty, FXmlScope* scope)
{
    if (!scope)
        return false;
    const int32_t kind = scope->kind;
    // Items of these lists carry their value as an attribute, so one with content is refused. A
    // sub-list item is the opposite: its content is the value.
    if (kind >= kIntListScope && kind <= kObjectListScope && !empty)
        return false;
    if (kind == kSubListScope && empty)
        return false;
    const String* value = attributes.findValue("value");
    switch (kind) {
    case kIntListScope:
        held(static_cast<FIntList*>(scope->target)->add(scanSigned(value)));
        return true;
    case kFloatListScope:
        held(static_cast<FFloatList*>(scope->target)->add(scanDouble(value)));
        return true;
    case kStringListScope: {
        auto* list = static_cast<FStringList*>(scope->target);
        String decoded;
        // An absent, empty or undecodable value becomes an empty text, so the later items keep
        // their index.
        if (value && value->isWide())
            held(list->add(value->text16()));
        else if (value && decode8(*value, getCodePage(), decoded))
            held(list->add(decoded.text16()));
        else
            held(list->add(u""));
        return true;
    }
    case kObjectListScope: {
        const int64_t id = scanSigned(value);
        if (id == 0)
            return false;
        // The list takes a placeholder at once, which keeps the order of the items; table_ is told
        // of it for resolving later.
        auto* reference = new FXmlReference(uint64_t(id));
        ++pendingCount_;
        if (!held(table_.addPending(reference) && static_cast<FObjectList*>(scope->target)->add(reference)))
            reference->release();
        return true;
    }
    case kSubListScope: {
        auto* member = new FAttributes;
        readContent(false, kSubListItemScope, member);
        if (!held(static_cast<FSubList*>(scope->target)->add(member)))
            member->release();
        return true;
    }
    default:
        return true;
    }
}

// Handles two forms: with a class the tag defines an object, without one it refers to an object by
// ID. Either is put under its name into the current set, or appended to the list when the scope's
// target is an FObjectList.
bool AttributesHandler::readObject(const FXmlAttributeList& attributes, bool empty, FXmlScope* scope)
{
    if (attributes.count() == 0)
        return true;
    String classStore;
    String nameStore;
    const String* classValue = textOf(attributes, "class", classStore);
    const uint64_t id = scanUnsigned(attributes.findValue("ID"));
    const String* nameValue = textOf(attributes, "name", nameStore);
    if (id == 0) {
        // A definition without an ID is skipped with its content, which would otherwise be read
        // into the enclosing scope.
        if (classValue && !empty)
            skipElement();
        return true;
    }
    FAttributes* set = currentSet(scope);
    FObjectList* list = nullptr;
    if (!set && scope && scope->kind != kDocumentScope) {
        auto* object = static_cast<CmObject*>(scope->target);
        if (object && object->isTypeOf("FObjectList", true))
            list = static_cast<FObjectList*>(object);
    }
    const bool hasName = nameValue != nullptr;
    const String name(hasName ? *nameValue : String());
    if (!classValue) {
        if (!hasName || (!set && !list))
            return true;
        auto* reference = new FXmlReference(id);
        ++pendingCount_;
        const bool given = table_.addPending(reference) &&
                           (set ? set->setObject(name, reference, true, kAppend) : list->add(reference));
        if (!held(given))
            reference->release();
        return true;
    }
    // wantedId_ is set by readRoot, so the filter relies on the root tags coming before the
    // definitions.
    if (wantedId_ != 0 && wantedId_ != id) {
        if (!empty)
            skipElement();
        return true;
    }
    const String className(*classValue);
    auto* stored = new FAttributes;
    // beginCopy and endCopy enclose the nested parse, so definitions inside this one form inner
    // pairs; when beginCopy fails, endCopy is not called.
    if (!held(table_.beginCopy())) {
        stored->release();
        return true;
    }
    readContent(empty, kObjectScope, stored);
    auto* instance = new FXmlInstance(id, className, stored);
    // The references to it are resolved through the table: one it cannot hold would lose them.
    const bool toSet = set && hasName;
    // A definition outside any set or list goes to table_ alone; the reference held here is
    // released below after endCopy.
    const bool toList = !set && list;
    bool given = false;
    if (held(table_.endCopy(instance, toSet || toList))) {
        if (toSet)
            given = held(set->setObject(name, instance, true, kAppend));
        else if (toList)
            given = held(list->add(instance));
    }
    if (!given)
        instance->release();
    // The filtered root itself counts as 1. While no other reference was made, nothing else waits
    // for a definition and the rest of the document is not parsed; one reference inside the
    // content makes the count 2, and the parse goes on.
    if (wantedId_ != 0 && wantedId_ == id && pendingCount_ == 1)
        stop();
    return true;
}

// A root with content is an inline set, an empty one a reference that needs both name and ID. The
// filter applies to references alone; inline roots are read in either case.
bool AttributesHandler::readRoot(const FXmlAttributeList& attributes, bool empty)
{
    String store;
    const String* nameValue = textOf(attributes, "name", store);
    const String* idText = attributes.findValue("ID");
    uint64_t id = 0;
    // A negative ID is read as 32 bits and taken as unsigned: -2 becomes 4294967294.
    if (idText && idText->getChar8(0) == '-') {
        int32_t narrow = 0;
        idText->scanInt32(narrow);
        id = uint32_t(narrow);
    } else {
        id = scanUnsigned(idText);
    }
    if (!empty) {
        if (!nameValue)
            return false;
        const String name(*nameValue);
        auto* set = new FAttributes;
        // Parsed even when inline roots are not collected, so that the content does not land in
        // the enclosing scope.
        readContent(false, kObjectScope, set);
        if (!inlineRoots_) {
            set->release();
            return true;
        }
        if (!*inlineRoots_)
            *inlineRoots_ = new FAttributes;
        if (!held((*inlineRoots_)->setObject(name, set, true, kAppend)))
            set->release();
        return true;
    }
    if (!nameValue || id == 0)
        return false;
    if (filter_ && nameValue->compare(ConstString(filter_)) != 0)
        return true;
    if (filter_)
        wantedId_ = id;
    auto* reference = new FXmlReference(id);
    if (!held(table_.addPending(reference))) {
        reference->release();
        return true;
    }
    ++pendingCount_;
    if (!references_) {
        reference->release();
        return true;
    }
    if (!*references_)
        *references_ = new FAttributes;
    if (!held((*references_)->setObject(*nameValue, reference, true, kAppend)))
        reference->release();
    return true;
}

// Decodes hex digits into the stream of a bin; other characters, such as blanks and line breaks,
// are passed over. Text may come in pieces: after 4A6 the 6 waits in scope->work, and a next piece
// F completes the byte 0x6F.
void AttributesHandler::characters(const char* text, int32_t length, FXmlScope* scope)
{
    if (!scope || scope->kind != kBinScope)
        return;
    auto* stream = static_cast<FMemoryStream*>(scope->target);
    // A length of 0 closes the data: spare capacity goes, the position returns to 0 and a lone
    // high digit is dropped.
    if (length == 0) {
        stream->trimCapacity();
        stream->rewind();
        scope->work = -1;
        return;
    }
    // The pending high digit lives in a local through the loop and in the scope between pieces.
    uint8_t bytes[256];
    int32_t n = 0;
    int32_t high = scope->work;
    for (int32_t i = 0; i < length; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
            continue;
        }
        bytes[n++] = uint8_t((high << 4) | digit);
        high = -1;
        if (n == int32_t(sizeof(bytes))) {
            stream->writeRaw(bytes, n);
            n = 0;
        }
    }
    scope->work = high;
    if (n > 0)
        stream->writeRaw(bytes, n);
}

} // namespace

bool FAttributesXmlArchive::readAttributes(const char* rootName, FAttributes& set)
{
    errorText_.assign8("");
    if (!rootName)
        return false;
    // The handler gets no root sets here, so root tags in an attribute document are read and
    // dropped.
    AttributesHandler handler(stream_, &set, rootName);
    return handler.run(errorText_);
}

bool FAttributesXmlArchive::readRootObjects(const char* rootName, const char* rootFilter, bool macEntities)
{
    errorText_.assign8("");
    if (!rootName)
        return false;
    // The null target makes values directly below the root element be refused. What the roots give
    // is kept in the archive's two sets after the handler is gone, so getRootReference and
    // restoreRootObject find something only after this read.
    AttributesHandler handler(stream_, nullptr, rootName);
    handler.useRoots(&rootReferences_, &inlineRoots_, rootFilter, macEntities);
    return handler.run(errorText_);
}

CmObject* FAttributesXmlArchive::getRootReference(const char* name, const char* className)
{
    if (!rootReferences_ || !name)
        return nullptr;
    const FStringIDAttribute* root = rootReferences_->find(name);
    CmObject* object = root ? root->getObject() : nullptr;
    // The entry is a placeholder made by readRoot; the object it stands for is taken here, so that
    // the class test below looks at that object.
    if (object && object->isTypeOf("FXmlObject", true))
        object = static_cast<FXmlObject*>(object)->getObject();
    if (!object || (className && !object->isTypeOf(className, true)))
        return nullptr;
    // The archive's set keeps its own reference; this one is the caller's to release.
    object->addRef();
    return object;
}

bool FAttributesXmlArchive::restoreRootObject(const char* name, CmObject& object)
{
    const FAttributes* root = inlineRoots_ && name ? inlineRoots_->getAttributes(name) : nullptr;
    return root && object.restore(*root);
}

} // namespace vorn
