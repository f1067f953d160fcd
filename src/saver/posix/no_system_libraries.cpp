// Outside Windows there are no common controls or COM to bring up.
#include "saver/system_services.h"

void InitSystemLibraries() {}

void EndSystemLibraries() {}
