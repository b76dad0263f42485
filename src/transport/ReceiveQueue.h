// The first-in first-out queue of received bytes inside the exchange object.
//
// Elements live in fixed blocks chained front to back. A block emptied at the
// front is kept on a spare list and reused at the back, so a queue that is
// filled and drained over and over (the worker thread filling it, the window
// draining it on every tick) stops allocating once it has reached its largest
// size: no allocator call and no first touch of fresh memory per block, which
// on a virtual machine costs tens of microseconds per page. Like a vector's
// capacity, the blocks are kept until the queue is destroyed. There is no size
// limit; pushing may throw std::bad_alloc when memory runs out.
//
// Not synchronised: the exchange object's lock guards it.
#pragma once

#include <cstddef>
#include <cstdint>

// One received byte and the process clock (ms since program start) at the
// moment the worker thread handed it over.
struct rcvd_data_t {
    std::uint8_t byte = 0;
    std::int64_t time = 0;
};

class CReceiveQueue {
public:
    // 1024 elements of 16 bytes: 16 KiB, four pages, per block.
    static constexpr std::size_t kBlockElements = 1024;

    CReceiveQueue() = default;
    ~CReceiveQueue();
    CReceiveQueue(const CReceiveQueue&) = delete;
    CReceiveQueue& operator=(const CReceiveQueue&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push_back(const rcvd_data_t& item) {
        if (tail_ == nullptr || tailPos_ == kBlockElements)
            AddBlock();
        tail_->items[tailPos_++] = item;
        ++size_;
    }

    // Only on a non-empty queue.
    const rcvd_data_t& front() const { return head_->items[headPos_]; }

    // Only on a non-empty queue.
    void pop_front() {
        ++headPos_;
        if (--size_ == 0) {
            // head_ == tail_ now: start the block over instead of moving on.
            headPos_ = 0;
            tailPos_ = 0;
        } else if (headPos_ == kBlockElements) {
            // More elements remain, so they are in a later block.
            Block* done = head_;
            head_ = done->next;
            headPos_ = 0;
            done->next = spare_;
            spare_ = done;
        }
    }

    // Removes every element; the blocks are kept for reuse.
    void clear();

    // Blocks held, in use or spare (for tests and the owner's curiosity).
    std::size_t BlockCount() const { return blocks_; }

private:
    struct Block {
        Block* next = nullptr;
        rcvd_data_t items[kBlockElements];
    };

    // Appends a block at the back: a spare one if there is one, else a new one.
    void AddBlock();
    static void FreeChain(Block* b);

    Block* head_ = nullptr; // front element: head_->items[headPos_]
    std::size_t headPos_ = 0;
    Block* tail_ = nullptr; // next free slot: tail_->items[tailPos_]
    std::size_t tailPos_ = 0;
    std::size_t size_ = 0;
    Block* spare_ = nullptr;
    std::size_t blocks_ = 0;
};
