// The readers of translation files: the receiver interface ITranslationReceiver, the loader
// TranslationLoader that picks the UTF-8 reader (over the XML parser) or the 8-bit reader
// TranslationScanner, and the alert through which load errors reach the user.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// The answer of a receiver that ends the parse.
constexpr tresult kTranslationFailure = int32_t(0x80004005u);

// Takes what a reader finds: 0 taken, 1 not taken, kTranslationFailure ends the parse.
class ITranslationReceiver
{
public:
    virtual tresult addLanguage(const char* code, const char16_t* name) = 0;
    virtual tresult addString(const char16_t* key, const char* code, const char16_t* text) = 0;

protected:
    ~ITranslationReceiver() = default;
};

// Shows a load error to the user; installed by the application shell. While none is installed
// (null) errors are only kept in the loader. Any thread may install or show.
using TranslationAlert = void (*)(const char16_t* message);
// Answers the alert installed before.
TranslationAlert setTranslationAlert(TranslationAlert alert);
void showTranslationAlert(const char16_t* message);

// Parses one block of translation-file bytes into a receiver. The bytes are not copied: they
// must stay alive during load. One thread at a time.
class TranslationLoader
{
public:
    TranslationLoader(ITranslationReceiver& receiver, const void* data, int32_t size, bool readLanguages);

    // What the receiver was given before an error stays with it. A failure keeps the error text
    // and line, and with showErrors shows the text through the translation alert.
    bool load(bool showErrors);

    const String& getErrorText() const { return errorText_; }
    // The line reached when the parse failed; -1 before.
    int32_t getLine() const { return line_; }

    // True for data of more than 3 bytes that starts with the UTF-8 byte-order mark or declares
    // encoding="utf-8" (any case) within its first 127 bytes.
    static bool isUtf8(const void* data, int32_t size);

private:
    bool loadUtf8();

    ITranslationReceiver& receiver_;
    const uint8_t* data_;
    int32_t size_;
    bool readLanguages_;
    String errorText_;
    int32_t line_ = -1;
};

// The reader of 8-bit (Windows-1252, and code page 932 for Japanese texts) translation files,
// byte by byte with its own error texts. One thread at a time.
class TranslationScanner
{
public:
    static constexpr int32_t kBufferSize = 32768;
    static constexpr int32_t kMaxAttributes = 8;

    TranslationScanner(ITranslationReceiver& receiver, const uint8_t* data, int32_t size, bool readLanguages);

    // True when the document is complete; else getErrorText and getLine tell why and where.
    bool parse();

    const String& getErrorText() const { return errorText_; }
    // Line ends passed so far, counted from 0.
    int32_t getLine() const { return line_; }

private:
    enum class Kind
    {
        kTranslation,
        kLanguageTable,
        kStringTable,
        kLanguage,       // a language of the language table
        kString,
        kTranslationText // a language element of a string
    };

    struct Element
    {
        std::string name;
        Kind kind;
    };

    struct Attribute
    {
        std::string name;
        std::string value;
    };

    bool atEnd() const { return position_ >= size_ || data_[position_] == 0; }
    uint8_t peek(int32_t ahead = 0) const;
    void advance();
    bool startsWith(const char* text) const;
    void skipBlanks();
    bool inText() const;

    bool fail(const char* message);
    bool readSkipped(const char* end, const char* tooLong, const char* notClosed);
    bool readName(std::string& name);
    bool readAttributeValue(std::string& value);
    bool readStartTag();
    bool enterElement(const std::string& name, const std::vector<Attribute>& attributes, bool empty);
    bool readEndTag();
    bool readText();
    bool handleText(const std::string& text);

    ITranslationReceiver& receiver_;
    const uint8_t* data_;
    int32_t size_;
    bool readLanguages_;
    int32_t position_ = 0;
    int32_t line_ = 0;
    uint8_t lastLineEnd_ = 0;
    std::vector<Element> open_;
    std::string languageCode_;
    std::string key_;
    String errorText_;
};

} // namespace vorn
