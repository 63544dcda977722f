// BaseModule, the root of the sample-primitive families, and CpuInfo, the processor feature
// record from which each family's variant is chosen.
#pragma once

#include <cstdint>

namespace vorn {

// The levels processorLevel answers.
enum ProcessorLevel : int32_t
{
    kLevelGeneric = 0,
    kLevelPIII = 1,
    kLevelPIV = 2,
};

// A family instance is made once on the start-up thread and then called from any thread
// without locks: the variants hold no mutable state.
class BaseModule
{
public:
    // Destroys the instance (and the generic instance a specialised variant holds).
    virtual void release() = 0;
    virtual int32_t processorLevel() const = 0;
    // 0 in every class.
    virtual int32_t reserved() const = 0;

protected:
    virtual ~BaseModule() = default;
};

// The processor identification words; only featuresEcx and featuresEdx take part in a choice.
struct CpuInfo
{
    static constexpr uint32_t kEdxFxsr = 1u << 24;
    static constexpr uint32_t kEdxSse = 1u << 25;
    static constexpr uint32_t kEdxSse2 = 1u << 26;
    static constexpr uint32_t kEcxSse3 = 1u << 0;
    // Where MXCSR reads 0, this value stands for it.
    static constexpr uint32_t kMxcsrWhenZero = 0xFFB;

    // Reads leaf 0 (vendor, maxLeaf) and leaf 1 of the processor identification.
    CpuInfo();
    // A record with the given feature words and nothing read, for choosing on other processors.
    CpuInfo(uint32_t ecx, uint32_t edx);

    // Leaf 0 into maxLeaf and vendor.
    void readVendor();
    // Leaf 1 into signature, leaf1Ebx, featuresEcx and featuresEdx.
    void readFeatures();
    // Runs the identification instruction; stores EAX, EBX, ECX, EDX and answers EAX (zeros
    // where the instruction is missing).
    static uint32_t query(uint32_t leaf, uint32_t subLeaf, uint32_t record[4]);
    // The current MXCSR register, 0 where there is none.
    static uint32_t readMxcsr();

    // FXSR and SSE or SSE2 reported, and the invalid-operation flag set in the MXCSR value
    // (kMxcsrWhenZero when it reads 0).
    bool testPIV() const { return testPIV(readMxcsr()); }
    bool testPIV(uint32_t mxcsr) const;

    bool hasSse() const { return (featuresEdx & kEdxSse) != 0; }
    bool hasSse2() const { return (featuresEdx & kEdxSse2) != 0; }
    bool hasSse3() const { return (featuresEcx & kEcxSse3) != 0; }

    char vendor[13];
    uint32_t maxLeaf = 0;
    uint32_t signature = 0;
    uint32_t leaf1Ebx = 0;
    uint32_t featuresEcx = 0;
    uint32_t featuresEdx = 0;
};

} // namespace vorn
