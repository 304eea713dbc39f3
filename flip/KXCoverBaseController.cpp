/*
 * Defines only the constructor and destructor, both defaulted; the operations are inline.
 */
#include "flip/KXCoverBaseController.h"

KXCoverBaseController::KXCoverBaseController() = default;

KXCoverBaseController::~KXCoverBaseController() = default;
