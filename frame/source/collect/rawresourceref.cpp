// Raw-data resources of the program.
#include "collect/rawresourceref.h"

#include "collect/fmemorystream.h"

namespace vorn {

namespace {

// The head of the program's resources; records are linked in as their initialisers run.
const RawResource*& firstResource()
{
    // A static inside the function is set up before the first record asks for it, whatever order
    // the compile units' initialisers run in.
    static const RawResource* first = nullptr;
    return first;
}

bool sameName(const char* a, const ConstString& b)
{
    int32_t n = b.length();
    for (int32_t i = 0; i < n; ++i, ++a) {
        if (!*a)
            return false;
        // The cast through unsigned char keeps bytes above 127 from becoming large 16-bit values
        // by sign extension.
        char16_t x = char16_t(static_cast<unsigned char>(*a));
        char16_t y = b.getChar16(i);
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    // All n characters matched; the name must end here too, so "ABC" does not answer a request for
    // "ab".
    return *a == 0;
}

} // namespace

RawResource::RawResource(const char* name, const void* data, int32_t size)
    : name(name), data(data), size(size < 0 ? 0 : size), next(firstResource())
{
    // The new record becomes the head, so of two records with one name the one constructed last is
    // found first.
    firstResource() = this;
}

RawResourceRef::RawResourceRef(void* module, const ConstString& name)
{
    if (module || name.isEmpty())
        return;
    String wide(name);
    for (const RawResource* resource = firstResource(); resource; resource = resource->next)
        if (resource->name && sameName(resource->name, wide)) {
            resource_ = resource;
            return;
        }
}

FStream* RawResourceRef::openStream() const
{
    if (!resource_)
        return nullptr;
    return new FMemoryStream(const_cast<void*>(resource_->data), resource_->size);
}

} // namespace vorn
