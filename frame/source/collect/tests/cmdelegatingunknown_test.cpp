// Tests of the wrapper that lets a foreign FUnknown live where a CmObject is expected.
#include "collect/cmdelegatingunknown.h"

#include "attributetest.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::streamOf;
using test::TestArchive;

class Foreign : public FUnknown
{
public:
    static const FUID& iid()
    {
        static const FUID id = FUID::fromInts(0x11111111, 0x22222222, 0x33333333, 0x44444444);
        return id;
    }
    tresult queryInterface(const uint8_t* asked, void** obj) override
    {
        if (iid().equals(asked)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    int32_t count = 1;
};

TEST(CmDelegatingUnknown, HoldsOneReferenceForItsLifetime)
{
    Foreign foreign;
    auto* wrapper = new CmDelegatingUnknown(&foreign);
    EXPECT_EQ(foreign.count, 2);
    EXPECT_EQ(wrapper->getObject(), &foreign);
    wrapper->addRef();
    wrapper->release();
    EXPECT_EQ(foreign.count, 2);
    wrapper->release();
    EXPECT_EQ(foreign.count, 1);
}

TEST(CmDelegatingUnknown, QueriesGoToTheWrappedObject)
{
    Foreign foreign;
    IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    void* obj = nullptr;
    ASSERT_EQ(wrapper->queryInterface(Foreign::iid().data(), &obj), kResultOk);
    EXPECT_EQ(obj, &foreign);
    EXPECT_EQ(foreign.count, 3);
    foreign.release();
    EXPECT_EQ(wrapper->queryInterface(FObject::iid().data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(toCmObject(static_cast<CmObject*>(wrapper.get())), nullptr);
    EXPECT_TRUE(wrapper->isTypeOf("CmDelegatingUnknown"));
    EXPECT_TRUE(wrapper->isTypeOf("CmObject"));

    IPtr<CmDelegatingUnknown> empty = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
    EXPECT_EQ(empty->queryInterface(Foreign::iid().data(), &obj), kNoInterface);
}

TEST(CmDelegatingUnknown, CloneWrapsTheSameObject)
{
    Foreign foreign;
    IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(wrapper->clone());
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(copy.get())->getObject(), &foreign);
    EXPECT_EQ(foreign.count, 3);
}

TEST(CmDelegatingUnknown, ArchiveRoundTripOfAWrappedCatalogedObject)
{
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString("wrapped"));
    IPtr<FMemoryStream> stream = streamOf({});
    {
        TestArchive writer(*stream, CmStreamContext::kWriting);
        IPtr<CmDelegatingUnknown> wrapper =
            IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(static_cast<CmObject*>(text.get())));
        EXPECT_TRUE(wrapper->writeBinary(writer));
        EXPECT_EQ(writer.objectsWritten, 1);
    }
    stream->rewind();
    TestArchive reader(*stream, CmStreamContext::kReading);
    IPtr<CmDelegatingUnknown> read = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(nullptr));
    EXPECT_TRUE(read->readBinary(reader));
    CmObject* object = toCmObject(read->getObject());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isEqual(text));
    EXPECT_EQ(object->getRefCount(), 1);
}

TEST(CmDelegatingUnknown, ForeignObjectIsWrittenAsANullRecord)
{
    Foreign foreign;
    IPtr<FMemoryStream> stream = streamOf({});
    TestArchive writer(*stream, CmStreamContext::kWriting);
    IPtr<CmDelegatingUnknown> wrapper = IPtr<CmDelegatingUnknown>::adopt(new CmDelegatingUnknown(&foreign));
    EXPECT_TRUE(wrapper->writeBinary(writer));
    EXPECT_EQ(test::bytesOf(*stream), (std::vector<uint8_t>{0, 0, 0, 0}));
}

} // namespace
} // namespace vorn
