// A fake 1C:Enterprise for tests: the automation server "V83.Application" (Connect records its
// connection string and fails on demand with a given text), its external data processors that
// open a scriptable main module, the full-text search object, and the 1C collections the
// program reads and writes through the main module: value tables with rows and columns, value
// trees, value lists, the data items of a form and plain collections of texts. A test peer,
// not part of the program: no automation server exists on this platform.
//
// Every fake object records what was done to it ("Get X", "Set X=text", "Call X(a|b)") and can
// be told to fail any member with a text of the server's own.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace kovra::testing {

using AutomationArgs = std::vector<AutomationValue>;

// A scriptable object: properties and methods by name. Reading an unknown property or calling
// an unknown method raises "Member not found: " + name; setting a property always stores it.
class FakeObject : public AutomationObject {
 public:
  using Method = std::function<AutomationValue(const AutomationArgs&)>;

  std::map<AStr, AutomationValue> properties;
  std::map<AStr, Method> methods;
  // Members that raise their text on any use (get, set or call).
  std::map<AStr, AStr> failing;
  // What was done, in order: "Get X", "Set X=<text of the value>", "Call X(<texts joined by |>)".
  std::vector<std::string> journal;

  AutomationValue GetProperty(AStrView name) override;
  void SetProperty(AStrView name, const AutomationValue& value) override;
  AutomationValue CallMethod(AStrView name, const AutomationArgs& arguments) override;

  // The journal entries that begin with the text.
  std::vector<std::string> JournalOf(const std::string& prefix) const;
  // The value a property holds; Empty when it has none.
  AutomationValue Property(AStrView name) const;

 protected:
  // Members the subclasses answer themselves before the maps are asked; true when answered.
  virtual bool GetOwn(AStrView, AutomationValue&) { return false; }
  virtual bool SetOwn(AStrView, const AutomationValue&) { return false; }
  virtual bool CallOwn(AStrView, const AutomationArgs&, AutomationValue&) { return false; }
  void CheckFailing(AStrView name) const;
};

// The texts of the arguments joined by "|" (objects as "<object>").
std::string ArgumentsText(const AutomationArgs& arguments);

// A collection of values with Count() and Get(i) (a value list's items, a form's data items, an
// array of texts).
class FakeCollection : public FakeObject {
 public:
  std::vector<AutomationValue> items;

 protected:
  bool CallOwn(AStrView name, const AutomationArgs& arguments, AutomationValue& result) override;
};

class FakeValueTable;

// A row of a value table or of a value tree: one property per column of its table; a tree row
// also has "Rows". An unknown column raises "Field not found: " + name.
class FakeRow : public FakeObject {
 public:
  explicit FakeRow(std::shared_ptr<std::vector<AStr>> columns, bool treeRow);
  std::map<AStr, AutomationValue> cells;
  std::shared_ptr<FakeValueTable> children;  // tree rows: the rows below ("Rows")

  void SetCell(AStrView column, const AutomationValue& value) { cells[AStr(column)] = value; }

 protected:
  bool GetOwn(AStrView name, AutomationValue& result) override;
  bool SetOwn(AStrView name, const AutomationValue& value) override;

 private:
  bool HasColumn(AStrView name) const;
  std::shared_ptr<std::vector<AStr>> columns_;
  bool treeRow_;
};

// A value table (or the rows of one level of a value tree): "Clear", "Add", "Count", "Get"(i)
// and the property "Columns" (whose "Count", "Get"(i) and, per column, "Name"). A tree is a
// FakeValueTree whose "Rows" is the top level.
class FakeValueTable : public FakeObject {
 public:
  // A comma list of column names ("" gives none).
  explicit FakeValueTable(const std::string& columnList, bool treeRows = false);
  explicit FakeValueTable(std::shared_ptr<std::vector<AStr>> columns, bool treeRows);

  std::shared_ptr<std::vector<AStr>> columns;
  std::vector<std::shared_ptr<FakeRow>> rows;

  // Appends a row with the cells given in column order (fewer values leave the rest Empty).
  std::shared_ptr<FakeRow> AddRow(const std::vector<AutomationValue>& cells = {});
  // The text of a cell; "" for a missing row or column.
  std::string CellText(size_t row, const std::string& column) const;

 protected:
  bool GetOwn(AStrView name, AutomationValue& result) override;
  bool CallOwn(AStrView name, const AutomationArgs& arguments, AutomationValue& result) override;

 private:
  bool treeRows_;
};

// A value tree: "Columns" and "Rows" (a FakeValueTable of tree rows sharing the columns).
class FakeValueTree : public FakeObject {
 public:
  explicit FakeValueTree(const std::string& columnList);
  std::shared_ptr<FakeValueTable> top;

 protected:
  bool GetOwn(AStrView name, AutomationValue& result) override;
};

// Helpers that make values.
AutomationValue Text(const std::string& text);
AutomationValue Int(int32_t value);
template <typename T>
AutomationValue Obj(const std::shared_ptr<T>& object) {
  return AutomationValue::FromObject(object);
}
// A value list of (value, presentation) pairs.
std::shared_ptr<FakeCollection> MakeValueList(const std::vector<std::pair<std::string, std::string>>& entries);
// A form's data item with Type, Name, Presentation, VariantsValues, VariantsPresentations and
// Value.
std::shared_ptr<FakeObject> MakeDataItem(const std::string& type, const std::string& name,
                                         const std::string& presentation, AutomationValue value);

// The main module "MainModule.epf" opened in the fake infobase: the members the program uses,
// with answers a test may change. Its tables start with the columns the program exchanges.
class FakeMainModule : public FakeObject {
 public:
  FakeMainModule();
  ~FakeMainModule() override;

  // A table property of the module.
  std::shared_ptr<FakeValueTable> Table(const std::string& name) const;
  // Replaces a table property by a new one with these columns and returns it.
  std::shared_ptr<FakeValueTable> NewTable(const std::string& name, const std::string& columnList);

  static int alive;  // main modules in existence
  static int made;   // main modules made since the counter was reset
};

// The fake infobase behind "V83.Application": what tests set and what the fake records.
struct Fake1CWorld {
  // Settings.
  AStr connectError;     // Connect raises this text when not empty
  AStr createError;      // ExternalDataProcessors.Create raises this text when not empty
  AStr visibleError;     // setting Visible raises this text when not empty
  // Called on every main module made (after its standard members are in place).
  std::function<void(FakeMainModule&)> onModuleMade;
  // Results of the full-text search methods.
  AutomationValue updateIndexResult;
  AutomationValue checkIndexResult = Int(0);
  AutomationValue indexTrueResult = AutomationValue::FromBool(true);

  // Records.
  std::vector<AStr> connectStrings;  // every Connect argument, in order
  std::vector<AStr> createdPaths;    // every path given to Create
  std::vector<std::string> fullTextCalls;  // "ClearIndex", "UpdateIndex", ...
  AutomationValue visible;           // the last Visible set
  std::vector<std::weak_ptr<FakeMainModule>> modules;  // every module made
  int applicationsMade = 0;

  // The last main module made, while it lives.
  std::shared_ptr<FakeMainModule> LastModule() const;
};

// Registers "V83.Application" over a world for the life of the object.
class Fake1CServer {
 public:
  Fake1CServer();
  ~Fake1CServer();
  Fake1CServer(const Fake1CServer&) = delete;
  Fake1CServer& operator=(const Fake1CServer&) = delete;

  Fake1CWorld& world() { return *world_; }

 private:
  std::shared_ptr<Fake1CWorld> world_;
};

}  // namespace kovra::testing
