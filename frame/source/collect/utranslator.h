// UTranslator, the translator of user-interface texts, with its public interface ITranslator.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/translationreader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class Buffer;
class CmBuffer;
class FPath;
class RawResourceRef;

// The translator as components see it.
class ITranslator : public FUnknown
{
public:
    // {ACA41C61-EEA9-4EFE-9C61-A09FFC185D47}; the second identifier gives the same interface.
    static const FUID& iid();
    // {43634416-41C1-4C3B-8559-3DE8AA53E652}
    static const FUID& iidSecond();

    // Adds the strings of a translation file in memory (languages are not read). 0 for success,
    // 1 for failure; the out value, when given, becomes 0.
    virtual tresult loadFromMemory(const void* data, int32_t size, int32_t* out) = 0;
    // A reserved slot: kNotImplemented.
    virtual tresult reserved() = 0;
    // Copies the current code (two letters and a terminator) into a buffer of 3 bytes.
    virtual tresult getLanguageCode(char* buffer) = 0;
    virtual tresult translateInto(const char16_t* key, char16_t* buffer, int32_t size) = 0;
    virtual const char16_t* translate(const char16_t* key) = 0;
    // 0 for success, 1 for failure.
    virtual tresult loadModuleResource(void* module, const char16_t* resourceName, const char* identifier) = 0;
    virtual tresult addLanguage(const char* code, const char16_t* name) = 0;
    virtual tresult addString(const char16_t* key, const char* code, const char16_t* text) = 0;
};

// One key and what it translates to.
struct TranslationPair
{
    const char16_t* key;
    const char16_t* translation;
};

// Maps English keys to the texts of the current language. One process translator exists from
// load to exit (instance), registered as the process-wide translator; further translators can
// be made (they are not registered). Not reference counted. No lock: it is filled on the GUI
// thread (init, module resources); look-ups may come from any thread once filling is over.
// Texts it answers live in its pool until it is destroyed; the process translator is never
// destroyed, so its texts stay valid until exit.
class UTranslator;

// The files of the translator; the storage layer installs them from a static initialiser.
// Without them no file is read or written.
class ITranslationFiles
{
public:
    virtual ~ITranslationFiles() = default;
    // The whole file; false when it is missing, unreadable or empty.
    virtual bool readFile(const FPath& path, Buffer& out) = 0;
    // The whole file of the name in the user settings folder, or in the program folder; false
    // before the application folders are known and as readFile.
    virtual bool readSettingsFile(const char16_t* name, Buffer& out) = 0;
    virtual bool readProgramFile(const char16_t* name, Buffer& out) = 0;
    // Replaces the file of the name in the user settings folder by the bytes; false when it
    // cannot be written or the folders are not known.
    virtual bool writeSettingsFile(const char16_t* name, const void* data, int32_t size) = 0;
};

// The user interface's part of the translator; the GUI installs it from a static initialiser.
// Without it the translator adds no preference and sets no skin variable.
class ITranslatorView
{
public:
    virtual ~ITranslatorView() = default;
    // Adds the translator's language preference to the process's preference manager.
    virtual void addLanguagePreference(UTranslator& translator) = 0;
    // Sets the skin variable "Language:Asia" when the skin wizard exists.
    virtual void markAsianLanguage() = 0;
};

class UTranslator : public ITranslationReceiver, public ITranslator
{
public:
    static constexpr uint32_t kBuckets = 2048;
    static constexpr int32_t kHashedUnits = 30;
    static constexpr uint32_t kPoolBlockSize = 40960;

    UTranslator();
    ~UTranslator() override;
    UTranslator(const UTranslator&) = delete;
    UTranslator& operator=(const UTranslator&) = delete;

    // The process translator, made on first use (and by a static initialiser at load).
    static UTranslator& instance();
    // The registered translator, or null.
    static UTranslator* registered();
    // Install the files and the user interface part (not owned; null removes). Static
    // initialisers or the start-up thread only.
    static void setFiles(ITranslationFiles* files);
    static void setView(ITranslatorView* view);
    // The translation of the key through the registered translator; the key itself when none
    // is registered. Any thread.
    static const char16_t* translateText(const char16_t* key);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // Start-up: reads "lang.cfg", loads "translation.xml" from the program folder or the
    // built-in translation, and settles the language. With disable set every look-up answers
    // the key and loads are ignored. Needs the application folders for the files.
    void init(bool disable);
    // The first two bytes of "lang.cfg" in the user settings folder become the current code;
    // anything else selects the user's interface language.
    void readLanguageConfig();
    // False when disabled, the file is missing or empty, or the parse fails (shown as alert).
    bool loadFromFile(const FPath& path, bool readLanguages);
    bool loadFromResource(const RawResourceRef& resource, bool readLanguages);
    bool loadFromMemory(const void* data, int32_t size, bool readLanguages);
    // Falls back to "us" (with an empty string table) when the current code is not listed,
    // then fixes the user-interface language index; for Japanese, Chinese and Korean it sets
    // the skin variable "Language:Asia" when the skin wizard exists.
    void selectLanguage();
    // Adds the language preference to the process's preference manager, nothing when there is
    // none: an option menu of the listed language names (or "American English (built-in)")
    // in the folder "General", showing the current language and storing the user's choice
    // through storeLanguageChoice. The preference refers to this translator, which must
    // outlive the manager. Called by init.
    void addLanguagePreference();
    // Takes the code (first two characters) and loads the translation; no "lang.cfg".
    void initWithLanguage(const char* code);
    // Takes the code and loads only the file; false without a path or when the load fails.
    bool initFromFile(const char* code, const FPath* path);

    // The key's translation, the English text of the key, or the key; null for null. The text
    // belongs to the translator (or is the key).
    const char16_t* translate(const char16_t* key) override;
    // kInvalidArgument for a null key or buffer or size 0; else the translation cut to
    // size - 1 characters and terminated, and 0.
    tresult translateInto(const char16_t* key, char16_t* buffer, int32_t size) override;
    // The key a translated (or English) text was made from; null when none.
    const char16_t* findKey(const char16_t* text) const;
    // The keys a formatted text may come from: keys continuing with "%s" where they leave the
    // text first, then those sharing the longest beginning with it; null when none shares one.
    std::unique_ptr<std::vector<TranslationPair>> findKeysForText(const char16_t* text) const;
    // The current code, or the system language's code before one is set.
    const char* currentLanguageCode() const;
    // The position of the current code in the language list; 0 when not listed.
    int32_t currentLanguageIndex() const;
    // Writes the listed language's code into "lang.cfg" and tells the user to restart (or that it
    // could not be saved); nothing when disabled, not listed or current. The language stays.
    void storeLanguageChoice(int32_t index);
    tresult loadModuleResource(void* module, const char16_t* resourceName, const char* identifier) override;
    // Checks that every translation keeps the key's "%" formats; false with the reader's error
    // text or "printf mismatch at line N", and the line. Shows no alert.
    static bool checkFormatString(const void* data, int32_t size, String& message, int32_t& line);

    tresult addLanguage(const char* code, const char16_t* name) override;
    tresult addString(const char16_t* key, const char* code, const char16_t* text) override;

    tresult loadFromMemory(const void* data, int32_t size, int32_t* out) override;
    tresult reserved() override { return kNotImplemented; }
    tresult getLanguageCode(char* buffer) override;

    bool isEnabled() const { return enabled_; }
    bool isDisabled() const { return disabled_; }
    int32_t countLanguages() const { return int32_t(languages_.size()); }
    // The code and name of a listed language; null out of range.
    const char* getLanguageCodeAt(int32_t index) const;
    const char16_t* getLanguageNameAt(int32_t index) const;
    int32_t countStrings() const { return stringCount_; }

private:
    struct Entry
    {
        const char16_t* key;
        const char16_t* translation;
    };

    struct Language
    {
        char code[3];
        const char16_t* name;
    };

    static uint32_t bucketOf(const char16_t* key);
    const Entry* findEntry(const char16_t* key) const;
    // A copy of the terminated text in the pool; null when memory is exhausted.
    const char16_t* copyToPool(const char16_t* text);
    void takeCode(const char* code);
    void clearStrings();
    void loadTranslation();

    std::vector<std::vector<Entry>> buckets_;
    int32_t stringCount_ = 0;
    std::vector<Language> languages_;
    std::vector<Entry> english_;
    const char* currentCode_ = nullptr;
    char codeBuffer_[3] = {0, 0, 0};
    std::vector<IPtr<CmBuffer>> pool_;
    std::vector<std::string> loadedResources_;
    bool enabled_ = false;
    bool disabled_ = false;
};

} // namespace vorn
