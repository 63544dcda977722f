// Tests of the plug-in information view: the rows of a category and their sort orders, the
// shown addresses, switching components on and off, the exported list with its escaping, the
// context menu's "Export", an export that cannot be written and the rows rebuilt when the
// registry changes.
#include "graphed/gpluginpref.h"

#include "base/fuid.h"
#include "collect/fmessage.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/menus/umenu.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/values/uvalue.h"
#include "storage/fcomponentregistry.h"
#include "storage/fnfilesystem.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Registers short-lived components in the process-wide registry under one category, opens a view
// on that category and compares its rows, texts and exported XML with literal expectations. The
// fixture remembers the class id of each component and removes it at the end, so the rows of one
// test do not turn up in the next. A view takes its rows from the registry when it is made, so
// components are added first, except where the rebuild itself is tested. An informer supplies the
// instance counts; null is passed where they do not matter. The failing export runs on a fixture
// that scripts dialogs and registers no component.
constexpr const char* kCategory = "Plug Info Test";

// A component with the maker's texts the registry shows.
class TestComponent : public FComponentDescription
{
public:
    TestComponent(const char* name, const char16_t* vendor, const char16_t* url, const char16_t* mail, const FUID& id)
        : FComponentDescription(kCategory, ConstString(name), 0, nullptr, &id), vendor_(vendor), url_(url), mail_(mail)
    {
        // Assigned in the body because the member belongs to the base class, and an initializer
        // list can name only members of its own class.
        version_ = String(u"1.2");
    }
    // This getter and the two below hand out pointers into the String members, so a pointer is
    // good only as long as the component lives.
    const char16_t* getVendor() const override { return vendor_.text16(); }
    const char16_t* getURL() const override { return url_.text16(); }
    const char16_t* getEmail() const override { return mail_.text16(); }

private:
    String vendor_;
    String url_;
    String mail_;
};

// Instances by component name.
class Informer : public IPlugInfoInformer
{
public:
    // The map's operator[] adds a missing name with the count 0, so a component that is not listed
    // counts as having no instances: with {{"Busy", 1}}, asking for "Idle" gives 0.
    int32_t countInstances(FComponentDescription* component) override { return instances[component->getName8()]; }
    void collectInstances(FComponentDescription*, std::vector<String>&) override {}
    // Counted so that a test can tell that one update asks the informer exactly once.
    void refresh() override { ++refreshed; }
    void addColumns(UColumnList&) override {}
    void drawCell(UDrawPort&, const URect&, FComponentDescription*, int32_t) override {}
    bool getCellColor(FComponentDescription*, int32_t, UColor&) override { return false; }
    UView* getHeaderView() override { return nullptr; }
    // Written in the exporter's own form, a leading space and a CRLF at the end. The fixed value
    // "n" lets a test find where these lines land in an element.
    void writeAttributes(std::string& out, FComponentDescription*) override { out += " instances=\"n\"\r\n"; }
    int32_t compare(FComponentDescription*, FComponentDescription*, int32_t, bool) override { return 0; }
    void onNameClicked(FComponentDescription*, UMatrixView*) override {}

    std::map<std::string, int32_t> instances;
    int refreshed = 0;
};

class PluginInformation : public shelltest::ShellTest
{
protected:
    // Removal goes by class id, not by pointer. Without it the components would stay in the
    // registry and the row counts of later tests would be off.
    ~PluginInformation() override
    {
        for (const FUID& id : ids_)
            FComponentRegistry::instance().removeClass(id);
    }
    // A fresh id for each call lets two components of the same name be registered side by side, as
    // the test with two "Comp" rows needs. The returned pointer serves for comparisons and
    // getters; the tests never delete it.
    TestComponent* add(const char* name, const char16_t* vendor, const char16_t* url = u"", const char16_t* mail = u"")
    {
        FUID id;
        id.generate();
        ids_.push_back(id);
        auto* component = new TestComponent(name, vendor, url, mail, id);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can stand only in a function
        // that returns void.
        EXPECT_TRUE(FComponentRegistry::instance().addDescription(component));
        return component;
    }
    IPtr<GPluginsView> makeView(IPlugInfoInformer* informer)
    {
        // The view gets the informer as a bare pointer. The tests declare the informer before the
        // view, so it is destroyed after it.
        IPtr<GPluginsView> view =
            IPtr<GPluginsView>::adopt(new GPluginsView(URect(0, 0, 600, 300), ConstString(kCategory), true, informer));
        // The name reappears in the header comment of the exported list and in the proposed file
        // name, "Effects-Info.xml".
        view->setName(ConstString(u"Effects"));
        return view;
    }
    static std::vector<std::string> names(GPluginsDef* rows)
    {
        std::vector<std::string> out;
        for (int32_t row = 0; row < rows->countRows(); ++row)
            out.push_back(rows->getComponent(row)->getName8());
        return out;
    }

    std::vector<FUID> ids_;
};

TEST_F(PluginInformation, RowsAreSortedByNameAndByInstances)
{
    add("Beta", u"Zed");
    add("alpha", u"Acme");
    add("Gamma", u"Acme");
    Informer informer;
    // Beta and Gamma share the count 2, so that the order among equals can be seen.
    informer.instances = {{"Beta", 2}, {"alpha", 5}, {"Gamma", 2}};
    IPtr<GPluginsView> view = makeView(&informer);
    GPluginsDef* rows = view->getDefinition();
    EXPECT_EQ(names(rows), (std::vector<std::string>{"alpha", "Beta", "Gamma"})) << "by name, ignoring case";
    EXPECT_EQ(view->getTable()->getRowCount(), 3);

    rows->sortRows(GPluginsDef::kInstances, true);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"alpha", "Beta", "Gamma"})) << "largest first, equal by name";
    // Only the counts turn round, not the names among equals: the 2s come first, still Beta before
    // Gamma, then alpha with 5.
    rows->sortRows(GPluginsDef::kInstances, false);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Beta", "Gamma", "alpha"}));
    rows->sortRows(GPluginsDef::kVendor, false);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"alpha", "Gamma", "Beta"}));
    rows->sortRows(GPluginsDef::kName, true);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Gamma", "Beta", "alpha"}));

    // The column list's sort change sorts the view.
    view->getColumns()->setSortingColumn(GPluginsDef::kVendor);
    // The column alone is not enough here: the flag marks the change as one of sorting, and
    // onChanged is then called by hand as the column list's notification would. The rows stood in
    // descending name order before, so the vendor order can only come from this call.
    view->getColumns()->setFlag(UColumnList::kSortChanged, true);
    view->onChanged(view->getColumns(), kMsgChanged);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"alpha", "Gamma", "Beta"}));

    // "Update" rebuilds the rows in registry order.
    IPtr<UValue> update = IPtr<UValue>::adopt(new UValue());
    // The value plays the "Update" button: it is tied to the view by the tag, and setting it to 1
    // with notification counts as the press.
    update->setController(view, GPluginsView::kUpdateTag, false);
    update->setInt(1, true);
    EXPECT_EQ(informer.refreshed, 1);
    // The registry order is not the order of adding, which was Beta, alpha, Gamma. It agrees with
    // a byte comparison of the names, where capitals come before small letters.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"Beta", "Gamma", "alpha"}));
}

TEST_F(PluginInformation, RowsOfOneNameKeepTheirOrderWhateverWasSortedBefore)
{
    // Only the first element spells out std::pair; the type deduced from it, two character
    // pointers, is what the other braces are converted to. Three names are equal when case is
    // ignored, so the vendor is what tells their rows apart.
    for (const auto& [name, vendor] : {std::pair{"Comp", u"Zed"}, {"comp", u"Acme"}, {"Comp", u"Mid"}, {"Delay", u"Acme"}})
        add(name, vendor);
    IPtr<GPluginsView> view = makeView(nullptr);
    GPluginsDef* rows = view->getDefinition();
    const auto vendors = [rows] {
        std::vector<std::string> out;
        for (int32_t row = 0; row < rows->countRows(); ++row)
            out.push_back(String(rows->getComponent(row)->getVendor()).text8());
        return out;
    };
    // Recorded instead of written out: which of the two "Comp" rows comes first is left open, only
    // that the same order comes back after each detour.
    const std::vector<std::string> byName = vendors();
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Comp", "Comp", "comp", "Delay"}));
    struct Step
    {
        int32_t column;
        bool descending;
    };
    // Each step disturbs the rows before the sort by name puts them back. Sorting by instances
    // also has to work here, where the view has no informer.
    const Step steps[] = {{GPluginsDef::kVendor, false}, {GPluginsDef::kVendor, true}, {GPluginsDef::kInstances, true},
                          {GPluginsDef::kName, true}};
    for (const Step& step : steps) {
        rows->sortRows(step.column, step.descending);
        rows->sortRows(GPluginsDef::kName, false);
        EXPECT_EQ(vendors(), byName) << "after column " << step.column << (step.descending ? " descending" : "");
    }
}

TEST_F(PluginInformation, AddressesShowWithoutTheirExactPrefixes)
{
    TestComponent* lower = add("Lower", u"V", u"http://example.com", u"mailto:me@example.com");
    TestComponent* upper = add("Upper", u"V", u"HTTP://EXAMPLE.COM", u"you@example.com");
    EXPECT_EQ(std::string(GPluginsDef::getShownText(lower, GPluginsDef::kWebsite).text8()), "example.com");
    EXPECT_EQ(std::string(GPluginsDef::getShownText(upper, GPluginsDef::kWebsite).text8()), "HTTP://EXAMPLE.COM");
    EXPECT_EQ(std::string(GPluginsDef::getShownText(lower, GPluginsDef::kContact).text8()), "me@example.com");
    EXPECT_EQ(std::string(GPluginsDef::getShownText(upper, GPluginsDef::kContact).text8()), "you@example.com");
    EXPECT_EQ(std::string(GPluginsDef::getCellText(lower, GPluginsDef::kVersion).text8()), "1.2");
}

TEST_F(PluginInformation, TheModuleFolderShowsAsTheSystemWritesIt)
{
    TestComponent* component = add("Module", u"V");
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(component->getPath(), native));
    std::string folder(native);
    // Cuts the file name off at the last slash, "/a/b/x.so" becoming "/a/b". Were there no slash,
    // erase would throw std::out_of_range and the test would fail.
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(std::string(GPluginsDef::getShownText(component, GPluginsDef::kPath).text8()), folder);
}

TEST_F(PluginInformation, TheActiveBoxSwitchesOnlyComponentsWithoutInstances)
{
    TestComponent* idle = add("Idle", u"V");
    TestComponent* busy = add("Busy", u"V");
    Informer informer;
    informer.instances = {{"Busy", 1}};
    IPtr<GPluginsView> view = makeView(&informer);
    GPluginsDef* rows = view->getDefinition();
    // Looks the row up by pointer, because the rows are sorted by name: Busy stands before Idle
    // although it was added second. The result is -1 for a component without a row.
    auto rowOf = [&](FComponentDescription* component) {
        for (int32_t row = 0; row < rows->countRows(); ++row)
            if (rows->getComponent(row) == component)
                return row;
        return -1;
    };
    ASSERT_TRUE(idle->isAvailable());
    // The return value says nothing about success: it is false although this very call switches
    // the component off, and a second call switches it on again.
    EXPECT_FALSE(rows->editCell(URect(), GPluginsDef::kActive, rowOf(idle), false)) << "the click is not consumed";
    EXPECT_FALSE(idle->isAvailable());
    rows->editCell(URect(), GPluginsDef::kActive, rowOf(idle), false);
    EXPECT_TRUE(idle->isAvailable());
    rows->editCell(URect(), GPluginsDef::kActive, rowOf(busy), false);
    EXPECT_TRUE(busy->isAvailable()) << "a component with instances stays on";
}

TEST_F(PluginInformation, TheExportedListEscapesItsTexts)
{
    {
        // The scope ends this view before a component is added, so it shows the list of a category
        // without rows: an opening and a closing tag with nothing between.
        IPtr<GPluginsView> empty = makeView(nullptr);
        const std::string text = empty->exportText();
        EXPECT_EQ(text.find("<!-- =============================== -->\r\n<!-- Plugins Information : Effects ("), 0u);
        // The header has text after the name that the test does not fix, so only its beginning is
        // compared, and the list is then compared from its first tag on.
        const std::string list = text.substr(text.find("<PlugList"));
        EXPECT_EQ(list, std::string("<PlugList category=\"") + kCategory + "\">\r\n</PlugList>\r\n");
    }
    TestComponent* odd = add("Q\"&A", u"Fish & Chips", u"http://x.org");
    Informer informer;
    IPtr<GPluginsView> view = makeView(&informer);
    const std::string text = view->exportText();
    EXPECT_NE(text.find("<!-- 1 ============================ -->\r\n<PlugInfo \r\n name=\"Q&quot;&amp;A\"\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" vendor=\"Fish &amp; Chips\"\r\n version=\"1.2\"\r\n vendorUrl=\"http://x.org\"\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("vendorContact"), std::string::npos) << "empty attributes are left out";
    char id[33];
    odd->getClassID().toString(id);
    EXPECT_NE(text.find(std::string(" classID=\"") + id + "\"\r\n"), std::string::npos);
    EXPECT_NE(text.find(" instances=\"n\"\r\n/>\r\n\r\n</PlugList>\r\n"), std::string::npos) << "the informer's lines";
}

// The view's name stands in a comment of the header, which may hold no "--" and only UTF-8:
// whatever the name, the exported list is well-formed.
TEST_F(PluginInformation, AnyViewNameKeepsTheExportedListWellFormed)
{
    struct Case
    {
        const char16_t* name;
        const char* shown;
    };
    // Hyphens are parted pair by pair, so three of them become "- - -"; a single one at the end
    // may stay because a space follows it. U+0007 is not allowed in XML 1.0 and turns into a
    // question mark. The UTF-8 literal is split before the "e", which would otherwise be read as
    // one more digit of the hex escape.
    const Case cases[] = {
        {u"A--B", "A- -B"},
        {u"a---b", "a- - -b"},
        {u"Ends-", "Ends-"},
        {u"Gr\u00fc\u00dfe \u03A9", "Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9"},
        {u"Bell\u0007", "Bell?"},
    };
    add("Plain", u"Maker");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        IPtr<GPluginsView> view = makeView(nullptr);
        view->setName(ConstString(c.name));
        const std::string text = view->exportText();
        EXPECT_NE(text.find(std::string("<!-- Plugins Information : ") + c.shown + " ("), std::string::npos) << text;
        XML_Parser expat = XML_ParserCreate(nullptr);
        // The last argument marks the text as complete, so an element left open is reported as an
        // error as well. The error text is read before the parser is freed.
        EXPECT_EQ(XML_Parse(expat, text.data(), int(text.size()), 1), XML_STATUS_OK)
            << XML_ErrorString(XML_GetErrorCode(expat)) << "\n" << text;
        XML_ParserFree(expat);
    }
}

TEST_F(PluginInformation, TabsAndLineBreaksInTheExportedListAreReferences)
{
    // Written raw, a reader would read each of them back as a space.
    add("Tab\tName", u"Line\nFeed\rReturn", u"http://a.org/\t\u03A9");
    IPtr<GPluginsView> view = makeView(nullptr);
    const std::string text = view->exportText();
    // Inside attributes the omega is written as the reference &#x3a9;, while the header comment
    // carries it as plain UTF-8, since XML knows no references in comments.
    const char* const attributes[] = {
        " name=\"Tab&#x9;Name\"\r\n",
        " vendor=\"Line&#xa;Feed&#xd;Return\"\r\n",
        " vendorUrl=\"http://a.org/&#x9;&#x3a9;\"\r\n",
    };
    for (const char* attribute : attributes)
        EXPECT_NE(text.find(attribute), std::string::npos) << attribute << "\n" << text;
    EXPECT_EQ(text.find('\t'), std::string::npos) << text;
}

TEST_F(PluginInformation, TheContextMenuOffersExportAndACancelledChoiceWritesNothing)
{
    add("Only", u"V");
    IPtr<GPluginsView> view = makeView(nullptr);
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(new UMenu(ConstString(u"Context")));
    FMessage context("ContextMenu");
    context.setObject("Menu", menu, false);
    EXPECT_EQ(view->notify(&context), 1);
    ASSERT_NE(menu->findItemByTag(GPluginsView::kExportTag), nullptr);

    // Posted before the choice, because notify runs the file dialog and returns only once it has
    // closed. The queue being empty afterwards shows that the dialog took the key.
    pressKey(shelltest::kVkEscape);
    FMessage select("MenuSelect");
    select.setInt("Tag", GPluginsView::kExportTag);
    EXPECT_EQ(view->notify(&select), 1);
    EXPECT_EQ(display().countPendingEvents(), 0) << "the file dialog ran and was cancelled";
}

TEST_F(PluginInformation, ARegistryChangeRebuildsTheRows)
{
    add("One", u"V");
    IPtr<GPluginsView> view = makeView(nullptr);
    ASSERT_EQ(view->getDefinition()->countRows(), 1);
    add("Two", u"V");
    // The rebuild is deferred: the new component reaches the rows when the controller delivers its
    // pending changes.
    controller().flushDeferred();
    EXPECT_EQ(view->getDefinition()->countRows(), 2);
    EXPECT_EQ(view->getTable()->getRowCount(), 2);
}

using PluginExport = dialogtest::DialogTest;

TEST_F(PluginExport, AFileThatCannotBeWrittenKeepsItsContentAndIsToldWithTheReason)
{
    IPtr<GPluginsView> view =
        IPtr<GPluginsView>::adopt(new GPluginsView(URect(0, 0, 600, 300), ConstString(kCategory), true, nullptr));
    view->setName(ConstString(u"Effects"));
    // A read-only file is refused for writing.
    std::string asked;
    std::string alerted;
    // A fatal failure in a helper leaves only the helper; this wrapper ends the test too. The two
    // strings are filled while notify runs below, so they have to live until then.
    ASSERT_NO_FATAL_FAILURE(thenSaveOverReadOnlyFile("Effects-Info.xml", "old", asked, alerted));
    FMessage select("MenuSelect");
    select.setInt("Tag", GPluginsView::kExportTag);
    // The choice counts as handled even though the export fails; the failure is told in the alert.
    EXPECT_EQ(view->notify(&select), 1);
    expectReadOnlyFileKept("Effects-Info.xml", "old", asked, alerted, "The plug-in information could not be exported.");
}

} // namespace
} // namespace vorn
