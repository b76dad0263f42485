#pragma once
// The history on the command line: opening the installation's history for a
// run (the shared server of --history-db or the settings), --history SERIAL
// (one line per entry) and what --restore writes.

#include "app/CommandLine.h"
#include "history/UnitHistory.h"

#include <QString>

#include <cstdio>
#include <memory>

// The history of this installation for a run of the command line, installed
// for the run's sessions. A history that cannot be kept is said on err and
// the run goes on without it (nullptr), except for --history and --restore,
// which need it: then the problem is in *problem.
std::unique_ptr<history::CUnitHistory> OpenHistory(const TCommandLine& cl, std::FILE* err, QString* problem);

// One entry as --history prints it: tab-separated, or a JSON object.
QString HistoryLine(const history::Entry& entry, bool json);

// --history SERIAL: exit status 0 (entries printed, or none), 2 when the
// history cannot be read.
int PrintHistory(history::CUnitHistory& history, const TCommandLine& cl, std::FILE* out, std::FILE* err);

// Says on err how the shared server stands whenever that changes (a run
// that goes on without it must say so).
void ReportSharedState(history::CUnitHistory& history, std::FILE* err);
