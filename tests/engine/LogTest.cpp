// Engine messages reach whichever sink the host set, one whole message at a time, and a sink put
// in place for a while gives the earlier one back.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/testing/LogRecorder.h"

using engine::testing::LogRecorder;

TEST(Log, RecordersNestAndGiveTheEarlierSinkBack) {
    LogRecorder outer;
    engine::log("first");
    {
        LogRecorder inner;
        engine::logFormatted("missing picture %s (looked in %s)", "GUI/a.png", "/assets/GRAPHICS");
        EXPECT_EQ(inner.messages(),
                  (std::vector<std::string>{"missing picture GUI/a.png (looked in /assets/GRAPHICS)"}));
    }
    engine::log("third");
    EXPECT_EQ(outer.messages(), (std::vector<std::string>{"first", "third"}));
}

TEST(Log, MessagesFromSeveralThreadsArriveWhole) {
    LogRecorder recorder;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                engine::logFormatted("thread %d message %d of a line long enough to tear", t, i);
        });
    for (auto& thread : threads) thread.join();
    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 800u);
    for (const std::string& m : messages) EXPECT_EQ(m.rfind("thread ", 0), 0u) << m;
}
