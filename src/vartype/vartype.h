// Everything of the value types in one include.
#pragma once

#include "vartype/ClassRegistry.h"
#include "vartype/Notation.h"
#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"
#include "vartype/Vartype.h"
#include "vartype/VartypeIntf.h"
