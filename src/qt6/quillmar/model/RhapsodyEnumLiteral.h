#pragma once

// RhapsodyEnumLiteral is declared beside RhapsodyType.
#include "model/RhapsodyType.h"
