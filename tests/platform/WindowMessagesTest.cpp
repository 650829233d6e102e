// Window ids and posted messages: delivered on the receiver's thread, in order, never after it.
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brenvox::platform {
namespace {

// Posts messages to window ids and checks when, where and whether the receiver's callback runs.
// Both tests first call application(), which builds one QCoreApplication on first use and shares
// it, then post and drain the queue with processEvents() on the test's own thread.
QCoreApplication& application() {
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid as
    // long as it exists.
    static int argc = 1;
    static char name[] = "window_message_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(WindowMessages, PostsFromAnyThreadAreDeliveredOnTheReceiversThread) {
    application();
    std::vector<WindowMessage> received;
    std::vector<std::thread::id> threads;
    WindowMessageReceiver window([&](const WindowMessage& message) {
        received.push_back(message);
        threads.push_back(std::this_thread::get_id());
    });
    EXPECT_NE(window.id(), 0u);

    std::thread poster([&] {
        EXPECT_TRUE(postWindowMessage(window.id(), 1125, 3, 40));
        // The C entry point sits between two C++ posts, so the expected order 3, 2, 0 covers both
        // routes into one queue.
        EXPECT_EQ(brenvoxPostWindowMessage(window.id(), 1125, 2, 20), 1);
        EXPECT_TRUE(postWindowMessage(window.id(), 1125, 0, 0));
    });
    // Joining first means the vectors need no lock, and the empty check sees whatever the poster
    // did.
    poster.join();
    EXPECT_TRUE(received.empty()); // queued, not called on the posting thread

    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].message, 1125u);
    EXPECT_EQ(received[0].first, 3);
    EXPECT_EQ(received[0].second, 40);
    EXPECT_EQ(received[1].first, 2);
    EXPECT_EQ(received[2].first, 0);
    for (const std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(WindowMessages, NoWindowNoDelivery) {
    application();
    int calls = 0;
    WindowId gone = 0;
    {
        WindowMessageReceiver window([&](const WindowMessage&) { ++calls; });
        gone = window.id();
        EXPECT_TRUE(postWindowMessage(gone, 1126, 2, 0)); // queued, then the window goes
        // Created while the first receiver still lives, so the two ids must differ.
        WindowMessageReceiver other([&](const WindowMessage&) { ++calls; });
        EXPECT_NE(other.id(), gone);
    }
    EXPECT_FALSE(postWindowMessage(gone, 1126, 0, 0));
    EXPECT_FALSE(postWindowMessage(0, 1126, 0, 0));
    EXPECT_EQ(brenvoxPostWindowMessage(gone, 1126, 0, 0), 0);
    // Gives the message queued before destruction its chance to arrive; calls must stay 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace brenvox::platform
