#pragma once

// RhapsodyActor is declared beside RhapsodyUseCase.
#include "model/RhapsodyUseCase.h"
