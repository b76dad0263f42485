// The read-all order: which group is read after the answer of another.
// Decoders ask this table for the next step instead of naming it themselves.
#pragma once

namespace conn {

enum class BoundTest {
    None,        // continue while fnr > 0
    Below20,     // continue only while fnr < 20, else end the run (fnr = 0)
    Below20Keep, // continue only while fnr < 20, without ending the run
};

struct ReadAllStep {
    int answered; // function id whose answer leads on
    int next;     // function id read next; 0 ends the run
    BoundTest test;
};

// The row for an answered function id, or nullptr when that id is no step.
const ReadAllStep* findReadAllStep(int answeredId);

// Applies one step to the read-all counter: returns the function id to read
// next (and advances fnr), or 0 when nothing follows (fnr is then 0 when the
// run ended, or unchanged when no run was going or the step keeps it).
int advanceReadAll(int answeredId, int& fnr);

} // namespace conn
