// The notification of another program's window: one datagram when it listens, nothing otherwise.
#include "platform/LocalNotify.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brenvox::platform {
namespace {

// Posts messages to a window title and reads them back through a listener on a local socket. The
// socket's path is the runtime folder plus the title, so SetUp points XDG_RUNTIME_DIR at a fresh
// folder before each test; listeners outside the test are then not reached.
class LocalNotifyTest : public testing::Test {
protected:
    void SetUp() override {
        // The runtime folder of this test alone.
        const std::string folder = test::makeTempDir("runtime").string();
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
};

TEST_F(LocalNotifyTest, NothingIsSentWithoutAListener) {
    EXPECT_FALSE(postToWindowTitled(machineSettingWindowTitle, machineSettingMessage, 0, 0));
}

TEST_F(LocalNotifyTest, AListenerReceivesOneDatagramPerPost) {
    LocalWindowListener listener(machineSettingWindowTitle);
    ASSERT_TRUE(listener.listening());
    EXPECT_EQ(localWindowSocketPath(machineSettingWindowTitle),
              std::string(std::getenv("XDG_RUNTIME_DIR")) + "/_MachineSetting_");
    // Both posts come before the first receive: the datagrams wait in the socket and are read in
    // the order sent.
    EXPECT_TRUE(postToWindowTitled(machineSettingWindowTitle, machineSettingMessage, 0, 0));
    EXPECT_TRUE(postToWindowTitled(machineSettingWindowTitle, machineSettingMessage, 1, -7));
    const auto opened = listener.receive(1000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->message, 10921u);
    EXPECT_EQ(opened->first, 0);
    const auto closed = listener.receive(1000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->first, 1);
    EXPECT_EQ(closed->second, -7);
    // With no waiting time, this shows that two posts left nothing more to read.
    EXPECT_FALSE(listener.receive(0));
    // Another title is another window.
    EXPECT_FALSE(postToWindowTitled("_Other_", machineSettingMessage, 0, 0));
}

TEST_F(LocalNotifyTest, TitlesThatNameNoSocket) {
    EXPECT_TRUE(localWindowSocketPath("a/b").empty());
    EXPECT_TRUE(localWindowSocketPath("").empty());
    // Longer than a local socket address can hold, so the path comes back empty.
    EXPECT_TRUE(localWindowSocketPath(std::string(200, 'x')).empty());
    EXPECT_FALSE(postToWindowTitled("a/b", machineSettingMessage, 0, 0));
}

} // namespace
} // namespace brenvox::platform
