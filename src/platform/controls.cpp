// The simple controls: each setter changes the state, tells the observer and fires the change
// handler only when the value really differs.
#include "platform/controls.h"

#include <algorithm>

#include "platform/window.h"

namespace kovra {

// Clicks and setter calls run along one path here: the new state is stored, Changed tells the
// observer, and Fire runs the handler last, so a handler finds the state complete. Setters that
// compare first stop at an equal value, which also ends the echo when a view writes back what it
// was just shown. Pages and their page control hold plain pointers to each other, and whichever is
// destroyed first clears the other's. Timers lend the event loop a callback, and menus pass their
// items' changes on as their own.
void Label::Click() {
  if (Enabled()) Fire(OnClick);
}

void Button::Click() {
  if (!Enabled() || !Visible()) return;
  Fire(OnClick);
  // The result is read after the handler has run, so the handler can still change it, or set None
  // to leave the window's result alone. The handler must not destroy the button.
  if (modalResult_ != DialogResult::None && Owner() != nullptr) Owner()->SetModalResult(modalResult_);
}

// Edit

void Edit::SetText(AStrView text) {
  if (text_ == text) return;
  text_ = AStr(text);
  Changed();
  Fire(OnChange);
}

void Edit::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Changed();
}

void Edit::SetMasked(bool on) {
  if (masked_ == on) return;
  masked_ = on;
  Changed();
}

void Edit::SetNumbersOnly(bool on) {
  if (numbersOnly_ == on) return;
  numbersOnly_ = on;
  Changed();
}

// Memo

AStr Memo::Text() const {
  AStr text;
  for (const AStr& line : lines_) text += line + u"\r\n";
  return text;
}

// For "a\r\n\nb" the CR at 1 ends "a" and the LF at 2 is skipped, the LF at 3 ends an empty line,
// and "b" is added after the loop.
void Memo::SetText(AStrView text) {
  std::vector<AStr> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // For "a\n" start equals the size, 2, so nothing is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  SetLines(std::move(lines));
}

void Memo::SetLines(std::vector<AStr> lines) {
  if (lines_ == lines) return;
  lines_ = std::move(lines);
  LinesChanged();
}

void Memo::AddLine(AStrView line) {
  lines_.emplace_back(line);
  LinesChanged();
}

void Memo::InsertLine(int at, AStrView line) {
  const int count = LineCount();
  // With 3 lines, -2 becomes 0 and 9 becomes 3, so the iterator stays within begin and end.
  const int position = at < 0 ? 0 : std::min(at, count);
  lines_.emplace(lines_.begin() + position, line);
  LinesChanged();
}

void Memo::DeleteLine(int at) {
  if (at < 0 || at >= LineCount()) return;
  lines_.erase(lines_.begin() + at);
  LinesChanged();
}

void Memo::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  Changed();
}

void Memo::LinesChanged() {
  Changed();
  Fire(OnChange);
}

// CheckBox

void CheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed();
  Fire(OnClick);
}

void CheckBox::Click() {
  // Going through SetChecked makes OnClick fire once, after the toggle.
  if (Enabled()) SetChecked(!checked_);
}

// ComboBox

void ComboBox::SetItems(std::vector<AStr> items) {
  if (items_ != items) {
    items_ = std::move(items);
    Changed();
  }
  SetItemIndex(-1);
}

void ComboBox::SetItemIndex(int index) {
  // Mapping to -1 comes before the comparison: with 3 items, both 3 and -5 mean none, and fire
  // nothing when none was chosen already.
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  Changed();
  Fire(OnChange);
}

AStr ComboBox::Text() const { return itemIndex_ < 0 ? AStr() : items_[static_cast<size_t>(itemIndex_)]; }

// StatusBar

void StatusBar::SetPanelCount(int count) {
  count = std::max(count, 0);
  if (count == PanelCount()) return;
  panels_.resize(static_cast<size_t>(count));
  Changed();
}

AStr StatusBar::PanelText(int panel) const {
  return panel >= 0 && panel < PanelCount() ? panels_[static_cast<size_t>(panel)] : AStr();
}

void StatusBar::SetPanelText(int panel, AStrView text) {
  if (panel < 0) return;
  // With 2 panels, writing panel 4 grows the list to 5 and leaves 2 and 3 empty. The observer is
  // told even if the text is empty, because the count changed.
  if (panel >= PanelCount()) panels_.resize(static_cast<size_t>(panel) + 1);
  else if (panels_[static_cast<size_t>(panel)] == text) return;
  panels_[static_cast<size_t>(panel)] = AStr(text);
  Changed();
}

// Pages

Page::Page(AStr name, PageControl& pages) : Control(std::move(name)), pages_(&pages) {
  // The list keeps creation order and does not own the page; adding a page does not make it
  // active.
  pages_->pages_.push_back(this);
  pages_->Changed();
}

Page::~Page() {
  if (pages_ == nullptr) return;
  auto& list = pages_->pages_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Cleared directly rather than by SetActivePage, so OnChange does not fire.
  if (pages_->active_ == this) pages_->active_ = nullptr;
  pages_->Changed();
}

PageControl::~PageControl() {
  // Pages may outlive their control; the null pointer keeps their destructors from reaching into
  // it.
  for (Page* page : pages_) page->pages_ = nullptr;
}

int PageControl::ActiveIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), active_);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void PageControl::SetActivePage(Page* page) {
  // Null passes this check and leaves no page active.
  if (page != nullptr && page->Pages() != this) return;
  if (active_ == page) return;
  active_ = page;
  Changed();
  Fire(OnChange);
}

// Timer

Timer::Timer(AStr name, EventLoop& loop) : Control(std::move(name)), loop_(loop) {
  // The base version is called because Timer's own would reach Apply before id_ has a value.
  Control::SetEnabled(false);
  // The callback holds this, so the destructor has to remove the timer. A tick while silenced is
  // dropped by Fire, but the loop's timer keeps running.
  id_ = loop_.AddTimer([this] { Fire(OnTimer); });
}

Timer::~Timer() { loop_.RemoveTimer(id_); }

void Timer::SetInterval(int64_t ms) {
  if (interval_ == ms) return;
  interval_ = ms;
  Changed();
  Apply();
}

void Timer::SetEnabled(bool enabled) {
  if (Enabled() == enabled) return;
  Control::SetEnabled(enabled);
  Apply();
}

void Timer::Apply() {
  // An interval of 0 or less stops the ticks while Enabled stays true; a later positive interval
  // starts them again.
  if (Enabled() && interval_ > 0) loop_.StartTimer(id_, interval_);
  else loop_.StopTimer(id_);
}

// Menus

void MenuItem::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed();
}

void MenuItem::Click() {
  if (Enabled() && !IsSeparator()) Fire(OnClick);
}

MenuItem& Menu::AddItem(AStr name, AStrView caption, MenuItem* parent) {
  auto item = std::make_unique<MenuItem>(std::move(name));
  item->owner_ = Owner();
  item->SetCaption(caption);
  // Set after the caption, so adding an item tells the menu's observer once, through the call
  // below. Later changes of the item reach that observer as changes of the menu.
  item->SetObserver([this](Control&, ViewChange change) { Changed(change); });
  // Taken before the move; it stays valid as the list grows, because only the pointers move.
  MenuItem& result = *item;
  (parent != nullptr ? parent->items_ : items_).push_back(std::move(item));
  Changed();
  return result;
}

MenuItem& Menu::AddSeparator(MenuItem* parent) { return AddItem(AStr(), u"-", parent); }

namespace {
MenuItem* FindItem(const std::vector<std::unique_ptr<MenuItem>>& items, AStrView name) {
  for (const auto& item : items) {
    // An item is tested before its sub-items, and those before the next sibling, so the first of
    // duplicate names wins.
    if (item->Name() == name) return item.get();
    if (MenuItem* found = FindItem(item->Items(), name)) return found;
  }
  return nullptr;
}
}  // namespace

// Separators have empty names, so an empty search would otherwise find one.
MenuItem* Menu::Find(AStrView name) const { return name.empty() ? nullptr : FindItem(items_, name); }

void Menu::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed();
}

// TrayIcon

void TrayIcon::SetIcon(AStrView icon) {
  if (icon_ == icon) return;
  icon_ = AStr(icon);
  Changed();
}

void TrayIcon::ShowBalloon(AStrView title, AStrView text) {
  // There is no comparison here, so showing the same texts twice asks for two balloons.
  balloonTitle_ = AStr(title);
  balloonText_ = AStr(text);
  Changed(ViewChange::Balloon);
}

void Image::SetPicture(AStrView file, int width, int height) {
  file_ = AStr(file);
  pictureWidth_ = width;
  pictureHeight_ = height;
  Changed();
}

}  // namespace kovra
