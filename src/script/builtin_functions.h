// The built-in functions a script reaches: one table, in one place, of the global-context words
// that have a function of the built-in library behind them. Every other global-context word is
// answered "In development". No entry touches files, processes or the network.
#pragma once
#include <cstdint>
#include <span>

namespace kovra {

class TScriptInterpreter;
struct TResult;

// One entry: the word and the call that reads its arguments from the argument structure and
// writes the result back into it (1 a result, 0 none, -1 a failure with its error line).
struct TBuiltInFunction {
  int64_t word;
  int (*call)(TScriptInterpreter& interpreter, TResult& args);
};

// The table, in the order the names are compared.
std::span<const TBuiltInFunction> BuiltInFunctions();
// The entry of a word; null when the word has no built-in.
const TBuiltInFunction* FindBuiltInFunction(int64_t word);

}  // namespace kovra
