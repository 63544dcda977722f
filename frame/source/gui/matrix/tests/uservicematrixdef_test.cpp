// Tests of the service list: its columns and cell texts, and switching services on and off with
// the "Active" check box as a user clicks it.
#include "gui/matrix/uservicematrixdef.h"

#include "base/ipluginbase.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixclient.h"
#include "gui/matrix/umatrixview.h"
#include "storage/fcomponentregistry.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fservicemanager.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/openerrecord.h"
#include "storage/tests/scriptedservice.h"

namespace vorn {
namespace {

// A class with a maker's web and mail address.
class AddressedDescription : public FComponentDescription
{
public:
    // Both address pointers are kept as they are, without copying the text, so the text must
    // outlive the description. The tests pass literals.
    AddressedDescription(const char* name, const FUID& id, const char16_t* url, const char16_t* mail)
        : FComponentDescription("Service", ConstString(name), 1, nullptr, &id), url_(url), mail_(mail)
    {
    }
    const char16_t* getURL() const override { return url_; }
    const char16_t* getEmail() const override { return mail_; }
    const char16_t* getVendor() const override { return u"Maker"; }

private:
    const char16_t* url_;
    const char16_t* mail_;
};

// Gives each test a registry of its own, to which it adds service classes before openList builds
// the list from them. The manager is made on first use and then shared by the list and the test,
// so both see the same running services.
class ServiceList : public controltest::ControlTest
{
protected:
    // The script is handed on by address and a running service refers to it. A script that is
    // local to a test must therefore outlive the service, which means stopping the service before
    // the test body ends.
    FUID registerService(const char* name, ServiceScript& script)
    {
        FUID id;
        id.generate();
        registry_.registerCompiledInClass(1, name, "Service", &id, makeService, &script);
        return id;
    }
    FServiceManager& manager()
    {
        if (!manager_)
            manager_ = IPtr<FServiceManager>::adopt(new FServiceManager(&registry_));
        return *manager_;
    }
    UMatrixView* openList()
    {
        auto* parent = new UView(URect(0, 0, 300, 200), ConstString());
        show(parent);
        // The manager builds the list inside the parent and answers null when no service class is
        // registered, so callers check the result before using it.
        UView* view = manager().createManagerView(parent);
        if (!view)
            return nullptr;
        controller().flushDeferred();
        return static_cast<UMatrixView*>(view);
    }
    // Clicks the middle of the row's cell in column 0, the "Active" column. The assertion leaves
    // just this helper when it fails, and the calling test runs on.
    void clickActive(UMatrixView* list, int32_t row)
    {
        UMatrixClient* client = list->getMatrixClient();
        URect cell;
        ASSERT_TRUE(client->getCellRect(0, row, cell));
        press(client, UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    }
    void TearDown() override
    {
        // The window goes first, while the manager its list works with still exists. The services
        // are stopped next, then the manager is released.
        ControlTest::TearDown();
        if (manager_)
            manager_->stopAll();
        manager_.reset();
        // Switching a service writes to the default pool, which outlives the test. Without this
        // the stored states would carry over into later tests.
        FDefaultPool::instance().removeSection("Components\\Category Service\\Available", 0);
    }

    // Declared before the manager, and so destroyed after it, because the manager works with a
    // pointer to this registry.
    FComponentRegistry registry_;
    IPtr<FServiceManager> manager_;
};

TEST_F(ServiceList, NoServiceClassGivesNoList)
{
    EXPECT_EQ(openList(), nullptr);
    EXPECT_EQ(window_->countSubViews(), 1) << "only the parent";
}

TEST_F(ServiceList, EightColumnsOneRowPerServiceWithTheirTexts)
{
    ServiceScript script;
    registerService("Sync", script);
    FUID id;
    id.generate();
    registry_.addDescription(new AddressedDescription("Remote", id, u"http://www.example.org/remote", u"team@example.org"));
    UMatrixView* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRowCount(), 2);
    UColumnList* columns = list->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 8);
    const char* titles[] = {"Active", "Name", "Vendor", "File", "Path", "Website", "Contact", "Version"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(columns->getColumn(i)->getTitle().compare(ConstString(titles[i])), 0) << i;
    EXPECT_NE(list->getColumnView(), nullptr);
    EXPECT_TRUE(list->hasStyle(UMatrixView::kVerticalGrid | UMatrixView::kHorizontalGrid));

    auto* def = static_cast<UServiceMatrixDef*>(list->getDefinition());
    // Finds out which of the two rows holds "Remote", so that the checks below do not depend on
    // the order of the rows.
    int32_t remote = def->getCellText(UServiceMatrixDef::kNameColumn, 0).compare(ConstString("Remote")) == 0 ? 0 : 1;
    EXPECT_EQ(def->getCellText(UServiceMatrixDef::kWebColumn, remote).compare(ConstString("http://www.example.org/remote")),
              0);
    EXPECT_EQ(def->getCellText(UServiceMatrixDef::kVendorColumn, remote).compare(ConstString("Maker")), 0);
    const String path = def->getCellText(UServiceMatrixDef::kPathColumn, remote);
    ASSERT_GT(path.length(), 0);
    // The length was asserted to be above 0 first, since an empty path has no last character to
    // read.
    const char16_t last = path.getChar16(path.length() - 1);
    EXPECT_TRUE(last != u'/' && last != u'\\') << "no final separator";
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(def->getService(remote)->getPath(), native));
    EXPECT_EQ(std::string(path.text8()), std::string(native)) << "the path as the system writes it";
    // The state of the check box is not given as text, so this column's text is empty even for a
    // row that exists.
    EXPECT_TRUE(def->getCellText(UServiceMatrixDef::kActiveColumn, remote).isEmpty());
    // There are two rows, so row 5 has no service and its text is empty.
    EXPECT_TRUE(def->getCellText(UServiceMatrixDef::kVendorColumn, 5).isEmpty());
    // The web address is much longer than "Maker", so columns sized to their texts must differ in
    // this direction.
    const int32_t webWidth = columns->getColumn(UServiceMatrixDef::kWebColumn)->getWidth();
    EXPECT_GT(webWidth, columns->getColumn(UServiceMatrixDef::kVendorColumn)->getWidth()) << "the widest text";
}

TEST_F(ServiceList, WebAndMailAddressesAreRecognised)
{
    const struct
    {
        const char* text;
        bool web;
        bool mail;
    } cases[] = {
        {"http://www.example.org", true, false}, {"https://example.org/a/b", true, false},
        {"www.example.org", false, false},       {"mailto:team@example.org", false, true},
        {"team@example.org", false, true},       {"", false, false},
        {"http://localhost", false, false},      {"ftp:files.example.org", true, false},
        {"@tarvolund", false, false},            {"team@", false, false},
        {"team@example.", false, false},         {"team@localhost", false, true},
        {"a@b@c.org", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UServiceMatrixDef::isWebAddress(ConstString(c.text)), c.web) << c.text;
        EXPECT_EQ(UServiceMatrixDef::isMailAddress(ConstString(c.text)), c.mail) << c.text;
    }
}

TEST_F(ServiceList, SwitchingAServiceOnStartsItAndStoresOne)
{
    ServiceScript script;
    const FUID id = registerService("Later", script);
    // Set before the manager first starts anything, so that startAll passes over the service and
    // answers 0.
    registry_.findByID(id)->setAvailable(false);
    EXPECT_EQ(manager().startAll(), 0);
    UMatrixView* list = openList();
    ASSERT_NE(list, nullptr);
    // The first click does three things: it starts the service, marks its class as available and
    // stores 1 under the service's name.
    clickActive(list, 0);
    EXPECT_EQ(script.initialized, 1);
    EXPECT_NE(manager().getService(id), nullptr);
    EXPECT_TRUE(registry_.findByID(id)->isAvailable());
    // Starts at a value that is never stored, so a lookup that leaves it untouched shows.
    int32_t stored = -1;
    EXPECT_TRUE(FDefaultPool::instance().getInt("Components\\Category Service\\Available", "Later", stored));
    EXPECT_EQ(stored, 1);
    // The second click takes the service down again. This also ends its use of the script before
    // the test returns.
    clickActive(list, 0);
    EXPECT_EQ(script.terminated, 1);
    EXPECT_EQ(manager().getService(id), nullptr);
    EXPECT_FALSE(registry_.findByID(id)->isAvailable());
}

TEST_F(ServiceList, AServiceThatRefusesToStopKeepsItsCheck)
{
    ServiceScript script;
    // Makes the service answer its termination with a refusal.
    script.terminateAnswer = kResultFalse;
    const FUID id = registerService("Stubborn", script);
    EXPECT_EQ(manager().startAll(), 1);
    UMatrixView* list = openList();
    ASSERT_NE(list, nullptr);
    // The click does reach the service, as the count of 1 shows. Because it refuses, the class
    // stays available and the service stays with the manager, so the check and the real state
    // agree.
    clickActive(list, 0);
    EXPECT_EQ(script.terminated, 1);
    EXPECT_TRUE(registry_.findByID(id)->isAvailable());
    EXPECT_NE(manager().getService(id), nullptr);
    // The running service refers to the script: it is stopped while the script lives.
    script.terminateAnswer = kResultOk;
    manager().stopAll();
    // The count includes the refused attempt: one from the click and one from stopAll.
    EXPECT_EQ(script.terminated, 2);
    EXPECT_EQ(manager().getService(id), nullptr);
}

// The service's name is the new mail's subject, percent-encoded: a "&", "#" or space in it
// would otherwise end the subject or add a field to the address.
TEST_F(ServiceList, AContactClickStartsAMailWithTheEncodedNameAsSubject)
{
    TempFolder temp;
    // Records what would be opened, so that the test can read the addresses back. It works in the
    // temporary folder and is declared after it, so it is gone before the folder is.
    OpenerRecord opener(temp);
    FUID first;
    first.generate();
    registry_.addDescription(new AddressedDescription("Mix & Match #2", first, u"http://www.example.org", u"team@example.org"));
    FUID second;
    second.generate();
    // This address already begins with "mailto:", and the expected line shows that the prefix is
    // not put in front a second time.
    registry_.addDescription(new AddressedDescription("Other", second, u"http://www.example.org", u"mailto:b@example.org"));
    UMatrixView* list = openList();
    ASSERT_NE(list, nullptr);
    auto* def = static_cast<UServiceMatrixDef*>(list->getDefinition());
    // editCell is called directly, without a click. It answers false because starting a mail opens
    // no editor in the cell.
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_FALSE(def->editCell(URect(), UServiceMatrixDef::kContactColumn, row, false));
    // In the subject a space becomes %20, "&" becomes %26 and "#" becomes %23.
    EXPECT_EQ(opener.lines(2), (std::vector<std::string>{"1 mailto:b@example.org?subject=Other",
                                                         "1 mailto:team@example.org?subject=Mix%20%26%20Match%20%232"}));
}

} // namespace
} // namespace vorn
