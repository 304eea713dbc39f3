#include "book/KXXMLItem.h"
