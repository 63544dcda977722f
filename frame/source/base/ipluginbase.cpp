// Identifiers of the plug-in interfaces and the conversion of class information.
#include "base/ipluginbase.h"

#include <cstring>

namespace vorn {

namespace {

template <size_t N, size_t M>
void widenField(char16_t (&to)[N], const char (&from)[M])
{
    static_assert(N == M, "widened fields keep their character count");
    size_t i = 0;
    for (; i + 1 < N && from[i]; ++i)
        to[i] = char16_t(static_cast<unsigned char>(from[i]));
    for (; i < N; ++i)
        to[i] = 0;
}

template <size_t N>
void copyField(char (&to)[N], const char (&from)[N])
{
    size_t i = 0;
    for (; i + 1 < N && from[i]; ++i)
        to[i] = from[i];
    for (; i < N; ++i)
        to[i] = 0;
}

} // namespace

const FUID& IPluginFactory::iid()
{
    static const FUID id(kIPluginFactoryId.bytes);
    return id;
}

const FUID& IPluginFactory2::iid()
{
    static const FUID id(kIPluginFactory2Id.bytes);
    return id;
}

const FUID& IPluginFactory3::iid()
{
    static const FUID id(kIPluginFactory3Id.bytes);
    return id;
}

const FUID& IPluginBase::iid()
{
    static const FUID id(kIPluginBaseId.bytes);
    return id;
}

void convertClassInfo(const PClassInfo2& info, PClassInfoW& out)
{
    std::memcpy(out.cid, info.cid, sizeof(out.cid));
    out.cardinality = info.cardinality;
    copyField(out.category, info.category);
    widenField(out.name, info.name);
    out.classFlags = info.classFlags;
    copyField(out.subCategories, info.subCategories);
    widenField(out.vendor, info.vendor);
    widenField(out.version, info.version);
    widenField(out.sdkVersion, info.sdkVersion);
}

bool readClassInfo(IPluginFactory& factory, IPluginFactory2* second, IPluginFactory3* third, int32_t index,
                   PClassInfoW& out)
{
    std::memset(&out, 0, sizeof(out));
    if (third)
        return third->getClassInfoUnicode(index, &out) == kResultOk;
    PClassInfo2 info;
    std::memset(&info, 0, sizeof(info));
    if (second) {
        if (second->getClassInfo2(index, &info) != kResultOk)
            return false;
    } else {
        PClassInfo plain;
        std::memset(&plain, 0, sizeof(plain));
        if (factory.getClassInfo(index, &plain) != kResultOk)
            return false;
        std::memcpy(info.cid, plain.cid, sizeof(info.cid));
        info.cardinality = plain.cardinality;
        std::memcpy(info.category, plain.category, sizeof(info.category));
        std::memcpy(info.name, plain.name, sizeof(info.name));
    }
    convertClassInfo(info, out);
    return true;
}

} // namespace vorn
