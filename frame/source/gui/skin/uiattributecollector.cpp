// UIAttributeCollector: gathers the values of one attribute of one tag.
#include "gui/skin/uiattributecollector.h"

#include "collect/cmarray.h"
#include "collect/cmstring.h"

#include <new>

namespace vorn {

UIAttributeCollector::UIAttributeCollector(FStream* stream, const char* tag, const char* attribute)
    : FXmlParser(stream, true), tag_(tag ? tag : ""), attribute_(attribute ? attribute : "")
{
    values_ = new (std::nothrow) CmArray(0, 10);
    if (values_)
        values_->setOwnership(CmContainer::kTakesOver);
}

UIAttributeCollector::~UIAttributeCollector()
{
    if (values_)
        values_->release();
}

bool UIAttributeCollector::collect()
{
    if (!values_ || !getStream())
        return false;
    FXmlScope scope;
    return parse(&scope);
}

bool UIAttributeCollector::startElement(const char* name, const FXmlAttributeList& attributes, bool, FXmlScope*)
{
    if (!values_ || tag_ != name)
        return true;
    const String* value = attributes.findValue(attribute_.c_str());
    if (!value)
        return true;
    CmString* item = new (std::nothrow) CmString(*value);
    if (item && !values_->add(item))
        item->release();
    return true;
}

} // namespace vorn
