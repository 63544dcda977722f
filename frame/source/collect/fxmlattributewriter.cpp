// The writer of the XML attribute format: lines, elements, escaping, objects once by ID.
#include "collect/fxmlattributearchive.h"

#include "base/buffer.h"
#include "base/textconvert.h"
#include "collect/xmlentities.h"
#include "collect/cmbuffer.h"
#include "collect/fattributes.h"
#include "collect/fattrlist.h"
#include "collect/fbufferpool.h"
#include "collect/fmemorystream.h"
#include "collect/fsetwalk.h"
#include "collect/fstoredobject.h"
#include "collect/fxmlparser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace vorn {

namespace {

// Turns a set of attributes, and the objects reached from it, into an XML document. Each public
// write call builds its own XmlWriter, so the record of written objects, their IDs and the queue
// of deferred objects last for one document. Sets, lists and objects call each other recursively,
// one level deeper each time, and a false result from any of them ends the whole write. Objects
// met too deep are queued and written after the main content, before the root's end tag. Root
// objects must be added before writeRootObjects is called.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// One document write: the lines being built, the objects written so far and those deferred.
// Finished lines collect in one buffer that goes to the stream in pieces of a few kilobytes and
// when the write ends, whether it succeeded or not; a line begun and not ended is never written.
class XmlWriter
{
public:
    // The line buffer comes from the process-wide pool and goes back to it.
    explicit XmlWriter(FStream& stream) : stream_(stream) { FBufferPool::global().acquire(line_, kFlushSize + 1024); }
    ~XmlWriter()
    {
        // The lines still in the buffer must reach the stream before the buffer goes back to the
        // pool.
        flush();
        FBufferPool::global().release(line_);
    }
    // A copy would hold the same finished lines and send them to the stream a second time when
    // destroyed.
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // Writes the records of a set without an enclosing element: the caller writes the start and
    // end tags around it.
    bool writeSet(FAttributes& set, int32_t level);
    // The name is null for list entries and deferred objects, whose elements carry no name
    // attribute.
    bool writeObjectElement(CmObject* object, int32_t level, const FString* name);
    bool writeDeferred();

    // Lines.
    void begin(int32_t level)
    {
        // Each level is three spaces, so level 2 starts with six. A level that needs more than
        // this string holds takes it in several passes.
        static const char kSpaces[] = "                                                ";
        // Drops whatever an unfinished line left behind, so that the new line starts right after
        // the last finished one.
        line_.setFillSize(finished_);
        for (int32_t left = level * 3; left > 0; left -= int32_t(sizeof(kSpaces) - 1))
            put(kSpaces, size_t(std::min<int32_t>(left, int32_t(sizeof(kSpaces) - 1))));
    }
    void text(const char* text) { put(text, std::strlen(text)); }
    void attribute8(const char* name, const char* value)
    {
        attributeStart(name);
        // Taken behind the opening quotation mark, so that the check measures the escaped value
        // alone. The parser measures the same bytes, before it decodes the references.
        const uint32_t start = line_.getFill();
        appendXmlCharacters8(line_, value, XmlEscaping::kCharacters);
        checkValueSince(start);
        put("\"", 1);
    }
    void attribute16(const char* name, const char16_t* value)
    {
        attributeStart(name);
        const uint32_t start = line_.getFill();
        appendXmlCharacters16(line_, value, true);
        checkValueSince(start);
        put("\"", 1);
    }
    // The name of a value or root: an 8-bit name escaped as 8-bit values are, a 16-bit one as
    // 16-bit values are (its UTF-8, with the markup escaped), so that every name reads back as
    // it was and the set's name is never narrowed in place.
    void nameAttribute(const FString& name)
    {
        if (name.isWide())
            attribute16("name", name.text16());
        else
            attribute8("name", name.text8());
    }
    // False once a value was written that the reader refuses as too long: the document could
    // not be read again.
    bool isReadable() const { return readable_; }
    // For values that hold no markup, such as digits and fixed words: nothing is escaped here and
    // the length is not checked.
    void attributeRaw(const char* name, const char* value) { attributeRaw(name, value, std::strlen(value)); }
    void attributeInt(const char* name, int64_t value)
    {
        // A 64-bit number needs at most 20 characters with its sign. to_chars writes no
        // terminating zero, so the length is taken from its end pointer.
        char digits[32];
        attributeRaw(name, digits, size_t(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits));
    }
    // Separate from attributeInt because an ID of 2^63 or more would come out negative as a signed
    // number.
    void attributeId(const char* name, uint64_t value)
    {
        char digits[32];
        attributeRaw(name, digits, size_t(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits));
    }
    // The same digits as "%.50g": the C++ standard defines to_chars with a precision as printf
    // in the C locale, here without the formatting machinery.
    void attributeFloat(const char* name, double value)
    {
        // Holds the sign, 50 significant digits, the point, leading zeros and the exponent.
        // Trailing zeros are not written, so 0.5 gives "0.5".
        char digits[96];
        const char* end = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 50).ptr;
        attributeRaw(name, digits, size_t(end - digits));
    }
    // Ends the line; an empty line is not written.
    void end()
    {
        if (line_.getFill() == finished_)
            return;
        put("\r\n", 2);
        finishLine();
    }
    // Goes round end(), which refuses to write a line without content.
    void emptyLine()
    {
        line_.setFillSize(finished_);
        put("\r\n", 2);
        finishLine();
    }
    // The text is written as it stands, so it must already be valid markup.
    void line(int32_t level, const char* text)
    {
        begin(level);
        this->text(text);
        end();
    }
    // The level must be that of the matching start tag, or the two do not line up.
    void endTag(int32_t level, const char* name)
    {
        begin(level);
        text("</");
        text(name);
        text(">");
        end();
    }

    // Marks the object written; false when it was written (or deferred) before.
    bool markWritten(const CmObject* object) { return written_.insert(object).second; }
    // The object's ID in this document (FStoredObjectNumbers).
    uint64_t idOf(const CmObject* object) { return numbers_.idOf(object); }
    // The queue is emptied from the front, so objects are written in the order in which they were
    // deferred.
    void defer(CmObject* object) { deferred_.emplace_back(object); }

private:
    void put(const char* bytes, size_t n) { line_.putData(bytes, uint32_t(n)); }
    void finishLine()
    {
        // Only whole lines count towards the limit. A piece given to the stream therefore ends at
        // a line end and may be somewhat longer than kFlushSize.
        finished_ = line_.getFill();
        if (finished_ >= kFlushSize)
            flush();
    }
    void flush()
    {
        if (finished_ > 0)
            stream_.writeRaw(line_.getData(), finished_);
        // Also discards bytes behind finished_. From finishLine there are none, as both counts are
        // equal there; from the destructor they are the line that was not ended.
        line_.setFillSize(0);
        finished_ = 0;
    }
    // ' ', the name, '=' and the opening quotation mark.
    void attributeStart(const char* name)
    {
        put(" ", 1);
        put(name, std::strlen(name));
        put("=\"", 2);
    }
    // The reader takes attribute values shorter than its limit only.
    void checkValueSince(uint32_t start)
    {
        // The same comparison as in FXmlParser::addAttribute: a value of exactly the limit is
        // refused there, so it counts as too long here. Writing goes on, and the callers ask
        // isReadable() at the end.
        if (line_.getFill() - start >= uint32_t(FXmlParser::kMaxAttributeValue))
            readable_ = false;
    }
    void attributeRaw(const char* name, const char* value, size_t length)
    {
        attributeStart(name);
        put(value, length);
        put("\"", 1);
    }

    bool writeRecords(FAttributes& set, int32_t level);
    bool writeList(FAttrList& list, const FString& name, int32_t level);
    // False, with nothing written, for a value whose byte count binaryOf cannot state.
    bool writeBinary(const FString& name, const FStringIDAttribute& attribute, int32_t level);
    // An object value: defined here, deferred, or referred to.
    bool writeObjectValue(CmObject* object, const FString& name, int32_t level);

    static constexpr uint32_t kFlushSize = 8192;

    // Held by reference, so the stream must outlive the writer, whose destructor still writes to
    // it.
    FStream& stream_;
    Buffer line_;
    uint32_t finished_ = 0; // the bytes of finished lines at the buffer's start
    // Goes from true to false only: one value that is too long spoils the document.
    bool readable_ = true;
    // Objects are told apart by address, not by content. Deferred ones are entered when they are
    // queued, not when they are written.
    std::unordered_set<const CmObject*> written_;
    FStoredObjectNumbers numbers_;
    std::deque<IPtr<CmObject>> deferred_;
    FSetWalk walk_;
};

// An FXmlReference stands for its target; an unresolved one for itself (its ID is kept).
CmObject* standIn(CmObject* object)
{
    if (object && object->isTypeOf("FXmlReference", true)) {
        auto* reference = static_cast<FXmlReference*>(object);
        // Null tells the caller that there is nothing to define; it then writes only a reference
        // with the ID of the FXmlReference itself.
        return reference->getTarget() ? reference->getTarget() : nullptr;
    }
    return object;
}

// The object must not be null. These types are written as hexadecimal digits in place, without an
// ID, so one shared by two attributes appears twice.
bool isBinaryValue(const CmObject* object)
{
    return object->isTypeOf("CmBuffer", true) || object->isTypeOf("FAttrBuffer", true) ||
           object->isTypeOf("FMemoryStream", true);
}

bool XmlWriter::writeSet(FAttributes& set, int32_t level)
{
    // The level is tested first, so a set that is too deep is not entered. Each failure here comes
    // before leave() would be due.
    if (level > FAttributesXmlArchive::kMaxLevel || walk_.enter(set) != FSetWalk::kEntered)
        return false;
    // The result is kept so that leave() runs after a failed write as well and the walk stays
    // balanced.
    const bool done = writeRecords(set, level);
    walk_.leave(set);
    return done;
}

bool XmlWriter::writeRecords(FAttributes& set, int32_t level)
{
    const int32_t count = set.countAttributes();
    for (int32_t i = 0; i < count; ++i) {
        FStringIDAttribute* attribute = set.attributeAt(i);
        const FString& name = attribute->getName();
        switch (attribute->getKind()) {
        case FAttributeValue::kInteger:
            begin(level);
            text("<int");
            nameAttribute(name);
            attributeInt("value", attribute->getInt());
            text("/>");
            end();
            break;
        case FAttributeValue::kFloat:
            begin(level);
            text("<float");
            nameAttribute(name);
            attributeFloat("value", attribute->getFloat());
            text("/>");
            end();
            break;
        case FAttributeValue::kString:
            begin(level);
            text("<string");
            nameAttribute(name);
            if (attribute->isWideString()) {
                attribute16("value", attribute->getString16());
                // Only 16-bit strings carry this mark; an 8-bit string is written without it.
                attributeRaw("wide", "true");
            } else {
                attribute8("value", attribute->getString8());
            }
            text("/>");
            end();
            break;
        case FAttributeValue::kObject: {
            CmObject* object = attribute->getObject();
            // A nested set is written in place without class or ID and is not marked as written. A
            // set held by two attributes therefore appears in full at both places.
            if (object && object->isTypeOf("FAttributes", true)) {
                begin(level);
                text("<member");
                nameAttribute(name);
                text(">");
                end();
                // On failure the member element stays open: the false result goes up to the public
                // call, which gives up the document.
                if (!writeSet(*static_cast<FAttributes*>(object), level + 1))
                    return false;
                endTag(level, "member");
            } else if (object && object->isTypeOf("FAttrList", true)) {
                if (!writeList(*static_cast<FAttrList*>(object), name, level))
                    return false;
            } else if (object && isBinaryValue(object)) {
                if (!writeBinary(name, *attribute, level))
                    return false;
            } else if (!writeObjectValue(object, name, level)) {
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The first time an object is met it is written in full, or queued when the level has reached
// kDeferLevel. Each later time, and for a queued one, only a reference with its ID is written.
bool XmlWriter::writeObjectValue(CmObject* original, const FString& name, int32_t level)
{
    CmObject* object = standIn(original);
    // Marked before its content is written, so that an object that leads back to itself finds the
    // mark and becomes a reference instead of recursing without end.
    if (object && markWritten(object)) {
        if (level < FAttributesXmlArchive::kDeferLevel)
            return writeObjectElement(object, level, &name);
        defer(object);
    }
    begin(level);
    text("<obj");
    nameAttribute(name);
    attributeId("ID", idOf(object ? object : original));
    text("/>");
    end();
    return true;
}

bool XmlWriter::writeList(FAttrList& list, const FString& name, int32_t level)
{
    const int32_t count = list.count();
    // An empty list leaves no trace in the document.
    if (count < 1)
        return true;
    // A list of none of the types below is left out without failing the write.
    const char* type = nullptr;
    if (list.isTypeOf("FIntList", true))
        type = "int";
    else if (list.isTypeOf("FFloatList", true))
        type = "float";
    else if (list.isTypeOf("FStringList", true))
        type = "string";
    else if (list.isTypeOf("FSubList", true))
        type = "list";
    else if (list.isTypeOf("FObjectList", true))
        type = "obj";
    else
        return true;
    list.rewind();
    begin(level);
    text("<list");
    nameAttribute(name);
    attributeRaw("type", type);
    text(">");
    end();
    const int32_t inner = level + 1;
    for (int32_t i = 0; i < count; ++i) {
        if (list.isTypeOf("FIntList", true)) {
            begin(inner);
            text("<item");
            attributeInt("value", static_cast<FIntList&>(list).at(i));
            text("/>");
            end();
        } else if (list.isTypeOf("FFloatList", true)) {
            begin(inner);
            text("<item");
            attributeFloat("value", static_cast<FFloatList&>(list).at(i));
            text("/>");
            end();
        } else if (list.isTypeOf("FStringList", true)) {
            const char16_t* entry = static_cast<FStringList&>(list).at(i);
            begin(inner);
            text("<item");
            // A null string is written as an empty one, so that the entries behind it keep their
            // index.
            attribute16("value", entry ? entry : u"");
            text("/>");
            end();
        } else if (list.isTypeOf("FSubList", true)) {
            FAttributes* member = static_cast<FSubList&>(list).at(i);
            // A null set is left out, so the entries behind it move up by one in the document.
            if (!member)
                continue;
            line(inner, "<item>");
            if (!writeSet(*member, inner + 1))
                return false;
            endTag(inner, "item");
        } else {
            CmObject* entry = static_cast<FObjectList&>(list).at(i);
            if (!entry)
                continue; // a null entry has no ID the reader would accept
            CmObject* object = standIn(entry);
            // List entries are not deferred: a new object is written in place at any level that
            // writeObjectElement accepts, and one seen before becomes an item holding its ID.
            if (object && markWritten(object)) {
                if (!writeObjectElement(object, inner, nullptr))
                    return false;
                continue;
            }
            begin(inner);
            text("<item");
            attributeId("value", idOf(object ? object : entry));
            text("/>");
            end();
        }
    }
    endTag(level, "list");
    list.rewind();
    return true;
}

// Writes 32 bytes a line as two digits each, high half first: 0x4F becomes "4F". A value of 70
// bytes gives lines of 64, 64 and 12 digits.
bool XmlWriter::writeBinary(const FString& name, const FStringIDAttribute& attribute, int32_t level)
{
    const void* data = nullptr;
    uint32_t size = 0;
    if (!FAttributes::binaryOf(&attribute, data, size))
        return false;
    begin(level);
    text("<bin");
    nameAttribute(name);
    text(">");
    end();
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Counted in 64 bits: a 32-bit offset stepping past a size near 2^32 would wrap.
    for (uint64_t offset = 0; bytes && offset < size; offset += 32) {
        // These lines are indented with one tab more than the level, not with spaces, so begin()
        // is not used and its reset of the line is repeated here.
        line_.setFillSize(finished_);
        for (int32_t t = 0; t <= level; ++t)
            line_.put('\t');
        const uint64_t n = std::min<uint64_t>(size - offset, 32);
        for (uint64_t k = 0; k < n; ++k) {
            line_.put(uint8_t(kDigits[bytes[offset + k] >> 4]));
            line_.put(uint8_t(kDigits[bytes[offset + k] & 0x0F]));
        }
        end();
    }
    endTag(level, "bin");
    return true;
}

// The content is either the set kept by an FXmlInstance or a new one that the live object stores
// itself into.
bool XmlWriter::writeObjectElement(CmObject* object, int32_t level, const FString* name)
{
    if (!object || level > FAttributesXmlArchive::kMaxLevel)
        return false;
    IPtr<FAttributes> set;
    String className;
    const uint64_t id = idOf(object);
    CmObject* live = object;
    if (object->isTypeOf("FXmlInstance", true)) {
        auto* instance = static_cast<FXmlInstance*>(object);
        if (FAttributes* stored = instance->getAttributes()) {
            set = stored;
            className = instance->getClassName();
            // Skips the storing below: the kept attributes and class name go out as they are,
            // without a live object.
            live = nullptr;
        } else if (!(live = instance->getObject())) {
            return false;
        }
        // The instance's ID is kept also when its live object is written, so that references
        // to the instance still find it.
    } else if (object->isTypeOf("FXmlObject", true)) {
        return false;
    }
    if (live) {
        set = IPtr<FAttributes>::adopt(new FAttributes);
        // The object stores itself before its start tag is written, so a refusal leaves no opened
        // element behind.
        if (!live->store(*set))
            return false;
        className = storedClassName(*live);
    }
    begin(level);
    text("<obj");
    attribute8("class", className.text8());
    if (name)
        nameAttribute(*name);
    attributeId("ID", id);
    text(">");
    end();
    if (!writeSet(*set, level + 1))
        return false;
    endTag(level, "obj");
    return true;
}

bool XmlWriter::writeDeferred()
{
    if (deferred_.empty())
        return true;
    emptyLine();
    // Writing one object may defer others, so the loop runs until the queue is empty. It ends
    // because an object is queued only when it is first marked written.
    while (!deferred_.empty()) {
        // Moved out of the queue first, as the write below may append to it. The local pointer
        // holds the object meanwhile.
        IPtr<CmObject> next = std::move(deferred_.front());
        deferred_.pop_front();
        // Starts again at level 1, which gives the object's own values room before kDeferLevel is
        // reached.
        if (!writeObjectElement(next.get(), 1, nullptr))
            return false;
        emptyLine();
    }
    return true;
}

// The root's start line, unescaped.
void rootTag(XmlWriter& writer, const char* rootName, bool closing)
{
    writer.begin(0);
    writer.text(closing ? "</" : "<");
    writer.text(rootName);
    writer.text(">");
    writer.end();
}

} // namespace

// The stream is kept by reference and must outlive the archive.
FAttributesXmlArchive::FAttributesXmlArchive(FStream& stream, int32_t mode) : stream_(stream), mode_(mode) {}

FAttributesXmlArchive::~FAttributesXmlArchive()
{
    FBufferPool::global().trim(0);
    if (rootReferences_)
        rootReferences_->release();
    if (inlineRoots_)
        inlineRoots_->release();
}

// Such a root is written as a name and an ID, with its definition behind the list of roots. A null
// name is ignored.
void FAttributesXmlArchive::addRootReference(const char* name, CmObject* object)
{
    if (!name)
        return;
    if (!rootReferences_)
        rootReferences_ = new FAttributes;
    rootReferences_->setObject(name, object, false, 0);
}

// Such a root has its state written directly inside its root element, without class or ID.
void FAttributesXmlArchive::addRootObject(const char* name, CmObject* object)
{
    if (!name)
        return;
    if (!inlineRoots_)
        inlineRoots_ = new FAttributes;
    inlineRoots_->setObject(name, object, false, 0);
}

bool FAttributesXmlArchive::writeAttributes(const char* rootName, FAttributes& set)
{
    if (!rootName)
        return false;
    XmlWriter writer(stream_);
    writer.line(0, kDeclaration);
    rootTag(writer, rootName, false);
    // The length check comes last because deferred objects write values too. After a failure the
    // lines finished so far still reach the stream when the writer is destroyed.
    if (!writer.writeSet(set, 1) || !writer.writeDeferred() || !writer.isReadable())
        return false;
    rootTag(writer, rootName, true);
    return true;
}

bool FAttributesXmlArchive::writeRootObjects(const char* rootName)
{
    if (!rootName)
        return false;
    XmlWriter writer(stream_);
    writer.line(0, kDeclaration);
    rootTag(writer, rootName, false);
    writer.line(1, "<rootObjects>");
    // A missing set of roots ends the loop at once, so a document with no roots still gets its
    // empty rootObjects element.
    for (int32_t i = 0; rootReferences_ && i < rootReferences_->countAttributes(); ++i) {
        FStringIDAttribute* root = rootReferences_->attributeAt(i);
        CmObject* object = FAttributes::objectOf(*root);
        if (!object)
            return false;
        CmObject* target = standIn(object);
        writer.begin(2);
        writer.text("<root");
        writer.nameAttribute(root->getName());
        writer.attributeId("ID", writer.idOf(target ? target : object));
        writer.text("/>");
        writer.end();
        // Two names for one object give two root elements with the same ID but a single
        // definition, since only the first marks and queues it.
        if (target && writer.markWritten(target))
            writer.defer(target);
    }
    for (int32_t i = 0; inlineRoots_ && i < inlineRoots_->countAttributes(); ++i) {
        FStringIDAttribute* root = inlineRoots_->attributeAt(i);
        CmObject* object = FAttributes::objectOf(*root);
        if (!object)
            return false;
        // The object is not marked as written here, so it is written again, with an ID, if
        // something else refers to it.
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        if (!object->store(*set))
            return false;
        writer.begin(2);
        writer.text("<root");
        writer.nameAttribute(root->getName());
        writer.text(">");
        writer.end();
        if (!writer.writeSet(*set, 3))
            return false;
        writer.endTag(2, "root");
    }
    writer.endTag(1, "rootObjects");
    if (!writer.writeDeferred() || !writer.isReadable())
        return false;
    rootTag(writer, rootName, true);
    return true;
}

} // namespace vorn
