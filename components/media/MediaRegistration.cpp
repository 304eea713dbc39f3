#include "components/media/MediaRegistration.h"

#include "page/ComponentCreator.h"
#include "page/KXContainerCreator.h"

void MediaRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}
