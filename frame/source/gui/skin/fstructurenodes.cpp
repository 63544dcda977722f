// The structure and logic elements of skin descriptions: readers, writers, compiled records and
// the root's section cache.
#include "gui/skin/fstructurenodes.h"

#include "base/fobject.h"
#include "base/fstreamer.h"
#include "base/rect.h"
#include "collect/cmarray.h"

#include <new>

namespace vorn {

// ---- comment ----

FTagNode* FCommentNode::create()
{
    // The nothrow form gives null instead of throwing when memory runs out, so callers have to
    // test the result before they use it.
    return new (std::nothrow) FCommentNode;
}

void FCommentNode::readAttributes(const CmArray& attributes)
{
    // The base reader is not called, so "comment" is the only entry taken from the array.
    name_.assign8(getAttribute(attributes, "comment"));
}

void FCommentNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "comment", name_.text8());
}

// ---- skin ----

FTagNode* FSkinNode::create()
{
    return new (std::nothrow) FSkinNode;
}

// Maps a section kind to its index in sections_, or -1 for any other kind. The indices must stay
// distinct and within 0 to 5, because sections_ has six entries and callers index it after testing
// only for a negative slot. kTagScripts, for example, gives 4.
int32_t FSkinNode::slotOfKind(int32_t code)
{
    switch (code) {
    case kTagHeader:
        return 0;
    case kTagResources:
        return 1;
    case kTagScheme:
        return 2;
    case kTagTemplates:
        return 3;
    case kTagScripts:
        return 4;
    case kTagDefinitions:
        return 5;
    default:
        return -1;
    }
}

bool FSkinNode::isSectionKind(int32_t code)
{
    return slotOfKind(code) >= 0;
}

// Being const, this leaves an outdated entry in its slot and merely declines to answer it; the
// slot changes when cacheSection, getSection or setSection writes to it.
FTagNode* FSkinNode::getCachedSection(int32_t code) const
{
    const int32_t slot = slotOfKind(code);
    if (slot < 0 || !sections_[slot])
        return nullptr;
    // A section removed from the tree since it was cached is no longer answered.
    return indexOfChild(sections_[slot]) >= 0 ? sections_[slot] : nullptr;
}

bool FSkinNode::cacheSection(int32_t code, FTagNode* section)
{
    const int32_t slot = slotOfKind(code);
    if (slot < 0)
        return false;
    // Null skips these tests and clears the slot. Anything else must match the code it is filed
    // under, or a later lookup would answer an element of the wrong kind.
    if (section && (section->getKind() != code || section->getParent() != this || indexOfChild(section) < 0))
        return false;
    sections_[slot] = section;
    return true;
}

// This lookup can change the tree, since a missing section is created and appended. Use
// getCachedSection where the tree must stay as it is; that one does not search uncached children.
FTagNode* FSkinNode::getSection(int32_t code)
{
    const int32_t slot = slotOfKind(code);
    if (slot < 0)
        return nullptr;
    if (FTagNode* cached = getCachedSection(code))
        return cached;
    // With several children of the same kind, the first in child order is cached and answered.
    for (int32_t i = 0; i < countChildren(); ++i) {
        if (getChild(i)->getKind() == code) {
            sections_[slot] = getChild(i);
            return sections_[slot];
        }
    }
    FTagNode* section = createByKind(code);
    if (!section)
        return nullptr;
    // The new section joins the tree before it is cached, because getCachedSection only answers
    // elements that are children of the root.
    appendChild(section);
    sections_[slot] = section;
    return section;
}

bool FSkinNode::setSection(FTagNode* child)
{
    // A null child takes the same way out as an element that is no section. On that path nothing
    // has been changed and the caller still owns the child.
    const int32_t slot = child ? slotOfKind(child->getKind()) : -1;
    if (slot < 0)
        return false;
    if (FTagNode* previous = getCachedSection(child->getKind())) {
        // Setting the section that is already cached must not delete it, as the same pointer is
        // stored again below.
        if (previous != child) {
            // Detached before deletion, so the child list never holds a pointer to a destroyed
            // section.
            removeChild(previous);
            delete previous;
        }
    }
    sections_[slot] = child;
    // A child that is already in the tree keeps its position and is not added a second time.
    if (indexOfChild(child) < 0)
        appendChild(child);
    return true;
}

// ---- info ----

FTagNode* FInfoNode::create()
{
    return new (std::nothrow) FInfoNode;
}

void FInfoNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    value_.assign8(getAttribute(attributes, "value"));
}

void FInfoNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttribute(attributes, "value", value_.text8());
}

bool FInfoNode::readCompiled(FStreamer& reader)
{
    // The value follows the base fields in the record, and a failed base read stops before it.
    // writeCompiled has to keep the same order, since the string is found by position alone.
    return FTagNode::readCompiled(reader) && readCompiledString(reader, value_);
}

bool FInfoNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writeCompiledString(writer, value_);
}

// ---- include, translations ----

FTagNode* FIncludeNode::create()
{
    return new (std::nothrow) FIncludeNode;
}

void FIncludeNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    // Runs after the base reader because the path goes into the inherited name_ field; in the
    // reverse order the base could overwrite it.
    readFilePath(attributes, "file", name_);
    condition_.assign8(getAttribute(attributes, "condition"));
}

void FIncludeNode::writeAttributes(CmArray& attributes) const
{
    // The base writer is left out, so name_ goes out as "file". The path uses the 16-bit setter,
    // while the condition is written as 8-bit text.
    setAttributeText16(attributes, "file", name_);
    setAttribute(attributes, "condition", condition_.text8());
}

FTagNode* FTranslationsNode::create()
{
    return new (std::nothrow) FTranslationsNode;
}

// ---- script ----

FTagNode* FScriptNode::create()
{
    return new (std::nothrow) FScriptNode;
}

FScriptNode::~FScriptNode()
{
    // Gives back the reference taken in setCompiledScript.
    setCompiledScript(nullptr);
}

void FScriptNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    setCompiledScript(nullptr);
}

void FScriptNode::setText(const ConstString& text)
{
    text_.assign(text);
    setCompiledScript(nullptr);
}

void FScriptNode::appendText(const ConstString& text)
{
    text_.append(text);
    setCompiledScript(nullptr);
}

void FScriptNode::setCompiledScript(FUnknown* script)
{
    // Setting the same script again leaves its reference count untouched.
    if (script == compiled_)
        return;
    // The new script is retained before the old one is released, so a script kept alive only by
    // the old one survives the exchange.
    if (script)
        script->addRef();
    if (compiled_)
        compiled_->release();
    compiled_ = script;
}

bool FScriptNode::readCompiled(FStreamer& reader)
{
    // Dropped before reading starts, so even a failed read leaves no compiled script that belongs
    // to earlier text.
    setCompiledScript(nullptr);
    return FTagNode::readCompiled(reader) && readCompiledString(reader, text_);
}

bool FScriptNode::writeCompiled(FStreamer& writer) const
{
    // Only the source text is stored. The compiled script is not part of the record, and a node
    // read back starts without one.
    return FTagNode::writeCompiled(writer) && writeCompiledString(writer, text_);
}

// ---- define ----

FTagNode* FDefineNode::create()
{
    return new (std::nothrow) FDefineNode;
}

void FDefineNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    // A missing "value" sets 0, also on a node that held another number before.
    value_ = getAttributeInt(attributes, "value", 0);
}

void FDefineNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttributeInt(attributes, "value", value_);
}

bool FDefineNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && reader.readInt32(value_);
}

bool FDefineNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writer.writeInt32(value_);
}

// ---- controller ----

// ---- variant, set ----

FTagNode* FVariantNode::create()
{
    return new (std::nothrow) FVariantNode;
}

FTagNode* FSetNode::create()
{
    return new (std::nothrow) FSetNode;
}

void FConditionNode::readAttributes(const CmArray& attributes)
{
    // The base reader is bypassed, so the condition is all that reaches name_.
    name_.assign8(getAttribute(attributes, "condition"));
}

void FConditionNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "condition", name_.text8());
}

// ---- mutable ----

FTagNode* FMutableNode::create()
{
    return new (std::nothrow) FMutableNode;
}

void FMutableNode::readAttributes(const CmArray& attributes)
{
    variable_.assign8(getAttribute(attributes, "variable"));
    setting_.assign8(getAttribute(attributes, "setting"));
    impose_.assign8(getAttribute(attributes, "impose"));
    condition_.assign8(getAttribute(attributes, "condition"));
    child_.assign8(getAttribute(attributes, "child"));
}

void FMutableNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "variable", variable_.text8());
    setAttribute(attributes, "setting", setting_.text8());
    setAttribute(attributes, "impose", impose_.text8());
    setAttribute(attributes, "condition", condition_.text8());
    setAttribute(attributes, "child", child_.text8());
}

// ---- for ----

const StyleEntry FForNode::kStyles[] = {
    {"failskip", kFailSkip},
    {"failspace", kFailSpace},
    {nullptr, 0},
};

FTagNode* FForNode::create()
{
    return new (std::nothrow) FForNode;
}

void FForNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    name_.assign8(getAttribute(attributes, "variable"));
    int32_t pair[2] = {};
    // The range changes only when two numbers are parsed: 2 and 8 set start 2 and end 8. Otherwise
    // the earlier range stays, which is {0, 0} on a new node.
    if (parseIntegerList(getAttribute(attributes, "range"), pair, 2) == 2) {
        range_[0] = pair[0];
        range_[1] = pair[1];
    }
    // The scratch pair is reused, but numbers left from the range cannot leak into the offset,
    // because it is copied only after two new ones were parsed.
    if (parseIntegerList(getAttribute(attributes, "offset"), pair, 2) == 2) {
        offset_[0] = pair[0];
        offset_[1] = pair[1];
    }
    // Unlike range and offset, a missing step does not keep the earlier value but returns to 1.
    step_ = getAttributeInt(attributes, "step", 1);
    condition_.assign8(getAttribute(attributes, "condition"));
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
}

void FForNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "variable", name_.text8());
    // Point serves only to carry two integers here, start first and end second, in the order
    // readAttributes takes them.
    setAttributePoint(attributes, "range", Point(range_[0], range_[1]));
    setAttributePoint(attributes, "offset", Point(offset_[0], offset_[1]));
    setAttributeInt(attributes, "step", step_);
    setAttribute(attributes, "condition", condition_.text8());
}

// ---- property ----

const StyleEntry FPropertyNode::kStyles[] = {
    {"embedded", kEmbedded},
    {nullptr, 0},
};

FTagNode* FPropertyNode::create()
{
    return new (std::nothrow) FPropertyNode;
}

void FPropertyNode::readAttributes(const CmArray& attributes)
{
    // The base reader is not called, so "name" has to be read here, and "value" goes into the
    // inherited data_ field.
    name_.assign8(getAttribute(attributes, "name"));
    data_.assign8(getAttribute(attributes, "value"));
    condition_.assign8(getAttribute(attributes, "condition"));
    style_ = parseFlags(getAttribute(attributes, "style"), kStyles);
}

void FPropertyNode::writeAttributes(CmArray& attributes) const
{
    setAttribute(attributes, "name", name_.text8());
    setAttribute(attributes, "value", data_.text8());
    setAttribute(attributes, "condition", condition_.text8());
    // The same table serves reading and writing, so a new style flag needs its entry in kStyles to
    // survive both directions.
    setAttributeFlags(attributes, "style", style_, kStyles);
}

} // namespace vorn
