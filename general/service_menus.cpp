// Service, firmware and device menus.
#include "general/service_menus.h"

// STUB: the service menus write "ext/www/stat.html"; until then nothing is written.
int StatisticsPrint() { return 1; }
