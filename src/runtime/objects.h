// Value objects: the kind word that opens every collection object, the one destructor chosen by
// kind (DeleteObject1C), and the two small kinds without a module of their own, File and
// TextDocument.
//
// Every object is a plain struct whose first field is its kind word, the string number of its
// type name (TypeObject1C in values.h); an object value carries its 48-bit address. Ownership:
// whoever holds an object value owns the object, unless it was handed to a container that owns
// its objects (a row's owned objects, a row's StructureProperties). Storing a value into an
// Array, a Map or a table cell never transfers ownership. DeleteObject1C frees only Arrays,
// Structures, ValueTrees, ValueTables and ArrayStrings; the other kinds are destroyed by their
// holders (DestroyMap, DestroyValueList, DestroyValueTable, DestroyTableFiles, delete).
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/astr.h"
#include "runtime/string_list.h"
#include "runtime/values.h"

namespace kovra {

// A list of object addresses, such as the objects a row owns.
using ObjectList = std::vector<void*>;

// The kind word of an object: its first field. 0 for a null address.
inline int64_t KindOfObject(const void* object) {
  return object == nullptr ? 0 : *static_cast<const int64_t*>(object);
}
// The object value of an object with its own kind in the kind bits (as TInts64::AddObject makes).
inline Type64 ObjectValueOf(const void* object) { return ObjectValue(object, KindOfObject(object)); }

// A file named by a path (kind 32), built by InitFileValue; its holder frees it.
struct File {
  int64_t kind = KindNone;  // 32 once built
  AStr Name;                // last component of the path, extension included
  AStr BaseName;            // Name without its extension
  AStr Extension;           // extension of Name with its leading ".", or empty
  AStr FullName;            // the path exactly as given
  uint8_t directory = 0;    // directory flag: 0 when made, read by the file accessors

  // The file's last-write moment and size (GetFileMoment, FileSizeOf of FullName), the
  // directory flag and 1 minus it (file_system.cpp).
  Type64 ModificationTime() const;
  int64_t Size() const;
  int64_t IsDirectory() const;
  int64_t IsFile() const;
};

// A text document (kind 33): lines read and written as UTF-8 by the text-file operations.
// Its users build it inline (new TextDocument) and free it themselves.
struct TextDocument {
  int64_t kind = KindTextDocument;
  StringList lines;  // owned lines

  // Replaces the lines with the file's, detecting its encoding; never raises, a failure goes to
  // the message log (text_files.cpp).
  void Read(AStrView path);
  // Writes a whole new UTF-8 file: byte order mark, every line followed by CR LF; true. Raises
  // the file system's error.
  bool Write(AStrView path) const;
};

// Builds a File in memory the caller provides: kind 32, the four texts, directory flag 0.
void InitFileValue(File* file, AStrView path);

// Frees an object by its kind word: Arrays (17), Structures (19), ValueTrees (21), ValueTables
// (22) and ArrayStrings (31). Null does nothing. A destroyed object (kind 0) logs
// "Error in DeleteObject1C, TypeObject1C = 0"; any other kind logs "Error in DeleteObject1C"
// with the type name as detail. Frees nothing in both cases and never raises.
void DeleteObject1C(void* object);
// DeleteObject1C on every element in order, then empties the list. Null does nothing.
void DeleteObjects(ObjectList* list);

// The file table (kind 29) and the destructor body its holder calls: it releases the root-path
// text, writes kind 0, clears the table and frees its lists; the holder frees the memory.
// DeleteObject1C never frees a file table (it logs the kind like any other it does not free).
struct TableFiles;
void DestroyTableFiles(TableFiles* table);

}  // namespace kovra
