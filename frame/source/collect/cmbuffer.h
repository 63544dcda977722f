// CmBuffer: a Buffer that is also a catalogued object, for containers, attribute trees and archives.
#pragma once

#include "base/buffer.h"
#include "base/fobject.h"

namespace vorn {

// Reference counted: made with count 1 and destroyed by the last release.
class CmBuffer : public Buffer, public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CmBuffer, CmObject)

    CmBuffer() = default;
    explicit CmBuffer(uint32_t size) : Buffer(size) {}
    CmBuffer(uint32_t size, uint8_t byte) : Buffer(size, byte) {}
    CmBuffer(const void* data, uint32_t size) : Buffer(data, size) {}
    CmBuffer(const CmBuffer& other) : Buffer(other), CmObject() {}

    // Equal sizes and bytes over the whole allocated size; never equal to another class.
    bool isEqual(const CmObject* other) const override;
    CmObject* clone() const override { return new CmBuffer(*this); }
    // The size, the fill (both unsigned 32-bit), then all size bytes. Reading takes memory as
    // the bytes arrive and answers false for a short stream or a fill beyond the size.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;

protected:
    ~CmBuffer() override = default;
};

} // namespace vorn
