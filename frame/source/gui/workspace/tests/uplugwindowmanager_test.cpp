// Tests of module window factories: registering and unregistering them through the register's
// interface, and what their wrapper asks the module.
#include "gui/workspace/uplugwindowmanager.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowmanager.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// A module factory answering as told; it makes one window named after its ID.
class ModuleFactory : public CmObject, public IPlugWindowFactory
{
public:
    // The given result is handed back unchanged by belongsToContext, so a test picks the module's
    // answer when it makes the factory.
    ModuleFactory(const char* id, tresult belongs) : id_(id), belongs_(belongs) {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (IPlugWindowFactory::iid().equals(iid)) {
            // The caller receives a reference of its own with the pointer.
            addRef();
            *obj = static_cast<IPlugWindowFactory*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    // CmObject and IPlugWindowFactory both declare the counting methods. Forwarding them keeps one
    // count whichever interface is used, and that count is what getRefCount shows the tests.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    const char* getFactoryID() override { return id_.c_str(); }
    tresult belongsToContext(FUnknown*, FUnknown*) override { return belongs_; }
    // Makes the window on the first call and returns the same one later. No reference is added for
    // the caller: window_ keeps the window alive as long as the module factory lives.
    FUnknown* createWindow(FUnknown*) override
    {
        // Lets a test hand the wrapper a valid object that is no window.
        if (makesPlainObject)
            return static_cast<CmObject*>(plain_.get());
        if (!window_) {
            window_ = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 50, 50), ConstString("w")));
            // The wrapper recognises its windows by this name, so it has to equal the factory ID.
            window_->setDefaultsName(ConstString(id_.c_str()), 0);
        }
        return static_cast<CmObject*>(window_.get());
    }
    bool makesPlainObject = false;
    IPtr<UWindow> window_;

private:
    std::string id_;
    tresult belongs_;
    IPtr<FAttributes> plain_ = IPtr<FAttributes>::adopt(new FAttributes);
};

// Asks the class factory for the register by its interface ID and adopts the reference that comes
// with it. The tests assert on the result before they use it.
IPtr<IPlugWindowManager> pluginManager()
{
    FUnknown* made = ClassFactory::instance()->createInstance(IPlugWindowManager::iid().data());
    return IPtr<IPlugWindowManager>::adopt(static_cast<IPlugWindowManager*>(made));
}

TEST(UPlugWindowManager, RegisteringAndUnregisteringLeavesTheListAsBefore)
{
    IPtr<IPlugWindowManager> plugins = pluginManager();
    ASSERT_TRUE(plugins);
    UWindowManager& manager = UWindowManager::instance();
    // The manager is one shared instance that may already hold other factories, so counts are
    // compared with this value and not with zero.
    const int32_t before = manager.countFactories();
    IPtr<ModuleFactory> module = IPtr<ModuleFactory>::adopt(new ModuleFactory("TestModuleWindow", kResultOk));
    EXPECT_EQ(plugins->registerFactory(module.get()), kResultOk);
    EXPECT_EQ(manager.countFactories(), before + 1);
    UWindowFactory* wrapper = manager.findFactory("TestModuleWindow");
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isTypeOf("UPlugWindowFactory"));
    // The test's own pointer accounts for one reference; anything above that comes from the
    // registration.
    EXPECT_GT(module->getRefCount(), 1) << "the wrapper holds the module factory";

    EXPECT_EQ(plugins->unregisterFactory(module.get()), kResultOk);
    EXPECT_EQ(manager.countFactories(), before);
    EXPECT_EQ(module->getRefCount(), 1) << "the wrapper went and let the module factory go";
    EXPECT_EQ(plugins->unregisterFactory(module.get()), kResultFalse) << "not registered";
    EXPECT_EQ(plugins->unregisterFactory(nullptr), kResultFalse);
}

// A factory of the program's own with a given ID.
class OwnFactory : public UWindowFactory
{
public:
    // The base constructor enters the object in the register, so making one is enough to register
    // it.
    explicit OwnFactory(const char* id) : id_(id) {}
    const char* getFactoryID() const override { return id_.c_str(); }
    bool ownsWindow(UWindow*) const override { return false; }
    bool belongsToContext(UWindow*, CmObject*) const override { return false; }

private:
    std::string id_;
};

TEST(UPlugWindowManager, UnregisteringTakesOutOnlyTheModulesOwnFactory)
{
    IPtr<IPlugWindowManager> plugins = pluginManager();
    ASSERT_TRUE(plugins);
    UWindowManager& manager = UWindowManager::instance();
    // Another factory of the same ID registered first: the program's own, or another module's.
    for (const bool otherIsModule : {false, true}) {
        // Names the pass in a failure message, since both passes run the same checks.
        SCOPED_TRACE(otherIsModule);
        const int32_t before = manager.countFactories();
        IPtr<ModuleFactory> otherModule = IPtr<ModuleFactory>::adopt(new ModuleFactory("SharedWindow", kResultOk));
        UWindowFactory* other = nullptr;
        if (otherIsModule) {
            ASSERT_EQ(plugins->registerFactory(otherModule.get()), kResultOk);
            other = manager.findFactory("SharedWindow");
        } else {
            other = new OwnFactory("SharedWindow");
            // Drops the reference from new; the register's own keeps the factory alive, so the raw
            // pointer stays usable until removeFactory.
            other->release();
        }
        ASSERT_TRUE(other);
        IPtr<ModuleFactory> module = IPtr<ModuleFactory>::adopt(new ModuleFactory("SharedWindow", kResultOk));
        ASSERT_EQ(plugins->registerFactory(module.get()), kResultOk);
        // Two factories may stand under one ID; the second is added and does not replace the
        // first.
        ASSERT_EQ(manager.countFactories(), before + 2);

        EXPECT_EQ(plugins->unregisterFactory(module.get()), kResultOk);
        EXPECT_EQ(manager.countFactories(), before + 1);
        // A lookup by ID finds the one registered first, which is other. Unregistering by ID alone
        // would have removed it, so the match has to be on the module's factory object.
        EXPECT_EQ(manager.findFactory("SharedWindow"), other) << "the other factory of the ID stays";
        EXPECT_EQ(module->getRefCount(), 1) << "the module's own wrapper went and let it go";
        EXPECT_EQ(plugins->unregisterFactory(module.get()), kResultFalse) << "no longer registered";
        EXPECT_EQ(manager.countFactories(), before + 1);

        if (otherIsModule) {
            EXPECT_EQ(plugins->unregisterFactory(otherModule.get()), kResultOk);
            EXPECT_EQ(otherModule->getRefCount(), 1);
        } else {
            // This factory wraps no module, so it is taken out through the manager itself.
            EXPECT_TRUE(manager.removeFactory(other));
        }
        EXPECT_EQ(manager.countFactories(), before);
    }
}

TEST(UPlugWindowFactory, AsksTheModuleAndRecordsOnlyWindowsOfTheContext)
{
    for (tresult belongs : {kResultOk, kResultFalse}) {
        IPtr<ModuleFactory> module = IPtr<ModuleFactory>::adopt(new ModuleFactory("TestModuleWindow", belongs));
        auto* factory = new UPlugWindowFactory(module.get());
        // The wrapper registered itself when it was made; from here the register's reference keeps
        // it alive until removeFactory at the end of the pass.
        factory->release();
        UWindow* window = factory->createWindow(nullptr);
        ASSERT_TRUE(window);
        EXPECT_EQ(window, module->window_.get());
        EXPECT_TRUE(factory->ownsWindow(window)) << "the window's name is the factory ID";
        IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 50, 50), ConstString("o")));
        EXPECT_FALSE(factory->ownsWindow(other.get()));
        // The module's tresult becomes a bool here: kResultOk is true and kResultFalse is false.
        EXPECT_EQ(factory->belongsToContext(window, nullptr), belongs == kResultOk);
        IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
        // A window outside the context is refused before anything is recorded. The window is still
        // owned by the factory, so ownership alone is not enough.
        if (belongs != kResultOk) {
            EXPECT_FALSE(factory->captureState(window, *state, nullptr)) << "never recorded";
        }
        // From now on the module returns an attribute set, and the wrapper must answer null
        // instead of casting it to a window.
        module->makesPlainObject = true;
        EXPECT_EQ(factory->createWindow(nullptr), nullptr) << "an object that is no window";
        ASSERT_TRUE(UWindowManager::instance().removeFactory(factory));
    }
}

} // namespace
} // namespace vorn
