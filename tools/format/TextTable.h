/*
 * Collects rows of text and lays them out only when asked to render, since a column's width
 * depends on every row. The header is stored as the first row, so it fixes the column count for
 * later rows and takes part in the widths. Rendering changes nothing, so rows may still be added
 * afterwards.
 */
#ifndef QELCHRONO_TOOLS_FORMAT_TEXTTABLE_H
#define QELCHRONO_TOOLS_FORMAT_TEXTTABLE_H

// Aligned plain-text columns: widths are counted in characters (UTF-8 code
// points), numbers may be right-aligned, the last column is never padded.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qelchrono::tool {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header, std::vector<bool> rightAligned = {})
      : m_right(std::move(rightAligned)) {
    // Columns without a flag are left-aligned. This must run before the header is moved from.
    m_right.resize(header.size(), false);
    m_rows.push_back(std::move(header));
  }

  void AddRow(std::vector<std::string> row) {
    // Short rows gain empty cells and surplus cells are dropped, so Render can index every row by
    // column.
    row.resize(m_rows.front().size());
    for (auto& cell : row)
      for (char& c : cell)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    m_rows.push_back(std::move(row));
  }

  std::string Render() const {
    std::vector<std::size_t> width(m_rows.front().size(), 0);
    for (const auto& row : m_rows)
      for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], Width(row[i]));
    std::string out;
    for (const auto& row : m_rows) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
        bool last = i + 1 == row.size();
        // The width is the column's maximum, so this subtraction cannot wrap.
        std::string pad(width[i] - Width(row[i]), ' ');
        if (m_right[i]) line += pad + row[i];
        else line += row[i] + (last ? "" : pad);
        if (!last) line += "  ";
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\n";
    }
    return out;
  }

  // Cuts a text to at most `max` characters, ending it with "…".
  static std::string Shorten(const std::string& text, std::size_t max) {
    if (Width(text) <= max) return text;
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Bytes of the form 10xxxxxx continue a character, so the cut never splits one. One place is
      // kept for the ellipsis: a limit of 13 leaves 12 characters before it.
      if ((c & 0xC0) != 0x80) {
        if (count + 1 >= max) break;
        ++count;
      }
      out += text[i];
    }
    return out + "…";
  }

  static std::size_t Width(const std::string& text) {
    std::size_t n = 0;
    for (char c : text)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
  }

 private:
  std::vector<bool> m_right;
  std::vector<std::vector<std::string>> m_rows;
};

}  // namespace qelchrono::tool

#endif
