#include "readers/EpubHighlighter.h"

#include <nlohmann/json.hpp>

namespace epub {

namespace {

// Case is folded code point by code point (upper case, then lower case: the
// same text as full case folding gives, "ß" and "SS" alike), keeping for
// each folded unit the offset of the code point it came from, so that a hit
// in the folded text marks the right letters of the document. Text inside
// script, style and earlier marks is left alone. A hit's position is
// counted from the start edge of the first column in the document's own
// direction: from the left for left-to-right text, from the right for
// right-to-left text, whose columns run leftwards; and from the top for
// text written vertically, whose columns run downwards (that position then
// takes the place of the horizontal one in the record).
constexpr const char* kScript = R"JS((function (query) {
  window.results = "";
  function fold(text) {
    var out = "", from = [];
    for (var i = 0; i < text.length;) {
      var ch = String.fromCodePoint(text.codePointAt(i));
      var folded = ch.toUpperCase().toLowerCase();
      for (var k = 0; k < folded.length; k++) { from.push(i); }
      out += folded;
      i += ch.length;
    }
    return { text: out, from: from };
  }
  if (!query) { return 0; }
  var wanted = fold(query).text;
  var root = document.body || document.documentElement;
  if (!root || !wanted) { return 0; }
  var rootStyle = getComputedStyle(document.documentElement);
  var rtl = rootStyle.direction == "rtl";
  var vertical = /^(vertical|sideways)/.test(rootStyle.writingMode);
  var startEdge = document.documentElement.clientWidth;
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
    while (current) {
      var text = current.nodeValue;
      var folded = fold(text);
      var found = folded.text.indexOf(wanted);
      if (found < 0) { break; }
      var start = folded.from[found];
      var last = folded.from[found + wanted.length - 1];
      var end = last + String.fromCodePoint(text.codePointAt(last)).length;
      var context = text.substring(Math.max(0, start - 30), Math.min(text.length, end + 30));
      var hit = current.splitText(start);
      var rest = hit.splitText(end - start);
      var mark = document.createElement("highlight");
      hit.parentNode.insertBefore(mark, hit);
      mark.appendChild(hit);
      var box = mark.getBoundingClientRect();
      var along = vertical ? box.top + window.scrollY
                           : rtl ? startEdge - (box.right + window.scrollX) : box.left + window.scrollX;
      records.push(Math.round(box.top + window.scrollY) + "," + Math.round(along) + "," + escape(context));
      current = rest;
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
