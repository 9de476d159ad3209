#pragma once

#include "engine/model/part.h"

namespace tavi::tm {

// The nine kits that ship inside the program. They exist only in code and are
// built afresh on every request; the sample kits play the factory samples that
// start-up puts into slots 0..28.

/// How many built-in kits there are.
int factoryKitCount();

/// The built-in kit with that index, or a default part for any other index.
Part buildFactoryKit(int index);

}  // namespace tavi::tm
