// The read-all order, made from the group table (GroupTable.h): which group
// is read after the answer of another. Decoders never name the next step;
// the dispatcher asks this table.
#pragma once

#include "connection/GroupTable.h"

namespace conn {

struct ReadAllStep {
    int answered;    // function id whose answer leads on
    int next;        // function id read next; 0 ends the run
    StepLimit limit; // what happens at the step limit
};

// The row for an answered function id, or nullptr when that id is no step.
const ReadAllStep* findReadAllStep(int answeredId);

// The id whose step a refusal answer of answeredId continues with (the unit
// lacks that group): the shock group goes on as if its pair had ended, the
// speech phrase and the ring settings as themselves; 0 for every other id
// (a refusal stops the chains there).
int refusalContinuesAs(int answeredId);

// The id whose answer ends the group of id (the second of a pair), or id.
int pairEnd(int id);

// The number of steps of a whole read-all run (serial number to battery).
int readAllStepCount();

// Applies one step to read-all's step counter: returns the function id to
// read next (and advances step), or 0 when nothing follows (step is then 0
// when the run ended, or unchanged when no run was going or the step holds).
int advanceReadAll(int answeredId, int& step);

} // namespace conn
