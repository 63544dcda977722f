// FBitmapFontNode: its attributes, the reading of character widths and the fallback font.
#include "gui/skin/fbitmapfontnode.h"

#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/graphics/ufont.h"
#include "gui/skin/fschemenode.h"
#include "gui/skin/ftagattributes.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace vorn {

namespace {

String textOf(const char* text)
{
    return String(text ? text : "");
}

// The width truncated to an integer; values beyond the integer range are held at its end.
int32_t widthOf(double value)
{
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

bool isSeparator(char c)
{
    return c == ',' || c == ';';
}

} // namespace

FBitmapFontNode::FBitmapFontNode() = default;

FBitmapFontNode::~FBitmapFontNode()
{
    setFont(nullptr);
}

void FBitmapFontNode::setFont(UBitmapFont* font)
{
    if (font)
        font->addRef();
    if (font_)
        font_->release();
    font_ = font;
}

void FBitmapFontNode::readAttributes(const CmArray& attributes)
{
    FTagNode::readAttributes(attributes);
    bitmapName_ = textOf(getAttribute(attributes, "bitmap"));
    chars_ = textOf(getAttribute(attributes, "chars"));
    charWidths_ = textOf(getAttribute(attributes, "charwidth"));
    columns_ = int16_t(getAttributeInt(attributes, "columns", 1));
    givenWidth_ = int16_t(getAttributeInt(attributes, "givenwidth", 0));
    fallback_ = textOf(getAttribute(attributes, "fallback"));
}

void FBitmapFontNode::writeAttributes(CmArray& attributes) const
{
    FTagNode::writeAttributes(attributes);
    setAttribute(attributes, "bitmap", bitmapName_.text8());
    setAttribute(attributes, "chars", chars_.text8());
    setAttribute(attributes, "charwidth", charWidths_.text8());
    setAttributeInt(attributes, "columns", columns_);
    setAttributeInt(attributes, "givenwidth", givenWidth_);
    setAttribute(attributes, "fallback", fallback_.text8());
}

const char* FBitmapFontNode::getReferenceAttribute(const char* name) const
{
    if (std::strcmp(name, "bitmap") == 0)
        return bitmapName_.text8();
    return FTagNode::getReferenceAttribute(name);
}

void applyCharWidths(const FBitmapFontNode& element, const CharWidthSetter& setter)
{
    const char* text = element.getCharWidths().text8();
    if (!text)
        return;
    const std::string widths(text);
    const size_t n = widths.size();
    int32_t state = 1;
    bool bracket = false;
    uint8_t first = 0;
    uint8_t last = 0;
    std::string number;
    for (size_t i = 0; i < n; ++i) {
        char c = widths[i];
        if (state == 1) {
            first = last = uint8_t(c);
            bracket = c == '[';
            state = 2;
            continue;
        }
        if (state == 2) {
            if (bracket && i + 3 < n && widths[i + 1] == '-' && widths[i + 3] == ']') {
                first = uint8_t(widths[i]);
                last = uint8_t(widths[i + 2]);
                bracket = false;
                i += 4;
                if (i >= n)
                    break;
                c = widths[i];
            }
            if (c == '=')
                state = 3;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            number.push_back(c);
            continue;
        }
        if (!isSeparator(c))
            continue;
        double value = 0;
        if (!number.empty() && String(number.c_str()).scanFloat(value, 0, false) && first <= last) {
            const bool factor = number.find('.') != std::string::npos && value <= 1.0;
            for (int32_t character = first; character <= last; ++character) {
                if (factor && setter.setFactor)
                    setter.setFactor(uint8_t(character), float(value));
                else if (!factor && setter.setWidth)
                    setter.setWidth(uint8_t(character), widthOf(value));
            }
        }
        number.clear();
        state = 1;
    }
}

const UFont& makeFallbackFont(FBitmapFontNode& element)
{
    CmArray* attributes = makeAttributeList();
    const char* text = element.getFallback().text8();
    const std::string fallback(text ? text : "");
    for (size_t start = 0; attributes && start <= fallback.size();) {
        size_t end = fallback.find('|', start);
        if (end == std::string::npos)
            end = fallback.size();
        String part(fallback.substr(start, end - start).c_str());
        part.trim();
        const int32_t colon = part.findNextChar8(0, ':');
        if (colon > 0) {
            String name;
            String value;
            part.extract(name, 0, colon);
            part.extract(value, colon + 1);
            name.toMultiByte(kCodePageUtf8);
            value.toMultiByte(kCodePageUtf8);
            setAttribute(*attributes, name.text8(), value.text8());
        }
        start = end + 1;
    }
    FFontNode font;
    if (attributes) {
        font.readAttributes(*attributes);
        attributes->release();
    }
    auto made = std::make_unique<UFont>();
    if (!font.makeFont(*made))
        *made = UFont();
    element.fallbackFont_ = std::move(made);
    return *element.fallbackFont_;
}

FTagNode* createBitmapFontNode()
{
    return new (std::nothrow) FBitmapFontNode;
}

// ---- compiled record ----

bool FBitmapFontNode::readCompiled(FStreamer& reader)
{
    return FTagNode::readCompiled(reader) && readCompiledString(reader, bitmapName_) && readCompiledString(reader, chars_)
           && reader.readInt16(columns_) && reader.readInt16(givenWidth_) && readCompiledString(reader, charWidths_)
           && readCompiledString(reader, fallback_);
}

bool FBitmapFontNode::writeCompiled(FStreamer& writer) const
{
    return FTagNode::writeCompiled(writer) && writeCompiledString(writer, bitmapName_)
           && writeCompiledString(writer, chars_) && writer.writeInt16(columns_) && writer.writeInt16(givenWidth_)
           && writeCompiledString(writer, charWidths_) && writeCompiledString(writer, fallback_);
}

} // namespace vorn
