/*
 * Holds the stylesheet as one compiled-in string and hands out a reference to it.
 */
#include "report/page_style.h"

namespace velmo {

const std::string& page_style_css() {
  // Built on the first call and shared by later ones, so the reference stays good after return.
  // Rule order matters: `tr.m td` and `tr:nth-child(even) td` have equal specificity, so the later
  // one wins and a marked even row keeps its own background.
  static const std::string css =
      "body{font-family:'DejaVu Sans',Arial,sans-serif;margin:24px auto;max-width:1080px;"
         "padding:0 16px;color:#222;background:#fff}\n"
         "h1{font-size:22px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px;"
         "border-bottom:1px solid #ccc;padding-bottom:4px}h3{font-size:15px;margin:18px 0 6px}\n"
         "p.meta{color:#555;margin:0 0 12px}\n"
         "table{border-collapse:collapse;font-size:13px;margin:6px 0 14px}\n"
         "th,td{border:1px solid #ccc;padding:3px 7px;text-align:right;white-space:nowrap}\n"
         "th{background:#f0f3f8}th.t{text-align:left}td.t{text-align:left;white-space:normal;max-"
         "width:320px}\n"
         "tr:nth-child(even) td{background:#fafafa}\n"
         "td.u{color:#999;font-style:italic}tr.m td{background:#eef4ea}\n"
         ".scroll{overflow-x:auto}\n"
         "figure{margin:6px 0}svg{max-width:100%;height:auto}\n"
         ".pair{display:flex;flex-wrap:wrap;gap:8px}\n"
         "nav a{margin-right:10px}\n";
  return css;
}

}  // namespace velmo
