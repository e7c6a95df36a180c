#pragma once

// RhapsodyLifeline is declared beside RhapsodyInteraction.
#include "model/RhapsodyInteraction.h"
