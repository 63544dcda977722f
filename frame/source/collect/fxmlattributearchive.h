// FAttributesXmlArchive: the XML form of attribute trees, written and read over one stream.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class FStream;

// One archive serves one save or one load over a stream it does not own. Documents are either an
// attribute document (one set under a root element) or a root-objects document (named roots:
// objects by reference, defined after the roots, or sets inline). Every object is written once
// and referred to by ID elsewhere. Used by the thread that saves or loads.
class FAttributesXmlArchive
{
public:
    enum Mode : int32_t
    {
        kLoading = 0,
        kSaving = 1,
    };

    // Objects at this level of sets or deeper are defined after the root's content.
    static constexpr int32_t kDeferLevel = 8;
    // Sets nested deeper than this are not written (the write fails): the reader could not read
    // them back.
    static constexpr int32_t kMaxLevel = 240;

    FAttributesXmlArchive(FStream& stream, int32_t mode);
    FAttributesXmlArchive(const FAttributesXmlArchive&) = delete;
    FAttributesXmlArchive& operator=(const FAttributesXmlArchive&) = delete;
    virtual ~FAttributesXmlArchive();

    // Writes an attribute document. False when an object cannot store itself, the tree is too
    // deep, a set holds itself or is held on so many paths that writing it once per path would
    // outgrow the tree (FSetWalk), a byte value is a memory stream of more bytes than a 32-bit
    // count holds, or a text is too long for the reader (an attribute value of FXmlParser's kMaxAttributeValue bytes or
    // more once escaped); the lines written so far stay in the stream. Write results of the
    // stream are not checked here (the caller checks the stream).
    bool writeAttributes(const char* rootName, FAttributes& set);
    // Writes a root-objects document of the roots entered below.
    bool writeRootObjects(const char* rootName);
    // Roots by name; the object is kept as a plain pointer and must outlive the write. A root of
    // the same name is replaced.
    void addRootReference(const char* name, CmObject* object);
    void addRootObject(const char* name, CmObject* object);

    // Reads an attribute document with that root element into the set. False for malformed
    // input, another root element, an element the format does not know, or a value that could
    // not be held (no memory); what was read so far stays in the set.
    bool readAttributes(const char* rootName, FAttributes& set);
    // Reads a root-objects document; with a filter only that root reference's definition is
    // read. macEntities decodes entity names to Mac OS Roman bytes.
    bool readRootObjects(const char* rootName, const char* rootFilter, bool macEntities);
    // The root reference of the name, re-created, with one reference for the caller; null when
    // absent, not made or failing the class test.
    CmObject* getRootReference(const char* name, const char* className);
    // The object restores itself from the inline root of the name; false when absent.
    bool restoreRootObject(const char* name, CmObject& object);

    // The reader's message after a failed read ("" when none), with its line ("Line %d").
    const String& getErrorText() const { return errorText_; }

    FStream& getStream() const { return stream_; }
    int32_t getMode() const { return mode_; }

private:
    FAttributes* rootReferences_ = nullptr;
    FAttributes* inlineRoots_ = nullptr;
    FStream& stream_;
    int32_t mode_;
    String errorText_;
};

} // namespace vorn
