// Tests of the HTTP connection stream's waits on a peer that stays silent.
#include "storage/fhttpconnection.h"

#include "repeatedinterrupts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace vorn {
namespace {

// A signal every millisecond (a profiling timer) interrupts the wait for the silent peer again
// and again: the read still times out when the limit has passed, not a whole limit after the
// last interruption.
TEST(FHttpConnection, AReadTimesOutInTimeWhileSignalsKeepInterruptingItsWait)
{
    // A listener that never accepts: the connection is made by the system and nothing comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    IPtr<FHttpConnection> connection = IPtr<FHttpConnection>::adopt(new FHttpConnection);
    connection->setTimeout(200);
    ASSERT_TRUE(connection->connect("127.0.0.1", ntohs(address.sin_port)));
    std::promise<int64_t> read;
    std::future<int64_t> answer = read.get_future();
    std::thread reader([&] {
        char byte = 0;
        read.set_value(connection->readRaw(&byte, 1));
    });
    testing::RepeatedInterrupts interrupts(reader.native_handle(), std::chrono::milliseconds(1));
    ASSERT_TRUE(interrupts.isInstalled());
    const bool endedInTime = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    interrupts.stop();
    reader.join();
    ::close(listener);
    EXPECT_TRUE(endedInTime) << "each interruption started the 200 ms anew";
    EXPECT_EQ(answer.get(), 0);
    EXPECT_FALSE(connection->isOk()) << "a read that timed out fails the stream";
}

} // namespace
} // namespace vorn
