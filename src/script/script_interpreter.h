// TScriptInterpreter: runs texts of the configuration's module language directly on the word ids
// of a function row's clean code. There is no syntax tree: each walk compares word ids with the
// predefined ids of the keywords and operators and recurses for nested constructs. Values live
// in result structures (TResult) and in the variables of each call (TVariables).
//
// One interpreter belongs to the served base, bound by Start to the main analyser; a common
// module called from a script gets a child interpreter of its own, kept in TableModules until the
// parent is started again, released, or destroyed. Children share their parent's word sets, run
// budget and list of made objects.
//
// Every failure of a script is an error line in Errors ("stage - function, text - word");
// nothing a script does raises out of RunScript, and every run ends within TScriptLimits.
//
// The operations are spread over the files of this folder: the context and the shared records
// (script_interpreter.cpp), running scripts and functions (script_run.cpp), the evaluator
// (script_construction.cpp), the built-in table and the common-module calls
// (builtin_functions.cpp, common_module_calls.cpp), conditions and loops (script_statements.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/astr.h"
#include "runtime/collections.h"
#include "script/script_limits.h"
#include "script/script_result.h"
#include "words/predefined_words.h"

namespace kovra {

class ClassRMT;
class TScriptInterpreter;
class TWordClasses;

// The clean code being walked: word ids by position. Reading outside it gives the blank word, so
// the rules may look a few words ahead without a check.
struct TCode {
  const int64_t* words = nullptr;
  int64_t count = 0;
  int64_t At(int64_t i) const { return i >= 0 && i < count ? words[i] : wid::Blank; }
};

// A row of TableModules: one common module called so far.
struct TModuleEntry {
  int64_t IdModule = 0;                             // the module's word id
  std::unique_ptr<TScriptInterpreter> DataProcessor;  // the child that runs its functions
  ValueTreeRow* STVModule = nullptr;                // the module row; null when not found
};

class TScriptInterpreter {
 public:
  TScriptInterpreter();
  // Releases the child interpreters, then Clear.
  ~TScriptInterpreter();
  TScriptInterpreter(const TScriptInterpreter&) = delete;
  TScriptInterpreter& operator=(const TScriptInterpreter&) = delete;

  // ---- Context ----
  ClassRMT* Analyser = nullptr;             // the main configuration's analyser (not owned)
  int64_t Base1C = 0;                       // 1 while the served base is a 1C infobase over COM
  ValueTreeRow* CurrentFunction = nullptr;  // the function row being run (not owned)
  ValueTreeRow* CurrentFunctions = nullptr; // the "Functions" row of the module being run
  std::vector<int64_t> ModuleFunctionWords; // IdName of each function of that module, in order
  Array* ReferenceKinds = nullptr;          // kinds whose objects are references (owned)
  Array* DataKinds = nullptr;               // kinds that hold data (owned)
  std::vector<AStr> Errors;                 // the error lines of the current run, in order
  std::vector<TModuleEntry> TableModules;   // the common modules called so far
  TScriptLimits Limits;                     // the bounds of the runs this interpreter starts

  // Binds the analyser (the module registry's main analyser when none is given), sets Base1C to
  // 0 and builds the context; what an earlier Start built is freed first. Returns "".
  AStr Start(ClassRMT* analyser = nullptr);
  // Fills the context from Analyser.
  void BuildContext();
  // Releases the children and frees every member the context built; the analyser stays bound.
  void Clear();
  // Frees every child interpreter and empties TableModules.
  void ReleaseModuleInterpreters();
  // ModuleFunctionWords := the IdName of every child row of CurrentFunctions, in row order.
  void CollectFunctionWords();
  // The common modules known when the context was built, ascending.
  const std::vector<int64_t>& CommonModuleWords() const;
  // True when the word's text is a non-empty run of decimal digits.
  bool IsNumberWord(int64_t id);
  // Appends "stage - function, text" (and " - " with the word's text when word > 0) to Errors.
  void AddErrorLine(AStrView stage, AStrView text, int64_t word);
  // The variable of the word (a new row when word is 0 or unknown) gets the source's value keys;
  // returns the row.
  TVariable& SetVariable(TVariables& vars, int64_t word, const TResult* source);
  // The source's value keys into an existing row (SetVariable without the search).
  static void AssignVariable(TVariable& row, const TResult& source);
  // Sets a variable from a bare value: an existing row changes its Value only; a new one gets the
  // word of the value's type name as IdType.
  void SetVariableValue(TVariables& vars, int64_t word, Type64 value);
  // The text of a TypNam.
  AStr TypeNameText(const TTypeName& name) const;
  // The text of a word id of the analyser's dictionary; "" for 0.
  AStr WordText(int64_t id) const;

  // ---- Running scripts and functions (script_run.cpp) ----
  // Runs the text as the body of the function "Execution" of the script item and lists the
  // outcome in the result table (error lines, the elements of a returned Array, or one value).
  // Answers "Execution result" with the row count (and the seconds of a run of a second or more),
  // or "Error in Script" when the script item is missing or the interpreter was never started.
  AStr RunScript(AStrView text, ValueTable* result);
  // Runs CurrentFunction with the arguments (Value, Value2, ...) and leaves the returned value in
  // them: 1, or -1 when Errors is not empty at the end.
  int ExecuteFunction(TResult& args);
  // Runs a function of a module of the configuration by name: 1 or -1 (its lines logged).
  int ExecuteModule(TResult& result, AStrView kind, AStrView module, AStrView function);

  // ---- The evaluator (script_construction.cpp); called during a run ----
  // Evaluates one statement or expression from start into the result; answers the position of
  // the stop word, or the bound.
  int64_t ExecuteConstruction(TVariables& vars, TResult& r, const TCode& code, int64_t start, int64_t bound);
  // New with the type word at p: the new object into the result; answers p.
  int64_t ExecuteNew(TResult& r, const TCode& code, int64_t p);
  // left := left op right: 1, or 0 with an error line.
  int AddDecCES(TResult& left, const TResult& right, int64_t op);

  // ---- Calls (builtin_functions.cpp, common_module_calls.cpp); called during a run ----
  // The built-in of the name on the arguments: 1 a result was set, 0 none, -1 a failure.
  int BuiltFunction(TResult& args, int64_t word);
  // A function of a common module in the module's child interpreter: 1 or -1.
  int ExecutingCommonFunction(TResult& args, int64_t module, int64_t function);
  // Result setters of the built-ins; a text new to the interned table counts against the run's
  // cap (false, with the limit's error line, past it).
  bool SetResultString(TResult& r, AStrView text);
  bool SetResultArray(TResult& r, Array* array);
  // The string value of a text, interned; false (with the limit's error line) past the cap.
  bool InternText(AStrView text, Type64& value);

  // ---- Conditions and loops (script_statements.cpp); called during a run ----
  int64_t ExecuteIf(TVariables& vars, TResult& body, const TCode& code, int64_t p, int64_t bound);
  int64_t ExecuteLoop(TVariables& vars, TResult& body, const TCode& code, int64_t p, int64_t bound);

  // ---- Metadata, managers and objects (script_objects.cpp); called during a run ----
  // Metadata.Kinds.Name.Property and Metadata.Kinds[expression]: the path's value into r;
  // answers the last word consumed, or the bound after an error line.
  int64_t ConstructionMetadata(TVariables& vars, TResult& r, const TCode& code, int64_t p, int64_t bound);
  // Catalogs.Name or Documents.Name and their methods (CreateItem, EmptyRef, FindByCode ...).
  int64_t ConstructionManager(TVariables& vars, TResult& r, const TCode& code, int64_t p, int64_t bound);
  // Object.Property = value on a new object: the value's text into the object's cell.
  void SettingPropertyObject(TVariable& object, const TResult& assigned, int64_t property);
  // Variable.Property: the cell of the object or reference (or of a row, for Columns): 1 or -1.
  int GettingPropertyObject(TVariable& object, TResult& r, int64_t property);
  // Variable.Method(arguments) on an object or a collection: 1 (result in args), 0 or -1.
  int MethodObject(TVariable& object, TResult& args, int64_t method);
  // The result setters: IdType, then Value; always 1.
  static int SetResultNumber(TResult& r, Type64 value);
  static int SetResultDate(TResult& r, Type64 moment);

  // ---- Subsystem content and object records (subsystem_content.cpp) ----
  // Appends rows Type, Name, Presentation for each data object of the subsystem's content (and,
  // with nested set, of the subsystems two levels below it), each object once.
  void FillSubsystemContent(ValueTable* table, const ValueTreeRow* subsystemRow, int nested);
  // The kind word of a collection word (Catalogs gives Catalog); the word itself otherwise.
  int64_t KindOfCollectionWord(int64_t word);
  // The row's cell in the column named by the word (added when missing) := the value's text.
  void SetCellNumberByWord(ValueTreeRow* table, ValueTreeRow* row, int64_t word, Type64 value);
  // Appends a copy of the object to the written records of its kind and name: 1, or -1 with an
  // error line when no script used that manager yet.
  int WriteObjectRecord(int64_t kind, int64_t name, ValueTreeRow* object);
  // The TableData row of the kind and name; null when there is none.
  ValueTreeRow* TableDataRow(int64_t kind, int64_t name) const;

  // ---- The pages' data requests (service_tables.cpp, list_paging.cpp) ----
  // Answers one data request of the pages in place (see service_tables.h).
  void GetServiceTable(ValueTable* result, ValueTable* tabTable, AStrView kind, AStrView name,
                       Array* columns, Structure* request, ValueTable* filters);
  // ---- Form settings (form_settings.cpp) ----
  // The settings of the form of the object (kind and name word ids) into the table: an empty
  // table is filled; a table with rows gains, at its end, the items whose Name it lacks. The
  // items are the elements of the form the configuration describes, or default settings for the
  // list form "FormList" and for a form the configuration lacks. An unknown object changes
  // nothing.
  void FillFormSettings(ValueTable* table, int64_t kind, int64_t name, AStrView formType, Structure* request);
  // One row per element name of the form's "Elements", Name set only.
  void AddFormElementRows(const ValueTreeRow* object, const ValueTreeRow* form, ValueTable* table);
  // The default settings of a list of the object's attributes, ordered for reading.
  void DefaultListFormSettings(const ValueTreeRow* object, ValueTable* table, int64_t kind);
  // The text of the words a cell holds: a word-id Array's texts, or one word id's text.
  AStr CellWordText(const ValueTreeRow* row, AStrView column) const;
  // The texts of the word ids joined; "" for none.
  AStr WordsText(const Array* words) const;
  // The id of a word of the dictionary without adding it: 0 for the empty text, kUnknownWord for
  // a text the dictionary lacks.
  int64_t LookupWord(AStrView text) const;
  // The text of a word id; "" for 0, a negative id or one the dictionary lacks.
  AStr KnownWordText(int64_t id) const;
  // The column that presents references of the object.
  AStr ReferencePresentationColumn(int64_t kind, const ValueTreeRow* object, const ValueTable* attributes);
  // Appends the names of the kind's default list columns to the array.
  void DefaultListColumns(Array* columns, const ValueTable* attributes, int64_t kind);
  // The column's title; with a search text, also the column's search condition into filters.
  AStr ColumnTitleAndSearch(const ValueTable* attributes, ValueTable* filters, AStrView column, AStrView search);
  // The current piece of the records scripts wrote for the kind and name into the result.
  void ReadListPiece(ValueTable* result, int64_t kind, int64_t name, Structure* request);

  // ---- Limits ----
  // Writes the limit's line into the error lines of the run's top interpreter and stops the run
  // (once: the first limit reached names the run's end).
  void LimitReached(AStrView text, int64_t word);
  // The run this interpreter works in; null outside a run.
  TRunState* Run() const { return run_; }

 private:
  friend class TRunScope;
  friend class TNesting;

  // One walked word; false (the walk ends at its bound) once the run is over its budget.
  bool Step() { return run_->Tick() || BudgetSpent(); }
  bool BudgetSpent();
  bool IsModuleFunction(int64_t id) const {
    return id > 0 && static_cast<uint64_t>(id) < moduleFunctionBits_.size() * 64 &&
           ((moduleFunctionBits_[static_cast<size_t>(id) >> 6] >> (id & 63)) & 1) != 0;
  }
  // The function row of the running module whose IdName is the word; null when there is none.
  ValueTreeRow* ModuleFunctionRow(int64_t id) const;
  // Rebuilds the context when the analyser's modules were read again since it was built.
  void RefreshIfModulesReread();
  // Makes the word sets when this interpreter has none yet.
  void EnsureWordClasses();
  // The object of the value when the run may reach it (changing: when the run made it) and it
  // is of the kind (KindValueTreeRow: any row); null otherwise.
  void* UsableObject(Type64 value, int64_t kind, bool changing) const;
  // The new object the variable holds: a live row of the new objects of its kind and name.
  ValueTreeRow* NewObjectRow(const TVariable& object) const;
  // Walk helpers.
  Type64 LoopItem(Type64 collection, int64_t index);
  int64_t ReadArguments(TVariables& vars, TResult& args, const TCode& code, int64_t p, int64_t bound);
  int64_t MemberOfVariable(TVariables& vars, TResult& r, TVariable& variable, const TCode& code,
                           int64_t p, int64_t bound, bool& ended);
  int64_t BindParameters(TVariables& vars, TResult& args, const TCode& code, int64_t p, int64_t end);
  void ExecuteReturn(TVariables& vars, TResult& args, const TCode& code, int64_t p, int64_t end);
  int64_t SkipToEndDo(const TCode& code, int64_t from, int64_t bound);
  bool AdvanceForTo(TVariables& vars, TResult& condition, int64_t variable, Type64 limit);
  // Skips words as SkipToWord does, counting each against the budget.
  int64_t Skip(const TCode& code, int64_t start, int64_t end, int64_t target);
  int64_t SkipArgument(const TCode& code, int64_t start, int64_t end);
  // Logs "Execution errors module.function:" and the lines.
  void LogExecutionErrors(AStrView module, AStrView function, const std::vector<AStr>& lines);
  // Appends a line to Errors without counting it.
  void AppendErrorLine(AStrView stage, AStrView text, int64_t word);

  TRunState* run_ = nullptr;                  // the run in progress (a child: its parent's)
  TScriptInterpreter* runRoot_ = nullptr;     // the interpreter that started that run
  std::shared_ptr<TWordClasses> classes_;     // shared with the children
  std::vector<uint64_t> moduleFunctionBits_;  // ModuleFunctionWords as bits by word id
  std::unordered_map<int64_t, ValueTreeRow*> functionRows_;  // first function row by IdName
  uint64_t modulesGeneration_ = 0;            // the analyser's module reading the context saw
  bool started_ = false;
};

// Starts a run on an interpreter that is not in one: the interpreter works on the given run state
// until the scope ends. Inside a run it changes nothing.
class TRunScope {
 public:
  TRunScope(TScriptInterpreter& interpreter, TRunState* run, TScriptInterpreter* root);
  ~TRunScope();
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

 private:
  TScriptInterpreter& interpreter_;
  TRunState* savedRun_;
  TScriptInterpreter* savedRoot_;
};

// Counts one level of nested walks or calls for as long as it lives.
class TNesting {
 public:
  explicit TNesting(TScriptInterpreter& interpreter) : run_(interpreter.run_) { ++run_->depth; }
  ~TNesting() { --run_->depth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;
  // False (with the limit's line) when this level is past the depth limit or the run is over.
  bool Allowed(TScriptInterpreter& interpreter) const {
    return (run_->depth <= run_->limits.maxDepth && !run_->Stopped()) || Refused(interpreter);
  }

 private:
  bool Refused(TScriptInterpreter& interpreter) const;
  TRunState* run_;
};

// SkipToWord: the position just before the first target word at nesting depth 0 from start
// (ElseIf and Else also stop a search for EndIf), or end. Depths count "(" ")", "[" "]",
// If ... EndIf and the loops For/While ... EndDo outside string literals.
int64_t SkipToWord(const TCode& code, int64_t start, int64_t end, int64_t target);

// The word id of the type of a value as scripts see it: Number, String, Date, Array, ...; 0 for
// a value whose type has no word.
int64_t TypeWordOfValue(Type64 value);

// The id given to a text the dictionary lacks: never a word of the dictionary, never 0.
constexpr int64_t kUnknownWord = INT64_MAX;

}  // namespace kovra
