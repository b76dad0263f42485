// The group table: one row per group that read-all, write-all and their
// progress display know, in read-all order. Everything the chains need to
// know about a group is in its row: its function ids, the text key of its
// name, its place in read-all and in write-all, and how a refusal of it ends.
// The read-all and write-all tables (ReadAll.h, WriteAll.h), the progress
// display and the dispatcher read it; nothing else lists the groups again.
#pragma once

#include <cstddef>

namespace conn {

// What read-all does after the answer of a group when the run has reached
// kReadAllStepLimit steps (it never does in a whole run: a guard against a
// run that loops).
enum class StepLimit {
    None,    // goes on
    EndsRun, // the run ends there
    Holds,   // no step follows, the run is not ended
};
inline constexpr int kReadAllStepLimit = 20;

// Write-all's place for the busy numbers: written last, after every other.
inline constexpr int kWriteAllLastPlace = 99;

struct GroupRow {
    int id;               // the function id of the group's (first) command
    int pairEnd;          // the id whose answer ends the group: the pair's second id, else id
    const char* nameKey;  // the program text of its name (language file)
    const char* english;  // the name when the language file lacks the key
    bool readAll;         // read-all reads it, in the order of the table
    StepLimit limit;      // read-all: the step after its answer at the step limit
    int writeAllPlace;    // write-all writes it at this place (1 first); 0: not written
    bool fullViewOnly;    // write-all writes it in the full view only
    int refusalContinues; // a refusal ("r 1": the unit lacks the group) goes on as the
                          // answer of this id; 0: the refusal stops the chains
};

// The rows, in read-all order.
const GroupRow* groupTable(std::size_t& count);
// The row of a group by any of its ids (first or second of its pair), or nullptr.
const GroupRow* findGroup(int id);

} // namespace conn
