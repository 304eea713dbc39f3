#include "book/KXStartUp.h"

#include "components/exercise/ExerciseRegistration.h"
#include "components/image/ImageRegistration.h"
#include "page/KXContainerDecoder.h"

void KXStartUp::run() {
    KXContainerDecoder::installBodyWalk();
    ImageRegistration::install();
    ExerciseRegistration::install();
}
