// Tests of the graphic editor's selection and sizing tools: their titles and the sizing tool's
// skin icon.
#include "graphed/gtool.h"

#include "gui/graphics/udibitmap.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// A skin with the one picture "bmTrimIcon".
class TrimIconSkin : public ISkinResources
{
public:
    UBitmap* findBitmap(const char* name) override { return std::strcmp(name, "bmTrimIcon") == 0 ? icon.get() : nullptr; }
    UBitmapCollection* findBitmapCollection(const char*) override { return nullptr; }
    IPtr<UDIBitmap> icon = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(16, 16), 32));
};

TEST(ToolTitles, SelectionAndSizingToolsAnswerTheirTitles)
{
    IPtr<GSelectTool> select = IPtr<GSelectTool>::adopt(new GSelectTool());
    IPtr<GSizeTool> size = IPtr<GSizeTool>::adopt(new GSizeTool());
    EXPECT_EQ(std::string(String(select->getTitle()).text8()), "Object Selection");
    EXPECT_EQ(std::string(String(size->getTitle()).text8()), "Size Objects");
    EXPECT_STREQ(size->className(), "GSizeTool");
    EXPECT_TRUE(size->isTypeOf("GTool", true));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(size->clone());
    EXPECT_STREQ(copy->className(), "GSizeTool");
    EXPECT_EQ(select->getIcon(), nullptr);
}

TEST(ToolTitles, TheSizingToolsIconIsTheSkinsTrimIcon)
{
    IPtr<GSizeTool> size = IPtr<GSizeTool>::adopt(new GSizeTool());
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(size->getIcon(), nullptr) << "no skin loaded";
    TrimIconSkin skin;
    wizard->setSkinResources(&skin);
    EXPECT_EQ(size->getIcon(), skin.icon.get());
    wizard->setSkinResources(nullptr);
}

} // namespace
} // namespace vorn
