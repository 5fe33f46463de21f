// Service, firmware and device menus.
#include "general/service_menus.h"

#include "core/log.h"

// STUB: the service menus write "ext/www/stat.html"; until then nothing is written, and the action log says so.
int StatisticsPrint() {
  Log("Statistics page not built: ext/www/stat.html not written (StatisticsPrint)", 1);
  return 0;
}
