// The controls of the window definition (Ui::TFormMain, generated from
// UnitMain.ui), for code that works on the controls without the window class:
// the parameter groups are handed them through IGroupWindow.
#pragma once

#include "ui_UnitMain.h"
