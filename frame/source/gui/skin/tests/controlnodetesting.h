// Helpers of the control element tests: attribute lists from name/value pairs, elements read
// from them, the attributes an element writes, and copies through the compiled record.
#pragma once

#include "base/fstreamer.h"
#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlparser.h"
#include "gui/skin/ftagnode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace vorn::controlnodetest {

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

inline IPtr<CmArray> makeList(Attributes attributes)
{
    IPtr<CmArray> list = IPtr<CmArray>::adopt(makeAttributeList());
    for (const auto& [name, value] : attributes)
        setAttribute(*list, name, value);
    return list;
}

// The element of the tag with the attributes read; null when the tag makes none.
template <class T>
std::unique_ptr<T> readElement(const char* tag, Attributes attributes)
{
    IPtr<CmArray> list = makeList(attributes);
    return std::unique_ptr<T>(static_cast<T*>(FTagNode::createByTag(tag, *list)));
}

// What the element writes: an owning list.
inline IPtr<CmArray> written(const FTagNode& element)
{
    IPtr<CmArray> list = IPtr<CmArray>::adopt(makeAttributeList());
    element.writeAttributes(*list);
    return list;
}

// The written value of the attribute, or "<none>" when it is not written.
inline std::string writtenValue(const FTagNode& element, const char* name)
{
    IPtr<CmArray> list = written(element);
    const char* value = getAttribute(*list, name);
    return value ? value : "<none>";
}

// A new element of the same kind read back from what the element writes.
template <class T>
std::unique_ptr<T> rewritten(const T& element)
{
    IPtr<CmArray> list = written(element);
    std::unique_ptr<T> copy(static_cast<T*>(element.newInstance()));
    copy->readAttributes(*list);
    return copy;
}

// True when both lists hold the same names with the same values in the same order.
inline bool sameAttributes(const CmArray& a, const CmArray& b)
{
    if (a.count() != b.count())
        return false;
    for (int32_t i = 0; i < a.count(); ++i) {
        const FXmlAttribute* left = static_cast<const FXmlAttribute*>(a.at(i));
        const FXmlAttribute* right = static_cast<const FXmlAttribute*>(b.at(i));
        if (left->getName().compare(right->getName()) != 0 || left->getValue().compare(right->getValue()) != 0)
            return false;
    }
    return true;
}

// The element's compiled record.
inline IPtr<FMemoryStream> compiledRecord(const FTagNode& element, bool* written = nullptr)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    IBStreamer writer(stream->getIBStream());
    const bool ok = element.writeCompiled(writer);
    if (written)
        *written = ok;
    stream->rewind();
    return stream;
}

// A new element of the same kind restored from the element's compiled record; null when the
// record cannot be written or read back.
template <class T>
std::unique_ptr<T> compiledCopy(const T& element)
{
    bool ok = false;
    IPtr<FMemoryStream> stream = compiledRecord(element, &ok);
    if (!ok)
        return nullptr;
    std::unique_ptr<T> copy(static_cast<T*>(element.newInstance()));
    IBStreamer reader(stream->getIBStream());
    if (!copy->readCompiled(reader))
        return nullptr;
    return copy;
}

} // namespace vorn::controlnodetest
