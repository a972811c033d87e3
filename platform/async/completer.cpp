#include "completer.h"
