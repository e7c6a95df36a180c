#pragma once

// RhapsodyMessage is declared beside RhapsodyInteraction.
#include "model/RhapsodyInteraction.h"
