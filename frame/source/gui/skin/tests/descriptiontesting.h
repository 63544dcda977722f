// Test helpers for skin descriptions: elements made from attribute texts, and a temporary skin
// folder with small picture files that a description reads through a folder file system.
#pragma once

#include "collect/cmarray.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/uidescription.h"
#include "storage/fvfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using AttributeTexts = std::initializer_list<std::pair<const char*, const char*>>;

// A new attribute list holding the pairs, owned by the caller.
inline CmArray* attributeList(AttributeTexts attributes)
{
    CmArray* list = makeAttributeList();
    for (const auto& [name, value] : attributes)
        setAttribute(*list, name, value);
    return list;
}

// The element of the tag with the attributes read; null for an unknown tag. Owned by the caller.
inline FTagNode* makeElement(const char* tag, AttributeTexts attributes = {})
{
    CmArray* list = attributeList(attributes);
    FTagNode* element = FTagNode::createByTag(tag, *list);
    list->release();
    return element;
}

// The value the element's writer gives the attribute; "<missing>" when it writes none.
inline std::string writtenAttribute(const FTagNode& element, const char* name)
{
    CmArray* list = makeAttributeList();
    element.writeAttributes(*list);
    const char* value = getAttribute(*list, name);
    std::string text = value ? value : "<missing>";
    list->release();
    return text;
}

// A 32-bit opaque picture of one colour (0xRRGGBB) with an optional marked pixel.
inline IPtr<UDIBitmap> solidPicture(int32_t width, int32_t height, uint32_t rgb)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    bitmap->fill(UColor(uint16_t(((rgb >> 16) & 0xFF) << 8), uint16_t(((rgb >> 8) & 0xFF) << 8),
                        uint16_t((rgb & 0xFF) << 8)));
    return bitmap;
}

// The red, green and blue of a 32-bit pixel as 0xRRGGBB, and its alpha.
inline uint32_t rgbAt(UDIBitmap& bitmap, const Point& point)
{
    uint32_t pixel = 0;
    EXPECT_TRUE(bitmap.getPixel(point, pixel));
    return pixel & 0xFFFFFF;
}

inline uint32_t alphaAt(UDIBitmap& bitmap, const Point& point)
{
    uint32_t pixel = 0;
    EXPECT_TRUE(bitmap.getPixel(point, pixel));
    return pixel >> 24;
}

// A temporary skin folder, a read-only folder file system over it and descriptions reading from
// it; the descriptions made here are released with the fixture.
class SkinFolder
{
public:
    SkinFolder()
    {
        registerBuiltinImageFilters();
        files_ = IPtr<FFileSystem>::adopt(new FVFileSystem(temp_.folder().get(), true));
    }
    ~SkinFolder()
    {
        for (UIDescription* description : made_)
            description->release();
    }
    SkinFolder(const SkinFolder&) = delete;
    SkinFolder& operator=(const SkinFolder&) = delete;

    // Writes the bitmap as a PNG file at the relative path ("/" separated).
    void writePng(const std::string& relative, UDIBitmap& bitmap)
    {
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setFileType(pngImageType());
        ASSERT_TRUE(exportImage(bitmap, *stream, false, 0));
        temp_.write(relative, std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize())));
    }
    void writePng(const std::string& relative, int32_t width, int32_t height, uint32_t rgb)
    {
        IPtr<UDIBitmap> picture = solidPicture(width, height, rgb);
        writePng(relative, *picture);
    }
    void writeText(const std::string& relative, const std::string& text) { temp_.write(relative, text); }
    void makeFolder(const std::string& relative) { temp_.makeFolder(relative); }

    FFileSystem* files() const { return files_.get(); }
    const TempFolder& temp() const { return temp_; }

    // An empty description reading from the folder (path "skin.xml"); the fixture keeps it.
    UIDescription* description()
    {
        auto* description = new UIDescription;
        FPath path(String(u"skin.xml"), kFile);
        description->setFileSystem(files_.get(), &path);
        made_.push_back(description);
        return description;
    }
    // Keeps a description made elsewhere so that it is released with the fixture.
    UIDescription* keep(UIDescription* description)
    {
        if (description)
            made_.push_back(description);
        return description;
    }

    // Places an element of the tag in the description's section as the parser does: in name
    // order in the resources and templates (with sorted lookup on), else appended.
    static FTagNode* add(UIDescription& description, int32_t section, const char* tag, AttributeTexts attributes)
    {
        FTagNode* element = makeElement(tag, attributes);
        EXPECT_NE(element, nullptr) << tag;
        if (!element)
            return nullptr;
        if (section == kTagResources || section == kTagTemplates)
            description.getRootSection(section)->addChild(element);
        else
            description.getRootSection(section)->appendChild(element);
        return element;
    }

private:
    TempFolder temp_;
    IPtr<FFileSystem> files_;
    std::vector<UIDescription*> made_;
};

} // namespace vorn
