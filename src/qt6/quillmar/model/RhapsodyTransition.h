#pragma once

// RhapsodyTransition is declared beside RhapsodyState.
#include "model/RhapsodyState.h"
