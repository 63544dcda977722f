// PitchMark, one pitch period of a monophonic signal, and PPitchMarkList, the analysis data of
// the kind "OLA src segments" with the analyser settings that made it.
#pragma once

#include "base/fobject.h"
#include "base/ipersistent.h"
#include "base/tarray.h"

#include <cstdint>

namespace vorn {

class FAttributes;
class IAttributes;

struct PitchMark
{
    int64_t position = 0; // frame of the period start from the first analysed frame
    float length = 0.0f;  // samples of the period that starts here
    float aux1 = 0.0f;
    float tonality = 0.0f;
    float aux2 = 0.0f;
    float aux3 = 0.0f;

    bool operator==(const PitchMark& other) const
    {
        return position == other.position && length == other.length && aux1 == other.aux1 &&
               tonality == other.tonality && aux2 == other.aux2 && aux3 == other.aux3;
    }
};

class IPitchMarks : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countMarks() = 0;
    // Null for an index at or past the count (taken as unsigned).
    virtual const PitchMark* getMark(int32_t index) = 0;
    // The mark nearest to position from start on; -1 past the last mark or for an empty list.
    virtual int32_t findNearestMark(int64_t position, int32_t start) = 0;
};

class IAnalysisData : public FUnknown
{
public:
    static const FUID& iid();

    // "OLA src segments" for pitch marks: the attribute name the data is kept under.
    virtual const char* getDataType() = 0;
    // The analyser settings; no reference added.
    virtual IAttributes* getAnalyzerInfo() = 0;
};

// Marks in the order added (the analyser adds them by ascending position). One thread at a
// time. Archived under "PPitchMarkList" version 3.
class PPitchMarkList : public CmObject, public IPitchMarks, public IAnalysisData, public IPersistent
{
public:
    VORN_DECLARE_CMCLASS(PPitchMarkList, CmObject)

    static constexpr const char* kDataType = "OLA src segments";
    static const FUID& classId();
    // Enters the list in the component registry as "PSOLA PitchMarks" of the category
    // "Audio Analysis Data", once; the start procedure "PPitchMarkList" calls it. True.
    static bool registerComponent();

    PPitchMarkList();
    PPitchMarkList(const PPitchMarkList& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new PPitchMarkList(*this); }
    // Same class, same marks in the same order; the analyser settings are not compared.
    bool isEqual(const CmObject* other) const override;
    // Count, positions and lengths, tonalities, then the analyser settings. Reading follows the
    // version the archive recorded; a negative count or a mark addMark refuses fails.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // The sub-list "PitchMark" and the settings under "analyzerInfo".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    int32_t countMarks() override { return marks.total(); }
    const PitchMark* getMark(int32_t index) override;
    int32_t findNearestMark(int64_t position, int32_t start) override;
    const char* getDataType() override { return kDataType; }
    IAttributes* getAnalyzerInfo() override;
    tresult getClassID(uint8_t* buffer) override;
    // Queues one owned set per mark under "PitchMark" ("position", "length", "tonality"), then a
    // copy of the settings under "analyzerInfo".
    tresult saveAttributes(IAttributes* attributes) override;
    // Appends a mark for every queued set there is (but the marks addMark refuses); the
    // settings from "analyzerInfo" when given.
    tresult loadAttributes(IAttributes* attributes) override;

    // Refuses a mark whose length is no 32-bit sample count (not finite, or 2^31 or more
    // either way), as players cut grains of that many samples.
    bool addMark(const PitchMark& mark);
    void reserveMarks(int32_t count) { marks.setCapacity(count); }
    // Copies of the attributes of the source not flagged 0x80; null empties the settings.
    void setAnalyzerInfo(const FAttributes* source);
    const FAttributes& analyzerInfo() const { return *info; }

protected:
    ~PPitchMarkList() override;

private:
    FAttributes* info;
    TArray<PitchMark> marks;
};

} // namespace vorn
