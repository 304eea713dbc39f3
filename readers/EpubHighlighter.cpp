#include "readers/EpubHighlighter.h"

#include <nlohmann/json.hpp>

namespace epub {

namespace {

// Hits are marked from the last text node back, so that splitting a node
// never disturbs the nodes still to visit; the records are then put back in
// document order. Text inside script, style and earlier marks is left alone.
constexpr const char* kScript = R"JS((function (query) {
  window.results = "";
  if (!query) { return 0; }
  var lower = query.toLowerCase();
  var root = document.body || document.documentElement;
  if (!root) { return 0; }
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  var node;
  while ((node = walker.nextNode())) {
    var parent = node.parentNode;
    if (parent && /^(script|style|highlight)$/i.test(parent.nodeName)) { continue; }
    nodes.push(node);
  }
  var records = [];
  for (var i = 0; i < nodes.length; i++) {
    var current = nodes[i];
    var text = current.nodeValue;
    var found = text.toLowerCase().indexOf(lower);
    while (found >= 0 && current) {
      var context = text.substring(Math.max(0, found - 30), Math.min(text.length, found + query.length + 30));
      var hit = current.splitText(found);
      var rest = hit.splitText(query.length);
      var mark = document.createElement("highlight");
      hit.parentNode.insertBefore(mark, hit);
      mark.appendChild(hit);
      var box = mark.getBoundingClientRect();
      records.push(Math.round(box.top + window.scrollY) + "," + Math.round(box.left + window.scrollX) + "," +
                   escape(context));
      current = rest;
      text = current.nodeValue;
      found = text.toLowerCase().indexOf(lower);
    }
  }
  window.results = records.length ? records.join(";") + ";" : "";
  return records.length;
}))JS";

} // namespace

std::string highlightScript(const std::string& query) {
    // A query that is not valid UTF-8 is replaced, never passed raw.
    const std::string literal =
        nlohmann::json(query).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::string(kScript) + "(" + literal + ")";
}

bool isEscapedText(const std::string& text) {
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' ||
                        c == '*' || c == '_' || c == '+' || c == '-' || c == '.' || c == '/' || c == '%';
        if (!ok) return false;
    }
    return true;
}

} // namespace epub
