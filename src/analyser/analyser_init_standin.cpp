// Stand-in for the analyser's initialisation; the analyser initialisation replaces it.
#include "analyser/analyser_init_standin.h"

#include "analyser/class_rmt.h"

namespace kovra {

void InitAnalyser(ClassRMT& analyser, int /*restore*/) {
  analyser.Language = u"ru";
  analyser.SubsystemFilterOn = 0;
  if (analyser.ConfigurationObjectTree == nullptr) {
    analyser.ConfigurationObjectTree = NewValueTree(
        u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
    analyser.ConfigurationRow = analyser.ConfigurationObjectTree->AddRow(-1);
  }
  // Frees the objects tables with the word arrays and properties of their rows; the tables that
  // were freed are made again below, empty.
  analyser.FreeAnalyserData();
  analyser.PrepareAnalyserTable(u"TableConfiguration", true);
  analyser.PrepareAnalyserTable(u"TableData", true);
  analyser.PrepareAnalyserTable(u"TableMessages", true);
  analyser.PrepareAnalyserTable(u"TableCheckModules", true);
  analyser.LastChangedModules = EmptyMoment;
  analyser.ClearWordDictionary();
  if (analyser.TableParameters->ColumnCount() == 0) {
    analyser.PrepareAnalyserTable(u"TableParameters", true);
  }
}

}  // namespace kovra
