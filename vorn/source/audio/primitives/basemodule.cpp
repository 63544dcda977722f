// CpuInfo: the processor identification read for the choice of the primitive variants.
#include "audio/primitives/basemodule.h"

#include "processorvariant.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace vorn {

namespace {

// Fills the CpuInfo record from which a primitive family picks its variant. The default
// constructor writes a placeholder vendor, then reads leaf 0 and leaf 1; the other constructor
// keeps the given feature words and reads nothing. The placeholder's 12 characters and terminator
// exactly fill the 13 bytes of vendor.
void setUndetermined(char* vendor)
{
    std::strcpy(vendor, "undetermined");
}

} // namespace

CpuInfo::CpuInfo()
{
    setUndetermined(vendor);
    readVendor();
    readFeatures();
}

CpuInfo::CpuInfo(uint32_t ecx, uint32_t edx) : featuresEcx(ecx), featuresEdx(edx)
{
    setUndetermined(vendor);
}

uint32_t CpuInfo::query(uint32_t leaf, uint32_t subLeaf, uint32_t record[4])
{
    sig::readCpuid(leaf, subLeaf, record);
    return record[0];
}

void CpuInfo::readVendor()
{
    uint32_t record[4];
    maxLeaf = query(0, 0, record);
    // The vendor text is EBX, EDX, ECX in that order.
    std::memcpy(vendor, &record[1], 4);
    std::memcpy(vendor + 4, &record[3], 4);
    std::memcpy(vendor + 8, &record[2], 4);
    vendor[12] = 0;
}

void CpuInfo::readFeatures()
{
    uint32_t record[4];
    signature = query(1, 0, record);
    leaf1Ebx = record[1];
    featuresEcx = record[2];
    featuresEdx = record[3];
}

uint32_t CpuInfo::readMxcsr()
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

bool CpuInfo::testPIV(uint32_t mxcsr) const
{
    if (!(featuresEdx & kEdxFxsr))
        return false;
    // Either bit is enough, so SSE without SSE2 passes.
    if (!(featuresEdx & (kEdxSse | kEdxSse2)))
        return false;
    // A 0 becomes 0xFFB, whose lowest bit is set, and passes; 0x1F80 has that bit clear and fails.
    const uint32_t value = mxcsr == 0 ? kMxcsrWhenZero : mxcsr;
    return (value & 1u) != 0;
}

} // namespace vorn
