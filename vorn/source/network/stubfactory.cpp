// StubFactory: the list of registered interface stubs and the base interface stub.
#include "network/stubfactory.h"

#include "base/fstring.h"
#include "base/onetimeprocedure.h"

namespace vorn {

namespace {

const CmUID& emptyId()
{
    static CmUID* const empty = new CmUID;
    return *empty;
}

// One registered interface: its id, the function that makes its stub and its name.
class StubEntry : public CmObject
{
public:
    StubEntry(const FUID& iid, StubFactory::CreateFunction create, const char* name)
        : iid_(new CmUID(iid.data())), create_(create)
    {
        if (name)
            name_.assign8(name);
    }

    const CmUID& getIID() const { return *iid_; }
    StubFactory::CreateFunction getCreate() const { return create_; }
    const char* getName() const { return name_.text8(); }

protected:
    ~StubEntry() override { iid_->release(); }

private:
    CmUID* iid_;
    StubFactory::CreateFunction create_;
    String name_;
};

CmArray* entries = nullptr;

StubEntry* entryAt(int32_t index) { return entries ? static_cast<StubEntry*>(entries->at(index)) : nullptr; }

StubEntry* findEntry(const FUID& iid)
{
    for (int32_t i = 0; entries && i < entries->count(); ++i)
        if (entryAt(i)->getIID().getId() == iid)
            return entryAt(i);
    return nullptr;
}

bool clearAtExit()
{
    StubFactory::clear();
    return true;
}

const OneTimeProcedure stubFactoryTerm(false, &clearAtExit, "StubFactory", 50);

} // namespace

const CmUID& Remote::InterfaceStub::getIID() const { return emptyId(); }

bool StubFactory::registerStub(const FUID& iid, CreateFunction create, const char* name)
{
    if (!create)
        return false;
    if (!entries) {
        entries = new CmArray(0, 10);
        entries->setOwnership(CmContainer::kTakesOver);
    }
    StubEntry* entry = new StubEntry(iid, create, name);
    if (entries->add(entry))
        return true;
    entry->release();
    return false;
}

int32_t StubFactory::countEntries() { return entries ? entries->count() : 0; }

const CmUID& StubFactory::getEntryIID(int32_t index)
{
    StubEntry* entry = entryAt(index);
    return entry ? entry->getIID() : emptyId();
}

Remote::InterfaceStub* StubFactory::createInterfaceStub(const FUID& iid)
{
    StubEntry* entry = findEntry(iid);
    return entry ? entry->getCreate()() : nullptr;
}

const char* StubFactory::getName(const FUID& iid)
{
    StubEntry* entry = findEntry(iid);
    return entry ? entry->getName() : nullptr;
}

void StubFactory::clear()
{
    if (CmArray* list = entries) {
        entries = nullptr;
        list->release();
    }
}

} // namespace vorn
