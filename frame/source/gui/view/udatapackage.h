// UDataPackage: the plain package of data that leaves a view by drag and drop or the clipboard:
// objects, two texts, file paths and one bitmap.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/idatasource.h"
#include "storage/fpath.h"

#include <vector>

namespace vorn {

// The package interface of the views is the data interface of the platform layer: its second
// text is the rich text, its paths are the files.
using IDataPackage = IDataSource;

// A source fills the package; readers get its contents as they were put in. Objects and the
// bitmap answered are not referenced for the caller. GUI thread.
class UDataPackage : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_CMCLASS(UDataPackage, CmObject)

    UDataPackage() = default;
    // Shares the other's objects, paths and bitmap, each with a reference of its own.
    UDataPackage(const UDataPackage& other);

    // A new empty package; one reference for the caller.
    static IDataPackage* create();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UDataPackage(*this); }

    bool hasObjects() override { return !objects_.empty(); }
    int32_t countObjects() override { return int32_t(objects_.size()); }
    // Null outside 0 to countObjects() - 1.
    CmObject* getObject(int32_t index) override;
    bool hasText() override { return !text_.isEmpty(); }
    // Appends the text; false when there is none.
    bool getText(String& text) override;
    bool hasRichText() override { return !text2_.isEmpty(); }
    // Appends the second text; false when there is none.
    bool getRichText(String& text) override;
    bool hasFiles() override { return !paths_.empty(); }
    int32_t countFiles() override { return int32_t(paths_.size()); }
    // Null outside the list.
    FPath* getFile(int32_t index) override;
    bool hasBitmap() override { return bitmap_ != nullptr; }
    UBitmap* getBitmap() override { return bitmap_; }

    // The names the views use for the same operations.
    bool hasText2() { return hasRichText(); }
    bool getText2(String& text) { return getRichText(text); }
    bool hasPaths() { return hasFiles(); }
    int32_t countPaths() { return countFiles(); }
    FPath* getPath(int32_t index) { return getFile(index); }

    // Adds a reference; null is ignored.
    void addObject(CmObject* object);
    // Copies the text.
    void setText(const ConstString& text);
    void setText2(const ConstString& text);
    // Takes over the caller's reference; null is ignored.
    void addPath(FPath* path);
    // Takes over the caller's reference and releases the bitmap held before; null removes it.
    void setBitmap(UBitmap* bitmap);

protected:
    ~UDataPackage() override = default;

private:
    std::vector<IPtr<CmObject>> objects_;
    std::vector<IPtr<FPath>> paths_;
    String text_;
    String text2_;
    IPtr<UBitmap> bitmap_;
};

} // namespace vorn
