// Rereading the served base's modules and file library: the full reread, the reread of changes
// (by a button, the tray menu or the reread timer) and a new analyser settings template. Each
// sends a trusted internal question to the served base and reports its time and errors in the
// page's labels, the tray menu and, when slow or faulty, a tray balloon.
#include "runtime/date_text.h"
#include "runtime/message_log.h"
#include "runtime/values.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

constexpr const char16_t* kRereadButtons[] = {u"ButtonRereadOnlyChanges", u"ButtonRereadAll", u"ButtonClient"};
// Slower rereads than these (seconds) earn a balloon.
constexpr int64_t kFullRereadBalloonSeconds = 30;
constexpr int64_t kChangesRereadBalloonSeconds = 60;

int64_t SecondsOf(Type64 moment) { return static_cast<int64_t>(static_cast<uint64_t>(moment) & kMomentMask); }

}  // namespace

bool TFormKovra::RereadWithBase(AStrView query) {
  TDataBaseServer& base = *base_;
  const bool openedHere = base.Open != 1;
  if (openedHere) ApplyModuleParameters();
  if (base.Open != 1) return false;
  base.FillDirectories();
  base.RunInternalQuestion(0, query);
  if (openedHere) base.Connect(0);
  LogSeparator();
  return true;
}

void TFormKovra::ButtonRereadAllClick() {
  if (!base_) return;
  for (const char16_t* name : kRereadButtons) Get<Button>(name).SetEnabled(false);
  const Type64 start = Now();
  LogSeparator();
  const AStr keptHint = TrayHint;
  TrayHint = keptHint + u"q=RereadAllAgain" + u"...";
  UpdateTrayIcon(u"ImageTrayOn");

  RereadWithBase(u"q=RereadAllAgain");

  const Type64 end = Now();
  const int64_t elapsed = SecondsOf(end) - SecondsOf(start);
  Label& all = Get<Label>(u"LabelAllReread");
  Get<Label>(u"LabelLastReread").SetCaption(u"Reread changes");
  all.SetCaption(u" - completed in " + FormatMomentAs(end, kFormYMDHMS) + u" behind " + IntToAStr(elapsed) +
                 u" sec");
  const int64_t errors = CountErrors(0);
  if (errors > 0) all.SetCaption(u" - errors== " + IntToAStr(errors) + all.Caption());
  MenuItem& item = *Get<Menu>(u"PMServer").Find(u"PMServerRereadAll");
  item.SetCaption(u"Reread all data" + all.Caption());
  FlushMessages(0);
  for (const char16_t* name : kRereadButtons) Get<Button>(name).SetEnabled(true);
  if (elapsed > kFullRereadBalloonSeconds || errors > 0) {
    Get<TrayIcon>(u"TrayIconServer").ShowBalloon(Caption(), item.Caption());
  }
  TrayHint = keptHint;
  UpdateTrayIcon(u"ImageTrayOn");
}

void TFormKovra::ButtonRereadOnlyChangesClick(bool sender) {
  if (!base_) return;
  for (const char16_t* name : kRereadButtons) Get<Button>(name).SetEnabled(false);
  const Type64 start = Now();
  const AStr keptHint = TrayHint;
  TrayHint = keptHint + u"q=RereadAllChanges" + u"...";
  UpdateTrayIcon(u"ImageTrayOn");
  // A timed reread drops only its own lines: those logged before it stay for the next move to
  // the Messages page.
  const int64_t linesBefore = LogCount();

  if (sender) {
    LogSeparator();
    LogMessage(u"q=RereadAllChanges");
    RereadWithBase(u"q=RereadAllChanges");
  } else if (base_->Open == 1) {
    base_->RunInternalQuestion(0, u"q=RereadAllChanges");
  }

  const Type64 end = Now();
  const int64_t elapsed = SecondsOf(end) - SecondsOf(start);
  Label& last = Get<Label>(u"LabelLastReread");
  last.SetCaption(u" - completed in " + FormatMomentAs(end, kFormYMDHMS) + u" behind " + IntToAStr(elapsed) +
                  u" sec");
  const int64_t errors = CountErrors(1);
  if (errors > 0) last.SetCaption(u" - new bugs== " + IntToAStr(errors) + last.Caption());
  MenuItem& item = *Get<Menu>(u"PMServer").Find(u"PMServerRereadChanges");
  item.SetCaption(u"Reread changes" + last.Caption());
  if (!sender && MessageLog != nullptr && static_cast<int64_t>(MessageLog->size()) > linesBefore) {
    MessageLog->resize(static_cast<size_t>(linesBefore));
  }
  for (const char16_t* name : kRereadButtons) Get<Button>(name).SetEnabled(true);
  if (elapsed > kChangesRereadBalloonSeconds || errors > 0) {
    Get<TrayIcon>(u"TrayIconServer").ShowBalloon(Caption(), item.Caption());
  }
  TrayHint = keptHint;
  UpdateTrayIcon(u"ImageTrayOn");
}

void TFormKovra::TimerIntervalRereadModulesTimer() {
  if (base_ && base_->Open == 1) ButtonRereadOnlyChangesClick(false);
}

void TFormKovra::ButtonCreateIniSACClick() {
  if (!base_) return;
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1) + u"SearchAndCheck";
  if (ApplyModuleParameters() == 1) {
    base_->RunInternalQuestion(0, u"q=SAC.VS1&action=NewParameters&view=ParametersSetting");
  }
  OpenFolderIfExists(folder);
  PageControlForDBChange();
}

}  // namespace kovra
