#include "readers/EpubHighlighter.h"

#include <nlohmann/json.hpp>

namespace epub {

namespace {

// Case is folded code point by code point (upper case, then lower case: the
// same text as full case folding gives, "ß" and "SS" alike), keeping for
// each folded unit the offset of the code point it came from, so that a hit
// in the folded text marks the right letters of the document. Text inside
// script, style and marks other than its own is left alone. Within a text
// node each search goes on right after the previous hit, and a hit's context
// reaches back no further than that hit's end. A hit's position is counted
// from the start edge of the first column in the document's own direction:
// from the left for left-to-right text, from the right for right-to-left
// text, whose columns run leftwards; and from the top for text written
// vertically, whose columns run downwards (that position then takes the
// place of the horizontal one in the record).
//
// Every hit is found and measured first, as the document is laid out, and
// only then marked: marking lays out again what it changes, and the script
// never waits for that. A page marks only the hits it shows (the paragraphs
// around them are laid out again, not the whole chapter) and paints the
// others; run again at another place of the same document, it marks those
// shown there instead. The hits are kept in the order of the text, and the
// script answers either their number or, for the search, all of them as a
// JSON list of [top, position, context] (context as written in the
// document, never cutting a letter written as two UTF-16 units in half).
constexpr const char* kScript = R"JS((function (query, listAll, hitsName) {
  window.results = "";
  function fold(text) {
    var out = "", from = [];
    // Text of ASCII characters only folds unit for unit, whatever comes
    // before or after: all at once (a chapter's letters folded one by one
    // took most of the time that marking a page's hits takes).
    if (/^[\x00-\x7f]*$/.test(text)) {
      for (var a = 0; a < text.length; a++) { from.push(a); }
      return { text: text.toLowerCase(), from: from };
    }
    for (var i = 0; i < text.length;) {
      var ch = String.fromCodePoint(text.codePointAt(i));
      var folded = ch.toUpperCase().toLowerCase();
      for (var k = 0; k < folded.length; k++) { from.push(i); }
      out += folded;
      i += ch.length;
    }
    return { text: out, from: from };
  }
  function whole(text, start, end) {
    if (start > 0 && start < text.length && /[\uDC00-\uDFFF]/.test(text[start]) &&
        /[\uD800-\uDBFF]/.test(text[start - 1])) { start++; }
    if (end > start && end < text.length && /[\uDC00-\uDFFF]/.test(text[end]) &&
        /[\uD800-\uDBFF]/.test(text[end - 1])) { end--; }
    return text.substring(start, end);
  }
  var none = listAll ? "[]" : 0;
  if (!query) { return none; }
  var wanted = fold(query).text;
  var root = document.body || document.documentElement;
  if (!root || !wanted) { return none; }
  // The marks this script made before in the document (run again at
  // another place of it) are taken out first: the text is as it was, and
  // its hits are found, recorded and marked as in a document never marked.
  var earlier = window.readerHitMarks || [], unmarked = [];
  window.readerHitMarks = [];
  for (var e = 0; e < earlier.length; e++) {
    var old = earlier[e], holder = old.parentNode;
    if (!holder) { continue; }
    while (old.firstChild) { holder.insertBefore(old.firstChild, old); }
    holder.removeChild(old);
    if (unmarked.indexOf(holder) < 0) { unmarked.push(holder); }
  }
  for (var u = 0; u < unmarked.length; u++) { unmarked[u].normalize(); }
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  var node;
  while ((node = walker.nextNode())) {
    var parent = node.parentNode;
    if (parent && /^(script|style|highlight)$/i.test(parent.nodeName)) { continue; }
    nodes.push(node);
  }
  // Every hit, in the order of the text: its node, its start and end there.
  var hits = [], contexts = [];
  for (var i = 0; i < nodes.length; i++) {
    var text = nodes[i].nodeValue;
    var folded = fold(text);
    var consumed = 0, at = 0;
    for (;;) {
      var found = folded.text.indexOf(wanted, at);
      if (found < 0) { break; }
      var start = folded.from[found];
      var last = folded.from[found + wanted.length - 1];
      var end = last + String.fromCodePoint(text.codePointAt(last)).length;
      hits.push({node: nodes[i], start: start, end: end});
      contexts.push(whole(text, Math.max(consumed, start - 30), Math.min(text.length, end + 30)));
      consumed = end;
      at = found + wanted.length;
      while (at < folded.from.length && folded.from[at] < end) { at++; }
    }
  }
  if (!hits.length) { return none; }
  // Measured as the document is, before anything is marked.
  var rootStyle = getComputedStyle(document.documentElement);
  var rtl = rootStyle.direction == "rtl";
  var vertical = /^(vertical|sideways)/.test(rootStyle.writingMode);
  var startEdge = document.documentElement.clientWidth;
  var shownWidth = document.documentElement.clientWidth, shownHeight = document.documentElement.clientHeight;
  var probe = document.createRange();
  var records = [], list = [];
  for (var m = 0; m < hits.length; m++) {
    probe.setStart(hits[m].node, hits[m].start);
    probe.setEnd(hits[m].node, hits[m].end);
    var box = probe.getBoundingClientRect();
    hits[m].shown = box.right > 0 && box.left < shownWidth && box.bottom > 0 && box.top < shownHeight;
    var along = vertical ? box.top + window.scrollY
                         : rtl ? startEdge - (box.right + window.scrollX) : box.left + window.scrollX;
    var top = Math.round(box.top + window.scrollY);
    records.push(top + "," + Math.round(along) + "," + escape(contexts[m]));
    if (listAll) {
      // A letter half of which the document itself lost is shown as the
      // replacement character: the list stays well-formed text.
      var shown = contexts[m].replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
                                      "\uFFFD");
      list.push([top, Math.round(along), shown]);
    }
  }
  // Then marked: every hit for the search, the hits shown for a page (its
  // others are painted only; all are marked where nothing can paint them).
  var painting = !listAll && window.CSS && CSS.highlights && window.Highlight && window.StaticRange;
  var painted = painting ? new Highlight() : null;
  var current = null, offset = 0;
  for (var h = 0; h < hits.length; h++) {
    var hit = hits[h];
    if (hit.node !== current) {
      current = hit.node;
      offset = 0;
    }
    if (listAll || hit.shown || !painted) {
      var marked = current.splitText(hit.start - offset);
      var rest = marked.splitText(hit.end - hit.start);
      var mark = document.createElement("highlight");
      marked.parentNode.insertBefore(mark, marked);
      mark.appendChild(marked);
      window.readerHitMarks.push(mark);
      current = rest;
      offset = hit.end;
      // (The rest of the node holds the node's later hits.)
      for (var later = h + 1; later < hits.length && hits[later].node === hit.node; later++) {
        hits[later].node = rest;
      }
      if (painted) {
        painted.add(new StaticRange({startContainer: marked, startOffset: 0, endContainer: marked,
                                     endOffset: marked.length}));
      }
      continue;
    }
    // A page's hits are painted by a highlight of their text as well: the
    // text stays where the document's scripts move it, marks or not.
    if (painted) {
      painted.add(new StaticRange({startContainer: current, startOffset: hit.start - offset, endContainer: current,
                                   endOffset: hit.end - offset}));
    }
  }
  if (painted) { CSS.highlights.set(hitsName, painted); }
  window.results = records.join(";") + ";";
  return listAll ? JSON.stringify(list) : records.length;
}))JS";

} // namespace

std::string highlightScript(const std::string& query) {
    // A query that is not valid UTF-8 is replaced, never passed raw.
    const std::string literal =
        nlohmann::json(query).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::string(kScript) + "(" + literal + ", false, \"" + kHitsHighlightName + "\")";
}

std::string searchScript(const std::string& query) {
    const std::string literal =
        nlohmann::json(query).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::string(kScript) + "(" + literal + ", true, \"" + kHitsHighlightName + "\")";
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
