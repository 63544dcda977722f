// QvMedia::AttributeHandler and QvMedia::IntAttributeHandler, the handlers of media attributes,
// and QvMedia::AttributeRegistry, the process-wide registry that finds them by name.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn::QvMedia {

// One media attribute: its name, its title, and whether the browser offers it in its lists (a
// hidden one is stored and searchable only).
class AttributeHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(AttributeHandler, CmObject)

    AttributeHandler(const char* name, const char* title) : name_(name), title_(title) {}

    const String& getName() const { return name_; }
    const String& getTitle() const { return title_; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

protected:
    ~AttributeHandler() override = default;

private:
    String name_;
    String title_;
    bool hidden_ = false;
};

// An integer media attribute with its integer parameter.
class IntAttributeHandler : public AttributeHandler
{
public:
    VORN_DECLARE_TYPE(IntAttributeHandler, AttributeHandler)

    IntAttributeHandler(const char* name, const char* title, int32_t parameter)
        : AttributeHandler(name, title), parameter_(parameter)
    {
    }

    int32_t getParameter() const { return parameter_; }

protected:
    ~IntAttributeHandler() override = default;

private:
    int32_t parameter_;
};

// GUI thread. Made on first use, released with the singletons at exit.
class AttributeRegistry : public CmObject
{
public:
    VORN_DECLARE_TYPE(AttributeRegistry, CmObject)

    static AttributeRegistry& instance();

    // No reference added; null when no handler has the name.
    AttributeHandler* findHandler(const char* name) const;
    // Takes over the caller's reference and announces a change; false (the handler released)
    // for null or a name already known.
    bool addHandler(AttributeHandler* handler);
    int32_t countHandlers() const { return handlers_.count(); }

protected:
    AttributeRegistry();
    ~AttributeRegistry() override = default;

private:
    CmArray handlers_{0, 16};
};

} // namespace vorn::QvMedia
