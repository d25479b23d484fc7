// The budget and caps of a script run, and the freeing of the objects it made.
#include "script/script_limits.h"

#include <algorithm>
#include <chrono>

#include "runtime/builtins_values.h"
#include "runtime/value_list.h"
#include "runtime/value_map.h"
#include "runtime/value_tree.h"

namespace kovra {

namespace {

// Words walked between two looks at the clock: small enough to notice the time limit within a
// few milliseconds, large enough that the look costs nothing.
constexpr int64_t kCheckEvery = 1 << 16;

int64_t NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TRunState::TRunState(const TScriptLimits& runLimits)
    : limits(runLimits),
      wordsLeft_(std::max<int64_t>(runLimits.maxWords, 0)),
      deadline_(NowMilliseconds() + std::max<int64_t>(runLimits.maxMilliseconds, 0)) {}

TRunState::~TRunState() { FreeObjects(); }

bool TRunState::Checkpoint() {
  if (stopped_) {
    untilCheck_ = -1;
    return false;
  }
  if (wordsLeft_ <= 0 || NowMilliseconds() >= deadline_) {
    untilCheck_ = -1;
    wordsLeft_ = 0;
    return false;
  }
  // This word is the first of the next portion.
  const int64_t portion = std::min(wordsLeft_, kCheckEvery);
  wordsLeft_ -= portion;
  untilCheck_ = portion - 1;
  return true;
}

bool TRunState::ChargeWords(int64_t words) {
  if (stopped_) return false;
  if (words <= untilCheck_) {
    untilCheck_ -= words;
    return true;
  }
  words -= std::max<int64_t>(untilCheck_, 0);
  untilCheck_ = 0;
  if (words > wordsLeft_) {
    wordsLeft_ = 0;
    untilCheck_ = -1;
    return false;
  }
  wordsLeft_ -= words;
  return Checkpoint();
}

void TRunState::Stop() {
  stopped_ = true;
  untilCheck_ = -1;
}

bool TRunState::ChargeTextUnits(int64_t units) {
  if (units > limits.maxTextUnits - textUnits_) return false;
  textUnits_ += units;
  return true;
}

bool TRunState::AddObject(void* object) {
  if (static_cast<int64_t>(objects_.size()) >= limits.maxObjects) return false;
  objects_.push_back(object);
  owned_.insert(object);
  return true;
}

bool TRunState::ChargeElements(int64_t count) {
  if (count > limits.maxElements - elements_) return false;
  elements_ += count;
  return true;
}

bool TRunState::ChargeMessage() {
  if (messages_ >= limits.maxMessages) return false;
  ++messages_;
  return true;
}

bool TRunState::ChargeErrorLine() {
  if (errorLines_ >= limits.maxErrorLines) return false;
  ++errorLines_;
  return true;
}

void TRunState::FreeObjects() {
  // Newest first: an object is freed before the ones made earlier.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) FreeRunObject(*it);
  objects_.clear();
  owned_.clear();
  reached_.clear();
}

void FreeRunObject(void* object) {
  switch (KindOfObject(object)) {
    case KindArray:
      DeleteArray1C(static_cast<Array*>(object));
      break;
    case KindMap:
    case KindStructure:
      DeleteStructure1C(static_cast<Map*>(object));
      break;
    case KindValueList: {
      auto* list = static_cast<ValueList*>(object);
      DestroyValueList(list);
      delete list;
      break;
    }
    case KindValueTable:
    case KindValueTree:
      DeleteValueTable1C(static_cast<ValueTreeRow*>(object));
      break;
    default:
      DeleteObject1C(object);
      break;
  }
}

}  // namespace kovra
