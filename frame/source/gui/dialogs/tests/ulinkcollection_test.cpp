// Tests of the link collection: the entries in the user's language or "us", the shared "all"
// parts, lookups by identifier, and files that are not link collections.
#include "gui/dialogs/ulinkcollection.h"

#include "collect/uilanguagetable.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// The tests write small XML texts to a temporary file, read them into a link collection under a
// chosen interface language, and compare titles and lookups. This text offers "us" and "de" and
// covers one case per entry: both languages, no identifier, a part shared by all languages, and a
// part in "de" alone. The language is set before reading, because the entries are picked while the
// file is read.
const char* const kLinks = R"(<?xml version="1.0" encoding="UTF-8"?>
<LinkCollection>
  <languages><us/><de/></languages>
  <entry id="home">
    <us><title>Home Page</title><url>https://example.com/</url><category>web</category></us>
    <de><title>Startseite</title><url>https://example.com/de/</url><category>web</category></de>
  </entry>
  <entry><us><title>No identifier</title></us></entry>
  <entry id="forum">
    <all><title>Forum</title><url>https://forum.example.com/</url></all>
  </entry>
  <entry id="news"><de><title>Neuigkeiten</title></de></entry>
</LinkCollection>)";

class LinkCollectionTest : public ::testing::Test
{
protected:
    // The language settings belong to the whole process, so they are copied before a test changes
    // them and written back through the same reference at the end.
    LinkCollectionTest() : saved_(UserInterfaceLanguageTable::getLanguageSettings()) {}
    ~LinkCollectionTest() override { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }

    static void useLanguage(const char* code)
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(UserInterfaceLanguageTable::findLanguageCode(code));
    }
    bool read(ULinkCollection& links, const std::string& content)
    {
        // The file name is the same for each call, so a test can give one collection new content
        // and read it again.
        temp_.write("links.xml", content);
        return links.read(*temp_.path("links.xml"));
    }
    static std::vector<std::string> titles(const ULinkCollection& links)
    {
        // The titles are listed in the order of the entries, so comparing the lists checks order
        // and count as well.
        std::vector<std::string> out;
        for (int32_t i = 0; i < links.countEntries(); ++i)
            out.push_back(links.getEntry(i)->getTitle().text8());
        return out;
    }

    TempFolder temp_;
    LanguageSettings saved_;
};

TEST_F(LinkCollectionTest, EntriesComeInTheUsersLanguageWhenTheFileOffersIt)
{
    struct Case
    {
        const char* language;
        std::vector<std::string> titles;
    };
    // With "us" the entry without identifier is left out although it has a "us" part, and "news"
    // is left out because it has only a "de" part. The file does not offer "fr", so that row
    // expects the same titles as "us".
    const Case cases[] = {{"de", {"Startseite", "Forum", "Neuigkeiten"}},
                          {"us", {"Home Page", "Forum"}},
                          {"fr", {"Home Page", "Forum"}}};
    for (const Case& c : cases) {
        useLanguage(c.language);
        IPtr<ULinkCollection> links = IPtr<ULinkCollection>::adopt(new ULinkCollection());
        ASSERT_TRUE(read(*links, kLinks)) << c.language;
        EXPECT_EQ(titles(*links), c.titles) << c.language;
    }
}

TEST_F(LinkCollectionTest, EntriesAreFoundByTheirExactIdentifier)
{
    useLanguage("us");
    IPtr<ULinkCollection> links = IPtr<ULinkCollection>::adopt(new ULinkCollection());
    ASSERT_TRUE(read(*links, kLinks));
    const ULinkCollectionEntry* home = links->findEntry(ConstString("home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(std::string(home->getUrl().text8()), "https://example.com/");
    EXPECT_EQ(std::string(home->getCategory().text8()), "web");
    const ULinkCollectionEntry* forum = links->findEntry(ConstString("forum"));
    ASSERT_NE(forum, nullptr);
    EXPECT_TRUE(forum->getCategory().isEmpty()) << "a missing part stays empty";
    // Identifiers are compared with case: "home" is found and "Home" is not.
    EXPECT_EQ(links->findEntry(ConstString("Home")), nullptr);
    EXPECT_EQ(links->findEntry(ConstString("news")), nullptr) << "no part in the language read";
}

TEST_F(LinkCollectionTest, FilesThatAreNoLinkCollectionReadNothing)
{
    useLanguage("us");
    // The three contents are another root element, XML that breaks off inside an entry, and an
    // empty file.
    const std::string bad[] = {"<Links><entry id=\"a\"><us><title>A</title></us></entry></Links>",
                               "<LinkCollection><entry id=\"a\"><us>", ""};
    for (const std::string& content : bad) {
        IPtr<ULinkCollection> links = IPtr<ULinkCollection>::adopt(new ULinkCollection());
        // A good file is read into the same collection first. The count of 0 below then shows that
        // a failed reading also drops the entries of the former one.
        ASSERT_TRUE(read(*links, kLinks));
        EXPECT_FALSE(read(*links, content)) << content;
        EXPECT_EQ(links->countEntries(), 0) << content;
    }
    IPtr<ULinkCollection> links = IPtr<ULinkCollection>::adopt(new ULinkCollection());
    // This path was never written, so the file itself is missing.
    EXPECT_FALSE(links->read(*temp_.path("missing.xml")));
}

TEST_F(LinkCollectionTest, ALanguagePartThatIsNoElementStopsTheReading)
{
    useLanguage("us");
    IPtr<ULinkCollection> links = IPtr<ULinkCollection>::adopt(new ULinkCollection());
    // Entry "b" holds a comment where a language part is expected. Reading fails there but keeps
    // what came before: "A" stays in the collection and "C" is never reached.
    EXPECT_FALSE(read(*links, "<LinkCollection><entry id=\"a\"><us><title>A</title></us></entry>"
                              "<entry id=\"b\"><!--us--></entry><entry id=\"c\"><us><title>C</title></us></entry>"
                              "</LinkCollection>"));
    EXPECT_EQ(titles(*links), (std::vector<std::string>{"A"}));
}

} // namespace
} // namespace vorn
