/*
 * Installs the page-body walk first and then the image, exercise, media and reader registrations,
 * one after another in a fixed order.
 */
#include "book/KXStartUp.h"

#include "components/exercise/ExerciseRegistration.h"
#include "components/image/ImageRegistration.h"
#include "components/media/MediaRegistration.h"
#include "page/KXContainerDecoder.h"
#include "readers/ReaderRegistration.h"

void KXStartUp::run() {
    KXContainerDecoder::installBodyWalk();
    ImageRegistration::install();
    ExerciseRegistration::install();
    MediaRegistration::install();
    ReaderRegistration::install();
}
