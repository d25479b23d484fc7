// The shared-folder pass of the exchange timer, standing in with no work done.
#include "server/form_kovra.h"

namespace kovra {

// Stands in until the shared-folder exchange is built: nothing is looked for, nothing handled.
int TFormKovra::SharedFolderPass() { return 0; }

}  // namespace kovra
