// The main-program services of CDefaultApi and its spin lock.
#include <gtest/gtest.h>

#include <thread>

#include "transport/DefaultApi.h"
#include "transport/Exchange.h"

// Checks the starting state. A fresh object holds no exchange and its number is 10000. TakePair
// fails with no pair posted, yet still zeroes both outputs: they start at -1 and read 0. The debug
// level starts at -1, so even level 0 stores nothing. Both line stores start empty and unflagged,
// while a CExchange object reports an exchange.
TEST(Services, NewObjectState) {
    CDefaultApi api;
    EXPECT_FALSE(api.HasExchange());
    EXPECT_EQ(api.GetNumber(), 10000);
    std::int32_t a = -1, b = -1;
    EXPECT_FALSE(api.TakePair(a, b));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    api.WriteDebug(0, "x"); // debugLevel starts at -1
    EXPECT_TRUE(api.DebugStore().empty());
    EXPECT_EQ(api.DebugLevel(), -1);
    line_store_t s = api.LineStore1();
    EXPECT_TRUE(s.lines.empty());
    EXPECT_FALSE(s.changed);
    EXPECT_FALSE(s.hasText);
    CExchange exchange;
    EXPECT_TRUE(exchange.HasExchange());
}

// Each PostPair can be taken once. The second TakePair returns false but still writes the last
// posted pair, so outputs reset to 0 read back as 1 and 2.
TEST(Services, PairIsTakenOnceButKeepsItsValues) {
    CDefaultApi api;
    api.PostPair(1, 2);
    std::int32_t a = 0, b = 0;
    EXPECT_TRUE(api.TakePair(a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    a = b = 0;
    EXPECT_FALSE(api.TakePair(a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    api.SetNumber(-7);
    EXPECT_EQ(api.GetNumber(), -7);
}

// WriteLine feeds store 1 and WriteLine2 feeds store 2, each formatted on its own: "%d-%s-%02x"
// with 5, "ab" and 10 gives "5-ab-0a". A null format adds no line. It clears hasText in store 1
// only and leaves changed set.
TEST(Services, LineStoresFormatSeparatelyAndNullFormatClearsHasText) {
    CDefaultApi api;
    api.WriteLine("%d-%s-%02x", 5, "ab", 10);
    api.WriteLine2("second");
    line_store_t s1 = api.LineStore1();
    EXPECT_EQ(s1.lines, std::vector<std::string>{"5-ab-0a"});
    EXPECT_TRUE(s1.hasText);
    EXPECT_TRUE(s1.changed);
    EXPECT_EQ(api.LineStore2().lines, std::vector<std::string>{"second"});

    const char* missing = nullptr;
    api.WriteLine(missing);
    s1 = api.LineStore1();
    EXPECT_EQ(s1.lines.size(), 1u); // unchanged
    EXPECT_FALSE(s1.hasText);
    EXPECT_TRUE(s1.changed);
    EXPECT_TRUE(api.LineStore2().hasText);
}

// The formatted result is 10001 characters, 10000 of "y" and then "!". It is cut to kMaxFormatted
// characters, so the "!" is lost.
TEST(Services, LongFormattedTextIsCut) {
    CDefaultApi api;
    std::string big(10000, 'y');
    api.WriteLine("%s!", big.c_str());
    line_store_t s = api.LineStore1();
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0], std::string(CDefaultApi::kMaxFormatted, 'y'));
}

// With the debug level at 2, levels 1 and 2 are kept and level 3 is dropped. A null format at
// level 0 adds nothing.
TEST(Services, DebugStoreKeepsLevelsUpToTheDebugLevel) {
    CDefaultApi api;
    api.SetDebugLevel(2);
    api.WriteDebug(1, "one %d", 1);
    api.WriteDebug(2, "two");
    api.WriteDebug(3, "three");
    const char* missing = nullptr;
    api.WriteDebug(0, missing);
    EXPECT_EQ(api.DebugStore(), (std::vector<std::string>{"one 1", "two"}));
}

// SetVariable is true only for a new name. ExpandAt on "x${port:1}" at position 1 returns 3, the
// length of the inserted "OM6". At position 0 there is no "$", so it returns -1.
TEST(Services, VariableServicesReachTheProcessor) {
    CDefaultApi api;
    EXPECT_TRUE(api.SetVariable("port", "COM5"));
    EXPECT_FALSE(api.SetVariable("port", std::string("COM6")));
    std::string v;
    EXPECT_TRUE(api.GetVariable(v, "port"));
    EXPECT_EQ(v, "COM6");
    std::string text = "Port $port";
    EXPECT_EQ(api.ExpandAll(text), 1);
    EXPECT_EQ(text, "Port COM6");
    std::string at = "x${port:1}";
    EXPECT_EQ(api.ExpandAt(at, 1), 3);
    EXPECT_EQ(at, "xOM6");
    EXPECT_EQ(api.ExpandAt(at, 0), -1);
}

// Two threads each make 20000 increments, each under its own Guard. A total of exactly 40000 shows
// that no increment was lost to overlap.
TEST(Services, LockExcludesTheOtherThread) {
    CDefaultApi api;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            CDefaultApi::Guard g(api);
            ++counter;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 40000);
    // The lock word reads 0 once every Guard has left scope.
    EXPECT_EQ(api.lock.load(), 0);
}
