// The built-in function library in one include: strings, dates, and numbers, types and values.
#pragma once

#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/str_to_number.h"
