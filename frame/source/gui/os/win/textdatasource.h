// TextDataSource: a data source that offers one plain text and nothing else, as the text fields
// put their selection on the clipboard.
#pragma once

#include "base/fstring.h"
#include "gui/os/win/idatasource.h"

#include <string>

namespace vorn {

class TextDataSource : public CmObject, public IDataSource
{
public:
    VORN_DECLARE_TYPE(TextDataSource, CmObject)

    explicit TextDataSource(const std::u16string& text) { text_.assign16(text.c_str()); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TextDataSource(std::u16string(text_.text16())); }

    bool hasObjects() override { return false; }
    int32_t countObjects() override { return 0; }
    CmObject* getObject(int32_t) override { return nullptr; }
    bool hasText() override { return true; }
    // Appends the text to out.
    bool getText(String& out) override;
    bool hasRichText() override { return false; }
    bool getRichText(String&) override { return false; }
    bool hasFiles() override { return false; }
    int32_t countFiles() override { return 0; }
    FPath* getFile(int32_t) override { return nullptr; }
    bool hasBitmap() override { return false; }
    UBitmap* getBitmap() override { return nullptr; }

private:
    String text_;
};

} // namespace vorn
