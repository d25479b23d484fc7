// The read-ahead of a dump load: the jobs (one object each), the workers that read them in order
// within a window ahead of the loader, and the files the loader takes from the job it is on.
#include "analyser/dump_prefetch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>

#include "runtime/paths.h"
#include "runtime/text_files.h"

namespace kovra {

namespace {

DumpPrefetch* activePrefetch = nullptr;

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The loader takes a file parsed ahead from the active read-ahead.
bool TakeParsed(AStrView path, ParsedXmlFile& file) {
  return activePrefetch != nullptr && activePrefetch->TakeDocument(path, file);
}

void DisposeParsed(pugi::xml_document* document) {
  if (activePrefetch != nullptr) {
    activePrefetch->Dispose(document);
  } else {
    delete document;
  }
}

}  // namespace

void SetActivePrefetch(DumpPrefetch* prefetch) {
  activePrefetch = prefetch;
  SetParsedXmlSource(prefetch != nullptr ? &TakeParsed : nullptr);
}

DumpPrefetch* ActivePrefetch() { return activePrefetch; }

int DumpPrefetch::WorkerCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (cpus <= 0) cpus = 1;
  return std::clamp(cpus - 1, 1, 4);
}

DumpPrefetch::DumpPrefetch(int workers, bool templates)
    : templates_(templates), window_(static_cast<size_t>(std::max(workers, 1)) * 4 + 4) {
  for (int k = 0; k < workers; ++k) workers_.emplace_back([this] { Work(); });
}

DumpPrefetch::~DumpPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (pugi::xml_document* document : spentDocuments_) delete document;
}

void DumpPrefetch::Dispose(pugi::xml_document* document) {
  std::lock_guard lock(mutex_);
  spentDocuments_.push_back(document);
}

void DumpPrefetch::FreeSpent(std::unique_lock<std::mutex>& lock) {
  if (spentDocuments_.empty() && spentFiles_.empty()) return;
  std::vector<pugi::xml_document*> documents;
  std::vector<std::unordered_map<std::string, File>> files;
  documents.swap(spentDocuments_);
  files.swap(spentFiles_);
  lock.unlock();
  for (pugi::xml_document* document : documents) delete document;
  files.clear();
  lock.lock();
}

size_t DumpPrefetch::Add(AStrView objectFile, AStrView folder) {
  std::lock_guard lock(mutex_);
  Job& job = jobs_.emplace_back();
  job.objectFile = AStr(objectFile);
  job.folder = AStr(folder);
  WakeWorker();
  return jobs_.size() - 1;
}

bool DumpPrefetch::WorkAvailable() const { return next_ < jobs_.size() && next_ < entered_ + window_; }

// Called with mutex_ held: the counts it reads are the workers' too.
void DumpPrefetch::WakeWorker() {
  // Only a worker that sleeps is woken, and only once half the window waits to be read (or all
  // the jobs left do): it then reads them one after the other. A wake-up for every object the
  // loader enters cost the loader a system call and a switch of threads each time.
  if (idleWorkers_ == 0 || next_ >= jobs_.size()) return;
  const size_t end = std::min(jobs_.size(), entered_ + window_);
  if (next_ >= end) return;
  const size_t waiting = end - next_;
  if (waiting >= std::max<size_t>(window_ / 2, 1) || end == jobs_.size()) workReady_.notify_one();
}

void DumpPrefetch::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idleWorkers_;
    workReady_.wait(lock, [this] { return stop_ || WorkAvailable(); });
    --idleWorkers_;
    if (stop_) return;
    FreeSpent(lock);
    if (stop_ || !WorkAvailable()) continue;
    const size_t index = next_++;
    Job& job = jobs_[index];
    if (job.state != 0 || index < entered_) continue;  // taken by the loader, or given up
    job.state = 1;
    lock.unlock();
    Read(job);
    lock.lock();
    if (index < entered_) {
      job.files.clear();  // given up while it was read
      job.state = 3;
    } else {
      job.state = 2;
    }
    if (loaderWaiting_) jobDone_.notify_all();
  }
}

void DumpPrefetch::Enter(size_t index) {
  std::unique_lock lock(mutex_);
  for (size_t k = entered_; k < index && k < jobs_.size(); ++k) {
    if (jobs_[k].state != 1) {
      jobs_[k].files.clear();
      jobs_[k].state = 3;
    }
  }
  entered_ = index;
  WakeWorker();
  Job& job = jobs_[index];
  if (job.state == 0) {
    job.state = 1;
    lock.unlock();
    Read(job);
    lock.lock();
    job.state = 2;
  }
  loaderWaiting_ = true;
  jobDone_.wait(lock, [&job] { return job.state == 2; });
  loaderWaiting_ = false;
  current_ = &job;
}

void DumpPrefetch::Leave() {
  std::lock_guard lock(mutex_);
  if (current_ != nullptr) {
    if (!workers_.empty()) spentFiles_.push_back(std::move(current_->files));
    current_->files.clear();
    current_->state = 3;
    current_ = nullptr;
  }
  ++entered_;
  WakeWorker();
}

DumpPrefetch::File* DumpPrefetch::Find(AStrView path) {
  if (current_ == nullptr) return nullptr;
  const auto found = current_->files.find(PathToNative(path));
  return found == current_->files.end() || !found->second.ready ? nullptr : &found->second;
}

bool DumpPrefetch::TakeDocument(AStrView path, ParsedXmlFile& file) {
  File* found = Find(path);
  if (found == nullptr || !found->xml) return false;
  file = std::move(found->parsed);
  if (!workers_.empty()) file.disposer = &DisposeParsed;
  found->ready = false;  // taken: a second opening reads the file again
  return true;
}

DumpPrefetch::FileFacts DumpPrefetch::FactsOf(const struct stat& info) {
  return {true, S_ISDIR(info.st_mode), S_ISREG(info.st_mode), static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec)};
}

bool DumpPrefetch::Facts(AStrView path, FileFacts& facts) {
  if (current_ == nullptr) return false;
  const std::string native = PathToNative(path);
  if (const auto found = current_->facts.find(native); found != current_->facts.end()) {
    facts = found->second;
    return true;
  }
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos || !current_->listed.contains(native.substr(0, slash))) return false;
  facts = FileFacts{};  // not in the folder when it was listed
  return true;
}

bool DumpPrefetch::Listing(AStrView folder, std::vector<std::pair<AStr, bool>>& entries) {
  entries.clear();
  if (current_ == nullptr) return false;
  const auto found = current_->listed.find(PathToNative(folder));
  if (found == current_->listed.end()) return false;
  struct Entry {
    AStr name;
    const std::string* native;
    bool isFolder;
  };
  std::vector<Entry> sorted;
  sorted.reserve(found->second.size());
  for (const auto& [name, isFolder] : found->second) sorted.push_back({Utf8ToAStr(name), &name, isFolder});
  // The order of ReadFolderEntries: by the name as text, then by its bytes.
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
    return a.name != b.name ? a.name < b.name : *a.native < *b.native;
  });
  for (Entry& entry : sorted) entries.emplace_back(std::move(entry.name), entry.isFolder);
  return true;
}

TokenizedText* DumpPrefetch::TakeTokens(AStrView path) {
  File* found = Find(path);
  if (found == nullptr || found->xml) return nullptr;
  found->ready = false;  // taken: a second opening reads the file again
  return &found->tokens;
}

void DumpPrefetch::Read(Job& job) const {
  const std::string objectFile = PathToNative(job.objectFile);
  File& description = job.files[objectFile];
  description.xml = true;
  description.parsed = ParseXmlFile(objectFile);
  description.ready = description.parsed.document != nullptr;
  ReadFolder(job, PathToNative(job.folder), 0);
}

// The files below the object's folder that the readers open: module texts, the descriptions of
// forms, templates and nested subsystems, form layouts, rights, and template texts (when
// templates are read).
void DumpPrefetch::ReadFolder(Job& job, const std::string& folder, int depth) const {
  if (depth > 6) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string parent = folder.substr(folder.rfind('/') + 1);
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
  std::vector<std::pair<std::string, bool>>& listing = job.listed[folder];
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // What the loader's stat of the entry would find (a link followed); a link is read no further.
    struct stat target {};
    FileFacts& facts = job.facts[folder + "/" + name];
    if (fstatat(dirfd(dir), entry->d_name, &target, 0) == 0) facts = FactsOf(target);
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    listing.emplace_back(name, type == DT_DIR);
    if (type == DT_DIR || type == DT_REG) entries.emplace_back(name, type == DT_DIR);
  }
  closedir(dir);
  for (const auto& [name, isFolder] : entries) {
    const std::string path = folder + "/" + name;
    if (isFolder) {
      if (name != "Templates" || templates_) ReadFolder(job, path, depth + 1);
      continue;
    }
    File file;
    if (EndsWith(name, ".bsl")) {
      std::string bytes;
      AStr error;
      AStr text;
      TextEncoding found = TextEncoding::Utf8;
      // Only what decodes as UTF-8 is taken: the loader reads any other text itself, as before.
      file.ready = ReadFileBytes(Utf8ToAStr(path), bytes, error) &&
                   DecodeTextBytes(bytes, TextEncoding::Utf8, text, found, error);
      if (file.ready) {
        StringList lines;
        SetStringListText(lines, text);
        TokenizeText(lines, kModuleText, file.tokens);
      }
    } else if (EndsWith(name, ".xml") &&
               (parent == "Forms" || parent == "Templates" || parent == "Subsystems" || name == "Form.xml" ||
                name == "Rights.xml" || (name == "Template.xml" && templates_))) {
      file.xml = true;
      file.parsed = ParseXmlFile(path);
      file.ready = file.parsed.document != nullptr;
    } else {
      continue;
    }
    if (file.ready) job.files[path] = std::move(file);
  }
}

}  // namespace kovra
