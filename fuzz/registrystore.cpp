// Fuzz harness of the registry store file: the bytes stand as the user's store, each key its
// lines name is enumerated and read in every form, a value is written beside its values and read
// back, a backup is written and restored, and the key is deleted with the keys below it.
#include "fuzzinput.h"
#include "storage/applicationfolders.h"
#include "storage/fpath.h"
#include "storage/fregistry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vorn;

namespace {

constexpr int32_t kUser = FRegistry::kCurrentUser;
constexpr size_t kMaxKeys = 16;
constexpr int32_t kMaxChildren = 64;

// The store file, with the user settings folder inside the process's folder.
const std::string& storeFile()
{
    static const std::string file = [] {
        ::setenv("XDG_CONFIG_HOME", (fuzz::processFolder() + "/config").c_str(), 1);
        String native;
        if (!initApplicationFolders() || !FRegistry::getStoreFile(kUser, native))
            std::abort();
        return std::string(native.text8());
    }();
    return file;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The key paths the store's "K" lines name, %XX escapes decoded, as UTF-8.
std::vector<std::string> keysNamed(const std::string& text)
{
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < text.size() && keys.size() < kMaxKeys) {
        size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.compare(0, 2, "K ") != 0)
            continue;
        std::string key;
        for (size_t i = 2; i < line.size(); ++i) {
            if (line[i] == '%' && i + 2 < line.size() && hexValue(line[i + 1]) >= 0 && hexValue(line[i + 2]) >= 0) {
                key += char(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2]));
                i += 2;
            } else {
                key += line[i];
            }
        }
        keys.push_back(key);
    }
    return keys;
}

IPtr<FPath> pathOf(const String& text, uint16_t kind) { return IPtr<FPath>::adopt(new FPath(text, kind)); }

void readValue(const FPath& value)
{
    const int32_t size = FRegistry::getMaxValueSize(kUser, value);
    std::vector<uint8_t> buffer(size_t(size > 0 ? size : 1));
    FRegistry::getValue(kUser, value, buffer.data(), int32_t(buffer.size()), FRegistry::kAnyType);
    String text;
    FRegistry::getString(kUser, value, text);
    int32_t number = 0;
    FRegistry::getIntText(kUser, value, number);
    FRegistry::getInt32(kUser, value, number);
    int64_t wide = 0;
    FRegistry::getInt64Text(kUser, value, wide);
}

void visitKey(const FPath& key)
{
    for (const bool values : {true, false}) {
        const int32_t count = FRegistry::countChildren(kUser, key, values);
        for (int32_t i = 0; i < count && i < kMaxChildren; ++i) {
            FPath child;
            if (!FRegistry::getChild(child, kUser, key, i, values))
                continue;
            if (values)
                readValue(child);
            else
                FRegistry::isEmptyKey(kUser, child);
        }
    }
    readValue(key);
}

void changeKey(const String& keyText)
{
    IPtr<FPath> key = pathOf(keyText, kFolder);
    String valueText(keyText);
    valueText.append16(u"\\fuzz written");
    IPtr<FPath> written = pathOf(valueText, kFile);
    // A store that reads takes a new value, which then reads back as written.
    if (FRegistry::setString(kUser, *written, u"written")) {
        String back;
        if (!FRegistry::getString(kUser, *written, back) || !(back == ConstString(u"written")))
            std::abort();
    }
    auto backup = IPtr<FRegistryBackup>::adopt(new FRegistryBackup(u"fuzz.bak"));
    if (backup->write(kUser, *written, ConstString(u"changed")))
        backup->restore(kUser, *written);
    // A key deleted is gone with everything below it.
    if (FRegistry::deleteKey(kUser, *key) &&
        (FRegistry::countChildren(kUser, *key, true) != 0 || FRegistry::countChildren(kUser, *key, false) != 0))
        std::abort();
}

// Removes the stores a write set aside as damaged, so that every input finds the folder as the
// first one did rather than up to 99 copies it must step over.
void removeSetAsideStores()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(storeFile()).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().find(" (unreadable") != std::string::npos)
            std::filesystem::remove(entry.path(), error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(storeFile(), data, size);
    const std::vector<std::string> keys = keysNamed(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<String> texts;
    for (const std::string& key : keys) {
        String text;
        text.assignUtf8(key.c_str());
        if (text.isEmpty())
            continue;
        texts.push_back(text);
        visitKey(*pathOf(text, kFolder));
    }
    for (const String& text : texts)
        changeKey(text);
    removeSetAsideStores();
    return 0;
}
