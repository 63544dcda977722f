// TestSkinResources: the skin bitmaps of the channel-control tests, installed on the global
// wizard while it lives.
#pragma once

#include "gui/graphics/udibitmap.h"
#include "gui/skin/uiwizard.h"

#include <map>
#include <string>

namespace vorn::testing {

class TestSkinResources : public ISkinResources
{
public:
    TestSkinResources()
    {
        for (const char* name : {"bmBar", "bmBack", "bmHandle", "bmFaderNoBackgroundFaker"})
            bitmaps[name] = IPtr<UBitmap>::adopt(new UDIBitmap(Point(20, -20), 32));
        UIWizard::getGlobal()->setSkinResources(this);
    }
    ~TestSkinResources() override { UIWizard::getGlobal()->setSkinResources(nullptr); }
    UBitmap* findBitmap(const char* name) override
    {
        auto it = bitmaps.find(name);
        return it == bitmaps.end() ? nullptr : it->second.get();
    }
    UBitmapCollection* findBitmapCollection(const char*) override { return nullptr; }

    std::map<std::string, IPtr<UBitmap>> bitmaps;
};

} // namespace vorn::testing
