/*
 * Builds read-all's chain once from the group table and walks it. Each step is keyed by the id
 * whose answer ends a read-all group, and it points at the next read-all group's id.
 * advanceReadAll moves read-all's step counter along that chain, held back by the step limit.
 */
#include "connection/ReadAll.h"

#include "connection/GroupTable.h"

#include <vector>

namespace conn {

namespace {
// The steps, made from the group table: each group read by read-all leads
// from the answer that ends it (the second of a pair) to the next such group.
const std::vector<ReadAllStep>& steps() {
    // Built on first use and kept. Example: read-all rows A (pair ending A2), then C (ending C),
    // give steps A2→C and C→0. The last step keeps next 0, which ends the run.
    static const std::vector<ReadAllStep> kSteps = [] {
        std::vector<ReadAllStep> out;
        std::size_t count = 0;
        const GroupRow* rows = groupTable(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!rows[i].readAll) {
                continue;
            }
            if (!out.empty()) {
                out.back().next = rows[i].id;
            }
            out.push_back(ReadAllStep{rows[i].pairEnd, 0, rows[i].limit});
        }
        return out;
    }();
    return kSteps;
}
} // namespace

const ReadAllStep* findReadAllStep(int answeredId) {
    for (const auto& row : steps()) {
        if (row.answered == answeredId) {
            return &row;
        }
    }
    return nullptr;
}

int refusalContinuesAs(int answeredId) {
    const GroupRow* row = findGroup(answeredId);
    // Only a row whose own id is answeredId counts; a row reached through another id gives 0.
    return row != nullptr && row->id == answeredId ? row->refusalContinues : 0;
}

int pairEnd(int id) {
    const GroupRow* row = findGroup(id);
    return row != nullptr ? row->pairEnd : id;
}

int readAllStepCount() {
    return static_cast<int>(steps().size());
}

int advanceReadAll(int answeredId, int& step) {
    const ReadAllStep* row = findReadAllStep(answeredId);
    // A counter of zero or less means no run is going, so the answer leads nowhere.
    if (row == nullptr || step <= 0) {
        return 0;
    }
    if (row->next == 0) {
        step = 0;
        return 0;
    }
    // At the limit, EndsRun drops the counter to 0; any other limit keeps it as it is, so the run
    // holds there.
    if (row->limit != StepLimit::None && step >= kReadAllStepLimit) {
        if (row->limit == StepLimit::EndsRun) {
            step = 0;
        }
        return 0;
    }
    step += 1;
    return row->next;
}

} // namespace conn
