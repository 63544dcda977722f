// The structure and logic elements of skin descriptions: the root "skin" with its cached
// sections, the sections, comments, header information, includes and translations, scripts,
// definitions, and the template logic kinds (controller, variant, set, mutable, for, property).
#pragma once

#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftagnode.h"

#include <new>

namespace vorn {

class FUnknown;

// "comment": the comment text is kept in the name field and written as an XML comment.
class FCommentNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagComment; }
    bool isKind(int32_t code) const override { return code == kTagComment || FTagNode::isKind(code); }
};

// An element with no fields of its own beyond name and data: Node is the class itself, Kind
// its kind code. Used by the sections of the root and the other plain elements.
template <class Node, int32_t Kind>
class FPlainTagNode : public FTagNode
{
public:
    static FTagNode* create() { return new (std::nothrow) Node; }

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return Kind; }
    bool isKind(int32_t code) const override { return code == Kind || FTagNode::isKind(code); }
};

// The sections of the root: "header", "resources", "scripts", "definitions" and "templates"
// (the "scheme" section has a class of its own).
class FHeaderNode : public FPlainTagNode<FHeaderNode, kTagHeader>
{
};

class FResourcesNode : public FPlainTagNode<FResourcesNode, kTagResources>
{
};

class FScriptsNode : public FPlainTagNode<FScriptsNode, kTagScripts>
{
};

class FDefinitionsNode : public FPlainTagNode<FDefinitionsNode, kTagDefinitions>
{
};

class FTemplatesNode : public FPlainTagNode<FTemplatesNode, kTagTemplates>
{
};

// "skin", the root: answers the description that owns it and caches its six sections.
class FSkinNode : public FTagNode
{
public:
    static FTagNode* create();
    // True for the six section codes: header, resources, scheme, templates, scripts, definitions.
    static bool isSectionKind(int32_t code);

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagSkin; }
    bool isKind(int32_t code) const override { return code == kTagSkin || FTagNode::isKind(code); }
    // The owner set with setOwner; null when none.
    UIDescription* getDescription() const override { return owner_; }

    // The description that owns the tree; not referenced (the description owns the root).
    void setOwner(UIDescription* owner) { owner_ = owner; }

    // The cached section of that kind while it is still a child of the root; null otherwise.
    FTagNode* getCachedSection(int32_t code) const;
    // Caches a section that is already a child (or null to forget the kind's entry); false for
    // an element that is no section or no child of the root.
    bool cacheSection(int32_t code, FTagNode* section);
    // The section of that kind: the cached one, else the first child of that kind (then
    // cached), else a new empty section appended and cached. Null only for a code that is no
    // section or when the element cannot be made.
    FTagNode* getSection(int32_t code);
    // Deletes the section cached for the child's kind (when it is still a child), caches the
    // child and appends it; false (child not taken) when it is no section.
    bool setSection(FTagNode* child);

private:
    static int32_t slotOfKind(int32_t code);

    UIDescription* owner_ = nullptr;
    FTagNode* sections_[6] = {};
};

// "info": header information with a name and a value.
class FInfoNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagInfo; }
    bool isKind(int32_t code) const override { return code == kTagInfo || FTagNode::isKind(code); }

    const FString& getValue() const { return value_; }
    void setValue(const ConstString& value) { value_.assign(value); }

private:
    FString value_;
};

// "include": a description file (kept 16-bit in the name field, "/" made "\\") to merge when
// its condition holds.
class FIncludeNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagInclude; }
    bool isKind(int32_t code) const override { return code == kTagInclude || FTagNode::isKind(code); }

    // The file as a relative path.
    const FString& getFile() const { return name_; }
    const FString& getCondition() const { return condition_; }

private:
    FString condition_;
};

// "translations": a translation file, read and written as an "include".
class FTranslationsNode : public FIncludeNode
{
public:
    static FTagNode* create();

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagTranslations; }
    bool isKind(int32_t code) const override { return code == kTagTranslations || FIncludeNode::isKind(code); }
};

// "script": the script text between its tags and the compiled script made from it.
class FScriptNode : public FTagNode
{
public:
    static FTagNode* create();
    ~FScriptNode() override;

    // Drops the compiled script.
    void readAttributes(const CmArray& attributes) override;
    // Replaces the text and drops the compiled script.
    void setText(const ConstString& text) override;
    const String* getText() const override { return &text_; }
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagScript; }
    bool isKind(int32_t code) const override { return code == kTagScript || FTagNode::isKind(code); }

    // Appends character data to the text and drops the compiled script.
    void appendText(const ConstString& text);
    // The compiled script kept for the element, not retained; null when none.
    FUnknown* getCompiledScript() const { return compiled_; }
    // Holds a reference to the new script (null allowed) and releases the old one.
    void setCompiledScript(FUnknown* script);

private:
    String text_;
    FUnknown* compiled_ = nullptr;
};

// "define": a named integer.
class FDefineNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagDefine; }
    bool isKind(int32_t code) const override { return code == kTagDefine || FTagNode::isKind(code); }

    int32_t getValue() const { return value_; }
    void setValue(int32_t value) { value_ = value; }

private:
    int32_t value_ = 0;
};

// "controller": its children are built with the sub-controller its data names.
class FControllerNode : public FPlainTagNode<FControllerNode, kTagController>
{
};

// What "variant" and "set" share: a condition kept in the name field ("name" and "data" are
// not read). No kind of its own.
class FConditionNode : public FTagNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;

    const FString& getCondition() const { return name_; }
};

// "variant": its children are built when the condition holds.
class FVariantNode : public FConditionNode
{
public:
    static FTagNode* create();

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagVariant; }
    bool isKind(int32_t code) const override { return code == kTagVariant || FTagNode::isKind(code); }
};

// "set": the names of its condition are defined while its children are built.
class FSetNode : public FConditionNode
{
public:
    static FTagNode* create();

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagSet; }
    bool isKind(int32_t code) const override { return code == kTagSet || FTagNode::isKind(code); }
};

// "mutable": five texts; its name and data stay empty.
class FMutableNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagMutable; }
    bool isKind(int32_t code) const override { return code == kTagMutable || FTagNode::isKind(code); }

    const FString& getVariable() const { return variable_; }
    const FString& getSetting() const { return setting_; }
    const FString& getImpose() const { return impose_; }
    const FString& getCondition() const { return condition_; }
    const FString& getChildName() const { return child_; }

private:
    FString variable_;
    FString setting_;
    FString impose_;
    FString condition_;
    FString child_;
};

// "for": repeats its children over a range; the variable is kept in the name field.
class FForNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kFailSkip = 1,
        kFailSpace = 2,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    // The style is not written.
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagFor; }
    bool isKind(int32_t code) const override { return code == kTagFor || FTagNode::isKind(code); }

    const FString& getVariable() const { return name_; }
    int32_t getRangeStart() const { return range_[0]; }
    int32_t getRangeEnd() const { return range_[1]; }
    int32_t getOffsetStart() const { return offset_[0]; }
    int32_t getOffsetEnd() const { return offset_[1]; }
    int32_t getStep() const { return step_; }
    const FString& getCondition() const { return condition_; }
    int32_t getStyle() const { return style_; }

private:
    int32_t range_[2] = {0, 0};
    int32_t offset_[2] = {0, 0};
    int32_t step_ = 1;
    FString condition_;
    int32_t style_ = 0;
};

// "property": a named value of its parent; the value is kept in the data field.
class FPropertyNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kEmbedded = 1,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagProperty; }
    bool isKind(int32_t code) const override { return code == kTagProperty || FTagNode::isKind(code); }

    const FString& getValue() const { return data_; }
    const FString& getCondition() const { return condition_; }
    int32_t getStyle() const { return style_; }

private:
    FString condition_;
    int32_t style_ = 0;
};

} // namespace vorn
