// The fake 1C:Enterprise of the tests: scriptable objects, 1C collections, the main module and
// the automation server "V83.Application" registered over a world of settings and records.
#include "support/fake_1c.h"

#include <utility>

namespace kovra::testing {

namespace {

// Member names arrive as AStr, while the journal and the helpers work in UTF-8 std::string, so
// names and texts pass through here before they are joined.
std::string Narrow(AStrView text) { return AStrToUtf8(text); }

// Cuts the list at each comma and keeps the pieces as they are, with no trimming. For "Ref,Code"
// the first comma is at 3, so "Ref" is taken and start becomes 4; no further comma is found, so
// "Code" runs to the end and the loop breaks. A trailing comma, as in "Ref,", adds a last column
// with an empty name. The list is returned by shared pointer because a table and its rows look at
// the same one.
std::shared_ptr<std::vector<AStr>> ColumnsOf(const std::string& list) {
  auto columns = std::make_shared<std::vector<AStr>>();
  size_t start = 0;
  while (!list.empty() && start <= list.size()) {
    const size_t comma = list.find(',', start);
    const size_t end = comma == std::string::npos ? list.size() : comma;
    columns->push_back(Utf8ToAStr(list.substr(start, end - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return columns;
}

// The index argument of Get: a 32-bit integer within the items.
size_t IndexArgument(const AutomationArgs& arguments, size_t count) {
  if (arguments.size() != 1) throw AutomationError(u"Wrong number of parameters");
  const int64_t index = arguments[0].AsInt64();
  if (index < 0 || static_cast<size_t>(index) >= count) throw AutomationError(u"Index out of range");
  return static_cast<size_t>(index);
}

// Objects get a fixed marker instead of being asked for a text, so journal entries stay comparable
// whichever object was passed.
std::string ValueText(const AutomationValue& value) {
  return value.GetKind() == AutomationValue::Kind::Object ? "<object>" : Narrow(value.AsText());
}

}  // namespace

// ---- FakeObject ----

std::string ArgumentsText(const AutomationArgs& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += "|";
    text += ValueText(arguments[i]);
  }
  return text;
}

// Having an entry is what raises, so a member listed with an empty text fails too. A name without
// an entry passes.
void FakeObject::CheckFailing(AStrView name) const {
  const auto found = failing.find(AStr(name));
  if (found != failing.end()) throw AutomationError(found->second);
}

// The order matters: the access is journaled first, so a failing one is still recorded; the
// failing map comes next and so overrides both the subclass's answer and the stored properties.
AutomationValue FakeObject::GetProperty(AStrView name) {
  journal.push_back("Get " + Narrow(name));
  CheckFailing(name);
  AutomationValue result;
  if (GetOwn(name, result)) return result;
  const auto found = properties.find(AStr(name));
  if (found == properties.end()) throw AutomationError(u"Member not found: " + AStr(name));
  return found->second;
}

// When SetOwn answers true the value stays out of the properties map, and Property() will not show
// it; the subclass keeps it where it wants. The journal entry is written even if the set then
// raises.
void FakeObject::SetProperty(AStrView name, const AutomationValue& value) {
  journal.push_back("Set " + Narrow(name) + "=" + ValueText(value));
  CheckFailing(name);
  if (SetOwn(name, value)) return;
  properties[AStr(name)] = value;
}

// Same order as GetProperty: journal, forced failure, subclass, map. Two texts "a" and "b" passed
// to X are journaled as "Call X(a|b)". A subclass that answers without filling the result gives
// the caller a default value. The function runs in place from the map, so a scripted method must
// not replace or erase its own entry while it runs.
AutomationValue FakeObject::CallMethod(AStrView name, const AutomationArgs& arguments) {
  journal.push_back("Call " + Narrow(name) + "(" + ArgumentsText(arguments) + ")");
  CheckFailing(name);
  AutomationValue result;
  if (CallOwn(name, arguments, result)) return result;
  const auto found = methods.find(AStr(name));
  if (found == methods.end()) throw AutomationError(u"Member not found: " + AStr(name));
  return found->second(arguments);
}

// Searching backwards from position 0 can match at the very start and nowhere else. The prefix is
// plain text, not a member name: "Call Get" finds "Call Get(...)" and also "Call GetAppVersion()".
std::vector<std::string> FakeObject::JournalOf(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& entry : journal) {
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}

// Looks straight into the map, so a test can inspect a property without adding to the journal or
// setting off a forced failure. Members that a subclass answers through GetOwn, such as a table's
// "Columns", are not seen here.
AutomationValue FakeObject::Property(AStrView name) const {
  const auto found = properties.find(AStr(name));
  return found == properties.end() ? AutomationValue() : found->second;
}

// ---- Collections ----

bool FakeCollection::CallOwn(AStrView name, const AutomationArgs& arguments, AutomationValue& result) {
  if (name == u"Count") {
    result = Int(static_cast<int32_t>(items.size()));
    return true;
  }
  if (name == u"Get") {
    result = items[IndexArgument(arguments, items.size())];
    return true;
  }
  // Other names go on to the methods map, so a test can add methods to one collection.
  return false;
}

FakeRow::FakeRow(std::shared_ptr<std::vector<AStr>> columns, bool treeRow)
    : columns_(std::move(columns)), treeRow_(treeRow) {
  // The child table shares this row's column list, so every level of a tree has the same columns.
  // It starts without rows, which is what ends the recursion between rows and tables.
  if (treeRow_) children = std::make_shared<FakeValueTable>(columns_, true);
}

bool FakeRow::HasColumn(AStrView name) const {
  for (const AStr& column : *columns_) {
    if (column == name) return true;
  }
  return false;
}

// Either answers or raises, so a row's properties map is not consulted for reads. In a tree row
// "Rows" is taken before the column check and needs no column. A known column whose cell was not
// set gives a default value instead of an error.
bool FakeRow::GetOwn(AStrView name, AutomationValue& result) {
  if (treeRow_ && name == u"Rows") {
    result = Obj(children);
    return true;
  }
  if (!HasColumn(name)) throw AutomationError(u"Field not found: " + AStr(name));
  const auto found = cells.find(AStr(name));
  result = found == cells.end() ? AutomationValue() : found->second;
  return true;
}

// Answering true sends the value to cells, where GetOwn and CellText look for it. "Rows" has no
// special case here, so setting it raises unless a column has that name.
bool FakeRow::SetOwn(AStrView name, const AutomationValue& value) {
  if (!HasColumn(name)) throw AutomationError(u"Field not found: " + AStr(name));
  cells[AStr(name)] = value;
  return true;
}

FakeValueTable::FakeValueTable(const std::string& columnList, bool treeRows)
    : columns(ColumnsOf(columnList)), treeRows_(treeRows) {}

// Takes over a list that already exists instead of parsing one; this is how child tables of tree
// rows come to share their parent's columns.
FakeValueTable::FakeValueTable(std::shared_ptr<std::vector<AStr>> shared, bool treeRows)
    : columns(std::move(shared)), treeRows_(treeRows) {}

// Values are matched to columns by position, and those beyond the last column are dropped. With
// columns "Ref,Code", one value fills Ref and leaves Code without a cell. The row inherits the
// table's tree flag, so in a tree it gets its own child table.
std::shared_ptr<FakeRow> FakeValueTable::AddRow(const std::vector<AutomationValue>& cells) {
  auto row = std::make_shared<FakeRow>(columns, treeRows_);
  for (size_t i = 0; i < cells.size() && i < columns->size(); ++i) row->cells[(*columns)[i]] = cells[i];
  rows.push_back(row);
  return row;
}

// Reads the cells directly and leaves the row's journal alone. A column that exists but was not
// set in this row gives "" too.
std::string FakeValueTable::CellText(size_t row, const std::string& column) const {
  if (row >= rows.size()) return std::string();
  const auto found = rows[row]->cells.find(Utf8ToAStr(column));
  return found == rows[row]->cells.end() ? std::string() : ValueText(found->second);
}

// Builds a new collection at every read from the current column names. Changing it does not change
// the table, and its journal starts empty each time.
bool FakeValueTable::GetOwn(AStrView name, AutomationValue& result) {
  if (name != u"Columns") return false;
  auto list = std::make_shared<FakeCollection>();
  for (const AStr& column : *columns) {
    auto item = std::make_shared<FakeObject>();
    item->properties[u"Name"] = AutomationValue::FromText(column);
    list->items.push_back(Obj(item));
  }
  result = Obj(list);
  return true;
}

bool FakeValueTable::CallOwn(AStrView name, const AutomationArgs& arguments, AutomationValue& result) {
  if (name == u"Clear") {
    rows.clear();
  } else if (name == u"Add") {
    // The caller gets the row that is already in the table and fills it by setting its properties.
    result = Obj(AddRow());
  } else if (name == u"Count") {
    result = Int(static_cast<int32_t>(rows.size()));
  } else if (name == u"Get") {
    // Hands out the stored row itself, so what the program sets on it shows up in CellText.
    result = Obj(rows[IndexArgument(arguments, rows.size())]);
  } else {
    return false;
  }
  return true;
}

FakeValueTree::FakeValueTree(const std::string& columnList)
    : top(std::make_shared<FakeValueTable>(columnList, true)) {}

bool FakeValueTree::GetOwn(AStrView name, AutomationValue& result) {
  if (name == u"Rows") {
    result = Obj(top);
    return true;
  }
  if (name == u"Columns") {
    // GetOwn of the table is protected and cannot be called from here, so the read goes through
    // GetProperty. It is therefore journaled in the top table as well and obeys that table's
    // failing map.
    result = top->GetProperty(name);
    return true;
  }
  return false;
}

AutomationValue Text(const std::string& text) { return AutomationValue::FromText(Utf8ToAStr(text)); }
AutomationValue Int(int32_t value) { return AutomationValue::FromInt32(value); }

std::shared_ptr<FakeCollection> MakeValueList(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto list = std::make_shared<FakeCollection>();
  for (const auto& [value, presentation] : entries) {
    auto item = std::make_shared<FakeObject>();
    item->properties[u"Value"] = Text(value);
    item->properties[u"Presentation"] = Text(presentation);
    list->items.push_back(Obj(item));
  }
  return list;
}

// The two variants members start as empty texts; a test that needs choices overwrites them in the
// properties of the returned item.
std::shared_ptr<FakeObject> MakeDataItem(const std::string& type, const std::string& name,
                                         const std::string& presentation, AutomationValue value) {
  auto item = std::make_shared<FakeObject>();
  item->properties[u"Type"] = Text(type);
  item->properties[u"Name"] = Text(name);
  item->properties[u"Presentation"] = Text(presentation);
  item->properties[u"VariantsValues"] = Text("");
  item->properties[u"VariantsPresentations"] = Text("");
  item->properties[u"Value"] = std::move(value);
  return item;
}

// ---- The main module ----

int FakeMainModule::alive = 0;
// Set back to 0 by each new Fake1CServer, whereas alive is not, since modules from before still
// count themselves down when they end.
int FakeMainModule::made = 0;

// Everything is placed in the ordinary properties and methods maps, so a test can replace any
// answer, for example from onModuleMade, which runs after this constructor.
FakeMainModule::FakeMainModule() {
  ++alive;
  ++made;
  properties[u"CodeConfiguration"] = Text("Trade");
  properties[u"CurrentVersionApplication"] = Text("8.3.22.1709");
  properties[u"CurrentConfiguration"] = Text("Trade management");
  properties[u"CurrentOrganization"] = Text("Horns and Hooves");
  const auto nothing = [](const AutomationArgs&) { return AutomationValue(); };
  methods[u"Initialization"] = nothing;
  methods[u"DefineTableLinks"] = [](const AutomationArgs&) { return Int(1); };
  methods[u"FillTableForListWithMeans1C"] = [](const AutomationArgs&) { return Text("done"); };
  methods[u"InitialFillingTableLogins"] = nothing;
  methods[u"GetAppVersion"] = [](const AutomationArgs&) { return Text("8.3.22.1709"); };
  methods[u"ReturnVersionExternalModules"] = [](const AutomationArgs&) { return Text("2.0.7"); };
  methods[u"DateRelevancePPString"] = [](const AutomationArgs&) { return Text("25.04.2024 10:30:00"); };
  methods[u"GetCountConnections"] = [](const AutomationArgs&) { return Int(3); };
  // The third argument becomes the suffix: a third text of "2" gives "Goods2". Any other number of
  // arguments gives plain "Goods".
  methods[u"ReturnNameTSByNumber"] = [](const AutomationArgs& a) {
    return Text("Goods" + Narrow(a.size() == 3 ? a[2].AsText() : u""));
  };
  // This and the next three methods echo their arguments behind a prefix of their own, so the
  // result shows which method was called, with what and in which order: "a" and "b" give
  // "form:a|b" here.
  methods[u"ShapeTreeForm"] = [](const AutomationArgs& a) { return Text("form:" + ArgumentsText(a)); };
  methods[u"GetLinkByUI"] = [](const AutomationArgs& a) { return Text("link:" + ArgumentsText(a)); };
  methods[u"ReturnUIObjectOnView"] = [](const AutomationArgs& a) { return Text("ui:" + ArgumentsText(a)); };
  methods[u"ReturnUIForTest"] = [](const AutomationArgs& a) { return Text("test:" + ArgumentsText(a)); };
  methods[u"ReturnArrayStrings1C"] = [](const AutomationArgs& a) {
    auto list = std::make_shared<FakeCollection>();
    for (const AutomationValue& argument : a) list->items.push_back(argument);
    return Obj(list);
  };
  // Rows of these tables raise on any column not listed, so the names must match exactly what the
  // program reads and writes.
  NewTable("TableParameterForListData", "Property,Value");
  NewTable("TableFiltersForListData", "Property,Sign,Value,Type,Name,UI");
  NewTable("TablePropertiesTab", "Property,Value,Type,Name,UI,TypesForChoose");
  NewTable("TableForListData", "Ref,Description,Code,Date");
  NewTable("TableLogins", "Description,Password,Includ,HideInList,ReadOnly,Properties,MomentLastQuestion,"
                          "Deflate,Rights");
  NewTable("TableSettingsOptions", "Type,Name,Description,Text,AddParameters");
  NewTable("TableParametersSession", "Session,Tab,Property,Value,Type,TablePropertiesTab,MomentChange");
  NewTable("TableButtons", "Name,Capt,Hint");
  NewTable("TableTrasitions", "Ref,Capt,Hint");
  NewTable("TableMessages", "Moment,Message");
  NewTable("TableErrors", "Error");
  properties[u"FilesToUpload"] = Obj(MakeValueList({}));
  properties[u"FormTree"] = Obj(std::make_shared<FakeValueTree>("Type,Name,Properties,Presentation"));
  properties[u"DataForm"] = Obj(std::make_shared<FakeCollection>());
  // These exist from the start because reading a property that was not stored raises "Member not
  // found".
  for (const char16_t* name : {u"Answer", u"CurrrentView", u"CaptionTabs", u"CurrentTab", u"CurrentPage",
                               u"CurrentTransition"}) {
    properties[name] = Text("");
  }
  properties[u"CountRowsPerOnePieceData"] = AutomationValue::FromInt64(100);
  properties[u"TableVariantsSettingsChanged"] = Int(0);
}

// Runs when the last holder lets go of the module, so a test can tell from alive whether the
// program released it.
FakeMainModule::~FakeMainModule() { --alive; }

// Gives null when the property holds an object of another class, such as the tree in "FormTree".
std::shared_ptr<FakeValueTable> FakeMainModule::Table(const std::string& name) const {
  return std::dynamic_pointer_cast<FakeValueTable>(Property(Utf8ToAStr(name)).SharedObject());
}

// Stores directly in the map, so nothing is journaled. A pointer taken earlier from Table() still
// refers to the old table, which the module no longer uses.
std::shared_ptr<FakeValueTable> FakeMainModule::NewTable(const std::string& name, const std::string& columnList) {
  auto table = std::make_shared<FakeValueTable>(columnList);
  properties[Utf8ToAStr(name)] = Obj(table);
  return table;
}

// ---- V83.Application ----

namespace {

// Keeps no state of its own: settings are read from the shared world and records written to it, so
// they outlast the application and add up over several of them.
class FakeApplication : public FakeObject {
 public:
  explicit FakeApplication(std::shared_ptr<Fake1CWorld> world) : world_(std::move(world)) {
    ++world_->applicationsMade;
  }

 protected:
  bool GetOwn(AStrView name, AutomationValue& result) override {
    if (name == u"ExternalDataProcessors") {
      auto processors = std::make_shared<FakeObject>();
      // The method captures the world and not this object, so the processors object keeps working
      // after the application is gone.
      std::shared_ptr<Fake1CWorld> world = world_;
      processors->methods[u"Create"] = [world](const AutomationArgs& a) {
        const AStr path = a.empty() ? AStr() : a[0].AsText();
        // Recorded before the error is raised, so failed attempts show up in createdPaths too.
        world->createdPaths.push_back(path);
        if (!world->createError.empty()) throw AutomationError(world->createError);
        auto module = std::make_shared<FakeMainModule>();
        // The hook runs before the module is listed, so LastModule() called inside it does not yet
        // return this one.
        if (world->onModuleMade) world->onModuleMade(*module);
        // Stored as a weak pointer, so that the record does not keep the module alive and alive
        // counts just the real holders.
        world->modules.push_back(module);
        return Obj(module);
      };
      result = Obj(processors);
      return true;
    }
    if (name == u"FullTextSearch") {
      auto search = std::make_shared<FakeObject>();
      std::shared_ptr<Fake1CWorld> world = world_;
      search->methods[u"ClearIndex"] = [world](const AutomationArgs&) {
        world->fullTextCalls.push_back("ClearIndex");
        return AutomationValue();
      };
      search->methods[u"UpdateIndex"] = [world](const AutomationArgs&) {
        world->fullTextCalls.push_back("UpdateIndex");
        // Read from the world at the time of the call, so a test may change the result between two
        // calls.
        return world->updateIndexResult;
      };
      search->methods[u"CheckIndex"] = [world](const AutomationArgs&) {
        world->fullTextCalls.push_back("CheckIndex");
        return world->checkIndexResult;
      };
      search->methods[u"IndexTrue"] = [world](const AutomationArgs&) {
        world->fullTextCalls.push_back("IndexTrue");
        return world->indexTrueResult;
      };
      result = Obj(search);
      return true;
    }
    return false;
  }
  // Names other than "Visible" raise instead of being stored, unlike in a plain FakeObject. A
  // forced error leaves the previous value of visible in place. The value goes to the world and
  // not to properties, so reading "Visible" back raises "Member not found".
  bool SetOwn(AStrView name, const AutomationValue& value) override {
    if (name != u"Visible") throw AutomationError(u"Member not found: " + AStr(name));
    if (!world_->visibleError.empty()) throw AutomationError(world_->visibleError);
    world_->visible = value;
    return true;
  }
  // The argument is recorded before a forced error, so refused connections are listed as well. The
  // result is left untouched, so a successful Connect returns a default value.
  bool CallOwn(AStrView name, const AutomationArgs& arguments, AutomationValue&) override {
    if (name != u"Connect") return false;
    world_->connectStrings.push_back(arguments.empty() ? AStr() : arguments[0].AsText());
    if (!world_->connectError.empty()) throw AutomationError(world_->connectError);
    return true;
  }

 private:
  std::shared_ptr<Fake1CWorld> world_;
};

}  // namespace

// Looks at the newest entry alone: if that module has ended the answer is null, even while an
// earlier one still lives.
std::shared_ptr<FakeMainModule> Fake1CWorld::LastModule() const {
  return modules.empty() ? nullptr : modules.back().lock();
}

Fake1CServer::Fake1CServer() : world_(std::make_shared<Fake1CWorld>()) {
  FakeMainModule::made = 0;
  std::shared_ptr<Fake1CWorld> world = world_;
  // The factory holds its own share of the world, and each application made gets another, so an
  // application that outlives this server still has a valid world.
  RegisterAutomationServer(u"V83.Application", [world]() { return std::make_shared<FakeApplication>(world); });
}

Fake1CServer::~Fake1CServer() { UnregisterAutomationServer(u"V83.Application"); }

}  // namespace kovra::testing
