// Helpers of the skin description tests: parsing XML text, writing elements back as text, and
// restoring the skin option word after a test.
#pragma once

#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "storage/fxmlwriter.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace vorn::skintest {

// Sets the skin options for the scope and restores the previous word after it.
class SkinOptionsScope
{
public:
    explicit SkinOptionsScope(uint32_t options) : saved_(getSkinOptions()) { setSkinOptions(options); }
    ~SkinOptionsScope() { setSkinOptions(saved_); }
    SkinOptionsScope(const SkinOptionsScope&) = delete;
    SkinOptionsScope& operator=(const SkinOptionsScope&) = delete;

private:
    uint32_t saved_;
};

// An owning attribute list, released at the end of the scope.
class AttributeList
{
public:
    AttributeList() : list_(makeAttributeList()) {}
    AttributeList(std::initializer_list<std::pair<const char*, const char*>> entries) : AttributeList()
    {
        for (const auto& entry : entries)
            setAttribute(*list_, entry.first, entry.second);
    }
    ~AttributeList()
    {
        if (list_)
            list_->release();
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;

    CmArray& operator*() const { return *list_; }
    CmArray* operator->() const { return list_; }
    CmArray* get() const { return list_; }

private:
    CmArray* list_;
};

// The parse result: the description (one reference, released by the holder) and the parser's
// error code.
struct ParsedSkin
{
    UIDescription* description = nullptr;
    bool ok = false;
    int32_t error = 0;

    ParsedSkin() = default;
    ParsedSkin(const ParsedSkin&) = delete;
    ParsedSkin& operator=(const ParsedSkin&) = delete;
    ~ParsedSkin()
    {
        if (description)
            description->release();
    }
};

inline void parseSkin(const char* xml, ParsedSkin& result, uint32_t sectionMask = UIDescriptionParser::kAllSections)
{
    UIDescriptionParser parser(xml, int32_t(std::strlen(xml)));
    parser.setSectionMask(sectionMask);
    result.ok = parser.parseDescription();
    result.error = parser.getError();
    result.description = parser.takeDescription(false);
}

// The element and its subtree as the XML writer writes them.
inline std::string toXml(const FTagNode& element)
{
    FMemoryStream* stream = new FMemoryStream;
    FXmlWriter* writer = new FXmlWriter(stream);
    element.writeXml(*writer);
    std::string text(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    writer->release();
    stream->release();
    return text;
}

} // namespace vorn::skintest
