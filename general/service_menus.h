// Service, firmware and device menus, and the statistics page.
#pragma once

int StatisticsPrint();
