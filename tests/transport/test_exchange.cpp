// The exchange object and the terminal loader: placing and taking sequences,
// the receive queue, the loader's settings, and both threads over a pty.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <termios.h>
#include <thread>

#include "PtyHelpers.h"
#include "transport/TransferEngine.h"
#include "transport/Exchange.h"
#include "transport/TerminalLoader.h"
#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"
#include "vartype/Vartype.h"

using namespace std::chrono_literals;

namespace {

// Parses the notation into a vector and expects a nonzero result from FromText; on failure the
// notation is reported and the test goes on with whatever the vector holds.
CVTVector Sequence(const char* notation) {
    CVTVector v;
    EXPECT_GT(v.FromText(notation), 0u) << notation;
    return v;
}

// Offers TakeSequence a buffer of CTransferEngine::kBufferSize bytes and builds the string from
// the size it hands back; when given, taken receives TakeSequence's own result.
std::string Take(CExchange& api, int& delay, bool* taken = nullptr) {
    std::uint8_t buf[CTransferEngine::kBufferSize];
    // The size goes in as the capacity and comes back as the count of bytes copied; the tests
    // expect it back as 0 when nothing was taken.
    int size = CTransferEngine::kBufferSize;
    bool t = api.TakeSequence(buf, size, delay);
    if (taken)
        *taken = t;
    return std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(size));
}

} // namespace

// The exchange has a single slot: a sequence placed while another waits is refused and discarded,
// not queued behind it.
TEST(Exchange, OneSequenceWaitsAndLaterOnesAreDropped) {
    CExchange api;
    EXPECT_FALSE(api.Pending());
    EXPECT_TRUE(api.PlaceSequence(Sequence("{'c 67 34'0dh 0ah}")));
    EXPECT_FALSE(api.PlaceSequence(Sequence("{'c 4'0dh 0ah}")));
    EXPECT_TRUE(api.Pending());
    int delay = 0;
    EXPECT_EQ(Take(api, delay), "c 67 34\r\n");
    EXPECT_FALSE(api.Pending());
    bool taken = true;
    // With the slot empty, TakeSequence returns false and the string is empty.
    EXPECT_EQ(Take(api, delay, &taken), "");
    EXPECT_FALSE(taken);
    // Free again after the take.
    EXPECT_TRUE(api.PlaceSequence(Sequence("{'c 4'0dh 0ah}")));
    EXPECT_EQ(Take(api, delay), "c 4\r\n");
}

// Only vectors are accepted, either directly or inside a CVartype holder; a string, an empty
// holder and a holder of a bool are all refused and leave the slot free.
TEST(Exchange, ValuesOtherThanSequencesChangeNothing) {
    CExchange api;
    CVTString text;
    text.FromText("'c 4'");
    EXPECT_FALSE(api.PlaceSequence(text));
    CVartype empty;
    EXPECT_FALSE(api.PlaceSequence(empty));
    CVartype holder(new CVTBool);
    EXPECT_FALSE(api.PlaceSequence(holder));
    EXPECT_FALSE(api.Pending());
    // A holder with a sequence is accepted.
    CVartype seq(new CVTVector(Sequence("{41h 42h}")));
    EXPECT_TRUE(api.PlaceSequence(seq));
    int delay = 0;
    EXPECT_EQ(Take(api, delay), "AB");
}

TEST(Exchange, LongSequenceSendsItsFirst1024BytesAndEmptyOneNothing) {
    CExchange api;
    std::vector<std::uint8_t> bytes(1500);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(api.PlaceSequence(CVTVector(bytes.data(), bytes.size())));
    int delay = 0;
    std::string sent = Take(api, delay);
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1024));
    EXPECT_FALSE(api.Pending()); // the remaining 476 bytes are gone

    ASSERT_TRUE(api.PlaceSequence(Sequence("{}")));
    bool taken = false;
    EXPECT_EQ(Take(api, delay, &taken), "");
    // An empty sequence still counts as taken, unlike the empty slot in the first test; it sends
    // zero bytes and frees the slot.
    EXPECT_TRUE(taken);
    EXPECT_FALSE(api.Pending());
}

TEST(Exchange, TakingCopiesCharDelayIntoTransmitDelay) {
    CExchange api;
    {
        // charDelay is set while a CDefaultApi::Guard on the exchange is held, as the other
        // thread's side would set it.
        CDefaultApi::Guard g(api);
        api.charDelay = 4;
    }
    int delay = 9;
    Take(api, delay);
    EXPECT_EQ(delay, 9); // nothing taken: the delay keeps its value
    api.PlaceSequence(Sequence("{20h}"));
    Take(api, delay);
    EXPECT_EQ(delay, 4);
}

TEST(Exchange, QueueKeepsArrivalOrderWithNonDecreasingTimes) {
    CExchange api;
    for (int i = 0; i < 3000; ++i)
        api.PushReceived(static_cast<std::uint8_t>(i));
    EXPECT_EQ(api.ReceivedCount(), 3000u);
    rcvd_data_t d;
    std::int64_t last = 0;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(api.PopReceived(d));
        EXPECT_EQ(d.byte, static_cast<std::uint8_t>(i));
        EXPECT_GE(d.time, last);
        last = d.time;
    }
    EXPECT_FALSE(api.PopReceived(d));
}

// The queue against a reference deque, through fills and drains that end on,
// just before and just after the block boundaries.
TEST(ReceiveQueue, KeepsOrderAcrossBlockBoundariesWithInterleavedPops) {
    constexpr std::size_t B = CReceiveQueue::kBlockElements;
    struct Step {
        std::size_t push, pop;
    };
    // Pop counts never exceed the size at that point. For example, {B, 0} then {0, B - 1} leave
    // one element, {1, 0} makes two, and {0, 2} empties the queue; the list ends with one element
    // left after 5 * B + 7 pushes and 5 * B + 7 pops.
    const Step steps[] = {{1, 1},     {B, 0},         {0, B - 1},      {1, 0},         {0, 2},
                          {B + 1, 3}, {2 * B, B + 1}, {0, 2 * B - 4},  {B - 1, 0},     {B, 2 * B - 1},
                          {3, 0},     {0, 3},         {5 * B + 7, 17}, {0, 5 * B - 10}};
    CReceiveQueue q;
    std::deque<rcvd_data_t> ref;
    // next is each element's time and, multiplied by 13 and wrapped to a byte, its byte, so every
    // element has a distinct time.
    std::int64_t next = 0;
    for (const Step& s : steps) {
        for (std::size_t i = 0; i < s.push; ++i, ++next) {
            rcvd_data_t d{static_cast<std::uint8_t>(next * 13), next};
            q.push_back(d);
            ref.push_back(d);
        }
        for (std::size_t i = 0; i < s.pop; ++i) {
            ASSERT_FALSE(q.empty());
            ASSERT_EQ(q.front().time, ref.front().time);
            ASSERT_EQ(q.front().byte, ref.front().byte);
            q.pop_front();
            ref.pop_front();
        }
        ASSERT_EQ(q.size(), ref.size()) << "after pushing " << s.push << " and popping " << s.pop;
        ASSERT_EQ(q.empty(), ref.empty());
    }
}

TEST(ReceiveQueue, DrainedBlocksAreReusedInsteadOfAllocated) {
    constexpr std::size_t B = CReceiveQueue::kBlockElements;
    CReceiveQueue q;
    auto fill = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            q.push_back({static_cast<std::uint8_t>(i), static_cast<std::int64_t>(i)});
    };
    fill(3 * B + 5);
    const std::size_t blocks = q.BlockCount();
    // The test expects 3 * B + 5 elements to fill three blocks and part of a fourth.
    EXPECT_EQ(blocks, 4u);
    for (int round = 0; round < 5; ++round) {
        // Drained while being filled, as the window drains the worker's bytes.
        fill(B / 2);
        while (!q.empty())
            q.pop_front();
        fill(3 * B + 5);
        EXPECT_EQ(q.BlockCount(), blocks) << "round " << round;
    }
    q.clear();
    EXPECT_TRUE(q.empty());
    // After clear, 4 * B elements fit in the same four blocks, and the front is the first element
    // pushed after the clear.
    fill(4 * B);
    EXPECT_EQ(q.BlockCount(), blocks);
    EXPECT_EQ(q.front().time, 0);
    EXPECT_EQ(q.size(), 4 * B);
}

// The baud rate follows the referenced atomic flag each time it is asked: 9600 while false, 19200
// once true; the other settings are fixed.
TEST(TerminalLoader, SettingsAndBaudFollowingTheOwnersFlag) {
    std::atomic<bool> highBaud{false};
    CTerminalLoader loader(highBaud);
    EXPECT_STREQ(loader.GetName(), "Simple Terminal");
    EXPECT_STREQ(loader.GetLineFormat(), "8N1");
    int mode = 0, value = 0;
    loader.GetTimeouts(mode, value);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(loader.GetBaudRate(), 9600);
    highBaud = true;
    EXPECT_EQ(loader.GetBaudRate(), 19200);
    // A loader built without a flag reports 9600.
    EXPECT_EQ(CTerminalLoader().GetBaudRate(), 9600);

    CExchange api;
    EXPECT_EQ(loader.api, nullptr);
    // Attach accepts a null first argument, returns 0 and stores the exchange in the public api
    // member.
    EXPECT_EQ(loader.Attach(nullptr, &api), 0);
    EXPECT_EQ(loader.api, &api);
    int delay = 0;
    std::uint8_t b = 'x';
    // All three callbacks return 0; only OnReceiveByte queues a byte, so the count is 1
    // afterwards.
    EXPECT_EQ(loader.OnReceiveByte(b, delay), 0);
    EXPECT_EQ(loader.OnReceiveLine("x", delay), 0);
    EXPECT_EQ(loader.OnReadTimeout(delay), 0);
    EXPECT_EQ(api.ReceivedCount(), 1u);
}

TEST(TerminalLoader, WithoutAnExchangeItStaysIdle) {
    CTerminalLoader loader;
    CDefaultApi plain;
    loader.Attach(nullptr, &plain);
    std::uint8_t buf[16];
    int size = 16, delay = 0;
    // With a plain CDefaultApi instead of a CExchange there is nothing to send: OnTransmit returns
    // 0 and sets size to 0.
    EXPECT_EQ(loader.OnTransmit(buf, size, delay), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(loader.OnReceiveByte('a', delay), 0);
}

// Both threads at work: the user-interface side places sequences and drains
// the queue while the worker sends and receives.
TEST(TerminalLoaderOnPty, SequencesGoOutAndEveryByteComesBackInOrder) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // Held in unique_ptrs so they can be released in a fixed order at the end: the engine first,
    // then the loader it was started with, then the exchange the loader points to.
    auto api = std::make_unique<CExchange>();
    std::atomic<bool> highBaud{true};
    auto loader = std::make_unique<CTerminalLoader>(highBaud);
    auto engine = std::make_unique<CTransferEngine>();
    loader->Attach(nullptr, api.get());
    ASSERT_EQ(engine->Start(loader.get(), pty.SlavePath().c_str()), 0);

    ASSERT_TRUE(api->PlaceSequence(Sequence("{'c 67 34'0dh 0ah}")));
    EXPECT_EQ(pty.ReadMaster(9), "c 67 34\r\n");

    // Several sequences one after the other, each placed once the slot is free.
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        std::string cmd = "{'c " + std::to_string(i) + "'0dh 0ah}";
        // PlaceSequence refuses while the worker has not yet taken the previous sequence, so each
        // attempt is retried every millisecond and the 20 go out in order.
        while (!api->PlaceSequence(Sequence(cmd.c_str())))
            std::this_thread::sleep_for(1ms);
        expected += "c " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(pty.ReadMaster(expected.size()), expected);

    // A burst that nobody drains meanwhile, then drained one byte at a time.
    std::string burst;
    for (int i = 0; i < 3000; ++i)
        burst.push_back(static_cast<char>('0' + i % 75));
    pty.WriteMaster(burst);
    std::string got;
    std::int64_t last = 0;
    bool ordered = true;
    const auto deadline = testwait::deadline();
    // Drains until every byte has arrived or the deadline passes, checking that times never go
    // back.
    while (got.size() < burst.size() && std::chrono::steady_clock::now() < deadline) {
        rcvd_data_t d;
        if (!api->PopReceived(d)) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        ordered = ordered && d.time >= last;
        last = d.time;
        got.push_back(static_cast<char>(d.byte));
    }
    EXPECT_EQ(got, burst);
    EXPECT_TRUE(ordered);

    // The line runs at the loader's rate while the port is open (its close
    // gives the terminal its former settings back).
    termios t{};
    tcgetattr(pty.Slave(), &t);
    // highBaud is true, so the open port runs at 19200.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    // Stop(true) is retried up to five times until it returns true.
    for (int i = 0; i < 5 && !engine->Stop(true); ++i) {
    }
    EXPECT_EQ(engine->status, CTransferEngine::Terminated);
    engine.reset();
    loader.reset();
    api.reset();
}
