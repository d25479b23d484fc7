// The bounds of one script run: the budget of walked words and wall-clock time that the run and
// its child interpreters share, the one depth limit of nested walks and calls, and the caps on
// what a run may add to memory. Also the list of the objects a run makes, freed when it ends.
//
// Scripts are typed by web users and run on the window thread, so every run must end soon and
// within a bounded amount of memory, whatever the text.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace kovra {

// The limits of a run. The defaults suit the console; tests and the fuzz target make them small.
struct TScriptLimits {
  int64_t maxWords = 200'000'000;  // words walked by the run and its child interpreters
  int64_t maxMilliseconds = 5'000; // wall-clock time of the run
  // Nested walks and calls (expressions, If, loops, calls). Measured under AddressSanitizer, a
  // level takes at most about 2.7 KB of stack (nested parentheses and calls; a recursive
  // common-module call about 2.2 KB per level), so 1000 levels stay under 3 MB of the 8 MB
  // stack; an optimised build takes far less.
  int64_t maxDepth = 1'000;
  int64_t maxTextUnits = 4 << 20;  // UTF-16 units of the texts the run adds to the interned table
  int64_t maxObjects = 100'000;    // objects the run makes (New, arrays of built-ins)
  int64_t maxElements = 1 << 20;   // elements put into those objects
  int64_t maxErrorLines = 1'000;   // error lines kept by the run's interpreters together
  int64_t maxMessages = 10'000;    // lines the run writes into the message log
  int64_t maxScriptUnits = 2 << 20;  // UTF-16 units of a script text given to RunScript
  int64_t loopPasses = 1'000'000;  // passes of one While or For ... To loop
};

// What a run has spent, and the objects it made. One per top-level run; the child interpreters
// of common modules work on their parent's.
class TRunState {
 public:
  explicit TRunState(const TScriptLimits& limits);
  ~TRunState();
  TRunState(const TRunState&) = delete;
  TRunState& operator=(const TRunState&) = delete;

  const TScriptLimits limits;

  // Counts one walked word; false once the budget of words or time is spent or the run was
  // stopped (and from then on). Spending the budget does not stop the run by itself: the
  // interpreter stops it and writes the error line.
  bool Tick() { return --untilCheck_ >= 0 || Checkpoint(); }
  // Counts words spent at once by a built-in's own work; false when that spends the budget.
  bool ChargeWords(int64_t words);
  // True once any limit stopped the run: every walk then ends at its bound.
  bool Stopped() const { return stopped_; }
  // Stops the run (a limit was reached); the caller writes the error line.
  void Stop();

  // The depth of nested walks and calls.
  int64_t depth = 0;

  // Adds text units to the run's interned texts; false (nothing added) past the cap.
  bool ChargeTextUnits(int64_t units);
  int64_t TextUnitsLeft() const { return limits.maxTextUnits - textUnits_; }
  // Lists an object the run made (freed when the run ends); false past the cap (not listed).
  bool AddObject(void* object);
  // Adds elements put into the run's objects; false past the cap.
  bool ChargeElements(int64_t count);
  // Counts one line for the message log; false past the cap.
  bool ChargeMessage();
  // Counts one kept error line; false past the cap.
  bool ChargeErrorLine();

  // True when the object was made by this run.
  bool Owns(const void* object) const { return owned_.count(object) != 0; }
  // Lists an object the run may read without having made it: a row or table handed out by a
  // construction, a method or a loop, a value of the configuration model.
  void Reach(const void* object) { reached_.insert(object); }
  // True when the run made the object or was handed it, and it has not been forgotten since.
  bool Reaches(const void* object) const { return owned_.count(object) != 0 || reached_.count(object) != 0; }
  // The object is freed (a deleted row): the run may no longer use it.
  void Forget(const void* object) { reached_.erase(object); }
  // Frees every object the run made, each through its kind's destructor.
  void FreeObjects();

 private:
  bool Checkpoint();

  int64_t wordsLeft_;        // words not yet handed to untilCheck_
  int64_t untilCheck_ = 0;   // words until the next look at the budget and the clock
  int64_t deadline_ = 0;     // steady-clock milliseconds at which the time is spent
  bool stopped_ = false;
  int64_t textUnits_ = 0;
  int64_t elements_ = 0;
  int64_t messages_ = 0;
  int64_t errorLines_ = 0;
  std::vector<void*> objects_;
  std::unordered_set<const void*> owned_;    // objects_ as a set
  std::unordered_set<const void*> reached_;  // objects handed to the run
};

// Frees an object a run made, through the destructor of its kind (Array, Structure, Map,
// ValueList, ValueTable or ValueTree).
void FreeRunObject(void* object);

}  // namespace kovra
