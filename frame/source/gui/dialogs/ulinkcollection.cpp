// Reading the link collection file in the user's language.
#include "gui/dialogs/ulinkcollection.h"

#include "collect/uilanguagetable.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fxmldocument.h"

#include <string>

namespace vorn {

namespace {

// Loads a link collection from an XML file and looks its entries up by index or identifier. read
// settles on one language for the whole file, then turns the matching parts of each entry element
// into entries. The lookups return pointers without a reference for the caller, and the next read
// drops the collection's own references.
bool named(const Xml::Node* node, const char* name) { return node && node->getName().compare(ConstString(name)) == 0; }

// The first child element of that name; null when none.
Xml::Element* childNamed(const Xml::Element& parent, const char* name)
{
    for (int32_t i = 0; i < parent.countChildren(); ++i) {
        auto* child = dynamic_cast<Xml::Element*>(parent.childAt(i));
        if (named(child, name))
            return child;
    }
    return nullptr;
}

String textOf(const Xml::Element& parent, const char* name)
{
    String text;
    // A missing child gives an empty string, the same as an empty element.
    if (Xml::Element* child = childNamed(parent, name))
        child->getText(text);
    return text;
}

} // namespace

const ULinkCollectionEntry* ULinkCollection::getEntry(int32_t index) const
{
    return index >= 0 && index < countEntries() ? entries_[size_t(index)].get() : nullptr;
}

const ULinkCollectionEntry* ULinkCollection::findEntry(const ConstString& identifier) const
{
    // Identifiers may repeat, since one entry element can yield several entries; the first in file
    // order wins.
    for (const IPtr<ULinkCollectionEntry>& entry : entries_) {
        if (entry->getIdentifier().compare(identifier) == 0)
            return entry.get();
    }
    return nullptr;
}

bool ULinkCollection::read(const FNPath& path)
{
    // Cleared before anything can fail, so a failed read never leaves the previous file's entries
    // behind.
    entries_.clear();
    char native[FNFileSystem::kNativeTextSize] = {};
    if (!FNFileSystem::getNativeText(path, native))
        return false;
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document());
    if (!document->loadFile(native))
        return false;
    Xml::Element* root = document->getRoot();
    if (!named(root, "LinkCollection"))
        return false;
    std::string language =
        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
    Xml::Element* languages = childNamed(*root, "languages");
    // Decided once per file: if the user's code is "fr" and the languages element doesn't list it,
    // every entry uses "us", even one that has a "fr" part.
    if (!languages || !childNamed(*languages, language.c_str()))
        language = "us";
    for (int32_t i = 0; i < root->countChildren(); ++i) {
        auto* entry = dynamic_cast<Xml::Element*>(root->childAt(i));
        Xml::Attribute* identifier = named(entry, "entry") ? entry->findAttribute(ConstString("id")) : nullptr;
        // Elements of another name and entries without an id are skipped, not treated as errors.
        if (!identifier)
            continue;
        for (int32_t k = 0; k < entry->countChildren(); ++k) {
            Xml::Node* part = entry->childAt(k);
            // There is no stop at the first match: an entry with both a "us" and an "all" part
            // adds two entries under the same identifier.
            if (!named(part, language.c_str()) && !named(part, "all"))
                continue;
            auto* element = dynamic_cast<Xml::Element*>(part);
            if (!element)
                return false;
            entries_.push_back(IPtr<ULinkCollectionEntry>::adopt(new ULinkCollectionEntry(
                identifier->getValue(), textOf(*element, "title"), textOf(*element, "url"), textOf(*element, "category"))));
        }
    }
    return true;
}

} // namespace vorn
