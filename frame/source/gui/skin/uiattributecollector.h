// UIAttributeCollector, an XML reader that gathers one attribute of every element of one tag.
#pragma once

#include "collect/fxmlparser.h"

#include <string>

namespace vorn {

class CmArray;
class FStream;

// Collects, in document order, the value of the attribute of every element whose tag equals the
// tag (exact comparison) as CmString items of an owning list. Elements of that tag without the
// attribute add nothing. One thread at a time.
class UIAttributeCollector : public FXmlParser
{
public:
    // Holds a reference to the stream (null allowed: collect then fails).
    UIAttributeCollector(FStream* stream, const char* tag, const char* attribute);
    // Releases the list.
    ~UIAttributeCollector() override;

    // Reads the whole stream; false on an XML error or when the list could not be made.
    bool collect();
    // The values collected so far; the collector owns the list. Null when it could not be made.
    CmArray* getValues() const { return values_; }

protected:
    bool startElement(const char* name, const FXmlAttributeList& attributes, bool empty, FXmlScope* scope) override;
    bool endElement(const char* name, FXmlScope* scope) override { return true; }

private:
    std::string tag_;
    std::string attribute_;
    CmArray* values_ = nullptr;
};

} // namespace vorn
