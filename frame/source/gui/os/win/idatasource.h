// IDataSource, the framework's interface of copied, pasted and dragged data, and IClipboard,
// the interface of the program's clipboard object.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class CmObject;
class FPath;
class String;
class UBitmap;

// Data that travels by clipboard or drag: in-process objects, plain text, rich text (RTF), a
// list of files and a bitmap. Objects answered are not referenced for the caller; they stay
// valid while the source lives. GUI thread.
class IDataSource : public FUnknown
{
public:
    // Generated when the process starts: only objects of this process answer it.
    static const FUID& iid();

    virtual bool hasObjects() = 0;
    virtual int32_t countObjects() = 0;
    // Null outside 0 to countObjects() - 1.
    virtual CmObject* getObject(int32_t index) = 0;
    virtual bool hasText() = 0;
    // Appends the text; false when there is none.
    virtual bool getText(String& text) = 0;
    virtual bool hasRichText() = 0;
    // Appends the RTF text as 8-bit text; false when there is none.
    virtual bool getRichText(String& text) = 0;
    virtual bool hasFiles() = 0;
    virtual int32_t countFiles() = 0;
    // Null outside the list or for an entry that is not a path.
    virtual FPath* getFile(int32_t index) = 0;
    virtual bool hasBitmap() = 0;
    // Null when there is none.
    virtual UBitmap* getBitmap() = 0;
};

// The program's clipboard. GUI thread.
class IClipboard : public FUnknown
{
public:
    // {B02CEF0B-81D1-4D14-8A4E-7B5A5D0B3A3F}
    static const FUID& iid();

    // Puts the source on the clipboard, taking over the caller's reference; null empties it.
    virtual void setData(IDataSource* source) = 0;
    // What the clipboard holds, never null (an empty source when it holds nothing); not
    // referenced for the caller and valid until the next setData or getData.
    virtual IDataSource* getData() = 0;
};

} // namespace vorn
