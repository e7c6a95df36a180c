#pragma once

// RhapsodyStatechart is declared beside RhapsodyState.
#include "model/RhapsodyState.h"
