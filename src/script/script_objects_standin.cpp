// Stand-in for the metadata, managers and objects of scripts until they are built: the words
// Metadata, Catalogs and Documents, and the properties and methods of variables, are answered
// "In development" with the stage their construction writes. Scripts do not reach the
// configuration's objects or the records in the analyser's TableData yet.
#include "script/script_interpreter.h"

namespace kovra {

int64_t TScriptInterpreter::ConstructionMetadata(TVariables& /*vars*/, TResult& r, const TCode& /*code*/,
                                                 int64_t /*p*/, int64_t bound) {
  r.Remove(kKeyValue);
  AddErrorLine(u"Construction-Metadata", u"In development", wid::Metadata);
  return bound;
}

int64_t TScriptInterpreter::ConstructionManager(TVariables& /*vars*/, TResult& r, const TCode& code, int64_t p,
                                                int64_t bound) {
  r.Remove(kKeyValue);
  AddErrorLine(u"Construction-Manager", u"In development", code.At(p));
  return bound;
}

void TScriptInterpreter::SettingPropertyObject(TVariable& /*object*/, const TResult& /*assigned*/,
                                               int64_t /*property*/) {
  // Only objects of the category Object take properties, and scripts make none yet.
}

int TScriptInterpreter::GettingPropertyObject(TVariable& /*object*/, TResult& /*r*/, int64_t property) {
  AddErrorLine(u"GettingPropertyObject", u"In development", property);
  return -1;
}

int TScriptInterpreter::MethodObject(TVariable& /*object*/, TResult& /*args*/, int64_t method) {
  AddErrorLine(u"Method-Object", u"In development", method);
  return -1;
}

}  // namespace kovra
