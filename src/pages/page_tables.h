// The data tables of the service pages: a table bound to a Table element whose ownership passes
// to the page, so that it lives until the page is written and is freed with the page.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// AddPropertyField (form_tree.h), after which the page owns the table: its FormDataTable row
// frees it when the next page begins. The caller must not free it.
ValueTreeRow* AddPageTable(TWebContext& context, ValueTreeRow* parent, AStrView name,
                           AStrView properties, ValueTable* table, AStrView columns);

}  // namespace kovra
