#pragma once
// The question write-all asks before it sends anything: every value that
// will change on the unit, with the value read from it and the value to be
// written. The window holds the question as a replaceable function object
// (TFormMain::askChanges); by default it is the modal dialog below.

#include "config/WriteChanges.h"

class TFormMain;

// The modal dialog: a table of the changes, the box, Write and Cancel.
TChangesAnswer runChangesDialog(TFormMain& form, const TChangesQuestion& question);
