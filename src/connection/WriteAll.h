// The write-all order, made from the group table (GroupTable.h): which
// group's write button write-all tries in which order. The groups register
// their write handlers and buttons with the connection controller; this
// table only says the order.
#pragma once

#include <cstddef>

namespace conn {

struct WriteAllStep {
    int id;            // function id of the group's write
    bool fullViewOnly; // written by write-all in the full view only
};

// The steps in order. The busy-numbers write is not among them: it ends
// write-all (writeAllLast).
const WriteAllStep* writeAllOrder(std::size_t& count);

// The write that ends write-all when no step of the order is left.
int writeAllLast();

// Write-all's steps left at its start: one step for every row of the
// order and one for the busy-numbers write, so that all of them can run.
int writeAllStartCount();

} // namespace conn
