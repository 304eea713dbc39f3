#include "book/KXLinkageEntity.h"
