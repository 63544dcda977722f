// Tests of the host object components reach through the host context: its interfaces, the
// application's texts, folder and language, translations into a caller's buffer, commands,
// files opened at once or through a posted request, and objects made by class id.
#include "gui/app/uhostapplication.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/uapplication.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "storage/fnpath.h"
#include "storage/fservicemanager.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/ownprogramfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace vorn {
namespace {

// Returning std::string copies the bytes before the temporary String goes, so a caller may keep
// the result.
std::string text8(const char16_t* text) { return String(ConstString(text)).text8(); }

// Named "Hosted", opens what it is asked to (all but "missing") and records service requests.
class HostedApplication : public UApplication
{
public:
    void getApplicationName(String& out) const override { out = String(ConstString("Hosted")); }
    // The path is recorded before the answer is worked out, so a refused path counts in the list
    // too: "/songs/missing.vorn" is added and then answered with false.
    bool openDocument(const char16_t* path, int32_t) override
    {
        opened.emplace_back(path);
        return std::u16string(path).find(u"missing") == std::u16string::npos;
    }
    int64_t notify(FMessage* message) override
    {
        // A service request is recorded and ends here with 1. Nothing is opened for it, so the
        // tests can tell a request that was only delivered from a document opened directly. Other
        // messages keep the application's normal handling.
        if (message && message->isId("ServiceAction")) {
            Request request;
            if (const char16_t* command = message->getString16("Command"))
                request.command = text8(command);
            // Both keys begin with 'P', so the second letter picks the field: "Path" goes to path,
            // "ProjectDir" to folder. When the object is absent or is no FPath, full stays empty
            // and so does the field, which is how a request without a project folder shows up.
            for (const char* key : {"Path", "ProjectDir"}) {
                CmObject* object = message->getObject(key);
                String full;
                if (object && object->isTypeOf("FPath", true))
                    static_cast<FPath*>(object)->getFullPath(full);
                (key[0] == 'P' && key[1] == 'a' ? request.path : request.folder) = full.text8();
            }
            requests.push_back(request);
            return 1;
        }
        return UApplication::notify(message);
    }
    // Hands out a borrowed pointer, null until a test fills the member.
    CmObject* getDocumentManager() const override { return documentManager.get(); }
    struct Request
    {
        std::string command;
        std::string path;
        std::string folder;
    };
    std::vector<std::u16string> opened;
    std::vector<Request> requests;
    IPtr<CmObject> documentManager;
};

// Records the values handed to it.
class DocumentManager : public CmObject
{
public:
    // Answers 1 to every message, also to those it does not record, so only the list shows whether
    // a value arrived.
    int64_t notify(FMessage* message) override
    {
        if (message && message->isId("DocumentManagerValue"))
            values.push_back(message->getInt("Value"));
        return 1;
    }
    std::vector<int64_t> values;
};

// Answers "Test"/"Run" and counts the runs.
class RunHandler : public CmObject
{
public:
    // Answers 1 for its own command whether it is asked about or carried out. Only "Interpret"
    // raises the counter, so a mere question can be told from a run.
    int64_t notify(FMessage* message) override
    {
        // A null message gives a null object and leaves at the next check, which is why message
        // can be used without another test further down.
        CmObject* object = message ? message->getObject("Action") : nullptr;
        if (!object || !object->isTypeOf("GAction", true))
            return 0;
        auto* action = static_cast<GAction*>(object);
        if (String(action->getCategory()).compare(ConstString("Test")) != 0 ||
            String(action->getName()).compare(ConstString("Run")) != 0)
            return 0;
        if (message->isId("Interpret"))
            ++runs;
        return 1;
    }
    int runs = 0;
};

// The host is one instance shared by the whole process and keeps the texts it has handed out, so
// each test has to start and end with those texts dropped.
class HostApplication : public shelltest::ShellTest
{
protected:
    // The members are set up before this body runs, so the application already exists here. The
    // version strings must be set before a test first asks the host for them, because a text once
    // handed out no longer follows later changes.
    HostApplication()
    {
        UHostApplication::resetTexts();
        UApplication::setVersionStrings(ConstString("1.2.3"), ConstString("456"));
    }
    // This body runs before the members are destroyed, so the application is still there while the
    // shared state is put back for the next test.
    ~HostApplication() override
    {
        UHostApplication::resetTexts();
        UApplication::setVersionStrings(ConstString(""), ConstString(""));
    }
    // A reference to the shared instance; the fixture does not own it.
    UHostApplication& host = UHostApplication::instance();
    IPtr<HostedApplication> application = IPtr<HostedApplication>::adopt(new HostedApplication());
};

TEST_F(HostApplication, EveryInterfaceIdAnswersItsInterfaceAndOthersNone)
{
    // The results are compared as raw void pointers, and each interface base of the host may sit
    // at its own address. The casts therefore name the exact base expected; a plain pointer to the
    // host could differ from the right answer. The first three ids lead to the same
    // IHostApplication base.
    const struct
    {
        const FUID& id;
        void* expected;
    } cases[] = {
        {FUnknown::iid(), static_cast<IHostApplication*>(&host)},
        {IHostApplication::iid(), static_cast<IHostApplication*>(&host)},
        {IHostApplication::iidOld(), static_cast<IHostApplication*>(&host)},
        {IHostOpenFile::iid(), static_cast<IHostOpenFile*>(&host)},
        {IHostApplicationW::iid(), host.getWideInterface()},
        {IHostSplashText::iid(), static_cast<IHostSplashText*>(&host)},
        {IHostSplashTextW::iid(), static_cast<IHostSplashTextW*>(&host)},
        {IHostApplicationExtension::iid(), static_cast<IHostApplicationExtension*>(&host)},
        {IHostObjectFactory::iid(), static_cast<IHostObjectFactory*>(&host)},
    };
    for (const auto& c : cases) {
        void* found = nullptr;
        EXPECT_EQ(host.queryInterface(c.id.data(), &found), kResultOk);
        EXPECT_EQ(found, c.expected);
    }
    // Starts as a non-null pointer, so the null found afterwards proves that a refused query
    // clears the caller's pointer.
    void* found = &host;
    EXPECT_EQ(host.queryInterface(IDependent::iid().data(), &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    // Both calls answer 1: a counted object would give 2 after addRef. References taken by
    // components do not decide how long the host lives.
    EXPECT_EQ(host.addRef(), 1u);
    EXPECT_EQ(host.release(), 1u);
}

TEST_F(HostApplication, RegisteredWithTheHostContextComponentsFindIt)
{
    FUnknown* context = getHostContext();
    void* found = nullptr;
    // The context is shared by the process, so an earlier test may have registered the host
    // already. Registering only after a failed query lets this test run alone or after others.
    if (context->queryInterface(IHostApplication::iid().data(), &found) != kResultOk) {
        UHostApplication::registerWithHostContext();
        ASSERT_EQ(context->queryInterface(IHostApplication::iid().data(), &found), kResultOk);
    }
    EXPECT_EQ(found, static_cast<IHostApplication*>(&host));
    void* wide = nullptr;
    EXPECT_EQ(context->queryInterface(IHostApplicationW::iid().data(), &wide), kResultOk);
    EXPECT_EQ(wide, host.getWideInterface());
}

TEST_F(HostApplication, NameVersionAndBuildComeFromTheApplicationAndStay)
{
    EXPECT_STREQ(host.getName(), "Hosted");
    EXPECT_STREQ(host.getVersion(), "1.2.3");
    EXPECT_STREQ(host.getBuild(), "456");
    IHostApplicationW* wide = host.getWideInterface();
    EXPECT_EQ(text8(wide->getName()), "Hosted");
    EXPECT_EQ(text8(wide->getVersion()), "1.2.3");
    EXPECT_EQ(text8(wide->getBuild()), "456");
    // Comparing the two char pointers with EXPECT_EQ checks the address, not the letters. The
    // EXPECT_STREQ at the end checks the letters, so together they show that the text is neither
    // moved nor overwritten when the version strings change.
    const char* kept = host.getVersion();
    UApplication::setVersionStrings(ConstString("9.9"), ConstString("1"));
    EXPECT_EQ(host.getVersion(), kept) << "the text handed out stays valid and unchanged";
    EXPECT_STREQ(host.getVersion(), "1.2.3");
}

TEST_F(HostApplication, TheApplicationFolderIsWrittenIntoTheCallersBuffer)
{
    FNPath folder(kFolder);
    ASSERT_TRUE(folder.setStandardFolder(kProgramFolder, nullptr, false));
    String expected;
    folder.getFullPath(expected);
    ASSERT_FALSE(expected.isEmpty());

    // Components pass buffers of 260 characters: a folder that does not fit whole is not handed
    // out at all, never cut (see the next case, which runs this one from a long folder).
    const std::string whole = expected.text8();
    // The closing zero needs a place too, so 259 characters fit into 260 and 260 do not. The
    // 16-bit length is measured separately because the same path can take a different number of
    // units in each form.
    const bool fits8 = whole.size() < 260;
    const bool fits16 = std::char_traits<char16_t>::length(expected.text16()) < 260;

    char narrow[FNPath::kNativeBufferSize];
    std::memset(narrow, 'x', sizeof(narrow));
    // The narrow form takes the address of a pointer to the buffer. The buffer itself stays the
    // caller's, and the text is read back from narrow, not through a new pointer.
    char* pointer = narrow;
    EXPECT_EQ(host.getApplicationFolder(&pointer), fits8 ? kResultOk : kResultFalse);
    EXPECT_EQ(std::string(narrow), fits8 ? whole : "");
    // The cast gives the null the type of the narrow form's parameter. Having nowhere to write
    // counts as success here.
    EXPECT_EQ(host.getApplicationFolder(static_cast<char**>(nullptr)), kResultOk);

    char16_t wide[FNPath::kNativeBufferSize];
    std::fill(std::begin(wide), std::end(wide), u'x');
    EXPECT_EQ(host.getWideInterface()->getApplicationFolder(wide), fits16 ? kResultOk : kResultFalse);
    EXPECT_EQ(text8(wide), fits16 ? whole : "");
}

TEST_F(HostApplication, AnApplicationFolderPastTheCallersBufferIsHandedOutEmpty)
{
    // The program folder is the executable's: a link to this test program in a folder of more
    // than 260 characters runs the case above there.
    char self[PATH_MAX + 1];
    // readlink writes no closing zero and returns the number of bytes. Reading at most PATH_MAX
    // into an array one longer leaves room for the zero set below.
    const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
    ASSERT_GT(n, 0);
    self[n] = 0;
    TempFolder temp;
    // Two names of 200 characters make 401 with the separator, well past 260, while each single
    // name stays below the 255 bytes that common file systems allow.
    const std::string folder = std::string(200, 'f') + "/" + std::string(200, 'g');
    // The outer folder comes first, since the second call makes a folder inside it.
    temp.makeFolder(std::string(200, 'f'));
    temp.makeFolder(folder);
    const std::string program = temp.native(folder + "/program");
    ASSERT_GT(program.size(), 260u);
    // A hard link is needed: /proc/self/exe resolves a symbolic link to its target, so the child
    // would see the short folder again. Hard links cannot cross file systems, so a failure here
    // skips the test and does not fail it.
    if (::link(self, program.c_str()) != 0)
        GTEST_SKIP() << "no link to the test program here: " << std::strerror(errno);
    // The child starts with an environment of its own: no sharding of the run it came from
    // filters its one test away.
    expectTestPassesIn(program, "HostApplication.TheApplicationFolderIsWrittenIntoTheCallersBuffer");
}

TEST_F(HostApplication, LanguageAndTranslationsGoIntoTheCallersBuffer)
{
    // Two letters and the end. All three places start as 'x', so a length of 2 is found only if
    // the host writes the closing zero itself.
    char code[3] = {'x', 'x', 'x'};
    EXPECT_EQ(host.getLanguage(code), kResultOk);
    EXPECT_EQ(std::strlen(code), 2u);
    EXPECT_EQ(host.getLanguage(nullptr), kResultOk);

    // Without a translation the key is its own text: "Bounce" takes 7 bytes with its end.
    const struct
    {
        int32_t size;
        const char* result;
    } cases[] = {{7, "Bounce"}, {6, ""}, {64, "Bounce"}};
    // Size 6 holds the six letters of "Bounce" but not its end, so the text comes back empty, not
    // cut to "Bounc". The call still answers kResultOk, so a caller has to look at the buffer to
    // notice.
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(host.translate("Bounce", buffer, c.size), kResultOk) << c.size;
        EXPECT_STREQ(buffer, c.result) << c.size;
    }
    char buffer[8];
    // A missing key, a missing buffer and a buffer without room are each refused as arguments,
    // unlike a text that is merely too long.
    EXPECT_EQ(host.translate(nullptr, buffer, 8), kInvalidArgument);
    EXPECT_EQ(host.translate("Bounce", nullptr, 8), kInvalidArgument);
    EXPECT_EQ(host.translate("Bounce", buffer, 0), kInvalidArgument);
}

TEST_F(HostApplication, CommandsRunOrAreAskedThroughTheCommandManager)
{
    GCommandManager* commands = GCommandManager::instance();
    ASSERT_NE(commands, nullptr);
    commands->addCommand("Test", "Run", ConstString(), UKeyCode());
    IPtr<RunHandler> handler = IPtr<RunHandler>::adopt(new RunHandler());
    commands->addCommandHandler(handler);
    // The last argument chooses between asking (false) and running (true). The answer is compared
    // with the command manager's own one, so the test does not fix which result code means yes.
    const tresult asked = host.runCommand("Test", "Run", false);
    EXPECT_EQ(handler->runs, 0) << "asking runs nothing";
    EXPECT_EQ(asked, commands->getPlugCommands()->canExecuteCommand("Test", "Run"));
    host.runCommand("Test", "Run", true);
    EXPECT_EQ(handler->runs, 1);
    // The manager outlives this test, so the handler is taken out before the test's own reference
    // to it ends.
    commands->removeCommandHandler(handler);
}

TEST_F(HostApplication, OpenFileByTextPostsTheServiceRequest)
{
    EXPECT_EQ(host.openFile(u"/songs/a.vorn", u"/songs"), kResultOk);
    EXPECT_EQ(host.openFile(u"/songs/b.vorn", nullptr), kResultOk);
    EXPECT_TRUE(application->requests.empty()) << "carried out later";
    // Posted requests wait until the messenger delivers them. Without this call the list checked
    // next would still be empty.
    FMessenger::instance()->deliverPostedMessages();
    ASSERT_EQ(application->requests.size(), 2u);
    EXPECT_EQ(application->requests[0].command, "OpenFile");
    // Paths are held in their portable form.
    EXPECT_EQ(application->requests[0].path, "\\songs\\a.vorn");
    EXPECT_NE(application->requests[0].folder.find("songs"), std::string::npos);
    EXPECT_EQ(application->requests[1].folder, "") << "no project folder given";
    // The request reached notify, which only records it, so an entry in opened would mean that the
    // host had called openDocument directly.
    EXPECT_TRUE(application->opened.empty());
}

TEST_F(HostApplication, OpenFileByPathOpensAtOnceOnTheGuiThreadAndLaterFromAWorker)
{
    IPtr<FNPath> song = IPtr<FNPath>::adopt(new FNPath(ConstString("/songs/c.vorn"), kFile));
    IPtr<FNPath> missing = IPtr<FNPath>::adopt(new FNPath(ConstString("/songs/missing.vorn"), kFile));
    // Borrowed from song, which has to live until the posted request has been delivered below.
    IPath* songPath = song->getIPath();
    EXPECT_EQ(host.openFile(songPath, nullptr), kResultOk);
    ASSERT_EQ(application->opened.size(), 1u);
    // The false from openDocument comes back as kResultFalse, yet the path was recorded; that is
    // why the count further down is 2 and not 1.
    EXPECT_EQ(host.openFile(missing->getIPath(), nullptr), kResultFalse) << "not opened";
    EXPECT_EQ(host.openFile(static_cast<IPath*>(nullptr), nullptr), kResultFalse);

    tresult fromWorker = -1;
    // The lambda writes fromWorker by reference. Joining before it is read orders the two threads,
    // so the check sees the finished value.
    std::thread worker([&] { fromWorker = host.openFile(songPath, nullptr); });
    worker.join();
    // From a worker, kResultOk means that the request was posted, not that the document was
    // opened.
    EXPECT_EQ(fromWorker, kResultOk);
    EXPECT_EQ(application->opened.size(), 2u) << "nothing opened on the worker";
    FMessenger::instance()->deliverPostedMessages();
    ASSERT_EQ(application->requests.size(), 1u);
    EXPECT_EQ(application->requests[0].path, "\\songs\\c.vorn");
}

TEST_F(HostApplication, ObjectsByClassIdExtensionAndDocumentManager)
{
    // Starts non-null so that the null after the failed call shows the host clearing it.
    void* object = &host;
    EXPECT_EQ(host.createInstance(IDependent::iid().data(), &object), kResultFalse) << "an interface id is no class";
    EXPECT_EQ(object, nullptr);
    static const FUID messageClass = FUID::fromInts(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);
    EXPECT_EQ(host.createInstance(messageClass.data(), &object), kResultOk);
    ASSERT_NE(object, nullptr);
    // The created object arrives with a reference that belongs to the caller, so the test has to
    // give it back.
    static_cast<FUnknown*>(object)->release();
    EXPECT_EQ(host.createInstance(nullptr, &object), kResultFalse);

    EXPECT_EQ(host.extend(5), -1) << "the application offers no extension";
    int64_t value = 7;
    EXPECT_EQ(host.passToDocumentManager(&value), kResultFalse) << "no document manager";
}

TEST_F(HostApplication, ValuesReachTheDocumentManager)
{
    // The plain pointer is kept to read the values later. It stays valid because the application's
    // member owns the object until the fixture ends.
    auto* manager = new DocumentManager();
    application->documentManager = IPtr<CmObject>::adopt(manager);
    int64_t value = -42;
    EXPECT_EQ(host.passToDocumentManager(&value), kResultOk);
    EXPECT_EQ(host.passToDocumentManager(nullptr), kResultFalse);
    // Exactly one entry: the null pointer was refused without sending a message, and the negative
    // number arrived with its sign.
    EXPECT_EQ(manager->values, std::vector<int64_t>{-42});
}

} // namespace
} // namespace vorn
