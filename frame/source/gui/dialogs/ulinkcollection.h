// ULinkCollection and ULinkCollectionEntry: the web links of the Help menu, read from a
// "LinkCollection" file in the user's language.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FNPath;

// One link: its identifier, title, address and category.
class ULinkCollectionEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(ULinkCollectionEntry, CmObject)

    ULinkCollectionEntry(const String& identifier, const String& title, const String& url, const String& category)
        : identifier_(identifier), title_(title), url_(url), category_(category)
    {
    }

    const String& getIdentifier() const { return identifier_; }
    const String& getTitle() const { return title_; }
    const String& getUrl() const { return url_; }
    const String& getCategory() const { return category_; }

private:
    String identifier_;
    String title_;
    String url_;
    String category_;
};

// The links of a collection file: root "LinkCollection", an optional "languages" listing the
// language codes the file offers, and "entry" elements (attribute "id") holding one element per
// language code (or "all") with the children "title", "url" and "category". The user's interface
// language is read where the file offers it, else "us". GUI thread only.
class ULinkCollection : public CmObject
{
public:
    VORN_DECLARE_TYPE(ULinkCollection, CmObject)

    ULinkCollection() = default;

    // Empties the list and reads the file. False when it cannot be read, is no XML, has another
    // root or holds a language part that is no element (the entries before it stay).
    bool read(const FNPath& path);
    int32_t countEntries() const { return int32_t(entries_.size()); }
    // Null out of range; not retained.
    const ULinkCollectionEntry* getEntry(int32_t index) const;
    // The first entry with exactly that identifier; null when none. Not retained.
    const ULinkCollectionEntry* findEntry(const ConstString& identifier) const;

protected:
    ~ULinkCollection() override = default;

private:
    std::vector<IPtr<ULinkCollectionEntry>> entries_;
};

} // namespace vorn
