// Tests of the image filter registry, loading from paths, export to paths and the
// path-to-bitmap converter.
#include "gui/graphics/uimagefilter.h"

#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

// Records its calls; imports a 2 x 1 bitmap, exports as told.
class ProbeFilter : public UImageFilter
{
public:
    VORN_DECLARE_TYPE(ProbeFilter, UImageFilter)

    explicit ProbeFilter(bool importable = true, bool exportWorks = true)
        : importable_(importable), exportWorks_(exportWorks)
    {
    }

    // Leaves the stream unread and counts the call. The caller owns the bitmap returned.
    UDIBitmap* import(FStream&, int32_t) override
    {
        ++imports;
        return new UDIBitmap(Point(2, 1), 32);
    }
    bool canImport() const override { return importable_; }
    // Writes 7 bytes before giving its answer, so that a failing export leaves partial output
    // behind for the caller to discard.
    bool exportBitmap(UBitmap&, FStream& output, int32_t) override
    {
        output.writeRaw("partial", 7);
        return exportWorks_;
    }
    // The copy keeps both settings, but its count of imports starts at 0 again.
    CmObject* clone() const override { return new ProbeFilter(importable_, exportWorks_); }

    int32_t imports = 0;

private:
    // Private, so a probe can neither live on the stack nor be deleted directly; it goes when its
    // last reference is released.
    ~ProbeFilter() override = default;

    bool importable_;
    bool exportWorks_;
};

// Builds a new object on each call, so a lookup with it succeeds only if types are compared by
// content and not by address.
FFileType typeOf(const char16_t* extension) { return FFileType(u"Probe", nullptr, extension, extension, nullptr); }

IPtr<UDIBitmap> smallPicture()
{
    // The size differs from the 2 x 1 bitmap a ProbeFilter imports, so a result of 5 x 4 cannot
    // have come from a probe.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(5, 4), 32));
    bitmap->fill(UColor(int32_t(4)));
    return bitmap;
}

// Compares by content, since the array need not hold the very object asked for. The cast relies on
// the array holding nothing but file types.
bool listed(CmArray& types, const FFileType& type)
{
    for (int32_t i = 0; i < types.count(); ++i)
        if (static_cast<FFileType*>(types.at(i))->isEqual(&type))
            return true;
    return false;
}

} // namespace

TEST(ImageFilterRegistry, SecondRegistrationOfAnEqualTypeIsRefused)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        // Held as a bare pointer because the registry takes over the reference and keeps it.
        auto* first = new ProbeFilter;
        ASSERT_TRUE(registerImageFilter(typeOf(u"tsta"), first));
        auto* second = new ProbeFilter;
        // Constructed without adopt, so it adds a reference of its own and the count is 2. The
        // refused registration gives up the other one, leaving the 1 expected below; without this
        // pointer the object would be gone before it could be asked.
        IPtr<ProbeFilter> watch(second);
        EXPECT_FALSE(registerImageFilter(typeOf(u"tsta"), second));
        EXPECT_EQ(second->getRefCount(), 1) << "the refused filter is released";
        EXPECT_EQ(findImageFilter(typeOf(u"tsta")), first);
        // A null filter is refused even though its type is still free.
        EXPECT_FALSE(registerImageFilter(typeOf(u"tstb"), nullptr));
    });
}

TEST(ImageFilterRegistry, BuiltInCodecsAndTheWildcardAreRegistered)
{
    const FFileType* types[] = {&pngImageType(), &jpegImageType(), &gifImageType(), &tiffImageType(),
                                &wildcardImageType()};
    for (const FFileType* type : types)
        EXPECT_NE(findImageFilter(*type), nullptr) << type->getName().text8();
    // A type without a filter gives null; the lookup does not fall back to the wildcard's filter.
    EXPECT_EQ(findImageFilter(typeOf(u"nothing")), nullptr);
    EXPECT_EQ(wildcardImageType().getName().compare(ConstString(u"Meta Bitmap Importer")), 0);
    EXPECT_EQ(wildcardImageType().getMimeType().compare(ConstString(u"image/***")), 0);
}

TEST(ImageFilterRegistry, CollectedTypesLeaveOutTheWildcardAndExportOnlyFilters)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        // The false makes canImport answer no, so the type belongs in the full list but not in the
        // importable one.
        ASSERT_TRUE(registerImageFilter(typeOf(u"tstexp"), new ProbeFilter(false)));
        CmArray all(0, 10);
        all.setOwnership(CmContainer::kTakesOver);
        collectImageFileTypes(all, false);
        CmArray importable(0, 10);
        importable.setOwnership(CmContainer::kTakesOver);
        collectImageFileTypes(importable, true);
        EXPECT_FALSE(listed(all, wildcardImageType()));
        EXPECT_FALSE(listed(importable, wildcardImageType()));
        EXPECT_TRUE(listed(all, typeOf(u"tstexp")));
        EXPECT_FALSE(listed(importable, typeOf(u"tstexp")));
        EXPECT_TRUE(listed(importable, pngImageType()));
        // The probe is the only filter here that cannot import, so the two lists must differ by
        // exactly one entry.
        EXPECT_EQ(all.count(), importable.count() + 1);
    });
}

TEST(ImageFilterRegistry, PsdIsNeverImportableButPsd2IsJudgedByItsType)
{
    // The results are not checked, because a repeated run in the same process would find both
    // types already registered. Both probes say that they can import, so the refusal of "psd" must
    // come from canImportImage itself.
    registerImageFilter(typeOf(u"psd"), new ProbeFilter);
    registerImageFilter(typeOf(u"psd2"), new ProbeFilter);
    TempFolder temp;
    struct
    {
        const char* name;
        bool importable;
    } cases[] = {
        {"layers.psd", false}, {"layers.psd2", true}, {"photo.png", true},
        {"photo.jpeg", true},  {"notes.txt", false},  {"scan.tiff", true},
    };
    // None of these files is created, so the answer rests on the name alone. For "notes.txt" it
    // must be no, although the wildcard filter exists.
    for (const auto& c : cases)
        EXPECT_EQ(canImportImage(*temp.path(c.name)), c.importable) << c.name;
}

TEST(ImageFilterRegistry, PicturesRoundTripThroughFiles)
{
    TempFolder temp;
    IPtr<UDIBitmap> picture = smallPicture();
    // The long spellings are included because both extensions of a format have to lead to the same
    // codec, for writing as well as for reading.
    const char* names[] = {"a.png", "a.jpg", "a.gif", "a.tif", "a.jpeg", "a.tiff"};
    for (const char* name : names) {
        ASSERT_TRUE(exportImageToPath(*picture, *temp.path(name), false, 0)) << name;
        IPtr<UDIBitmap> back = IPtr<UDIBitmap>::adopt(loadImage(*temp.path(name), 0));
        ASSERT_TRUE(back) << name;
        // Only the size is compared, as JPEG and GIF need not return the exact colours.
        EXPECT_EQ(back->getWidth(), 5) << name;
        EXPECT_EQ(back->getHeight(), 4) << name;
    }
}

TEST(ImageFilterRegistry, AFileOfAnUnknownExtensionIsReadByItsContent)
{
    TempFolder temp;
    IPtr<UDIBitmap> picture = smallPicture();
    ASSERT_TRUE(exportImageToPath(*picture, *temp.path("a.png"), false, 0));
    // The same PNG bytes under an extension that has no filter, so only the content can tell the
    // format.
    temp.write("picture.xyz", temp.read("a.png"));
    IPtr<UDIBitmap> back = IPtr<UDIBitmap>::adopt(loadImage(*temp.path("picture.xyz"), 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 5);
}

TEST(ImageFilterRegistry, MissingOrUnreadableFilesGiveNoBitmap)
{
    TempFolder temp;
    // The signature is complete and correct, so the file is recognised as a PNG and has to fail in
    // the decoder, unlike the missing file, which cannot be opened.
    temp.write("broken.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_EQ(loadImage(*temp.path("missing.png"), 0), nullptr);
    EXPECT_EQ(loadImage(*temp.path("broken.png"), 0), nullptr);
}

TEST(ImageFilterRegistry, AFailedExportLeavesTheExistingFileAlone)
{
    // The registry keeps every filter for the process: a fresh one holds only this test's.
    runInFreshProcess([] {
        // The second argument makes the export write its 7 bytes and then report failure.
        ASSERT_TRUE(registerImageFilter(typeOf(u"tstfail"), new ProbeFilter(true, false)));
        TempFolder temp;
        temp.write("keep.tstfail", "old content");
        IPtr<UDIBitmap> picture = smallPicture();
        EXPECT_FALSE(exportImageToPath(*picture, *temp.path("keep.tstfail"), false, 0));
        // The partial output must not have reached the existing file, so the export may not write
        // over it before it has succeeded.
        EXPECT_EQ(temp.read("keep.tstfail"), "old content");
        EXPECT_FALSE(exportImageToPath(*picture, *temp.path("new.tstfail"), false, 0));
        // Where there was no file before, the failed export must not leave one either.
        EXPECT_FALSE(temp.exists("new.tstfail"));
    });
}

TEST(ImageFilterRegistry, ExportWithoutAFilterForTheTypeWritesABmpFile)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setFileType(typeOf(u"nofilter"));
    IPtr<UDIBitmap> picture = smallPicture();
    ASSERT_TRUE(exportImage(*picture, *stream, false, 0));
    // A BMP header takes 14 + 40 = 54 bytes. The picture is written at 24 bits: 5 pixels of 3
    // bytes make 15, padded to 16 for each of the 4 rows, so the file has 118 bytes.
    ASSERT_EQ(stream->getSize(), 54 + 16 * 4);
    EXPECT_EQ(stream->getData()[0], 'B');
    EXPECT_EQ(stream->getData()[1], 'M');
}

TEST(ImageFilterRegistry, ExportOfAnEmptyBitmapFails)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setFileType(pngImageType());
    // Made without a size, so it has no pixels to export.
    IPtr<UDIBitmap> empty = IPtr<UDIBitmap>::adopt(new UDIBitmap);
    EXPECT_FALSE(exportImage(*empty, *stream, false, 0));
    // The reason for the failure is left on the registered filter, which is why it is looked up
    // here.
    UImageFilter* png = findImageFilter(pngImageType());
    ASSERT_NE(png, nullptr);
    ASSERT_NE(png->getErrorText(), nullptr);
}

TEST(PPathToUDIBitmapFilter, ConvertsImportablePathsToBitmaps)
{
    TempFolder temp;
    IPtr<UDIBitmap> picture = smallPicture();
    ASSERT_TRUE(exportImageToPath(*picture, *temp.path("p.png"), false, 0));
    IPtr<PPathToUDIBitmapFilter> converter = IPtr<PPathToUDIBitmapFilter>::adopt(new PPathToUDIBitmapFilter);
    IPtr<FNPath> png = temp.path("p.png");
    IPtr<FNPath> text = temp.path("notes.txt");
    // The class of the result and the names of its base classes are all accepted as targets.
    for (const char* target : {"UDIBitmap", "UBitmap", "CmObject"})
        EXPECT_EQ(converter->canConvert(static_cast<CmObject*>(png.get()), target), kResultOk) << target;
    // Three refusals, each for its own reason: a target that a bitmap is not, a path whose
    // extension cannot be imported, and a source that is not a path.
    EXPECT_EQ(converter->canConvert(static_cast<CmObject*>(png.get()), "FPath"), kResultFalse);
    EXPECT_EQ(converter->canConvert(static_cast<CmObject*>(text.get()), "UDIBitmap"), kResultFalse);
    EXPECT_EQ(converter->canConvert(static_cast<CmObject*>(picture.get()), "UDIBitmap"), kResultFalse);

    FUnknown* made = converter->convert(static_cast<CmObject*>(png.get()), "UBitmap");
    ASSERT_NE(made, nullptr);
    CmObject* object = toCmObject(made);
    // The request was for a UBitmap, but the object made is a UDIBitmap; this is checked before
    // the cast below.
    ASSERT_TRUE(object && object->isA("UDIBitmap"));
    EXPECT_EQ(static_cast<UDIBitmap*>(object)->getWidth(), 5);
    // convert passes a reference to its caller. No IPtr holds it here, so it is released by hand.
    object->release();
    // convert has to refuse the same pairs as canConvert, by returning null.
    EXPECT_EQ(converter->convert(static_cast<CmObject*>(text.get()), "UDIBitmap"), nullptr);
    EXPECT_EQ(converter->convert(static_cast<CmObject*>(png.get()), "FPath"), nullptr);
}

TEST(PPathToUDIBitmapFilter, AnswersItsTypeNamesAndClones)
{
    IPtr<PPathToUDIBitmapFilter> converter = IPtr<PPathToUDIBitmapFilter>::adopt(new PPathToUDIBitmapFilter);
    // With true the names of base classes count as well, so the converter answers to its whole
    // line of ancestors.
    for (const char* name : {"PPathToUDIBitmapFilter", "ObjectConverter", "CmObject", "FObject"})
        EXPECT_TRUE(converter->isTypeOf(name, true)) << name;
    EXPECT_STREQ(converter->className(), "PPathToUDIBitmapFilter");
    // The copy comes with a reference owned by the test, which the release below gives back.
    CmObject* copy = converter->clone();
    EXPECT_TRUE(copy->isA("PPathToUDIBitmapFilter"));
    copy->release();
}

} // namespace vorn
