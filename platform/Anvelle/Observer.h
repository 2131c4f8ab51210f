#pragma once
// Observer is declared beside Subject.
#include "Anvelle/Subject.h"
