// Reading a tournament web page back as a reader sees it: the rows of one of its tables as
// the texts of their cells, with the character references resolved.
#pragma once

#include <string>
#include <vector>

namespace pagetest {

// Text of an HTML document with its character references resolved (the named ones a
// serializer writes and numeric ones).
inline std::string Unescape(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '&') {
      out += html[i];
      continue;
    }
    const size_t end = html.find(';', i);
    const std::string name = end == std::string::npos ? "" : html.substr(i + 1, end - i - 1);
    std::string ch;
    if (name == "amp") ch = "&";
    if (name == "lt") ch = "<";
    if (name == "gt") ch = ">";
    if (name == "quot") ch = "\"";
    if (name == "nbsp") ch = "\xC2\xA0";
    if (name.size() > 1 && name[0] == '#')
      ch = std::string(1, static_cast<char>(std::stoi(name.substr(1))));
    if (ch.empty()) {
      out += '&';
      continue;
    }
    out += ch;
    i = end;
  }
  return out;
}

// The rows of the body of the table with id `id`: each row's cell texts, unescaped.
inline std::vector<std::vector<std::string>> TableRows(const std::string& html,
                                                       const std::string& id) {
  std::vector<std::vector<std::string>> rows;
  const size_t table = html.find("<table id=\"" + id + "\"");
  if (table == std::string::npos) return rows;
  const size_t end = html.find("</table>", table);
  size_t body = html.find("<tbody>", table);
  if (body == std::string::npos || body > end) return rows;
  size_t at = body;
  while ((at = html.find("<tr", at)) != std::string::npos && at < end) {
    const size_t rowEnd = html.find("</tr>", at);
    std::vector<std::string> cells;
    size_t cell = at;
    while ((cell = html.find("<td", cell)) != std::string::npos && cell < rowEnd) {
      const size_t open = html.find('>', cell) + 1;
      const size_t close = html.find("</td>", open);
      cells.push_back(Unescape(html.substr(open, close - open)));
      cell = close;
    }
    rows.push_back(cells);
    at = rowEnd;
  }
  return rows;
}

}  // namespace pagetest
