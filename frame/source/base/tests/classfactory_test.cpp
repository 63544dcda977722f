// Tests of the class registry: lookups by name and identifier, aliases, duplicates.
#include "base/classfactory.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class RegistryProbe : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(RegistryProbe, CmObject)
    static FUnknown* create() { return new RegistryProbe; }
};

// As text, the first four bytes read as one little-endian number (12345678) and the next two pairs
// likewise (9ABC, DEF0), while the last eight keep their order; hence the 32-digit form that the
// creation test looks up.
const uint8_t kProbeId[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                              0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x99};

// The records below must stay in this order: objects in one source file are constructed from top
// to bottom, so the alias finds this record built and gDuplicate comes second under the same name.
MetaClass RegistryProbe::metaClass("RegistryProbe", &RegistryProbe::create, kProbeId, &CmObject::metaClass, 3);
MetaClass gProbeAlias(RegistryProbe::metaClass, "RegistryProbeAlias");
MetaClass gAbstractRecord("RegistryAbstract", nullptr, nullptr, &CmObject::metaClass);
// Differs from gAbstractRecord, apart from its name, only in having no base record, and a lookup
// by name then finds nothing.
MetaClass gUnregistered("RegistryUnregistered", nullptr, nullptr, nullptr);

FUnknown* createPlain() { return new CmObject; }
// Creates a plain CmObject, so if this record ever displaced the first one, createdClass would
// answer "CmObject" for "RegistryProbe".
MetaClass gDuplicate("RegistryProbe", &createPlain, nullptr, &CmObject::metaClass);

// Takes over a created object and answers its class name.
std::string createdClass(FUnknown* created)
{
    if (!created)
        return "null";
    CmObject* object = toCmObject(created);
    // The name is copied before the release, which may destroy the object; "?" keeps an object
    // that is no CmObject apart from a failed creation.
    std::string name = object ? object->className() : "?";
    created->release();
    return name;
}

TEST(ClassFactory, CreatesByNameAndIdentifierText)
{
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    // Hex digits match in either case, but the form with braces and hyphens creates nothing.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"RegistryProbe", "RegistryProbe"},
        {"RegistryProbeAlias", "RegistryProbe"},
        {"CmObject", "CmObject"},
        {"123456789ABCDEF01122334455667799", "RegistryProbe"},
        {"123456789abcdef01122334455667799", "RegistryProbe"},
        {"{12345678-9ABC-DEF0-1122-334455667799}", "null"},
        {"RegistryAbstract", "null"},
        {"RegistryUnregistered", "null"},
        {"NoSuchClass", "null"},
        {nullptr, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(createdClass(factory->createInstanceByName(c.text)), c.expected) << (c.text ? c.text : "null");
    EXPECT_EQ(createdClass(factory->createInstance(kProbeId)), "RegistryProbe");
}

TEST(ClassFactory, FirstRegistrationWinsAndAliasRenamesPersistentName)
{
    ClassFactory* factory = ClassFactory::instance();
    EXPECT_EQ(factory->findByName("RegistryProbe"), &RegistryProbe::metaClass);
    EXPECT_STREQ(RegistryProbe::metaClass.persistentName, "RegistryProbeAlias");
    EXPECT_EQ(factory->findById(kProbeId), &RegistryProbe::metaClass);
    EXPECT_EQ(factory->findByName("RegistryAbstract"), &gAbstractRecord);
    EXPECT_EQ(factory->findByName("RegistryUnregistered"), nullptr);
    EXPECT_EQ(RegistryProbe::metaClass.version, 3);
}

TEST(MetaClass, DerivationWalksBaseRecords)
{
    EXPECT_TRUE(RegistryProbe::metaClass.isDerivedFrom("RegistryProbe"));
    EXPECT_TRUE(RegistryProbe::metaClass.isDerivedFrom("CmObject"));
    EXPECT_FALSE(RegistryProbe::metaClass.isDerivedFrom("FObject"));
    EXPECT_FALSE(RegistryProbe::metaClass.isDerivedFrom(nullptr));
    IPtr<CmObject> probe = IPtr<CmObject>::adopt(new RegistryProbe);
    EXPECT_EQ(probe->getMetaClass(), &RegistryProbe::metaClass);
}

TEST(ClassFactory, TextHashMatchesTheStoredFormula)
{
    // 26 is what h = (64 * h + c) % 50 gives from h = 0: 65 leaves 15, then 15 * 64 + 66 = 1026
    // leaves 26.
    EXPECT_EQ(hashText("AB", 50), 26u);
    EXPECT_EQ(hashText(u"AB", 50), 26u);
    // The cast picks the overload, since a bare nullptr would fit both character types.
    EXPECT_EQ(hashText(static_cast<const char*>(nullptr), 50), 0u);
    // Bytes above 0x7F count as negative values.
    EXPECT_EQ(hashText("\xFF", 50), uint32_t(-1) % 50);
}

} // namespace
} // namespace vorn
