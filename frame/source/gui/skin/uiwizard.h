// UIWizard, the process-wide skin builder: skin variables, the skin dependents it tells of skin
// changes, the skin's resources; ISkinDependent and ISkinResources.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmstack.h"
#include "gui/skin/ucolortransform.h"
#include "gui/skin/uviewclass.h"

#include <string>
#include <vector>

namespace vorn {

class FMessage;
class FFileSystem;
class FStream;
class FPath;
class FTagNode;
class FViewNode;
class UIWizard;
class UIWizardVariable;
class IController;
class UBitmap;
class UBitmapCollection;
class UColor;
class UIDescription;
class UScheme;
class UValue;
class UView;

// An object told when the skin changes. Constructing one registers it with the global wizard
// (made when there is none); destroying it removes it. GUI thread only.
class ISkinDependent
{
public:
    ISkinDependent();
    virtual ~ISkinDependent();

    // The skin description was replaced or reloaded: look up again what depends on it.
    virtual void skinChanged() = 0;
    // A second notification that nothing sends; ignored unless a class replaces it.
    virtual void skinReset() {}

    // Removes the object from the wizard's list (what the destructor does).
    void unregister();

protected:
    ISkinDependent(const ISkinDependent&);
    ISkinDependent& operator=(const ISkinDependent&) { return *this; }
};

// What a loaded skin hands out by name. The objects stay the skin's: not retained for the caller.
class ISkinResources
{
public:
    virtual ~ISkinResources() = default;

    // The skin's bitmap of that name; null when it has none.
    virtual UBitmap* findBitmap(const char* name) = 0;
    // The skin's bitmap collection of that name; null when it has none.
    virtual UBitmapCollection* findBitmapCollection(const char* name) = 0;
};

// Builds the view of one element kind for the view-tree builder: the view with one reference for
// the caller (the builder then applies the common fields and builds the element's children into
// it), or null to build nothing. Values come from wizard.findValue or lookupElementValue.
using ViewBuilder = UView* (*)(UIWizard& wizard, FViewNode* element, IController* controller);

// The one process-wide wizard, made on first use and released at exit, and the view-tree
// builder that turns the templates of its description into views. GUI thread only.
class UIWizard : public CmObject, public IColorTransformList
{
public:
    VORN_DECLARE_CMCLASS(UIWizard, CmObject)

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // The transforms of the list (may be null) recolour the description's bitmaps and colours
    // and the wizard's scheme takes the colours again (applyColorTransforms); answers 0.
    int32_t applyColorGroups(IColorTransformList* list) override;
    // The wizard lists no transforms of its own: 0 and answer 1.
    int32_t countTransforms(int32_t& count) override
    {
        count = 0;
        return 1;
    }
    int32_t getTransform(int32_t, IColorTransform*&) override { return 1; }

    // Templates nest (a "view" naming a template) at most this deep while a tree is built.
    static constexpr int32_t kMaxBuildDepth = 32;

    // The first wizard made becomes the current one.
    UIWizard();
    // Every field: its own reference to the description, the variables, the dependents list
    // entry by entry.
    UIWizard(const UIWizard& other);
    UIWizard& operator=(const UIWizard&) = delete;

    CmObject* clone() const override { return new UIWizard(*this); }

    // The global wizard, made when there is none; null once the program shuts down.
    static UIWizard* getGlobal();
    // The global wizard when it exists, without making it.
    static UIWizard* peekGlobal();
    // Gives up the global wizard (the application's end; it goes unless someone else holds it);
    // the next getGlobal makes a new one. Nothing when there is none.
    static void releaseGlobal();
    // The wizard whose description is current (not retained): the first one made, until another
    // is set; null when none exists.
    static UIWizard* getCurrent();
    static void setCurrent(UIWizard* wizard);

    // The skins of this wizard get a scheme of their own, so that they never mix with the
    // program's (the wizard of a module): every load reads the skin's scheme section into it
    // instead of the default scheme, a load that replaces the description starts it afresh from
    // the default scheme, and the views built from the templates use it. Call before the first
    // load; false when memory runs out (the wizard then keeps using the default scheme).
    bool useOwnScheme();
    // The wizard's own scheme, else the default scheme; not retained. Null only while the
    // process shuts down.
    UScheme* getScheme() const;

    // The description templates are built from, made empty on first use; not retained for the
    // caller. Null only when memory runs out.
    UIDescription* getDescription();
    // Keeps a reference to the description (null allowed), releasing the old one, makes it the
    // skin's resources, loads its presets, runs its "onLoad" script and registers its cursors.
    void setDescription(UIDescription* description);
    // Loads the skin of a pack: an XML description file (read through a read-only file system
    // over its folder) or a resource archive holding "skin.xml". With the reset-scheme option the
    // default scheme is reset first; the description's "scheme" section, when it has entries, is
    // applied to the default scheme. False, with the error and context texts set and the previous
    // description and the default scheme kept, when the pack cannot be opened or read. The caller tells the skin
    // dependents (notifySkinDependents) once its own schemes and windows are ready.
    bool loadSkin(const FPath& packPath);
    // Loads "skin.xml" of the resource archive held by the stream as loadSkin does a pack file.
    // False, with the texts set and the previous description kept, for a null stream, a stream
    // that is no resource archive or a description that does not read.
    bool loadPack(FStream* stream);
    // Parses the raw-data resource of that name of the module (null: the program's). Without
    // merge, with the reset-scheme option the default scheme is reset first and the result
    // becomes the description; with merge it is merged into the description (or becomes it as
    // it is when there is none). The error and context texts tell the parse. False, the
    // description and the default scheme unchanged, when there is no such resource or it does
    // not parse.
    bool loadResource(void* module, const char* name, bool merge);
    // Parses XML text (null or empty reads as nothing) and merges it into the description; with
    // no description yet the parsed one becomes it as it is (no presets) and its "onLoad" script
    // runs. The error and context texts tell the parse ("Line %d" in the context); text that
    // does not parse changes nothing else (the default scheme keeps what it held).
    void loadText(const char* xml);
    // loadText for text that holds templates: merged only when its templates section has a
    // child, which is answered (the description's from then on, not owned by the caller); null,
    // and the text unused (the default scheme as it was), otherwise.
    FTagNode* parseText(const char* xml);
    // Takes a template out of the description's templates section; the caller then owns and
    // deletes it. Nothing without a description or for a node that is not there.
    void removeTemplate(FTagNode* templateNode);
    // "ReloadDescription": reload, then 1 whether or not the description read again; 0 for
    // other messages.
    int64_t notify(FMessage* message) override;
    // Reads the description again from where it was read, as loadSkin does (the default scheme
    // reset first with the reset-scheme option, the scheme section applied to it), and tells the
    // skin dependents. False, the old description and the default scheme kept, when there is
    // nothing to read again or it does not read (the error and context texts then say why).
    bool reload();
    // The texts of the last failed load; empty after a good one. A description that does not
    // read gives the parser's message and the file with the line ("skin.xml, Line 12"), of the
    // included file when that one failed.
    const String& getErrorText() const { return errorText_; }
    const String& getContextText() const { return contextText_; }
    // "Skin validation failed: ", the error text, a line break and the context text.
    String getValidationMessage() const;
    // Shows getValidationMessage in an alert with one button.
    void showValidationError() const;

    // Defined names: the names that skin conditions test ("Language:Asia"), matched exactly.
    // "WINDOWS" counts as defined at all times without being stored.
    void define(const char* name);
    // Removes the stored name; nothing when it is not stored.
    void undefine(const char* name);
    bool isDefined(const char* name) const;

    // The variable stack, in use while a tree is built (and by UIWizardVariableScope). push
    // takes over the caller's reference (released, false, when the stack cannot grow); pop hands
    // the top variable's reference to the caller, null when empty. The top is index 0.
    bool pushVariable(UIWizardVariable* variable);
    UIWizardVariable* popVariable();
    int32_t countVariables() const { return variables_.count(); }
    UIWizardVariable* getVariable(int32_t index) const;
    // For each variable from the top of the stack to the bottom, every occurrence of its name
    // replaced by its value (translated when translate is set), the search going on behind each
    // inserted value; the text unchanged when no variable is pushed. A value that would make
    // the text longer than kMaxSubstitutedLength characters leaves its name in place.
    static constexpr int32_t kMaxSubstitutedLength = 65536;
    String substitute(const ConstString& text, bool translate) const;
    // Evaluates a condition of words separated by white space, left to right without
    // precedence: "NOT" negates the next word (two cancel), "AND", "OR" and "XOR" combine the
    // next word with the result so far, a word without an operator before it replaces the
    // result. A word is true when the controller's testCondition accepts it, else when the skin
    // variable of that name is set. An empty or null text is false; controller may be null.
    bool evaluateCondition(const char* condition, IController* controller) const;

    // The value of that name (skin variables in it replaced first): a "ctrl:" or "glob:" value
    // of the GUI value registry, else the controller's, else the preference value of a "pref:"
    // reference; one reference for the caller, null when there is none.
    UValue* findValue(const char* name, IController* controller) const;
    // Fills colour from a colour text (skin variables replaced first, no translation): a colour
    // literal, else a standard colour name of the wizard's scheme (getScheme: its own, else the
    // main scheme; its colour by index), else that scheme's named skin colour, whatever scheme
    // a template being built takes. False, colour untouched, for a null or empty text or one
    // that nothing matches.
    bool resolveColor(const char* text, UColor& colour) const;

    // findValue of the element's name; null for an element without name.
    UValue* lookupElementValue(const FViewNode* element, IController* controller) const;

    // Builds the view tree of the template of that name for the controller (may be null). With
    // view null the top view is a new UBaseView (one reference for the caller); with a view
    // given its children are removed and it takes the template's name and rectangle, and it is
    // answered without a new reference. Null when the description has no such template.
    UView* createView(const char* templateName, IController* controller, UView* view = nullptr);
    // Builds the views of the element's children into view: template logic ("variant",
    // "controller", "for", "set"), frames, rows and columns, and every view element with its own
    // children; other elements are looked through. A "view" or a "mutable" child naming a
    // template that is being built already (or nesting deeper than kMaxBuildDepth) builds
    // nothing (the mutable's holder stays empty). False when view or
    // element is null.
    bool buildChildren(FTagNode* element, UView* view, IController* controller);
    // The view of one view element (one reference for the caller) with its common fields
    // applied but without its children; null when nothing is built for it.
    UView* buildView(FViewNode* element, IController* controller);
    // Appends the element's descendants to the list in document order, each before its own
    // descendants, leaving out every "variant" (with what it holds) whose condition does not
    // hold; a "variant" without a condition counts as failing. Whether the list is non-empty.
    bool collectChildren(FTagNode* element, IController* controller, std::vector<FTagNode*>& list) const;

    // The skin dependents, told in the order of registration; held without references.
    void addSkinDependent(ISkinDependent* dependent);
    void removeSkinDependent(ISkinDependent* dependent);
    int32_t countSkinDependents() const { return int32_t(dependents_.size()); }
    // skinChanged on every dependent. Dependents may register or unregister others meanwhile:
    // each one registered when the call began and still registered is told once.
    void notifySkinDependents();

    // The resources of the loaded skin (not owned; the skin unsets them before it goes); null
    // when no skin is loaded. Setting them does not notify: the loader calls
    // notifySkinDependents when the skin is in place.
    void setSkinResources(ISkinResources* resources) { resources_ = resources; }
    ISkinResources* getSkinResources() const { return resources_; }
    // The loaded skin's bitmap or collection of that name, not retained; null when no skin is
    // loaded or it has none.
    UBitmap* findBitmap(const char* name) const;
    UBitmapCollection* findBitmapCollection(const char* name) const;

    // The scheme registered first under exactly that name for the skin's named schemes, else the
    // main scheme for "main" and the dialog scheme for "dialog"; not retained. Null for an empty
    // name or when none.
    static UScheme* findScheme(const char* name);

private:
    ~UIWizard() override;

    // Reads the description at relative through the file system and makes it current; origin
    // names the pack in the context text of a failure.
    bool loadDescription(FFileSystem* fileSystem, const FPath& relative, const String& origin);
    // Parses all of the stream and sets the texts; the parsed description (one reference) with
    // its templates resolved, or null.
    UIDescription* parseDescription(FStream* stream);
    UIDescription* parseDescriptionText(const char* xml);
    // Merges the parsed description into the current one, or makes it current as it is (running
    // its "onLoad" script when asked).
    void mergeParsed(UIDescription* parsed, bool runOnLoad);

    // The builders of one element kind each, building into the parent.
    void buildFrame(FTagNode* frame, UView* parent, IController* controller);
    void buildSeparated(FTagNode* element, UView* parent, IController* controller);
    void buildRepeat(FTagNode* element, UView* parent, IController* controller);
    void buildWithDefines(FTagNode* element, UView* parent, IController* controller);
    void buildMutable(FTagNode* element, UView* parent, IController* controller);
    // The view of the element added to the parent; its children built into it unless
    // withChildren is false (a radio group builds its own).
    void buildElement(FViewNode* element, UView* parent, IController* controller, bool withChildren = true);
    // The buttons of a radio group with a direction: every view element below it, flattened.
    void buildRadioMembers(FViewNode* element, UView* group, IController* controller);
    // For an element that names a cursor: a cursor view over the built view, in the same parent.
    void addCursorView(FViewNode* element, UView* view, UView* parent);
    // The view of the element by its kind, before its common fields are applied.
    UView* createElementView(FViewNode* element, IController* controller);
    UView* buildGenericView(FViewNode* element, IController* controller);
    UView* buildControl(FViewNode* element, IController* controller);
    UView* buildRadioButton(FViewNode* element, IController* controller);
    // False for a template that is being built already or when the build stack is
    // kMaxBuildDepth deep.
    bool canBuildTemplate(const FTagNode* templateNode) const;
    // Builds a template's content into the top view, the template on the build stack meanwhile;
    // nothing when canBuildTemplate refuses it.
    void buildTemplate(FTagNode* templateNode, UView* top, IController* controller);
    void applyCommonFields(UView* view, FViewNode* element);
    // findScheme over the wizard's own scheme: with one, the main scheme answers it and a
    // delegating scheme around the main scheme (the dialog scheme) a copy around it, made once,
    // so that a template naming either keeps the skin's look; other schemes as findScheme.
    UScheme* findSchemeOverOwn(const char* name);

    UIDescription* description_ = nullptr;
    // The scheme of useOwnScheme (one reference), else null.
    UScheme* ownScheme_ = nullptr;
    // The copies of findSchemeOverOwn, each with the program's scheme it copies.
    struct OwnCopy
    {
        IPtr<UScheme> program;
        IPtr<UScheme> copy;
    };
    std::vector<OwnCopy> ownCopies_;
    String errorText_;
    String contextText_;
    // What loadSkin or loadPack named the current description by in failure texts, so that a
    // reload names the same; empty for a description made current otherwise.
    String origin_;
    std::vector<std::string> defines_;
    // Holds the variables plainly: pushers release what they pop.
    CmStack variables_;
    // The templates being built, outermost first.
    std::vector<FTagNode*> buildStack_;
    std::vector<ISkinDependent*> dependents_;
    ISkinResources* resources_ = nullptr;
};

// Enters the builder of an element kind (a kind code of the tag table) for the view-tree
// builder; a later registration of the same kind replaces the earlier one. False for a null
// builder or a code outside the table. Start-up (static initialisation) or GUI thread.
bool registerViewBuilder(int32_t kind, ViewBuilder builder);
// The builder registered for the kind, or null.
ViewBuilder findViewBuilder(int32_t kind);

// The file system a pack is read through (one reference for the caller) and the description's
// path inside it: a read-only file system over the folder of an XML file, or the resource
// archive holding "skin.xml". Null when the pack is neither or the archive does not open.
FFileSystem* openSkinFileSystem(const FPath& pack, FPath& relative);

} // namespace vorn
