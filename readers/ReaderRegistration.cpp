#include "readers/ReaderRegistration.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void ReaderRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}
