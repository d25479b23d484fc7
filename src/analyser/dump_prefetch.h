// The read-ahead of a dump load: worker threads read and parse the files of the objects the
// loader will read (the object's description XML, the XML and module files below its folder)
// while the loader builds the tree on its own thread, in its own order, taking each file from
// here when it opens it. A file not read ahead is read by the loader as before, so the tree and
// every word id are those of a load without workers. Workers touch no table of the runtime
// (interned strings, the dictionary, the message log): they only read bytes, parse XML into
// documents of their own and decode and tokenise module texts with word numbers of each text's
// own, which the loader turns into the dictionary's ids in the order a load without workers
// would have given them.
#pragma once
#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "analyser/xml_reader.h"
#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "words/tokenizer.h"

namespace kovra {

class DumpPrefetch {
 public:
  // workers 0: nothing is read ahead, each object is read when the loader enters it. templates:
  // the files below "Templates" folders are read too.
  DumpPrefetch(int workers, bool templates);
  ~DumpPrefetch();
  DumpPrefetch(const DumpPrefetch&) = delete;
  DumpPrefetch& operator=(const DumpPrefetch&) = delete;

  // Adds an object to read ahead: its description file and its folder. Returns the job's number;
  // jobs are entered in the order they were added.
  size_t Add(AStrView objectFile, AStrView folder);
  // The loader starts on the job: waits until it is read (reads it itself when no worker has
  // taken it) and takes its files from then on. Jobs before it are given up.
  void Enter(size_t job);
  // The loader is done with the job it entered: what it did not take is freed.
  void Leave();

  // The file of the entered job at the path, taken over; false when it was not read ahead.
  bool TakeDocument(AStrView path, ParsedXmlFile& file);
  // A module's text tokenised ahead (in the common module mode), or null; it stays valid until the
  // loader leaves the job.
  TokenizedText* TakeTokens(AStrView path);

  // What a stat of the path (following links) found when the entered job was read: false when
  // the path lies in no folder of the job that was listed (ask the file system then).
  struct FileFacts {
    bool exists = false;
    bool directory = false;
    bool regular = false;
    int64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
  };
  bool Facts(AStrView path, FileFacts& facts);
  // The facts of a stat that succeeded.
  static FileFacts FactsOf(const struct stat& info);
  // The entries of a folder of the entered job as ReadFolderEntries lists them (sorted by name;
  // a link is no folder), name and whether it is a folder; false when the job did not list it.
  bool Listing(AStrView folder, std::vector<std::pair<AStr, bool>>& entries);

  // Frees the document on a worker (the loader's thread only hands it over).
  void Dispose(pugi::xml_document* document);

  // The number of workers for the CPUs this process may run on: one less than them, at least 1,
  // at most 4. Past that the loader's own thread is the whole of the wait, and more workers only
  // take memory.
  static int WorkerCount();

 private:
  struct File {
    bool xml = false;
    bool ready = false;  // read (a module decoded as UTF-8 and tokenised, an XML file read and parsed)
    ParsedXmlFile parsed;
    TokenizedText tokens;  // a module's text
  };
  struct Job {
    AStr objectFile;
    AStr folder;
    int state = 0;  // 0 waiting, 1 being read, 2 read, 3 given up
    std::unordered_map<std::string, File> files;  // by native path
    std::unordered_map<std::string, FileFacts> facts;  // every entry of the folders listed
    // The folders listed: each entry's name and whether it is a folder (a link is none).
    std::unordered_map<std::string, std::vector<std::pair<std::string, bool>>> listed;
  };

  void Work();
  bool WorkAvailable() const;  // a job within the window that no one has taken
  void WakeWorker();
  void FreeSpent(std::unique_lock<std::mutex>& lock);
  void Read(Job& job) const;
  void ReadFolder(Job& job, const std::string& folder, int depth) const;
  File* Find(AStrView path);

  const bool templates_;
  const size_t window_;  // jobs read ahead of the one the loader is on, at most
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable jobDone_;
  std::deque<Job> jobs_;
  // What the loader is done with, freed by the workers: memory goes back on the thread that
  // took it, not across threads one piece at a time.
  std::vector<pugi::xml_document*> spentDocuments_;
  std::vector<std::unordered_map<std::string, File>> spentFiles_;
  size_t next_ = 0;     // the next job a worker takes
  size_t entered_ = 0;  // the job the loader is on (or will enter next)
  Job* current_ = nullptr;
  bool stop_ = false;
  int idleWorkers_ = 0;         // workers asleep waiting for a job
  bool loaderWaiting_ = false;  // the loader waits for the job it entered
  std::vector<std::thread> workers_;
};

// The read-ahead of the load under way, asked by the XML reader and the module reader; only the
// loader's thread calls these.
void SetActivePrefetch(DumpPrefetch* prefetch);
DumpPrefetch* ActivePrefetch();

}  // namespace kovra
