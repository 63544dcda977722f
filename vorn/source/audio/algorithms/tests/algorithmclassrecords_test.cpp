// Tests of the class records of the algorithm, warp and warp-command classes: each is found by
// name, makes its class, names its base record and version, and a made object answers its record.
#include "base/classfactory.h"

#include "audio/algorithms/iaudioalgorithm.h"
#include "audio/stretch/iwarpcontext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

// Holds the class registry and the interface identifiers to fixed tables. The first test looks
// each record up by name, checks its base and version, makes an object from it and follows that
// object back to the record. The second compares identifiers word by word. A renamed class, a
// changed base or a new version therefore needs its table row changed too.
TEST(AlgorithmClassRecords, EachRecordMakesItsClassUnderItsBaseAndVersion)
{
    // name is what the factory is asked for, makes the type the object must report. They differ
    // for the presets: "TrvdAlgoDescription" makes a "SolaPreset". base is the base record, which
    // can skip a C++ class in between: MpexDescription derives from AudioAlgorithmDescription, yet
    // its record names CmObject.
    struct Record { const char* name; const char* makes; const char* base; int16_t version; };
    const Record records[] = {
        {"Curve", "Curve", "CmObject", 0},
        {"AudioAlgorithmStreamInput", "AudioAlgorithmStreamInput", "CmObject", 0},
        {"MpexAlgorithm", "MpexAlgorithm", "AudioAlgorithmBase", 0},
        {"MpexDescription", "MpexDescription", "CmObject", 0},
        {"MpexAlgoDescription", "MpexPreset", "AudioAlgorithmPreset", 0},
        {"PWarpTab", "PWarpTab", "CmObject", 0},
        {"PFlexornScale", "PFlexornScale", "PWarpScale", 1},
        {"PWarpScaleSetCommand", "PWarpScaleSetCommand", "MCommand", 0},
        {"PWarpInsertTabCommand", "PWarpInsertTabCommand", "MCommand", 0},
        {"PWarpRemoveTabCommand", "PWarpRemoveTabCommand", "MCommand", 0},
        {"PWarpMoveTabCommand", "PWarpMoveTabCommand", "MCommand", 0},
        {"PAudioStretchPresetCommand", "PAudioStretchPresetCommand", "MCommand", 0},
        {"PAudioSetQuantizeCommand", "PAudioSetQuantizeCommand", "MCommand", 0},
        {"SolaAlgorithm", "SolaAlgorithm", "AudioAlgorithmBase", 0},
        {"SolaDescription", "SolaDescription", "CmObject", 0},
        {"TrvdAlgoDescription", "SolaPreset", "AudioAlgorithmPreset", 0},
    };
    ClassFactory* factory = ClassFactory::instance();
    for (const Record& r : records) {
        const MetaClass* record = factory->findByName(r.name);
        // Asserted and not merely expected, because the lines below read through the pointer.
        ASSERT_NE(record, nullptr) << r.name;
        ASSERT_NE(record->base, nullptr) << r.name;
        EXPECT_STREQ(record->base->className, r.base) << r.name;
        EXPECT_EQ(record->version, r.version) << r.name;
        EXPECT_FALSE(record->classId.isValid()) << r.name << " is found by name only";
        // Takes over the reference that creation returned, so the object is released at the end of
        // each pass.
        auto made = IPtr<FUnknown>::adopt(factory->createInstanceByName(r.name));
        CmObject* object = toCmObject(made.get());
        ASSERT_NE(object, nullptr) << r.name;
        EXPECT_TRUE(object->isTypeOf(r.makes, false)) << r.name << " makes " << object->className();
        // Compared by address: a class that fails to answer its own record would give that of its
        // base here.
        EXPECT_EQ(object->getMetaClass(), record) << r.name;
    }
    // The abstract scale has a record for its subclasses but makes nothing.
    const MetaClass* scale = factory->findByName("PWarpScale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->create, nullptr);
    // Without a create function the factory must answer null.
    EXPECT_EQ(factory->createInstanceByName("PWarpScale"), nullptr);
}

TEST(AlgorithmClassRecords, InterfaceIdentifiersAreTheFixedOnes)
{
    // {95F02706-1691-4157-8416-931233FB8C6D} and the like, as four 32-bit words.
    struct Id { const FUID& id; uint32_t words[4]; };
    // The words follow the written form in groups of eight hex digits:
    // 95F02706-1691-4157-8416-931233FB8C6D splits into 95F02706, 16914157, 84169312 and 33FB8C6D.
    const Id ids[] = {
        {ICurve::iid(), {0x95F02706, 0x16914157, 0x84169312, 0x33FB8C6D}},
        {IAudioAlgorithmInput::iid(), {0xC7258147, 0xA28D41B6, 0xA73BB028, 0xC5A3F90F}},
        {IWarpContext::iid(), {0x2A483903, 0xE0954829, 0xB71AB2AC, 0xF0497E66}},
        {IWarpContextAnchor::iid(), {0x51D6519D, 0x6C8648D1, 0x8C283EAC, 0x5D7F952D}},
        {IWarpContextProvider::iid(), {0x4DE89398, 0x994D49E2, 0x9A865EC3, 0x48AFB180}},
    };
    for (const Id& i : ids) {
        EXPECT_EQ(i.id.getLong1(), i.words[0]);
        EXPECT_EQ(i.id.getLong2(), i.words[1]);
        EXPECT_EQ(i.id.getLong3(), i.words[2]);
        EXPECT_EQ(i.id.getLong4(), i.words[3]);
    }
}

} // namespace
} // namespace vorn
