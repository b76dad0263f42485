#include "transport/ReceiveQueue.h"

CReceiveQueue::~CReceiveQueue() {
    FreeChain(head_);
    FreeChain(spare_);
}

void CReceiveQueue::FreeChain(Block* b) {
    while (b != nullptr) {
        Block* next = b->next;
        delete b;
        b = next;
    }
}

void CReceiveQueue::AddBlock() {
    Block* b;
    if (spare_ != nullptr) {
        b = spare_;
        spare_ = b->next;
        b->next = nullptr;
    } else {
        b = new Block; // may throw; the queue is unchanged then
        ++blocks_;
    }
    if (tail_ == nullptr)
        head_ = b;
    else
        tail_->next = b;
    tail_ = b;
    tailPos_ = 0;
}

void CReceiveQueue::clear() {
    if (head_ == nullptr)
        return;
    // Keep the first block in place and move the others to the spare list.
    Block* rest = head_->next;
    head_->next = nullptr;
    while (rest != nullptr) {
        Block* next = rest->next;
        rest->next = spare_;
        spare_ = rest;
        rest = next;
    }
    tail_ = head_;
    headPos_ = 0;
    tailPos_ = 0;
    size_ = 0;
}
