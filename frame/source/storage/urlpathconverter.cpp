// The native-path and "file" URL converter.
#include "storage/urlpathconverter.h"

#include "storage/fnpath.h"
#include "storage/furl.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

// A null name matches nothing; the test comes first because strcmp must not be given null.
bool isOneOf(const char* name, const char* a, const char* b, const char* c)
{
    return name && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0 || std::strcmp(name, c) == 0);
}

// The object as a FUrl when its protocol is "file", else null. No reference is added, so the
// result lives only as long as the caller's object.
FUrl* fileUrlOf(FUnknown* object)
{
    CmObject* cm = toCmObject(object);
    if (!cm || !cm->isTypeOf("FUrl", true))
        return nullptr;
    FUrl* url = static_cast<FUrl*>(cm);
    return url->getProtocol().compare(ConstString(u"file")) == 0 ? url : nullptr;
}

} // namespace

const FUID& IObjectConverter::iid()
{
    static const FUID id = FUID::fromInts(0x6C1B2F4E, 0x93A14D57, 0x8E0C2B7A, 0x51D6F390);
    return id;
}

// The converter interface is answered here and any other id goes on to CmObject; a null obj skips
// straight to the base.
tresult ObjectConverter::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IObjectConverter>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

FNPath* castToFNPath(FUnknown* object)
{
    CmObject* cm = toCmObject(object);
    return cm && cm->isTypeOf("FNPath", true) ? static_cast<FNPath*>(cm) : nullptr;
}

tresult UrlPathConverter::canConvert(FUnknown* source, const char* targetClassName)
{
    // A source's own class is missing from its list, so a path that already has the wanted class
    // is answered with no.
    if (castToFNPath(source) && isOneOf(targetClassName, "FUrl", "FPath", "CmObject"))
        return kResultOk;
    if (fileUrlOf(source) && isOneOf(targetClassName, "FNPath", "FPath", "CmObject"))
        return kResultOk;
    return kResultFalse;
}

FUnknown* UrlPathConverter::convert(FUnknown* source, const char*)
{
    if (FNPath* path = castToFNPath(source)) {
        // "\tmp\50%25.wav" becomes "/tmp/50%25.wav" and then "/tmp/50%2525.wav", which decodes to
        // the original name.
        String full;
        path->getFullPath(full);
        full.toWideString();
        full.replaceChars16(u"\\", u'/');
        // The file part is not percent-encoded, but every reader decodes it: a "%" of the name
        // is written as its escape, so that "%41" in a name does not come back as "A".
        full.replaceText16(u"%", u"%25");
        // When memory runs out this new gives null instead of throwing, and the caller sees the
        // same null as for a source that cannot be converted.
        FUrl* url = new (std::nothrow) FUrl("file", "", 0, nullptr, nullptr, nullptr);
        if (url)
            url->setFile(full, false);
        return url ? static_cast<FPath*>(url) : nullptr;
    }
    if (FUrl* url = fileUrlOf(source)) {
        // Decoding changes the text in place, so it works on a copy and the source URL keeps its
        // encoded form.
        String file(url->getFile());
        FUrl::decodeText(file);
        file.toWideString();
        // Runs after the decoding, so a slash that was written as an escape becomes a separator
        // too.
        file.replaceChars16(u"/", kPathSeparator);
        FNPath* path = new (std::nothrow) FNPath(file, kFile);
        return path ? static_cast<FPath*>(path) : nullptr;
    }
    return nullptr;
}

} // namespace vorn
