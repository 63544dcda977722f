// A test helper: a data source with a text, rich text, files and a bitmap as the test sets
// them, and a platform data object serving prepared formats while counting its reads.
#pragma once

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/graphics/udibitmap.h"
#include "gui/os/osclipboard.h"
#include "gui/os/win/idatasource.h"
#include "gui/os/win/oledataexchange.h"
#include "storage/fnpath.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

class TestDataSource : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_TYPE(TestDataSource, CmObject)

    TestDataSource() { files.setOwnership(CmContainer::kTakesOver); }

    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IDataSource>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool hasObjects() override { return false; }
    int32_t countObjects() override { return 0; }
    CmObject* getObject(int32_t) override { return nullptr; }
    bool hasText() override { return hasPlain; }
    bool getText(String& out) override
    {
        if (hasPlain)
            out.append(text);
        return hasPlain;
    }
    bool hasRichText() override { return hasRich; }
    bool getRichText(String& out) override
    {
        if (hasRich)
            out.append(rich);
        return hasRich;
    }
    bool hasFiles() override { return !files.isEmpty(); }
    int32_t countFiles() override { return files.count(); }
    FPath* getFile(int32_t index) override
    {
        return index >= 0 && index < files.count() ? static_cast<FPath*>(files.at(index)) : nullptr;
    }
    bool hasBitmap() override { return bitmap != nullptr; }
    UBitmap* getBitmap() override { return bitmap.get(); }

    void setText(const char16_t* value)
    {
        text.assign16(value);
        hasPlain = true;
    }
    void setRich(const char* value)
    {
        rich.assign8(value);
        hasRich = true;
    }
    void addFile(const ConstString& path, uint16_t kind = kFile) { files.add(new FNPath(path, kind)); }

    String text;
    String rich;
    bool hasPlain = false;
    bool hasRich = false;
    CmArray files{0, 10};
    IPtr<UDIBitmap> bitmap;

protected:
    ~TestDataSource() override = default;
};

// Serves the formats of a content; counts the reads of each format.
class TestPlatformData : public PlatformDataObject
{
public:
    VORN_DECLARE_TYPE(TestPlatformData, PlatformDataObject)

    explicit TestPlatformData(const OsClipboardContent& content, uint64_t identity = 7)
        : PlatformDataObject(identity), content_(content)
    {
    }
    TestPlatformData(const std::string& format, const std::string& bytes, uint64_t identity = 7)
        : PlatformDataObject(identity)
    {
        content_.formats.emplace_back(format, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    bool offers(const std::string& format) const override { return content_.find(format) != nullptr; }
    bool getData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        ++reads[format];
        const std::vector<uint8_t>* found = content_.find(format);
        if (found)
            bytes = *found;
        return found != nullptr;
    }
    CmObject* clone() const override { return new TestPlatformData(content_, getIdentity()); }

    std::map<std::string, int> reads;

protected:
    ~TestPlatformData() override = default;

private:
    OsClipboardContent content_;
};

inline IPtr<UDIBitmap> makeTestPicture()
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 2), 32));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            bitmap->setPixel(Point(x, y), 0xFF000000u | uint32_t(x * 80) | uint32_t(y * 100) << 8 | 0x300000u);
    return bitmap;
}

} // namespace vorn
