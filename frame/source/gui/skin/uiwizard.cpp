// UIWizard's skin variables, skin dependents, skin resources and named schemes, and the
// registration of ISkinDependent.
#include "gui/skin/uiwizard.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/rawresourceref.h"
#include "collect/utranslator.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiskinscripts.h"
#include "gui/skin/uiwizardvariable.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/fcontroller.h"
#include "gui/values/guivalueregistry.h"
#include "gui/values/uvalue.h"
#include "storage/fnfilesystem.h"
#include "storage/fpath.h"
#include "storage/fresourcearchive.h"
#include "storage/fvfilesystem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Keeps a skin description together with what reading and using it needs: a scheme, variables,
// defined names and the dependents told of a reload. Loads parse a pack, resource or text;
// setDescription then installs the result, or mergeParsed adds it to the present description,
// while a failed read leaves the old one in place. Lookups of values, colours and conditions first
// pass their text through substitute, which replaces variable names. The global wizard is made on
// demand by getGlobal, whereas peekGlobal answers what exists. View builders sit in a table apart
// from the wizards, indexed by element kind.
UIWizard* globalWizard = nullptr;
// The first wizard constructed while there is none becomes current; the pointer holds no
// reference, so the destructor clears it.
UIWizard* currentWizard = nullptr;

// Indexed by kind code; filled during static initialisation, so made on first use.
std::vector<ViewBuilder>& viewBuilders()
{
    static std::vector<ViewBuilder> builders(kTagKindCount, nullptr);
    return builders;
}

} // namespace

MetaClass UIWizard::metaClass("UIWizard", nullptr, nullptr, &CmObject::metaClass);

ISkinDependent::ISkinDependent()
{
    if (UIWizard* wizard = UIWizard::getGlobal())
        wizard->addSkinDependent(this);
}

// The list holds addresses, so a copied dependent has to register itself; copying the members
// would not enter it.
ISkinDependent::ISkinDependent(const ISkinDependent&)
{
    if (UIWizard* wizard = UIWizard::getGlobal())
        wizard->addSkinDependent(this);
}

ISkinDependent::~ISkinDependent()
{
    unregister();
}

void ISkinDependent::unregister()
{
    // Peeking keeps a dependent that is destroyed late from creating a new global wizard just to
    // be taken out of its empty list.
    if (UIWizard* wizard = UIWizard::peekGlobal())
        wizard->removeSkinDependent(this);
}

UIWizard::UIWizard()
{
    if (!currentWizard)
        currentWizard = this;
}

tresult UIWizard::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IColorTransformList>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

int32_t UIWizard::applyColorGroups(IColorTransformList* list)
{
    if (list)
        applyColorTransforms(description_, *list, getScheme());
    return 0;
}

bool UIWizard::useOwnScheme()
{
    if (ownScheme_)
        return true;
    UScheme* program = UDelegatingScheme::getDefaultScheme();
    // The own scheme starts as a copy of the program's and later changes to it stay with this
    // wizard. The reference from new belongs to the wizard and is released by its destructor.
    ownScheme_ = program ? new (std::nothrow) UScheme(*program) : nullptr;
    return ownScheme_ != nullptr;
}

UScheme* UIWizard::getScheme() const
{
    return ownScheme_ ? ownScheme_ : UDelegatingScheme::getDefaultScheme();
}

// The description and own scheme are shared with the other wizard, one more reference each. The
// resources pointer is copied without one, and the variables and the origin are not taken along.
UIWizard::UIWizard(const UIWizard& other)
    : CmObject(other), IColorTransformList(),
      description_(other.description_),
      ownScheme_(other.ownScheme_),
      errorText_(other.errorText_),
      contextText_(other.contextText_),
      defines_(other.defines_),
      dependents_(other.dependents_),
      resources_(other.resources_)
{
    if (description_)
        description_->addRef();
    if (ownScheme_)
        ownScheme_->addRef();
    if (!currentWizard)
        currentWizard = this;
}

UIWizard::~UIWizard()
{
    if (globalWizard == this)
        globalWizard = nullptr;
    if (currentWizard == this)
        currentWizard = nullptr;
    if (description_)
        description_->release();
    if (ownScheme_)
        ownScheme_->release();
    // Variables still pushed belong to the wizard, so each one popped here is released.
    while (UIWizardVariable* variable = popVariable())
        variable->release();
}

namespace {

// While a skin is read, the scheme its scheme section goes to (the wizard's own, else the
// program's default scheme) keeps what it held for a read that fails. That scheme is the current
// one meanwhile, whatever scope the caller has open, so that the section goes to it and colour
// names resolve in it; a read that replaces the description starts a wizard's own scheme from the
// program's, and the program's scheme is reset first, when asked, only for a wizard without one.
class SkinSchemeReading
{
public:
    // The initialisers run in the order of the members: the target is chosen first, since the
    // scopes after it are built on it.
    SkinSchemeReading(UScheme* own, bool replaces, bool resetProgram)
        : target_(own ? own : UDelegatingScheme::getDefaultScheme()), current_(target_), names_(target_),
          kept_(target_, !own && resetProgram)
    {
        UScheme* program = UDelegatingScheme::getDefaultScheme();
        // This copy comes after kept_ has recorded the scheme, so a read that fails also undoes
        // the copy and not just what the parser wrote.
        if (own && replaces && program)
            own->copyFrom(*program);
    }
    SkinSchemeReading(const SkinSchemeReading&) = delete;
    SkinSchemeReading& operator=(const SkinSchemeReading&) = delete;

    // The read succeeded: the scheme stays as the skin made it.
    void keep() { kept_.keep(); }

private:
    // The order of these members matters. They are destroyed from the last to the first, so kept_
    // puts the old contents back while the target is still the current scheme, and the caller's
    // scope returns after that.
    UScheme* target_;
    USchemeScope current_;
    ColorNameScope names_;
    USchemeResetScope kept_;
};

} // namespace

// Chooses by the kind of pack: a file with the extension xml is read from its folder, anything
// else is opened as an archive whose description is "\skin.xml". The caller owns the returned file
// system and must release it; on null, relative is not set.
FFileSystem* openSkinFileSystem(const FPath& pack, FPath& relative)
{
    String extension;
    if (pack.isFile() && pack.getExtension(extension) && extension.compare(ConstString("xml"), true) == 0) {
        IPtr<FPath> folder = IPtr<FPath>::adopt(static_cast<FPath*>(pack.clone()));
        if (!folder || !folder->ascend())
            return nullptr;
        // For a file main.xml in the folder Skins, the file system is rooted at Skins and relative
        // becomes "\main.xml", so other files of the skin are found beside it.
        relative.assign(FPath(ConstString("\\") + pack.getName(), kFile));
        return new (std::nothrow) FVFileSystem(folder, true);
    }
    FResourceArchive* archive = new (std::nothrow) FResourceArchive(const_cast<FPath*>(&pack));
    if (!archive)
        return nullptr;
    if (!archive->open()) {
        archive->release();
        return nullptr;
    }
    relative.assign(FPath(ConstString("\\skin.xml"), kFile));
    return archive;
}

bool UIWizard::loadSkin(const FPath& packPath)
{
    // The pack's path names it in messages, as the user reads paths.
    String packText;
    FNFileSystem::getDisplayText(packPath, packText);
    FPath relative;
    FFileSystem* fileSystem = openSkinFileSystem(packPath, relative);
    if (!fileSystem) {
        errorText_.assign(UTranslator::translateText(u"Invalid Skin File!"));
        contextText_.assign(packText);
        return false;
    }
    const bool loaded = loadDescription(fileSystem, relative, packText);
    fileSystem->release();
    return loaded;
}

bool UIWizard::loadPack(FStream* stream)
{
    const String origin(ConstString("skin.xml"));
    FResourceArchive* archive = stream ? new (std::nothrow) FResourceArchive(stream) : nullptr;
    // A null stream, a failed allocation and an archive that does not open all end in the same
    // message; only in the last case is there an archive to release.
    if (!archive || !archive->open()) {
        if (archive)
            archive->release();
        errorText_.assign(UTranslator::translateText(u"Invalid Skin File!"));
        contextText_.assign(origin);
        return false;
    }
    const bool loaded = loadDescription(archive, FPath(ConstString("\\skin.xml"), kFile), origin);
    archive->release();
    return loaded;
}

// Reads the description in full before touching the present one, so every failure returns with the
// old description still installed and the error and context texts filled in. The origin is the
// name of the pack shown to the user.
bool UIWizard::loadDescription(FFileSystem* fileSystem, const FPath& relative, const String& origin)
{
    // A wizard with its own scheme never resets the program's; the load resets it otherwise.
    const bool reset = isSkinOptionSet(kSkinResetScheme) && !ownScheme_;
    // The program's reset is not asked for here, because the load below gets the reset flag and
    // does it itself.
    SkinSchemeReading reading(ownScheme_, true, false);
    UIDescription::LoadFailure failure;
    UIDescription* description = UIDescription::load(fileSystem, relative, 0, &failure, reset);
    if (!description) {
        errorText_ = failure.error;
        if (errorText_.isEmpty())
            errorText_.assign8("The skin description could not be read.");
        // The file is named from the pack's folder, so that the user finds it.
        contextText_.assign(origin);
        String mainFile;
        relative.getFullPath(mainFile);
        // The file is added only when it is not the main one. With origin "main.xml", failing file
        // "\parts.xml" and line text "12", the context reads "main.xml (\parts.xml), 12"; a fault
        // in the main file itself gives "main.xml, 12".
        if (!failure.file.isEmpty() && failure.file.compare(mainFile) != 0) {
            contextText_.append16(u" (");
            contextText_.append(failure.file);
            contextText_.append16(u")");
        }
        if (!failure.line.isEmpty()) {
            contextText_.append16(u", ");
            contextText_.append(failure.line);
        }
        return false;
    }
    reading.keep();
    errorText_.assign8("");
    contextText_.assign8("");
    setDescription(description);
    // setDescription took a reference of its own, so the one from the load is given up.
    description->release();
    // Must follow setDescription, which empties the origin; set earlier, it would be lost and
    // reload would fall back to the path.
    origin_ = origin;
    FTagNode* section = description_ ? description_->getRootSection(kTagScheme) : nullptr;
    // The scheme section is applied after setDescription, and so after the presets and the onLoad
    // script have run. Without an own scheme or the reset option the step is left out.
    UScheme* scheme = reset || ownScheme_ ? getScheme() : nullptr;
    if (scheme && section && section->countChildren() > 0)
        scheme->applyDescription(section);
    return true;
}

namespace {

UIDescription* parseWith(UIDescriptionParser& parser, String& errorText, String& contextText)
{
    UIDescription* parsed = parser.parseDescription() ? parser.takeDescription(true) : nullptr;
    // Both texts are written on success too, so a good parse replaces the message of an earlier
    // failure.
    errorText.assign16(parser.errorText() ? parser.errorText() : u"");
    parser.lineText(contextText);
    return parsed;
}

} // namespace

UIDescription* UIWizard::parseDescription(FStream* stream)
{
    UIDescriptionParser parser(stream, nullptr);
    return parseWith(parser, errorText_, contextText_);
}

UIDescription* UIWizard::parseDescriptionText(const char* xml)
{
    UIDescriptionParser parser(xml ? xml : "", xml ? int32_t(std::strlen(xml)) : 0);
    return parseWith(parser, errorText_, contextText_);
}

// Takes the parsed description over from the caller. The first one becomes the wizard's own
// without another reference; it gets no presets or cursors, unlike in setDescription. The onLoad
// script runs only in that case, not when the text is merged into a description already there.
void UIWizard::mergeParsed(UIDescription* parsed, bool runOnLoad)
{
    if (description_) {
        description_->merge(parsed);
        return;
    }
    description_ = parsed;
    if (!resources_)
        resources_ = description_;
    if (runOnLoad)
        USkinScripts::runOnLoad(*description_);
}

bool UIWizard::loadResource(void* module, const char* name, bool merge)
{
    // A null name is looked up as an empty one. The scheme is not touched until the stream is
    // open, so a resource that is not found changes nothing.
    IPtr<RawResourceRef> resource =
        IPtr<RawResourceRef>::adopt(new (std::nothrow) RawResourceRef(module, ConstString(name ? name : "")));
    FStream* stream = resource ? resource->openStream() : nullptr;
    if (!stream)
        return false;
    // The parse writes the scheme section into the default scheme (or the wizard's own): a
    // resource that does not parse puts back what it held.
    SkinSchemeReading reading(ownScheme_, !merge, !merge && isSkinOptionSet(kSkinResetScheme));
    UIDescription* parsed = parseDescription(stream);
    stream->release();
    if (!parsed)
        return false;
    reading.keep();
    if (merge) {
        mergeParsed(parsed, false);
    } else {
        setDescription(parsed);
        // setDescription adds its own reference, hence the release; mergeParsed above takes the
        // caller's instead, hence none there.
        parsed->release();
    }
    return true;
}

void UIWizard::loadText(const char* xml)
{
    // As for a resource: a text that does not parse puts back what its scheme section wrote.
    SkinSchemeReading reading(ownScheme_, false, false);
    UIDescription* parsed = parseDescriptionText(xml);
    if (!parsed)
        return;
    reading.keep();
    mergeParsed(parsed, true);
}

// Merges the text and answers its first template. The node is not retained for the caller, and
// removeTemplate takes it out again.
FTagNode* UIWizard::parseText(const char* xml)
{
    // A text left unused (it does not parse or holds no template) leaves the scheme as it was.
    SkinSchemeReading reading(ownScheme_, false, false);
    UIDescription* parsed = parseDescriptionText(xml);
    if (!parsed)
        return nullptr;
    // The template is looked up before the merge, because afterwards the description's section may
    // begin with templates from earlier texts.
    FTagNode* section = parsed->getRootSection(kTagTemplates);
    FTagNode* first = section ? section->getChild(0) : nullptr;
    if (!first) {
        parsed->release();
        return nullptr;
    }
    reading.keep();
    mergeParsed(parsed, true);
    return first;
}

void UIWizard::removeTemplate(FTagNode* templateNode)
{
    FTagNode* section = description_ && templateNode ? description_->getRootSection(kTagTemplates) : nullptr;
    if (section)
        section->removeChild(templateNode);
}

String UIWizard::getValidationMessage() const
{
    String message(UTranslator::translateText(u"Skin validation failed: "));
    message.append(errorText_);
    message.append16(u"\n");
    message.append(contextText_);
    return message;
}

void UIWizard::showValidationError() const
{
    const String message = getValidationMessage();
    showAlert(message.text16(), kAlertWarning);
}

int64_t UIWizard::notify(FMessage* message)
{
    if (!message || !message->isId("ReloadDescription"))
        return CmObject::notify(message);
    // The message counts as handled even when the reload fails; the outcome is left in the error
    // texts.
    reload();
    return 1;
}

bool UIWizard::reload()
{
    if (!description_ || !description_->getFileSystem())
        return false;
    // Both belong to the description that the load replaces.
    IPtr<FFileSystem> fileSystem(description_->getFileSystem());
    const FPath path(description_->getPath());
    String origin(origin_);
    // A description installed through setDescription alone has no origin, so its full path names
    // it in messages.
    if (origin.isEmpty())
        path.getFullPath(origin);
    if (!loadDescription(fileSystem, path, origin))
        return false;
    // Dependents are told only after the new description is in place; a failed load leaves them
    // with the skin they know.
    notifySkinDependents();
    return true;
}

UIWizard* UIWizard::getCurrent()
{
    return currentWizard;
}

void UIWizard::setCurrent(UIWizard* wizard)
{
    currentWizard = wizard;
}

// Makes an empty description on first use, so the answer is null only when that allocation fails.
// The caller gets no reference.
UIDescription* UIWizard::getDescription()
{
    if (!description_) {
        description_ = new (std::nothrow) UIDescription();
        if (!resources_)
            resources_ = description_;
    }
    return description_;
}

// Installing the description already held does nothing: the origin stays and the onLoad script
// does not run again. Otherwise the new one is retained before the old one is released, and null
// leaves the wizard without a description.
void UIWizard::setDescription(UIDescription* description)
{
    if (description == description_)
        return;
    if (description)
        description->addRef();
    if (description_) {
        // The resources pointer holds no reference, so it is cleared before the release could
        // leave it pointing at a destroyed description.
        if (resources_ == description_)
            resources_ = nullptr;
        description_->release();
    }
    description_ = description;
    origin_.assign8("");
    if (description_) {
        resources_ = description_;
        // The description is already installed here, so the onLoad script finds it through the
        // wizard, with its presets loaded; the cursors follow the script.
        description_->loadPresets();
        USkinScripts::runOnLoad(*description_);
        description_->loadCursors();
    }
}

// Null while the program shuts down unless the wizard still exists, so callers have to check the
// answer.
UIWizard* UIWizard::getGlobal()
{
    if (!globalWizard && !isShuttingDown()) {
        static bool registered = false;
        globalWizard = new UIWizard();
        // The address of the pointer is registered, not the wizard, so once is enough: a wizard
        // made anew after releaseGlobal is reached through the same address.
        if (!registered) {
            registered = true;
            addSingleton(&globalWizard);
        }
    }
    return globalWizard;
}

UIWizard* UIWizard::peekGlobal()
{
    return globalWizard;
}

void UIWizard::releaseGlobal()
{
    UIWizard* wizard = globalWizard;
    // Cleared before the release, so that whatever runs during destruction and peeks at the global
    // wizard finds none instead of one half destroyed.
    globalWizard = nullptr;
    if (wizard)
        wizard->release();
}

void UIWizard::define(const char* name)
{
    // Names are stored once, which is why undefine can stop at the first match. "WINDOWS" counts
    // as defined already and is not stored, so undefine does not remove it.
    if (name && !isDefined(name))
        defines_.emplace_back(name);
}

void UIWizard::undefine(const char* name)
{
    if (!name)
        return;
    auto it = std::find(defines_.begin(), defines_.end(), name);
    if (it != defines_.end())
        defines_.erase(it);
}

bool UIWizard::isDefined(const char* name) const
{
    if (!name)
        return false;
    return std::strcmp(name, "WINDOWS") == 0 || std::find(defines_.begin(), defines_.end(), name) != defines_.end();
}

// Takes the caller's reference in either case: a variable the stack does not accept is released
// here, so after false it must not be used. popVariable hands the reference back to its caller.
bool UIWizard::pushVariable(UIWizardVariable* variable)
{
    if (!variable)
        return false;
    if (!variables_.push(variable)) {
        variable->release();
        return false;
    }
    return true;
}

UIWizardVariable* UIWizard::popVariable()
{
    return static_cast<UIWizardVariable*>(variables_.pop());
}

// Index 0 is the innermost variable, the one pushed last; the stack keeps the reference.
UIWizardVariable* UIWizard::getVariable(int32_t index) const
{
    return static_cast<UIWizardVariable*>(variables_.at(index));
}

// Replaces variable names wherever they occur in the text, even inside longer words. With
// translate set, the values put in are translated, not the text around them.
String UIWizard::substitute(const ConstString& text, bool translate) const
{
    String result(text);
    // The innermost variable first, so that an inner name that is part of an outer one wins.
    for (int32_t i = 0; i < variables_.count(); ++i) {
        const UIWizardVariable* variable = getVariable(i);
        if (!variable || !variable->getName() || !*variable->getName())
            continue;
        String value = variable->getValueText();
        if (translate) {
            value.toWideString();
            if (const char16_t* translated = UTranslator::translateText(value.text16()))
                value.assign16(translated);
        }
        // The text is built anew, the search going on behind each name replaced, so a value
        // holding the name is not expanded again and each variable costs one pass.
        String name(variable->getName());
        // Take "row$i_$i" and a variable "$i" of value "3". The first match at 3 appends "row" and
        // "3" and sets from to 5; the second at 6 appends "_" and "3" and sets it to 8, which
        // gives "row3_3".
        int32_t index = result.findNext(0, name);
        if (index < 0)
            continue;
        String built;
        int32_t from = 0;
        for (; index >= 0; index = result.findNext(from, name)) {
            String before;
            result.extract(before, from, index - from);
            built.append(before);
            from = index + name.length();
            // Values naming outer variables would double the text with every level of nesting:
            // a value that would take it past the limit leaves the name as it stands.
            const int64_t grown = int64_t(built.length()) + value.length() + (result.length() - from);
            built.append(grown <= kMaxSubstitutedLength ? ConstString(value) : ConstString(name));
        }
        String rest;
        result.extract(rest, from);
        built.append(rest);
        // The next variable outward works on this result, so an inner value that names an outer
        // variable is expanded too. An outer value naming an inner one stays as it is, since that
        // pass is over.
        result = built;
    }
    return result;
}

UValue* UIWizard::findValue(const char* name, IController* controller) const
{
    if (!name || !*name)
        return nullptr;
    String expanded = substitute(ConstString(name), false);
    // text8 is read below, so the text is converted to its 8-bit form first.
    expanded.toMultiByte();
    // The values of the skin's own value texts come first.
    if (UValue* shared = getGuiValue(expanded.text8(), controller))
        return shared;
    UValue* value = controller ? controller->getValue(expanded.text8()) : nullptr;
    // Then the preferences, by their "pref:" reference.
    if (!value)
        value = GPreferenceValueAccessor::getValue(expanded.text8());
    if (value)
        value->addRef();
    return value;
}

bool UIWizard::resolveColor(const char* text, UColor& colour) const
{
    if (!text || !*text)
        return false;
    String expanded = substitute(ConstString(text), false);
    expanded.toMultiByte();
    // Names of colours are looked up in the wizard's own scheme when it has one, else in the
    // program's default.
    return parseColor(expanded.text8(), colour, getScheme());
}

UValue* UIWizard::lookupElementValue(const FViewNode* element, IController* controller) const
{
    if (!element || element->getName().isEmpty())
        return nullptr;
    String name(element->getName());
    name.toMultiByte();
    return findValue(name.text8(), controller);
}

// Works through the words from left to right without precedence: "A OR B AND C" means (A OR B) AND
// C, so with A true and B and C false the result is false. A null or empty condition is false.
bool UIWizard::evaluateCondition(const char* condition, IController* controller) const
{
    if (!condition)
        return false;
    enum class Operator
    {
        kNone,
        kAnd,
        kOr,
        kXor,
    };
    bool result = false;
    bool negate = false;
    Operator pending = Operator::kNone;
    const char* p = condition;
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start)
            break;
        std::string word(start, size_t(p - start));
        if (word == "NOT") {
            // The pending operator is kept, so "A AND NOT B" negates B and then joins it; two NOT
            // words in a row cancel out.
            negate = !negate;
            continue;
        }
        if (word == "AND" || word == "OR" || word == "XOR") {
            pending = word == "AND" ? Operator::kAnd : word == "OR" ? Operator::kOr : Operator::kXor;
            continue;
        }
        // Substituted after the test for operator words, so a variable whose value is "AND" is
        // taken as an operand.
        String expanded = substitute(ConstString(word.c_str()), false);
        expanded.toMultiByte();
        const char* operand = expanded.text8() ? expanded.text8() : "";
        // The controller is asked about each operand, even when the result so far already decides
        // an AND or OR; a defined name makes the operand true when the controller does not.
        bool truth = (controller && controller->testCondition(operand)) || isDefined(operand);
        if (negate)
            truth = !truth;
        switch (pending) {
        // Without an operator the operand starts the result anew, which is how the first one
        // enters it.
        case Operator::kNone: result = truth; break;
        case Operator::kAnd: result = result && truth; break;
        case Operator::kOr: result = result || truth; break;
        case Operator::kXor: result = result != truth; break;
        }
        // NOT and the operator hold for one operand, so both are reset before the next word.
        negate = false;
        pending = Operator::kNone;
    }
    return result;
}

void UIWizard::addSkinDependent(ISkinDependent* dependent)
{
    // The dependent is not retained and has to be removed before it is destroyed; ISkinDependent
    // does so in its destructor.
    if (dependent)
        dependents_.push_back(dependent);
}

void UIWizard::removeSkinDependent(ISkinDependent* dependent)
{
    auto it = std::find(dependents_.begin(), dependents_.end(), dependent);
    if (it != dependents_.end())
        dependents_.erase(it);
}

void UIWizard::notifySkinDependents()
{
    // A snapshot, each entry checked again before it is told: a dependent may destroy others.
    std::vector<ISkinDependent*> snapshot(dependents_);
    for (ISkinDependent* dependent : snapshot) {
        // The check compares addresses and does not touch the object, so an entry destroyed
        // meanwhile is skipped. Dependents added during the round are not in the snapshot and are
        // not told.
        if (std::find(dependents_.begin(), dependents_.end(), dependent) != dependents_.end())
            dependent->skinChanged();
    }
}

UBitmap* UIWizard::findBitmap(const char* name) const
{
    // Bitmaps come from the resources pointer, which setDescription points at the new description;
    // without one the answer is null.
    return resources_ && name ? resources_->findBitmap(name) : nullptr;
}

UBitmapCollection* UIWizard::findBitmapCollection(const char* name) const
{
    return resources_ && name ? resources_->findBitmapCollection(name) : nullptr;
}

UScheme* UIWizard::findScheme(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // Registered schemes are asked first, so one registered as "main" or "dialog" takes the place
    // of the built-in meaning.
    if (UScheme* registered = findSchemeClass(name))
        return registered;
    if (std::strcmp(name, "main") == 0)
        return UDelegatingScheme::getDefaultScheme();
    if (std::strcmp(name, "dialog") == 0)
        return UDelegatingScheme::getDialogScheme();
    return nullptr;
}

bool registerViewBuilder(int32_t kind, ViewBuilder builder)
{
    if (!builder || kind < 0 || kind >= kTagKindCount)
        return false;
    // A later builder for the same kind replaces the earlier one. The table has one entry for each
    // kind from 0 to kTagKindCount - 1, which the check above keeps the index within.
    viewBuilders()[size_t(kind)] = builder;
    return true;
}

ViewBuilder findViewBuilder(int32_t kind)
{
    if (kind < 0 || kind >= kTagKindCount)
        return nullptr;
    // Null for a kind without a registered builder, the same answer as for one out of range.
    return viewBuilders()[size_t(kind)];
}

} // namespace vorn
