// The screen of a context as the front panel draws it, for golden screens: the eight lines, then every
// shown field's label and value over them (a value with its unit; list lines one below the other from the
// first one's line, as the panel lays lists out, none reaching the soft-key rows), and the bytes of a line
// written with those outside 0x20..0x7E as {XX}.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/variable.h"

// bars: a bar field shows as its percentage ("[bar 60%]") in place of its empty text.
inline std::vector<std::string> PanelScreen(const ControllerContext& ctx, bool bars = false) {
  std::vector<std::string> lines;
  for (const auto& l : ctx.screen.lines) lines.push_back((std::string(l) + std::string(40, ' ')).substr(0, 40));
  auto put = [&](int column, int line, const std::string& text) {
    if (column < 1 || line < 1 || line > 8) return;
    for (size_t i = 0; i < text.size() && column - 1 + i < 40; ++i) lines[line - 1][column - 1 + i] = text[i];
  };
  int listLines = 0;
  for (int i = 0; i < ctx.fields.count; ++i) {
    const Lcdvar& f = ctx.fields.fields[i];
    if (LcdvarIsHide(&f)) continue;
    if (f.kind == FIELD_LIST_LINE) {
      if (f.valueLine + listLines <= 6) put(2, f.valueLine + listLines, f.help);
      ++listLines;
      continue;
    }
    if (f.nameColumn && f.nameLine) put(f.nameColumn, f.nameLine, f.name);
    std::string value = f.variable ? std::string(f.variable->text) + VariableGetUnit(f.variable) : f.help;
    if (bars && f.kind == FIELD_BAR) value = "[bar " + std::to_string(f.extra) + "%]";
    put(f.valueColumn, f.valueLine, value);
  }
  return lines;
}

inline std::string PanelBytes(const std::string& line) {
  std::string out;
  for (unsigned char c : line) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "{%02X}", c);
      out += hex;
    }
  }
  return out;
}
