// The translator of user-interface texts.
#include "collect/utranslator.h"

#include "base/buffer.h"
#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/cmbuffer.h"
#include "collect/fmemorystream.h"
#include "collect/rawresourceref.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslatedstring.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {

// Turns user-interface keys into the texts of one language and keeps them for the life of a
// translator. A loader parses translation data from a file, a resource or memory for a receiver,
// and the translator is that receiver: its addLanguage and addString copy texts into a pool and
// file them by key. The language code must be set before a load, because addString keeps just the
// texts of the current code and, apart from them, differing "us" texts. Look-ups try the current
// language, then the "us" texts, then answer the key. Separate helpers compare the "%" formats of
// key and translation, both while loading and for a stand-alone check.
UTranslator* gRegistered = nullptr;
// Null by constant initialisation, which comes before any static initialiser runs, so a setFiles
// or setView call from another unit's initialiser is not overwritten afterwards.
ITranslationFiles* gFiles = nullptr;
ITranslatorView* gView = nullptr;

const UTranslatedString kRestartText("You must restart the application for the language switch to take effect.");
const UTranslatedString kNotStoredText("The language choice could not be saved.");

constexpr const char16_t* kTranslationFileName = u"translation.xml";
constexpr const char16_t* kLanguageFileName = u"lang.cfg";

// Two nulls count as the same text, while a null differs from an empty text.
bool sameText(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

int32_t textLength(const char16_t* text)
{
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Whether a translation keeps the key's "%" formats: for each "%" of the key, the next "%" of
// the text after the one matched before is followed by the same character, where the key's is a
// letter. "=" stands for the key and keeps them.
bool keepsFormats(const char16_t* key, const char16_t* text)
{
    if (sameText(text, u"="))
        return true;
    const char16_t* searched = text;
    for (const char16_t* k = key; *k; ++k) {
        if (*k != u'%')
            continue;
        const char16_t* found = searched;
        while (*found && *found != u'%')
            ++found;
        char16_t translated = 0;
        if (*found) {
            translated = found[1];
            // The next search starts behind this "%", so formats are matched in order: key "%s of
            // %d" with text "%d of %s" fails at the first pair, s against d. When the text runs
            // out of "%", translated stays 0 and a letter in the key fails.
            searched = found + 1;
        } else {
            searched = found;
        }
        const char16_t wanted = k[1];
        if (wanted != translated && isLetterUnit(wanted))
            return false;
    }
    return true;
}

// The arguments a format reads, one letter pair each, in order: its size ("-" for none) and the
// kind of its conversion, integers and floating-point numbers each one kind whatever their form;
// a "*" width or precision reads an int. Flags, widths and precisions change no argument, "%%"
// reads none; any other letter, "$" or "'" in a conversion's place is a kind of its own.
std::u16string argumentsRead(const char16_t* format)
{
    // Two formats take the same arguments exactly when these strings are equal. For "%-5.*lld %s"
    // the flag and the width 5 add nothing, the "*" adds "-i", "lld" adds "qi" and "%s" adds "-s",
    // giving "-iqi-s".
    std::u16string read;
    // strchr also finds the set's terminator, so a zero unit has to be excluded first. The limit
    // 0x80 keeps the narrowing cast from turning a wide unit into a letter: 0x0164 would become
    // 0x64, which is "d".
    const auto isOneOf = [](char16_t c, const char* set) { return c != 0 && c < 0x80 && std::strchr(set, char(c)); };
    for (const char16_t* f = format; *f;) {
        if (*f++ != u'%')
            continue;
        if (*f == u'%') {
            ++f;
            continue;
        }
        while (isOneOf(*f, "-+ #0"))
            ++f;
        // A width, then a precision: a '*' in either reads an int of its own.
        const auto skipCount = [&] {
            if (*f == u'*') {
                read += u"-i";
                ++f;
            }
            while (*f >= u'0' && *f <= u'9')
                ++f;
        };
        skipCount();
        if (*f == u'.') {
            ++f;
            skipCount();
        }
        char16_t size = u'-';
        // The three-unit sizes must be tried before the single "I" below, which would otherwise
        // take the "I" and leave the digits as the conversion. "%I64d" and "%lld" both give "qi",
        // while "%I32d" gives "-i" like "%d".
        if (f[0] == u'I' && f[1] == u'6' && f[2] == u'4') {
            size = u'q';
            f += 3;
        } else if (f[0] == u'I' && f[1] == u'3' && f[2] == u'2') {
            f += 3;
        } else if ((f[0] == u'h' && f[1] == u'h') || (f[0] == u'l' && f[1] == u'l')) {
            size = f[0] == u'h' ? u'H' : u'q';
            f += 2;
        } else if (isOneOf(f[0], "hlwzjtLI")) {
            // Spellings of the same size are merged, "w" into "l" and "I" into "z", so "%ws"
            // equals "%ls" and "%Iu" equals "%zu".
            size = f[0] == u'w' ? u'l' : f[0] == u'I' ? u'z' : f[0];
            ++f;
        }
        const char16_t conversion = *f;
        // A format that ends before its conversion, such as "50%", adds no pair for it.
        if (conversion == 0)
            break;
        ++f;
        if (isOneOf(conversion, "diouxXc"))
            read += {size, u'i'};
        else if (isOneOf(conversion, "fFeEgGaA"))
            read += {size, u'f'};
        else if (isOneOf(conversion, "psSCn"))
            read += {size, conversion};
        else if (isOneOf(conversion, "$'") || (conversion >= u'a' && conversion <= u'z') ||
                 (conversion >= u'A' && conversion <= u'Z'))
            // The C library reads these as a positional argument, a flag, a size or a
            // conversion of its own: the arguments they take cannot be told, so they count.
            read += {u'?', conversion};
    }
    return read;
}

// The receiver of UTranslator::checkFormatString: every translation must keep the key's
// "%" formats.
class FormatChecker : public ITranslationReceiver
{
public:
    tresult addLanguage(const char* code, const char16_t* name) override { return kResultFalse; }

    tresult addString(const char16_t* key, const char* code, const char16_t* text) override
    {
        if (!key || !text || keepsFormats(key, text))
            return kResultOk;
        mismatch = true;
        return kTranslationFailure;
    }

    // Lets checkFormatString tell a format mismatch from an error of the reader itself, since load
    // answers false for both.
    bool mismatch = false;
};

// Hands out the existing registered translator instead of making one. Its addRef and release count
// nothing, so a caller's release never destroys it. The cast goes through ITranslator, the same
// base that queryInterface answers.
FUnknown* createRegisteredTranslator()
{
    UTranslator* translator = UTranslator::registered();
    if (!translator)
        return nullptr;
    translator->addRef();
    return static_cast<ITranslator*>(translator);
}

MetaClass translatorClass(nullptr, &createRegisteredTranslator, ITranslator::iid().data(), &CmObject::metaClass);
MetaClass translatorClassSecond(nullptr, &createRegisteredTranslator, ITranslator::iidSecond().data(),
                                &CmObject::metaClass);

// The process translator exists from load on.
[[maybe_unused]] UTranslator& gProcessTranslator = UTranslator::instance();

} // namespace

const FUID& ITranslator::iid()
{
    static const FUID id = FUID::fromInts(0xACA41C61, 0xEEA94EFE, 0x9C61A09F, 0xFC185D47);
    return id;
}

const FUID& ITranslator::iidSecond()
{
    static const FUID id = FUID::fromInts(0x43634416, 0x41C14C3B, 0x85593DE8, 0xAA53E652);
    return id;
}

UTranslator::UTranslator() : buckets_(kBuckets)
{
    // The first translator made takes the slot and later ones leave it alone. The destructor
    // clears the slot only when it holds that same object, so destroying a further translator does
    // not unregister the first.
    if (!gRegistered)
        gRegistered = this;
}

UTranslator::~UTranslator()
{
    if (gRegistered == this)
        gRegistered = nullptr;
}

UTranslator& UTranslator::instance()
{
    // Never destroyed: cached texts of static records point into its pool until exit.
    static UTranslator* translator = new UTranslator;
    return *translator;
}

UTranslator* UTranslator::registered() { return gRegistered; }

const char16_t* UTranslator::translateText(const char16_t* key)
{
    UTranslator* translator = gRegistered;
    return translator ? translator->translate(key) : key;
}

tresult UTranslator::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid().equals(iid) || ITranslator::iid().equals(iid) || ITranslator::iidSecond().equals(iid)) {
        *obj = static_cast<ITranslator*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32_t UTranslator::bucketOf(const char16_t* key)
{
    // The remainder taken at each step keeps h below kBuckets, so the product cannot overflow 32
    // bits. "Hi" gives 72, then 72 * 63 + 105 = 4641, and 4641 % 2048 = 545. Keys that agree in
    // their first kHashedUnits units share a bucket, which is why findEntry compares whole keys.
    uint32_t h = 0;
    for (int32_t i = 0; i < kHashedUnits && key[i]; ++i)
        h = (h * 63 + uint32_t(key[i])) % kBuckets;
    return h;
}

// The answer points into a bucket's vector, so it holds only until that bucket is next added to or
// cleared. The texts it refers to lie in the pool and outlast that.
const UTranslator::Entry* UTranslator::findEntry(const char16_t* key) const
{
    for (const Entry& entry : buckets_[bucketOf(key)])
        if (sameText(entry.key, key))
            return &entry;
    return nullptr;
}

const char16_t* UTranslator::copyToPool(const char16_t* text)
{
    // The size includes the terminator, so "abc" takes 8 bytes. Each copy takes an even number of
    // bytes, which keeps the next one aligned for char16_t.
    uint32_t bytes = uint32_t(textLength(text) + 1) * sizeof(char16_t);
    // Just the newest block is tried, and space left in older ones stays unused. A block is never
    // enlarged once texts lie in it, since a move would break the pointers already handed out.
    CmBuffer* block = pool_.empty() ? nullptr : pool_.back().get();
    if (!block || block->getSize() - block->getFill() < bytes) {
        // A text larger than a block gets a block of its own size.
        IPtr<CmBuffer> fresh = IPtr<CmBuffer>::adopt(new CmBuffer(bytes > kPoolBlockSize ? bytes : kPoolBlockSize));
        // A block smaller than requested is taken as a failed allocation and is not added to the
        // pool.
        if (fresh->getSize() < bytes)
            return nullptr;
        pool_.push_back(fresh);
        block = fresh.get();
    }
    uint8_t* at = block->getData() + block->getFill();
    std::memcpy(at, text, bytes);
    block->setFillSize(block->getFill() + bytes);
    return reinterpret_cast<const char16_t*>(at);
}

void UTranslator::takeCode(const char* code)
{
    currentCode_ = codeBuffer_;
    codeBuffer_[0] = code && code[0] ? code[0] : 0;
    // The second character is read only after a non-zero first one, so an empty code is not read
    // past its terminator. A null code also becomes an empty code, and currentCode_ is non-null
    // from here on.
    codeBuffer_[1] = code && code[0] ? code[1] : 0;
    codeBuffer_[2] = 0;
}

void UTranslator::clearStrings()
{
    // Only the entries go. The pool keeps their texts, so pointers answered earlier stay valid,
    // and the "us" texts in english_ remain available to translate.
    for (std::vector<Entry>& bucket : buckets_)
        bucket.clear();
    stringCount_ = 0;
}

void UTranslator::init(bool disable)
{
    enabled_ = true;
    disabled_ = disable;
    if (disable)
        return;
    readLanguageConfig();
    loadTranslation();
    // Must follow the load: the language list is filled by it, and with an empty list any code
    // would fall back to "us".
    selectLanguage();
    addLanguagePreference();
}

void UTranslator::addLanguagePreference()
{
    if (gView)
        gView->addLanguagePreference(*this);
}

void UTranslator::setFiles(ITranslationFiles* files) { gFiles = files; }

void UTranslator::setView(ITranslatorView* view) { gView = view; }

void UTranslator::readLanguageConfig()
{
    currentCode_ = codeBuffer_;
    codeBuffer_[0] = codeBuffer_[1] = codeBuffer_[2] = 0;
    Buffer content;
    if (gFiles && gFiles->readSettingsFile(kLanguageFileName, content) && content.getFill() >= 2) {
        codeBuffer_[0] = char(content.getData()[0]);
        codeBuffer_[1] = char(content.getData()[1]);
    }
    // The buffer was zeroed, so a missing file, a file of one byte or a zero among the first two
    // bytes leaves a length other than 2. A file holding "de" and a line break still gives "de".
    // Two non-zero bytes of any kind pass here; selectLanguage later replaces a code that is not
    // listed.
    if (std::strlen(codeBuffer_) != 2)
        takeCode(UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex()));
}

void UTranslator::loadTranslation()
{
    Buffer content;
    bool loaded = !disabled_ && gFiles && gFiles->readProgramFile(kTranslationFileName, content) &&
                  loadFromMemory(content.getData(), int32_t(content.getFill()), true);
    // The built-in resource serves both when the file cannot be read and when it does not parse.
    // If that fails too, nothing is reported from here and look-ups can still answer the key.
    if (!loaded) {
        IPtr<RawResourceRef> resource = IPtr<RawResourceRef>::adopt(new RawResourceRef(nullptr, ConstString(kTranslationFileName)));
        loadFromResource(*resource, true);
    }
}

bool UTranslator::loadFromFile(const FPath& path, bool readLanguages)
{
    if (disabled_)
        return false;
    Buffer content;
    if (!gFiles || !gFiles->readFile(path, content))
        return false;
    return loadFromMemory(content.getData(), int32_t(content.getFill()), readLanguages);
}

bool UTranslator::loadFromResource(const RawResourceRef& resource, bool readLanguages)
{
    if (disabled_ || resource.getSize() <= 0)
        return false;
    FStream* stream = resource.openStream();
    if (!stream)
        return false;
    bool ok;
    // A memory stream is parsed in place without a copy; other streams are first gathered piece by
    // piece until a read gives no more bytes.
    if (stream->isTypeOf("FMemoryStream", true)) {
        auto* memory = static_cast<FMemoryStream*>(stream);
        ok = loadFromMemory(memory->getData(), int32_t(memory->getSize()), readLanguages);
    } else {
        Buffer content;
        uint8_t piece[8192];
        int64_t n;
        while ((n = stream->readRaw(piece, sizeof piece)) > 0)
            content.putData(piece, uint32_t(n));
        ok = loadFromMemory(content.getData(), int32_t(content.getFill()), readLanguages);
    }
    // The release has to wait until parsing is over, because a memory stream's data is read
    // directly from the stream object.
    stream->release();
    return ok;
}

bool UTranslator::loadFromMemory(const void* data, int32_t size, bool readLanguages)
{
    if (disabled_ || !data || size <= 0)
        return false;
    TranslationLoader loader(*this, data, size, readLanguages);
    // With true a failed parse is shown as an alert; checkFormatString passes false to stay
    // silent.
    return loader.load(true);
}

void UTranslator::selectLanguage()
{
    const char* code = currentLanguageCode();
    bool listed = false;
    for (const Language& language : languages_)
        if (std::strncmp(language.code, code, 2) == 0)
            listed = true;
    if (!listed) {
        // Strings loaded for the unlisted code must not appear under "us". No new load is needed,
        // because "us" texts that differ from their keys were gathered in english_ while another
        // code was current.
        clearStrings();
        takeCode("us");
    }
    const int32_t index = UserInterfaceLanguageTable::findLanguageCode(currentCode_);
    UserInterfaceLanguageTable::setUserLanguageIndex(index);
    if (gView && UserInterfaceLanguageTable::isAsianLanguage(index))
        gView->markAsianLanguage();
}

void UTranslator::initWithLanguage(const char* code)
{
    enabled_ = true;
    takeCode(code);
    // selectLanguage is not called on this path, so an unlisted code is kept and the language
    // table's user index is left as it was.
    loadTranslation();
}

bool UTranslator::initFromFile(const char* code, const FPath* path)
{
    enabled_ = true;
    takeCode(code);
    // Unlike loadTranslation, this has no built-in resource to fall back on.
    return path && loadFromFile(*path, true);
}

const char16_t* UTranslator::translate(const char16_t* key)
{
    if (!key)
        return nullptr;
    if (!enabled_ || disabled_)
        return key;
    if (stringCount_ > 0)
        if (const Entry* entry = findEntry(key); entry && entry->translation)
            return entry->translation;
    // Searched from front to back, so the earliest "us" text for a key wins. With "de" current, a
    // key without a German text gets its "us" text here, and failing that the caller's own pointer
    // comes back, which lives only as long as the caller keeps it.
    for (const Entry& entry : english_)
        if (sameText(entry.key, key))
            return entry.translation;
    return key;
}

tresult UTranslator::translateInto(const char16_t* key, char16_t* buffer, int32_t size)
{
    if (!key || !buffer || size <= 0)
        return kInvalidArgument;
    const char16_t* text = translate(key);
    int32_t n = 0;
    // One unit is reserved for the terminator: size 4 turns "Open" into "Ope", and size 1 gives an
    // empty text.
    for (; n < size - 1 && text[n]; ++n)
        buffer[n] = text[n];
    buffer[n] = 0;
    return kResultOk;
}

const char16_t* UTranslator::findKey(const char16_t* text) const
{
    if (disabled_ || !text)
        return nullptr;
    // The "us" texts are searched only while no strings of the current language are loaded.
    if (stringCount_ == 0) {
        for (const Entry& entry : english_)
            if (sameText(entry.translation, text))
                return entry.key;
        return nullptr;
    }
    // Buckets are ordered by key, so finding a translation means walking all of them. When several
    // keys share one translation, the first in bucket order is answered, not the first loaded.
    for (const std::vector<Entry>& bucket : buckets_)
        for (const Entry& entry : bucket)
            if (sameText(entry.translation, text))
                return entry.key;
    return nullptr;
}

std::unique_ptr<std::vector<TranslationPair>> UTranslator::findKeysForText(const char16_t* text) const
{
    if (!text)
        return nullptr;
    std::vector<TranslationPair> longest;
    std::vector<TranslationPair> formats;
    int32_t best = 0;
    for (const std::vector<Entry>& bucket : buckets_)
        for (const Entry& entry : bucket) {
            int32_t common = 0;
            while (entry.key[common] && entry.key[common] == text[common])
                ++common;
            if (common == 0)
                continue;
            // Such a key is kept however short its common beginning is, and does not raise best.
            // For the text "File not found", "File %s" goes here after 5 common units, while "File
            // not open" with 9 displaces "File" with 4. The answer is "File %s", then "File not
            // open".
            if (entry.key[common] == u'%' && entry.key[common + 1] == u's') {
                formats.push_back({entry.key, entry.translation});
                continue;
            }
            if (common > best) {
                longest.clear();
                best = common;
            }
            if (common == best)
                longest.push_back({entry.key, entry.translation});
        }
    if (longest.empty() && formats.empty())
        return nullptr;
    auto answer = std::make_unique<std::vector<TranslationPair>>();
    // Format keys are placed in the reverse of the order in which they were found, ahead of the
    // longest matches.
    answer->assign(formats.rbegin(), formats.rend());
    answer->insert(answer->end(), longest.begin(), longest.end());
    return answer;
}

const char* UTranslator::currentLanguageCode() const
{
    if (currentCode_)
        return currentCode_;
    return UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getSystemLanguageIndex());
}

int32_t UTranslator::currentLanguageIndex() const
{
    const char* code = currentLanguageCode();
    for (size_t i = 0; i < languages_.size(); ++i)
        if (std::strcmp(languages_[i].code, code) == 0)
            return int32_t(i);
    return 0;
}

void UTranslator::storeLanguageChoice(int32_t index)
{
    if (disabled_ || index < 0 || size_t(index) >= languages_.size())
        return;
    const Language& language = languages_[size_t(index)];
    if (std::strcmp(language.code, currentLanguageCode()) == 0)
        return;
    // A choice not stored would not be the language of the next start: no restart is asked for.
    const bool stored = gFiles && gFiles->writeSettingsFile(kLanguageFileName, language.code, 2);
    // Goes through this translator's translate rather than the records' text(), which would ask
    // the registered translator and cache its answer for the rest of the run.
    showTranslationAlert(translate(stored ? kRestartText.key16() : kNotStoredText.key16()));
}

tresult UTranslator::loadModuleResource(void* module, const char16_t* resourceName, const char* identifier)
{
    if (identifier)
        for (const std::string& loaded : loadedResources_)
            if (loaded == identifier)
                return kResultOk;
    IPtr<RawResourceRef> resource = IPtr<RawResourceRef>::adopt(new RawResourceRef(module, ConstString(resourceName)));
    if (!loadFromResource(*resource, false))
        return kResultFalse;
    // Recorded only after a successful load, so a failed one can be tried again under the same
    // identifier. A call without an identifier loads each time, and addString then refuses keys of
    // the current language that are already present.
    if (identifier)
        loadedResources_.push_back(identifier);
    return kResultOk;
}

bool UTranslator::checkFormatString(const void* data, int32_t size, String& message, int32_t& line)
{
    // The strings go to the checker instead of a translator, so checking data changes no loaded
    // texts. The message and line are written only on failure.
    FormatChecker checker;
    TranslationLoader loader(checker, data, size, true);
    if (loader.load(false))
        return true;
    line = loader.getLine();
    if (checker.mismatch)
        message.printf8("printf mismatch at line %d", line);
    else
        message.assign(loader.getErrorText());
    return false;
}

tresult UTranslator::addLanguage(const char* code, const char16_t* name)
{
    if (!code || !name)
        return kResultFalse;
    // Codes are compared by two characters and the first name stays; a repeated language counts as
    // success.
    for (const Language& language : languages_)
        if (std::strncmp(language.code, code, 2) == 0)
            return kResultOk;
    const char16_t* copy = copyToPool(name);
    if (!copy)
        return kResultFalse;
    Language language{{code[0], code[0] ? code[1] : char(0), 0}, copy};
    languages_.push_back(language);
    return kResultOk;
}

tresult UTranslator::addString(const char16_t* key, const char* code, const char16_t* text)
{
    if (!key || !code || !text)
        return kResultFalse;
    // Texts are filled as formats with the arguments their key names: one that reads other
    // arguments would read them as other kinds, so the key's English text stays in its place.
    if (!sameText(text, u"=") && argumentsRead(key) != argumentsRead(text))
        return kResultFalse;
    if (currentCode_ && std::strcmp(code, currentCode_) == 0) {
        if (sameText(text, u"="))
            text = key;
        // The first translation of a key wins, so data loaded later can add keys but not replace
        // them.
        if (findEntry(key))
            return kResultFalse;
        const char16_t* keyCopy = copyToPool(key);
        // For "=" the text was set to the key pointer above, so the entry uses one pool copy for
        // both.
        const char16_t* textCopy = text == key ? keyCopy : copyToPool(text);
        if (!keyCopy || !textCopy)
            return kResultFalse;
        buckets_[bucketOf(key)].push_back(Entry{keyCopy, textCopy});
        ++stringCount_;
        return kResultOk;
    }
    // "=" stands for the key in every language, so it gives no English text either.
    if (std::strcmp(code, "us") == 0 && !sameText(text, key) && !sameText(text, u"=")) {
        // Reached only when the current code is not "us", since the branch above handles that
        // case. These entries do not count in stringCount_.
        const char16_t* keyCopy = copyToPool(key);
        const char16_t* textCopy = copyToPool(text);
        if (!keyCopy || !textCopy)
            return kResultFalse;
        english_.push_back(Entry{keyCopy, textCopy});
        return kResultOk;
    }
    // Texts of other languages are not stored, so another language needs a new load with its code
    // set first.
    return kResultFalse;
}

tresult UTranslator::loadFromMemory(const void* data, int32_t size, int32_t* out)
{
    if (out)
        *out = 0;
    // The literal false selects the bool overload, which does the loading; passing out here would
    // call this method again.
    return loadFromMemory(data, size, false) ? kResultOk : kResultFalse;
}

tresult UTranslator::getLanguageCode(char* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    const char* code = currentLanguageCode();
    buffer[0] = code[0];
    buffer[1] = code[0] ? code[1] : 0;
    buffer[2] = 0;
    return kResultOk;
}

const char* UTranslator::getLanguageCodeAt(int32_t index) const
{
    // The code lies inside the list's own element, so adding a language may move it and end the
    // pointer's validity. A name from getLanguageNameAt lies in the pool and is not affected.
    return index >= 0 && size_t(index) < languages_.size() ? languages_[size_t(index)].code : nullptr;
}

const char16_t* UTranslator::getLanguageNameAt(int32_t index) const
{
    return index >= 0 && size_t(index) < languages_.size() ? languages_[size_t(index)].name : nullptr;
}

} // namespace vorn
