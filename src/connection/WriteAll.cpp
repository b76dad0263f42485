/*
 * Builds the write-all order once from the group table's write places and hands it out. Placed
 * rows become the ordered steps, the row marked last is kept apart, and the start count covers
 * both.
 */
#include "connection/WriteAll.h"

#include "connection/GroupTable.h"

#include <algorithm>
#include <vector>

namespace conn {

namespace {
struct Order {
    std::vector<WriteAllStep> steps;
    int last = 0;
};

// The write-all order, made from the group table's write places.
const Order& order() {
    static const Order kOrder = [] {
        Order out;
        std::vector<const GroupRow*> placed;
        std::size_t count = 0;
        const GroupRow* rows = groupTable(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Rows with a place of zero or less take no part. If several rows are marked last, the
            // later one in the table wins.
            if (rows[i].writeAllPlace == kWriteAllLastPlace) {
                out.last = rows[i].id;
            } else if (rows[i].writeAllPlace > 0) {
                placed.push_back(&rows[i]);
            }
        }
        // Stable, so rows with equal places keep their table order.
        std::stable_sort(placed.begin(), placed.end(), [](const GroupRow* a, const GroupRow* b) {
            return a->writeAllPlace < b->writeAllPlace;
        });
        for (const GroupRow* row : placed) {
            out.steps.push_back(WriteAllStep{row->id, row->fullViewOnly});
        }
        return out;
    }();
    return kOrder;
}
} // namespace

const WriteAllStep* writeAllOrder(std::size_t& count) {
    count = order().steps.size();
    return order().steps.data();
}

int writeAllLast() {
    return order().last;
}

// Example: seven ordered steps give 8, the eighth being the last write.
int writeAllStartCount() {
    return static_cast<int>(order().steps.size()) + 1;
}

} // namespace conn
