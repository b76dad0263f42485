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

// The id whose step a refusal answer of answeredId continues with (the unit
// lacks that group): the shock group goes on as if its pair had ended, the
// speech phrase and the ring settings as themselves; 0 for every other id
// (a refusal stops the chains there).
int refusalContinuesAs(int answeredId);

// The number of steps of a whole read-all run (serial number to battery).
int readAllStepCount();

// Applies one step to the read-all counter: returns the function id to read
// next (and advances fnr), or 0 when nothing follows (fnr is then 0 when the
// run ended, or unchanged when no run was going or the step keeps it).
int advanceReadAll(int answeredId, int& fnr);

} // namespace conn
