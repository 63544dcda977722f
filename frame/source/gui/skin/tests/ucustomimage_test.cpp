// Tests of the custom image and its scaler: the copy at the drawn size, the storage key from the
// skin and the window, a picture file loaded, remembered at removal and found again.
#include "gui/skin/ucustomimage.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/udatapackage.h"
#include "gui/view/udragpack.h"
#include "gui/view/ubaseview.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

IPtr<UDIBitmap> filled(int32_t width, int32_t height, uint32_t pixel)
{
    auto bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(width, height), 32));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->setPixel(Point(x, y), pixel);
    return bitmap;
}

std::string text8(const String& text)
{
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? std::string(copy.text8()) : std::string();
}

TEST(UImageScaler, ACopyAtTheDrawnSizeOrThePictureItself)
{
    IPtr<UDIBitmap> picture = filled(100, 100, 0xFF204060u);
    auto scaler = IPtr<UImageScaler>::adopt(new UImageScaler(picture.get()));
    EXPECT_EQ(scaler->getScaled(), nullptr);
    scaler->setSize(UPoint(50, 30));
    ASSERT_NE(scaler->getScaled(), nullptr);
    EXPECT_NE(scaler->getScaled(), picture.get());
    EXPECT_EQ(scaler->getScaled()->getWidth(), 50);
    EXPECT_EQ(scaler->getScaled()->getHeight(), 30);
    UBitmap* copy = scaler->getScaled();
    scaler->setSize(UPoint(50, 30));
    EXPECT_EQ(scaler->getScaled(), copy) << "a copy of that size is kept";
    scaler->setSize(UPoint(100, 100));
    EXPECT_EQ(scaler->getScaled(), picture.get()) << "the picture itself at its own size";

    IPtr<UDIBitmap> other = filled(10, 10, 0xFF000000u);
    scaler->setSource(other.get());
    ASSERT_NE(scaler->getScaled(), nullptr);
    EXPECT_EQ(scaler->getScaled()->getWidth(), 100) << "the remembered size applies to the new source";
    EXPECT_EQ(scaler->getSource(), other.get());
}

class CustomImage : public controltest::ControlTest
{
protected:
    void TearDown() override
    {
        ControlTest::TearDown();
        if (UIWizard* wizard = UIWizard::getGlobal())
            wizard->setDescription(nullptr);
        for (const char* section : {"UCustomImage", "UCustomImage\\Dark\\Mixer"})
            FDefaultPool::instance().setObject(section, "Path", nullptr, 0);
    }
    void useSkin(const char* xml)
    {
        skintest::parseSkin(xml, skin_);
        ASSERT_TRUE(skin_.ok);
        UIWizard::getGlobal()->setDescription(skin_.description);
    }
    IPtr<FNPath> writePicture(const char* name, uint32_t pixel)
    {
        IPtr<FNPath> path = temp_.path(name);
        IPtr<UDIBitmap> picture = filled(12, 8, pixel);
        EXPECT_TRUE(exportImageToPath(*picture, *path, false, 0));
        return path;
    }

    SettingsSandbox sandbox_;
    TempFolder temp_;
    skintest::ParsedSkin skin_;
    IPtr<UDIBitmap> bitmap_ = filled(20, 20, 0xFF808080u);
};

TEST_F(CustomImage, AnImageFileDroppedOnThePictureReplacesItWhereNothingLiesOverIt)
{
    auto* parent = new UView(URect(0, 0, 100, 50), ConstString(""));
    show(parent);
    auto* image = new UCustomImage(URect(0, 0, 40, 40), bitmap_.get(), 65, nullptr);
    parent->addView(image);
    // A plain view over the right half of the picture blocks drops there.
    parent->addView(new UView(URect(20, 0, 40, 40), ConstString("")));

    IPtr<FNPath> text = temp_.path("notes.txt");
    IPtr<FNPath> picture = writePicture("dropped.png", 0xFF405060u);
    auto makePack = [&](std::initializer_list<FNPath*> paths) {
        auto* package = new UDataPackage;
        for (FNPath* path : paths) {
            path->addRef();
            package->addPath(path);
        }
        return IPtr<UDragPack>::adopt(new UDragPack(static_cast<IDataPackage*>(package), nullptr, 0));
    };

    IPtr<UDragPack> onlyText = makePack({text.get()});
    EXPECT_FALSE(image->dragEnter(UPoint(5, 5), onlyText.get())) << "no image file among the files";
    EXPECT_EQ(image->drop(UPoint(5, 5), onlyText.get()), 0);

    IPtr<UDragPack> files = makePack({text.get(), picture.get()});
    EXPECT_FALSE(image->dragEnter(UPoint(30, 5), files.get())) << "another view lies over the point";
    EXPECT_FALSE(image->dragOver(UPoint(30, 5), files.get()));
    EXPECT_TRUE(image->dragEnter(UPoint(5, 5), files.get()));
    EXPECT_TRUE(image->dragOver(UPoint(5, 5), files.get()));
    EXPECT_EQ(image->drop(UPoint(5, 5), files.get()), 2);
    ASSERT_NE(image->getCustomPath(), nullptr);
    EXPECT_EQ(image->getCustomPath(), picture.get()) << "the first image file of the dragged files";
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    EXPECT_EQ(surface.pixelAt(5, 5) & 0xFFFFFFu, 0x405060u);
}

TEST_F(CustomImage, TheKeyNamesTheSkinAndTheWindow)
{
    useSkin(R"(<skin><header><info name="Skin-Name" value="Dark"/></header></skin>)");
    auto* base = new UBaseView(URect(0, 0, 100, 100), 0, ConstString("Mixer"));
    show(base);
    auto* image = new UCustomImage(URect(0, 0, 20, 20), bitmap_.get(), 64, nullptr);
    base->addView(image);
    EXPECT_EQ(text8(image->getStorageKey()), "UCustomImage\\Dark\\Mixer");

    UIWizard::getGlobal()->setDescription(nullptr);
    auto* alone = new UCustomImage(URect(0, 0, 20, 20), bitmap_.get(), 64, nullptr);
    show(alone);
    EXPECT_EQ(text8(alone->getStorageKey()), "UCustomImage");
}

TEST_F(CustomImage, ALoadedPictureIsRememberedAtRemovalAndFoundAgain)
{
    IPtr<FNPath> missing = temp_.path("none.png");
    auto image = IPtr<UCustomImage>::adopt(new UCustomImage(URect(0, 0, 20, 20), bitmap_.get(), 64, nullptr));
    EXPECT_FALSE(image->loadCustomImage(*missing));
    EXPECT_EQ(image->getScaler()->getSource(), bitmap_.get()) << "a file that cannot be read changes nothing";

    IPtr<FNPath> picture = writePicture("mine.png", 0xFF102030u);
    auto* parent = new UView(URect(0, 0, 50, 50), ConstString(""));
    show(parent);
    image->addRef();
    parent->addView(image.get());
    EXPECT_TRUE(image->loadCustomImage(*picture));
    ASSERT_NE(image->getScaler()->getSource(), nullptr);
    EXPECT_EQ(image->getScaler()->getSource()->getWidth(), 12);
    EXPECT_EQ(image->getCustomPath(), picture.get());
    parent->removeView(image.get());
    image->release();

    auto again = IPtr<UCustomImage>::adopt(new UCustomImage(URect(0, 0, 20, 20), bitmap_.get(), 65, nullptr));
    again->addRef();
    parent->addView(again.get());
    ASSERT_NE(again->getCustomPath(), nullptr) << "the remembered file is loaded when attached";
    EXPECT_EQ(again->getScaler()->getSource()->getWidth(), 12);
    EXPECT_EQ(again->getScaler()->getSource()->getHeight(), 8);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    EXPECT_EQ(surface.pixelAt(17, 17) & 0xFFFFFFu, 0x102030u) << "style 65 draws the picture scaled to the view";
    EXPECT_EQ(again->getScaler()->getScaled()->getWidth(), 20);
}

} // namespace
} // namespace vorn
