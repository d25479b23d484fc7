// The value objects and collections of the runtime in one include: kinds and lifetime, Arrays,
// ArrayStrings, Maps and Structures, ValueLists, and the tables, trees and rows.
#pragma once

#include "runtime/array_strings.h"
#include "runtime/objects.h"
#include "runtime/string_list.h"
#include "runtime/value_array.h"
#include "runtime/value_list.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"
