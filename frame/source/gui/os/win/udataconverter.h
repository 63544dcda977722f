// UDataConverter: a data source wrapping another one, or none, that presents the wrapped data
// in every form the converter registry can make of it, as the clipboard and drag and drop hand
// data to the framework.
#pragma once

#include "gui/os/win/idatasource.h"

#include <vector>

namespace vorn {

class CmString;
class Converter;

// Each question goes to the source first; only a form the source lacks is made by the
// process-wide converter registry (Converter) from the source's other forms. A converted form
// is made once, on first demand, and kept: later changes of the source are not seen for it.
// Without a source every answer is false, 0 or null. GUI thread.
class UDataConverter : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_TYPE(UDataConverter, CmObject)

    // Retains the source (null allowed). sourceObjectsOnly: the source's paths, texts and
    // bitmap are never presented as objects.
    UDataConverter(IDataSource* source, int32_t sourceObjectsOnly);
    // Shares the source and everything converted so far, each with a reference of its own.
    UDataConverter(const UDataConverter& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UDataConverter(*this); }

    // Whether a source is wrapped, and that source (not referenced for the caller).
    bool holdsSource() const { return source_ != nullptr; }
    IDataSource* getSource() const { return source_; }
    int32_t getSourceObjectsOnly() const { return sourceObjectsOnly_; }

    // The source's objects, else (with sourceObjectsOnly 0) its files, its text as a string and
    // its bitmap, each as the registry converts it to "CmObject" or as it is.
    bool hasObjects() override;
    int32_t countObjects() override;
    CmObject* getObject(int32_t index) override;
    // The source's text, else the text the registry makes of the source itself or of its first
    // object that gives one ("CmString").
    bool hasText() override;
    bool getText(String& text) override;
    // Only ever the source's.
    bool hasRichText() override { return source_ && source_->hasRichText(); }
    bool getRichText(String& text) override { return source_ && source_->getRichText(text); }
    // The source's files, else one path ("FPath") for each of its objects that gives one.
    bool hasFiles() override;
    int32_t countFiles() override;
    FPath* getFile(int32_t index) override;
    // The source's bitmap, else that of its first object that gives one ("UBitmap"), else that of
    // its first file that gives one.
    bool hasBitmap() override;
    UBitmap* getBitmap() override;

protected:
    ~UDataConverter() override;

private:
    void convertText(Converter& registry);
    void convertFiles(Converter& registry);
    void convertBitmap(Converter& registry);
    void convertObjects(Converter& registry);

    IPtr<IDataSource> source_;
    int32_t sourceObjectsOnly_;
    std::vector<IPtr<CmObject>> convertedObjects_;
    std::vector<IPtr<FPath>> convertedPaths_;
    IPtr<CmString> convertedText_;
    IPtr<UBitmap> convertedBitmap_;
    bool objectsConverted_ = false;
    bool pathsConverted_ = false;
    bool textConverted_ = false;
    bool bitmapConverted_ = false;
};

} // namespace vorn
