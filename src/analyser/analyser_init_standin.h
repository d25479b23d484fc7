// Stand-in for the analyser's initialisation until it is built: the least the module registry
// needs of InitAnalyser. The analyser initialisation replaces this file.
#pragma once

namespace kovra {

class ClassRMT;

// Prepares the analyser for a new reading: makes the configuration object tree with its root row
// (ConfigurationRow) on the first call; frees the dictionary, the configuration table with what
// its objects hold, and the check results; gives TableConfiguration, TableData and TableMessages
// their columns, empty; empties the word dictionary; gives an analyser without parameters the
// parameter columns (the default parameters are not filled here). No saved state is ever
// restored: restore is taken as a fresh start.
void InitAnalyser(ClassRMT& analyser, int restore);

}  // namespace kovra
