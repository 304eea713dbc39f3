#include "components/exercise/ExerciseRegistration.h"

void ExerciseRegistration::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
}
