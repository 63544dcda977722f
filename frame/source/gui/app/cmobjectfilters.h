// The general object filters: identity, exact class, class with bases, and the macro filter that
// joins others with "any" or "all".
#pragma once

#include "base/tarray.h"
#include "collect/cmcontainer.h"

#include <cstdint>

namespace vorn {

// Plain stack objects: they keep no references and own nothing. A null candidate never passes.

// Passes that very object.
class CmIdentityFilter : public CmObjectFilter
{
public:
    explicit CmIdentityFilter(const CmObject* object) : object_(object) {}
    bool test(CmObject* item) override { return item && item == object_; }

private:
    const CmObject* object_;
};

// Passes objects whose own class has the name (base classes do not count). The name is not
// copied: it must outlive the filter.
class CmIsAFilter : public CmObjectFilter
{
public:
    explicit CmIsAFilter(const char* className) : className_(className) {}
    bool test(CmObject* item) override { return item && className_ && item->isA(className_); }

private:
    const char* className_;
};

// Passes objects whose class or one of its bases has the name; the name is not copied.
class CmTypeFilter : public CmObjectFilter
{
public:
    explicit CmTypeFilter(const char* className) : className_(className) {}
    bool test(CmObject* item) override { return item && className_ && item->isTypeOf(className_, true); }

private:
    const char* className_;
};

// Joins borrowed filters, asked in the order they were added; the first deciding one ends the
// evaluation. With the any-flag an object passes when one filter passes it (an empty list passes
// nothing); without it when none rejects it (an empty list passes everything, null included).
class CmMacroFilter : public CmObjectFilter
{
public:
    explicit CmMacroFilter(bool any) : any_(any) {}

    // The filter is borrowed: it must outlive this one, which never deletes it. False for null.
    bool addFilter(CmObjectFilter* filter);
    int32_t countFilters() const { return filters_.total(); }
    bool isAny() const { return any_; }

    bool test(CmObject* item) override;

private:
    TArray<CmObjectFilter*> filters_{0, 10};
    bool any_;
};

} // namespace vorn
