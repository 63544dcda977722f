// The tag table of the skin description elements: tag name and creation function by kind code.
// Each kind's line names its class's creation function once the kind exists; one line per kind.
#include "gui/skin/ftagnode.h"

#include "gui/skin/fbitmapfontnode.h"
#include "gui/skin/fimagenodes.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/fresnode.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/fscrollnodes.h"
#include "gui/skin/fslidernode.h"
#include "gui/skin/fstructurenodes.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/ftextnode.h"
#include "gui/skin/fviewnode.h"

#include <new>

namespace vorn {

namespace {

FTagNode* createUnknownNode()
{
    return new (std::nothrow) FTagNode;
}

} // namespace

const TagTableEntry kTagTable[kTagKindCount] = {
    {"unknown", createUnknownNode}, // 0
    {"comment", &FCommentNode::create}, // 1
    {"skin", &FSkinNode::create}, // 2
    {"header", &FHeaderNode::create}, // 3
    {"info", &FInfoNode::create}, // 4
    {"include", &FIncludeNode::create}, // 5
    {"resources", &FResourcesNode::create}, // 6
    {"res", createResNode}, // 7
    {"bitmap", createBitmapNode}, // 8
    {"filmstrip", createFilmstripNode}, // 9
    {"dbitmap", createDBitmapNode}, // 10
    {"themebitmap", createThemeBitmapNode}, // 11
    {"bitmapcollection", createBitmapCollectionNode}, // 12
    {"propertycollection", createPropertyCollectionNode}, // 13
    {"section", createSectionNode}, // 14
    {"cursor", createCursorNode}, // 15
    {"animation", createAnimationNode}, // 16
    {"fontres", nullptr}, // 17
    {"bitmapfont", createBitmapFontNode}, // 18
    {"shape", &FShapeNode::create}, // 19
    {"area", &FAreaNode::create}, // 20
    {"preset", createPresetNode}, // 21
    {"scheme", createSchemeNode}, // 22
    {"color", createColorNode}, // 23
    {"size", createSizeNode}, // 24
    {"brush", nullptr}, // 25
    {"pen", nullptr}, // 26
    {"translations", &FTranslationsNode::create}, // 27
    {"scripts", &FScriptsNode::create}, // 28
    {"script", &FScriptNode::create}, // 29
    {"definitions", &FDefinitionsNode::create}, // 30
    {"define", &FDefineNode::create}, // 31
    {"customsettings", &FCustomSettingsNode::create}, // 32
    {"customitem", &FCustomItemNode::create}, // 33
    {"templates", &FTemplatesNode::create}, // 34
    {"frame", &FFrameNode::create}, // 35
    {"row", &FRowNode::create}, // 36
    {"col", &FColNode::create}, // 37
    {"font", createFontNode}, // 38
    {"variant", &FVariantNode::create}, // 39
    {"controller", &FControllerNode::create}, // 40
    {"separated", createSeparatedNode}, // 41
    {"property", &FPropertyNode::create}, // 42
    {"for", &FForNode::create}, // 43
    {"set", &FSetNode::create}, // 44
    {"mutable", &FMutableNode::create}, // 45
    {"view", createViewNode}, // 46
    {"template", createTemplateNode}, // 47
    {"control", createControlNode}, // 48
    {"align", createAlignNode}, // 49
    {"alternative", createAlternativeNode}, // 50
    {"button", createButtonNode}, // 51
    {"helpbutton", createHelpButtonNode}, // 52
    {"switch", createSwitchNode}, // 53
    {"checkbox", createCheckBoxNode}, // 54
    {"radiobutton", createRadioButtonNode}, // 55
    {"radiogroup", createRadioGroupNode}, // 56
    {"scrollbar", createScrollBarNode}, // 57
    {"slider", createSliderNode}, // 58
    {"rangeslider", createRangeSliderNode}, // 59
    {"knob", createKnobNode}, // 60
    {"text", createTextNode}, // 61
    {"edit", createEditNode}, // 62
    {"valuebox", createValueBoxNode}, // 63
    {"rationalbox", createRationalBoxNode}, // 64
    {"updownbox", createUpDownBoxNode}, // 65
    {"optmenu", createOptMenuNode}, // 66
    {"opttoggle", createOptToggleNode}, // 67
    {"bitmaptext", createBitmapTextNode}, // 68
    {"image", createImageNode}, // 69
    {"label", createLabelNode}, // 70
    {"textview", createTextViewNode}, // 71
    {"expandable", createExpandableNode}, // 72
    {"rowcol", createRowColNode}, // 73
    {"rack", createRackNode}, // 74
    {"bitmapscale", createBitmapScaleNode}, // 75
    {"bitmapdisplay", createBitmapDisplayNode}, // 76
    {"decor", createDecorNode}, // 77
    {"multipane", createMultiPaneNode}, // 78
    {"listbox", createListBoxNode}, // 79
    {"progressbar", createProgressBarNode}, // 80
    {"bitmapradiobutton", createBitmapRadioButtonNode}, // 81
    {"graphics", createGraphicsNode}, // 82
    {"a", createLinkNode}, // 83
    {"customview", createCustomViewNode}, // 84
    {"scrolldisplay", createScrollDisplayNode}, // 85
    {"texteditor", createTextEditorNode}, // 86
    {"pathselector", createPathSelectorNode}, // 87
    {"scrollview", createScrollViewNode}, // 88
    {"matrix", createMatrixNode}, // 89
    {"columns", &FColumnsNode::create}, // 90
    {"column", &FColumnNode::create}, // 91
    {"extensible", createExtensibleNode}, // 92
    {"sizehandle", createSizeHandleNode}, // 93
    {"hoverpad", createHoverPadNode}, // 94
    {"dependentcontentview", createDependentContentNode}, // 95
    {"popupoverlaygadget", createPopupOverlayGadgetNode}, // 96
    {"keycommandmemo", createKeyCommandMemoNode}, // 97
    {"texture", createTextureNode}, // 98
    {"render", createRenderNode}, // 99
    {"dragpad", createDragPadNode}, // 100
    {"bitmaptextswitch", createBitmapTextSwitchNode}, // 101
};

} // namespace vorn
