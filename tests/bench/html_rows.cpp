// Benchmark of the test protocol: the cost of one more protocol row (written and flushed into the page)
// when the page already holds 100 rows and when it holds 10,000, in a real protocol (head, parameter
// sections, result heading; the result inserted and the protocol listed at the end). A flush cuts the page
// back and appends only the new block, so the two figures should be alike.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/general.h"
#include "execution/html.h"
#include "execution/protocol_page.h"
#include "platform/platform.h"
#include "tests/support/scratch.h"

namespace {

void Row(int i) {
  char text[32];
  snprintf(text, sizeof text, "row %d", i);
  HtmlTabBeginLine();
  HtmlTabMakeTextColum(30, 0, 2, nullptr, "left", nullptr, nullptr, text);
  HtmlTabMakeTextColum(70, 0, 2, nullptr, "left", nullptr, nullptr, "Burst 2000 V, 5 kHz, L1 - PE");
  HtmlTabEndLine();
  HtmlActualize("ext/www/protocols/last_protocol.html");
}

// Microseconds per row for 200 rows written after the page holds `before` rows.
double PerRow(int before) {
  ControllerContext ctx{};
  ctx.fileWord = "eft";
  RunLogHead(&ctx);
  const RampRecord ramp = {RAMP_PEAK_VOLTAGE, 500, 2000, 100, 10};
  RunLogParametersRamp(&ramp);
  RunLogParametersPower();
  HtmlTxt('U', 2, "black", "left", "arial", "Test Results :");
  HTML_RESULT_LINE = HTML_LINE_NB;
  HtmlTabBegin(100, nullptr, nullptr, 1, 1);
  for (int i = 0; i < before; ++i) Row(i);
  const int measured = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < measured; ++i) Row(before + i);
  auto end = std::chrono::steady_clock::now();
  RunLogResult(&ctx, 4);
  return std::chrono::duration<double, std::micro>(end - start).count() / measured;
}

}  // namespace

int main() {
  nebtest::ScratchDir dir("nebbench");
  if (!dir.Ok()) return 1;
  const std::string root = dir.Path();
  for (const char* d : {"/var", "/var/tmp", "/yaffs", "/yaffs/home", "/yaffs/home/ext", "/yaffs/home/ext/www",
                        "/yaffs/home/ext/www/protocols"})
    mkdir((root + d).c_str(), 0755);
  setenv("NEB_UNIT_ROOT", root.c_str(), 1);
  if (!PlatformInit() || chdir((root + "/yaffs/home").c_str()) != 0 || !GeneralInitVars()) return 1;
  double small = PerRow(100);
  double large = PerRow(10000);
  printf("html_rows: %.1f us per row at 100 rows, %.1f us per row at 10000 rows\n", small, large);
  return dir.Remove() ? 0 : 1;
}
