// Filling of the analyser's six extension sets from the table of file types.
#include "sacmodule/file_types.h"

#include "analyser/class_rmt.h"
#include "runtime/value_array.h"
#include "runtime/value_tree.h"

namespace kovra {

void FillFileTypeSet(const ValueTable* typesTable, Array*& set, AStrView type) {
  if (set == nullptr) set = NewArray();
  set->values.Clear();
  for (int64_t i = 0; typesTable != nullptr && i < typesTable->RowCount(); ++i) {
    const ValueTreeRow* row = (*typesTable->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"TypeFile") != type) continue;
    set->AddS(type);
    // Items in order, empty ones kept and nothing trimmed; AddS keeps a sorted set sorted.
    const AStr similar = row->GetSByName(u"Similar");
    size_t start = 0;
    while (!similar.empty()) {
      const size_t comma = similar.find(u',', start);
      set->AddS(AStrView(similar).substr(start, comma == AStr::npos ? AStr::npos : comma - start));
      if (comma == AStr::npos) break;
      start = comma + 1;
    }
    return;
  }
}

void FillFileTypeSets(ClassRMT& analyser, const ValueTable* typesTable) {
  FillFileTypeSet(typesTable, analyser.TextFileExtensions, u"txt");
  FillFileTypeSet(typesTable, analyser.AudioFileExtensions, u"ogg");
  FillFileTypeSet(typesTable, analyser.VideoFileExtensions, u"mkv");
  FillFileTypeSet(typesTable, analyser.PictureFileExtensions, u"jpg");
  FillFileTypeSet(typesTable, analyser.ArchiveFileExtensions, u"zip");
  FillFileTypeSet(typesTable, analyser.XmlFileExtensions, u"xml");
}

}  // namespace kovra
