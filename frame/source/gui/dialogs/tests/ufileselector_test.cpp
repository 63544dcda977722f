// Tests of the file selector's data: its constructors and copies, the chosen type index, the
// result order, and the "FileSelector" messages its accessory view receives.
#include "gui/dialogs/ufileselector.h"

#include "collect/cmstring.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "gui/view/uview.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

std::string full(const FPath& path)
{
    String text;
    path.getFullPath(text);
    return text.text8();
}

// Keeps the type and path arguments of every "FileSelector" message.
class MessageRecorder : public UView
{
public:
    MessageRecorder() : UView(URect(0, 0, 10, 10), ConstString("recorder")) {}

    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        CmObject* type = message->getObject("Type");
        String text;
        if (type && type->isTypeOf("CmString"))
            text.assign(*static_cast<CmString*>(type));
        types.push_back(text.text8());
        hasSelectedPath.push_back(message->hasAttribute("SelectedPath") && message->getObject("SelectedPath"));
        CmObject* object = message->getObject("SelectedPath");
        if (!object)
            object = message->getObject("FolderPath");
        paths.push_back(object && object->isTypeOf("FPath") ? full(*static_cast<FPath*>(object)) : "");
        CmObject* fileType = message->getObject("FileType");
        extensions.push_back(fileType && fileType->isTypeOf("FFileType")
                                 ? std::string(String(static_cast<FFileType*>(fileType)->getExtension()).text8())
                                 : "");
        return 1;
    }

    std::vector<std::string> ids, types, paths, extensions;
    std::vector<bool> hasSelectedPath;
};

IPtr<FNPath> path(const char16_t* text, uint16_t kind = kFile)
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString(text), kind));
}

} // namespace

TEST(UFileSelector, ConstructorsSetTheDefaults)
{
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    IPtr<FNPath> start = path(u"/music", kFolder);
    IPtr<UFileSelector> plain =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kSelectFolder, ConstString(u"Choose"), start));
    EXPECT_EQ(plain->countFileTypes(), 0);
    EXPECT_EQ(plain->getFlags(), UFileSelector::kResolveShortcuts);
    EXPECT_EQ(plain->getSelectedType(), 0);
    EXPECT_EQ(plain->getStartPath(), start.get());
    EXPECT_EQ(plain->getAccessoryView(), nullptr);
    EXPECT_EQ(plain->getOwnerWindow(), nullptr);
    EXPECT_EQ(plain->getListener(), static_cast<IFileSelectorListener*>(plain.get()));
    EXPECT_STREQ(plain->className(), "UFileSelector");
    EXPECT_TRUE(plain->isTypeOf("CmObject"));
    EXPECT_TRUE(plain->isTypeOf("FObject"));

    IPtr<UFileSelector> single =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), wave, nullptr));
    ASSERT_EQ(single->countFileTypes(), 1);
    EXPECT_NE(single->getFileType(0), &wave);
    EXPECT_EQ(String(single->getFileType(0)->getExtension()).text8(), std::string("wav"));

    CmArray types;
    types.add(const_cast<FFileType*>(&wave));
    IPtr<UFileSelector> listed =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), types, 5, nullptr));
    EXPECT_EQ(listed->getFileType(0), &wave);
    EXPECT_EQ(listed->getFileType(1), nullptr);
    EXPECT_EQ(listed->getSelectedType(), 5);
}

TEST(UFileSelector, SelectedTypeIndexMustBeBelowTheTypeCount)
{
    const FFileType a(u"A", nullptr, u"aaa", nullptr, nullptr);
    const FFileType b(u"B", nullptr, u"bbb", nullptr, nullptr);
    CmArray types;
    types.add(const_cast<FFileType*>(&a));
    types.add(const_cast<FFileType*>(&b));
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), types, 0, nullptr));
    struct Case
    {
        int32_t index;
        bool accepted;
        int32_t after;
    };
    // -1 is the dialog's answer for an entry that is none of the types.
    const Case cases[] = {{1, true, 1}, {2, false, 1}, {-1, true, -1}, {-2, false, -1}, {0, true, 0}, {100, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(selector->setSelectedFileType(c.index), c.accepted) << c.index;
        EXPECT_EQ(selector->getSelectedType(), c.after) << c.index;
    }
    EXPECT_FALSE(selector->selectFileType(2));
}

TEST(UFileSelector, ResultsKeepTheirOrderAndCopiesAreIndependent)
{
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFiles, ConstString(u"T"), nullptr));
    selector->addResult(new FNPath(ConstString(u"/b.wav"), kFile));
    selector->addResult(new FNPath(ConstString(u"/a.wav"), kFile));
    selector->addResult(nullptr);
    ASSERT_EQ(selector->countResults(), 2);
    EXPECT_EQ(full(*selector->getResult(0)), "\\b.wav");
    EXPECT_EQ(full(*selector->getResult(1)), "\\a.wav");
    EXPECT_EQ(selector->getResult(2), nullptr);
    EXPECT_EQ(selector->getResult(-1), nullptr);

    IPtr<UFileSelector> sorted =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFiles, ConstString(u"T"), nullptr));
    sorted->addResultPath(new FNPath(ConstString(u"/b.wav"), kFile));
    sorted->addResultPath(new FNPath(ConstString(u"/a.wav"), kFile));
    EXPECT_EQ(full(*sorted->getResult(0)), "\\a.wav");

    IPtr<UFileSelector> copy = IPtr<UFileSelector>::adopt(static_cast<UFileSelector*>(selector->clone()));
    ASSERT_EQ(copy->countResults(), 2);
    EXPECT_NE(copy->getResult(0), selector->getResult(0));
    EXPECT_EQ(full(*copy->getResult(1)), "\\a.wav");
    EXPECT_EQ(String(copy->getTitle()).text8(), std::string("T"));
}

TEST(UFileSelector, ReportsReachTheAccessoryViewAsFileSelectorMessages)
{
    IPtr<UFileSelector> selector =
        IPtr<UFileSelector>::adopt(new UFileSelector(UFileSelector::kOpenFile, ConstString(u""), nullptr));
    // Without an accessory view nothing is sent (and nothing fails).
    IPtr<FNPath> file = path(u"/music/take.wav");
    selector->newSelectedPath(file);
    selector->selectorClosed(true);

    IPtr<MessageRecorder> recorder = IPtr<MessageRecorder>::adopt(new MessageRecorder);
    selector->setAccessoryView(recorder);
    IPtr<FNPath> folder = path(u"/music", kFolder);
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    selector->newSelectedPath(file);
    selector->newSelectedFolder(folder);
    selector->newFileType(wave);
    selector->selectorClosed(true);
    selector->addResult(new FNPath(ConstString(u"/music/b.wav"), kFile));
    selector->selectorClosed(true);
    selector->selectorClosed(false);

    EXPECT_EQ(recorder->ids, std::vector<std::string>(6, "FileSelector"));
    EXPECT_EQ(recorder->types, (std::vector<std::string>{"NewSelectedPath", "NewSelectedFolder", "NewFileType",
                                                          "OkClicked", "OkClicked", "kCancelClicked"}));
    EXPECT_EQ(recorder->paths, (std::vector<std::string>{"\\music\\take.wav", "\\music", "", "", "\\music\\b.wav", ""}));
    EXPECT_EQ(recorder->extensions[2], "wav");
    EXPECT_EQ(recorder->hasSelectedPath, (std::vector<bool>{true, false, false, false, true, false}));
}

} // namespace vorn
