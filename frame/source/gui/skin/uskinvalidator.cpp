// USkinValidator: the checks a skin description passes before it is used.
#include "gui/skin/uskinvalidator.h"

#include "gui/skin/fstructurenodes.h"
#include "gui/skin/ftagnode.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Checks a skin description and reports the first problem found as a message, a line and a file.
// check() runs three passes in order, for unknown elements, for bitmap names without a resource
// and for templates that build each other in a cycle, and a failing pass keeps the later ones from
// running. The last two walk the element tree through elementsBelow(). The failure record is
// written only when a check fails, so it holds nothing new after a success.
void describe(const UIDescription& description, int32_t file, int32_t line, const std::string& message,
              UIDescription::LoadFailure& failure)
{
    failure.error.assignUtf8(message.c_str());
    failure.line.printf16(u"Line %d", line);
    failure.file = description.getSourceFile(file);
}

void fail(const UIDescription& description, const FTagNode& element, const std::string& message,
          UIDescription::LoadFailure& failure)
{
    describe(description, element.getSourceFile(), element.getSourceLine(), message, failure);
}

// Every element below the section, depth first in document order.
std::vector<FTagNode*> elementsBelow(const FTagNode* section)
{
    // An explicit stack replaces recursion, so deep nesting uses heap memory and not the call
    // stack. next runs parallel to stack and holds the position of the next child to visit in each
    // open node. A section with children A and B, where A holds A1, gives A, A1, B.
    std::vector<FTagNode*> ordered;
    std::vector<const FTagNode*> stack{section};
    std::vector<int32_t> next{0};
    while (!stack.empty()) {
        const FTagNode* node = stack.back();
        int32_t& index = next.back();
        if (index >= node->countChildren()) {
            stack.pop_back();
            next.pop_back();
            continue;
        }
        // The index must advance before next.push_back() below, which may move the storage that
        // the reference points into.
        FTagNode* child = node->getChild(index++);
        ordered.push_back(child);
        stack.push_back(child);
        next.push_back(0);
    }
    return ordered;
}

std::string textOf(const FString& text)
{
    // A std::string must not be built from a null pointer, so null becomes the empty text.
    const char* bytes = text.text8();
    return bytes ? bytes : "";
}

std::string nameOf(const FTagNode& element)
{
    return textOf(element.getName());
}

// The root's section of that kind when the description has one (none is made).
FTagNode* existingSection(const UIDescription& description, int32_t kind)
{
    const FTagNode* root = description.getRoot();
    for (int32_t i = 0; root && i < root->countChildren(); ++i) {
        if (root->getChild(i)->getKind() == kind)
            return root->getChild(i);
    }
    return nullptr;
}

// The variable names that "for" and "mutable" elements of the templates declare. The builder
// replaces them wherever they occur in a bitmap name, also in a template a mutable builds as its
// child, so a name holding one is known only while building.
std::vector<std::string> declaredVariables(const UIDescription& description)
{
    std::vector<std::string> names;
    const FTagNode* section = existingSection(description, kTagTemplates);
    if (!section)
        return names;
    for (const FTagNode* element : elementsBelow(section)) {
        std::string declared;
        if (element->getKind() == kTagFor)
            declared = textOf(static_cast<const FForNode*>(element)->getVariable());
        else if (element->getKind() == kTagMutable)
            declared = textOf(static_cast<const FMutableNode*>(element)->getVariable());
        // Splits the text at each '|'. For "a|b" the first round takes "a" with stop 1, the second
        // starts at 2, finds no bar, stops at the size 3 and takes "b"; start is then 4 and the
        // loop ends.
        size_t start = 0;
        while (start <= declared.size()) {
            const size_t stop = std::min(declared.find('|', start), declared.size());
            // Empty pieces, as in "a||b", must stay out: an empty name is found in every text, so
            // holdsVariable() would exempt every reference from the check.
            if (stop > start)
                names.push_back(declared.substr(start, stop - start));
            start = stop + 1;
        }
    }
    return names;
}

bool holdsVariable(const char* name, const std::vector<std::string>& variables)
{
    const std::string text(name);
    // A match anywhere in the name counts: with a variable "on", the name "button" holds it too.
    return std::any_of(variables.begin(), variables.end(),
                       [&text](const std::string& variable) { return text.find(variable) != std::string::npos; });
}

void failForMemory(const UIDescription& description, UIDescription::LoadFailure& failure)
{
    // No single element is to blame, so the line stays empty and the file is the one with index 0.
    failure.error.assign16(u"Out of memory while checking the skin.");
    failure.line = String();
    failure.file = description.getSourceFile(0);
}

} // namespace

bool USkinValidator::check(UIDescription& description, UIDescription::LoadFailure& failure)
{
    // The passes build vectors and strings as they go. Running out of memory in one becomes a
    // failed check; other exceptions pass on to the caller.
    try {
        return checkUnknownElements(description, failure) && checkBitmapReferences(description, failure)
               && checkTemplateCycles(description, failure);
    } catch (const std::bad_alloc&) {
        failForMemory(description, failure);
        return false;
    }
}

bool USkinValidator::checkUnknownElements(const UIDescription& description, UIDescription::LoadFailure& failure)
{
    const std::vector<UIDescription::UnknownElement>& unknown = description.getUnknownElements();
    if (unknown.empty())
        return true;
    const UIDescription::UnknownElement& first = unknown.front();
    describe(description, first.file, first.line, "Unknown element '" + first.tag + "'.", failure);
    return false;
}

bool USkinValidator::checkBitmapReferences(UIDescription& description, UIDescription::LoadFailure& failure)
{
    // The attributes that name a bitmap resource, or a bitmap collection, that the view-tree
    // builder and the resources look up by that name; kind 0 stands for every element.
    struct Reference
    {
        int32_t kind;
        const char* attribute;
        // The kind of element that must carry the name among the resources.
        int32_t resource;
        // The word that opens the message, as in "Bitmap 'dial' is not defined."
        const char* what;
    };
    static const Reference kReferences[] = {
        {0, "bitmap", kTagBitmap, "Bitmap"},
        {0, "bitmaps", kTagBitmapCollection, "Bitmap collection"},
        {kTagSlider, "handle", kTagBitmap, "Bitmap"},
        {kTagSlider, "background", kTagBitmap, "Bitmap"},
        {kTagKnob, "handle", kTagBitmap, "Bitmap"},
        {kTagKnob, "background", kTagBitmap, "Bitmap"},
    };
    FTagNode* resources = existingSection(description, kTagResources);
    // Gathered once, ahead of the loops, as each reference in both sections is held against the
    // whole list.
    const std::vector<std::string> variables = declaredVariables(description);
    for (int32_t kind : {kTagResources, kTagTemplates}) {
        FTagNode* section = existingSection(description, kind);
        if (!section)
            continue;
        for (FTagNode* element : elementsBelow(section)) {
            for (const Reference& reference : kReferences) {
                // A slider is checked against four rows: the two for every element and its own
                // "handle" and "background".
                if (reference.kind != 0 && reference.kind != element->getKind())
                    continue;
                const char* name = element->getReferenceAttribute(reference.attribute);
                // An absent or empty attribute refers to nothing and passes. Without a resources
                // section, a name that is set and holds no variable fails.
                if (name && *name && !holdsVariable(name, variables)
                    && !(resources && resources->lookupChild(name, reference.resource))) {
                    fail(description, *element, std::string(reference.what) + " '" + name + "' is not defined.", failure);
                    return false;
                }
            }
        }
    }
    return true;
}

bool USkinValidator::checkTemplateCycles(UIDescription& description, UIDescription::LoadFailure& failure)
{
    FTagNode* section = existingSection(description, kTagTemplates);
    if (!section)
        return true;
    // A "view" naming a template builds that template in its place, a "mutable" builds the
    // template its child names: those are the edges.
    struct Use
    {
        // The element that makes the use; its file and line go into the report.
        FTagNode* view;
        // The position of the used template in the templates vector, which also indexes uses and
        // state.
        int32_t target;
    };
    std::vector<FTagNode*> templates;
    for (int32_t i = 0; i < section->countChildren(); ++i) {
        if (section->getChild(i)->getKind() == kTagTemplate)
            templates.push_back(section->getChild(i));
    }
    std::vector<std::vector<Use>> uses(templates.size());
    for (size_t t = 0; t < templates.size(); ++t) {
        for (FTagNode* element : elementsBelow(templates[t])) {
            std::string target;
            if (element->getKind() == kTagView)
                target = nameOf(*element);
            else if (element->getKind() == kTagMutable)
                target = textOf(static_cast<FMutableNode*>(element)->getChildName());
            if (target.empty())
                continue;
            // A name that leads to none of the collected templates gives no edge, so this pass
            // does not report it.
            FTagNode* used = description.findTemplate(target.c_str());
            const auto at = std::find(templates.begin(), templates.end(), used);
            if (at != templates.end())
                uses[t].push_back(Use{element, int32_t(at - templates.begin())});
        }
    }

    // Depth first over the uses; a use of a template still on the path closes a cycle.
    enum State : uint8_t { kUnvisited, kOnPath, kDone };
    // kOnPath marks the templates being followed right now, and kDone those whose uses have all
    // been followed without closing a cycle. A template used by two others is therefore walked
    // once and is not taken for a cycle.
    std::vector<State> state(templates.size(), kUnvisited);
    for (size_t start = 0; start < templates.size(); ++start) {
        if (state[start] != kUnvisited)
            continue;
        std::vector<int32_t> path{int32_t(start)};
        std::vector<size_t> next{0};
        state[start] = kOnPath;
        while (!path.empty()) {
            const int32_t current = path.back();
            // As in elementsBelow(), this reference is used up before next grows.
            size_t& index = next.back();
            if (index >= uses[size_t(current)].size()) {
                state[size_t(current)] = kDone;
                path.pop_back();
                next.pop_back();
                continue;
            }
            const Use& use = uses[size_t(current)][index++];
            if (state[size_t(use.target)] == kOnPath) {
                std::string chain;
                // The chain starts at the repeated template, not at the start of the path. If A
                // uses B, B uses C and C uses B, the path is A, B, C and the message reads "B > C
                // > B"; a template that uses itself gives "A > A". The reported place is the
                // element that closes the cycle, here the one in C.
                const auto from = std::find(path.begin(), path.end(), use.target);
                for (auto it = from; it != path.end(); ++it)
                    chain += nameOf(*templates[size_t(*it)]) + " > ";
                chain += nameOf(*templates[size_t(use.target)]);
                fail(description, *use.view, "Templates use each other in a cycle: " + chain + ".", failure);
                return false;
            }
            if (state[size_t(use.target)] == kUnvisited) {
                state[size_t(use.target)] = kOnPath;
                path.push_back(use.target);
                next.push_back(0);
            }
        }
    }
    return true;
}

} // namespace vorn
