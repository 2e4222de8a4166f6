#pragma once
// The weekday number lives in the kitchen layer without windows.
#include "kitchen/core/Weekday.h"
